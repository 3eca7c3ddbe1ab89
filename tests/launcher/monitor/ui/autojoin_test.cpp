// SPDX-License-Identifier: GPL-3.0-or-later
// Server selection, the auto-join toggle and decision, and the status timer.
#include "monitor_window.h"

#include <QListWidget>
#include <QSpinBox>

using testutil::StatusResponder;

namespace {

// Checks the ways that lead to a game start without a press on Connect: a refresh, the auto-join
// toggle, a server selection and the status timer. The tests start a responder, point the window
// at it with watch(), put the window into a state and fire one handler, whose nested handlers then
// run as they would for a user. What happened is read from the recorded program starts, message
// boxes and on-screen texts. The fixture turns shutdown off so that the window survives a start,
// and names a game in the box.
class AutoJoinTest : public MonitorWindowTest {
protected:
    void SetUp() override
    {
        MonitorWindowTest::SetUp();
        preset(w->shutdown, false);
        TZARN_START::setText(w->ComboBox1, "FlashpointResistance.exe");
    }
};

// refresh -> client checked (its handler refreshes) -> TryAutoJoin -> Connect -> autojoin
// unchecked (its toggle prepares and refreshes) -> game start: one start for the whole chain.
TEST_F(AutoJoinTest, ChainFromARefreshStartsTheGameOnce)
{
    StatusResponder server(
        QStringLiteral("127.0.1.50"), { QStringLiteral("state=2"), QStringLiteral("players=3") });
    watch("127.0.1.50");
    // Set without signals: a plain setChecked would run the toggle's own preparation and refresh
    // before the chain under test begins.
    preset(w->autojoin, true);
    preset(w->client, false);
    w->entry([this] { w->Button10Click(); });

    EXPECT_TRUE(boxes.shown.empty());
    ASSERT_EQ(programs.starts.size(), 1u);
    EXPECT_EQ(programs.starts[0].file, "C:\\Games\\OFP\\FlashpointResistance.exe");
    EXPECT_FALSE(w->autojoin->isChecked());
    EXPECT_TRUE(w->client->isChecked());
    // The start uses up the reply. Connect starts nothing while serveranswered is 0, so one answer
    // is good for one start.
    EXPECT_EQ(w->state().serveranswered, 0);
    EXPECT_EQ(w->state().joinprepared, 1);
    EXPECT_EQ(TZARN_START::text(w->Label15), "joining!!");
    EXPECT_TRUE(w->windowState() & Qt::WindowMinimized);
}

TEST_F(AutoJoinTest, ChainEndsTheLauncherWhenAskedTo)
{
    StatusResponder server(
        QStringLiteral("127.0.1.51"), { QStringLiteral("state=9"), QStringLiteral("players=3") });
    watch("127.0.1.51");
    preset(w->shutdown, true);
    preset(w->autojoin, true);
    w->entry([this] { w->Button10Click(); });
    EXPECT_EQ(programs.starts.size(), 1u);
    EXPECT_TRUE(w->ended());
}

// Connect unchecks auto-join; the toggle's refreshes show their on-screen text, and a Connect
// run meanwhile (a timer tick with a running favourite) starts the game and ends the launcher.
// The outer Connect must not start it a second time.
TEST_F(AutoJoinTest, ConnectNestedInTheTogglesOnScreenTextStartsTheGameOnce)
{
    StatusResponder server(
        QStringLiteral("127.0.1.58"), { QStringLiteral("state=2"), QStringLiteral("players=3") });
    watch("127.0.1.58");
    preset(w->shutdown, true);
    preset(w->autojoin, true);
    preset(w->OSD, true);
    // These four values are what Connect checks before a start. Setting them by hand lets the
    // outer Connect go straight to unchecking auto-join, where the nesting happens.
    w->state().missionstate = "Waiting";
    w->state().serveranswered = 1;
    w->state().joinprepared = 1;
    w->state().aloneflag = 0;
    // Runs while the first on-screen text is up, in the place of the timer tick that could come in
    // those two seconds.
    osd.during = [this] { w->Button11Click(); };
    w->entry([this] { w->Button11Click(); });
    EXPECT_EQ(programs.starts.size(), 1u);
    EXPECT_TRUE(w->ended());
    EXPECT_EQ(osd.texts.size(), 1u) << "nothing of the chain ran after the launcher ended";
}

TEST_F(AutoJoinTest, TogglingWithTooFewPlayersWaits)
{
    StatusResponder server(
        QStringLiteral("127.0.1.52"), { QStringLiteral("state=2"), QStringLiteral("players=2") });
    watch("127.0.1.52");
    // Two players on the server against a wanted three: the toggle prepares the join but must
    // leave the game alone.
    w->SpinEdit1->setValue(3);
    w->autojoin->setChecked(true); // as the user's click: runs the toggle
    EXPECT_EQ(TZARN_START::text(w->Label15), "alone! I wait.");
    EXPECT_EQ(w->state().joinprepared, 1);
    EXPECT_EQ(w->state().localplay, 0);
    EXPECT_TRUE(w->client->isChecked());
    EXPECT_EQ(w->state().aloneflag, 1);
    EXPECT_TRUE(programs.starts.empty());

    // Emptied so that the text found below can only come from the second toggle.
    TZARN_START::setText(w->Label15, "");
    w->autojoin->setChecked(false);
    EXPECT_EQ(TZARN_START::text(w->Label15), "alone! I wait.") << "unchecking runs the same steps";
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_F(AutoJoinTest, TogglingWithEnoughPlayersSaysSoWhenTheServerDoesNotWait)
{
    StatusResponder server(
        QStringLiteral("127.0.1.53"), { QStringLiteral("state=14"), QStringLiteral("players=4") });
    watch("127.0.1.53");
    w->autojoin->setChecked(true);
    EXPECT_EQ(TZARN_START::text(w->Label15), "not alone I join.");
    EXPECT_TRUE(programs.starts.empty()) << "Playing is not a state to join in";
}

TEST_F(AutoJoinTest, DecisionByFavouriteMission)
{
    StatusResponder server(
        QStringLiteral("127.0.1.54"), { QStringLiteral("mission=ABC"), QStringLiteral("players=1") });
    watch("127.0.1.54");
    w->Button10Click(); // state 14: no join, fields filled
    ASSERT_EQ(w->state().statusfields[14], "ABC");
    // The refresh left the state at Playing, in which nobody joins. Waiting and a prepared join
    // are set by hand so that the favourite alone decides.
    w->state().missionstate = "Waiting";
    w->state().joinprepared = 1;

    std::string favourite = "abc";
    // The choice is captured by reference, so assigning favourite later changes the answer without
    // a new callback.
    w->favouriteChoice = [&favourite] { return favourite; };
    w->state().aloneflag = 1;
    w->TryAutoJoin();
    EXPECT_EQ(programs.starts.size(), 1u) << "a-z compared without case, whatever the player count";
    EXPECT_EQ(TZARN_START::text(w->Label15), "joining!!");

    favourite = "xyz";
    // With a favourite chosen the player count has no say either way: above, a match started the
    // game with aloneflag 1; here aloneflag 0 does not help a mission that does not match.
    w->state().aloneflag = 0;
    w->TryAutoJoin();
    EXPECT_EQ(TZARN_START::text(w->Label15), "alone!!");
    EXPECT_EQ(programs.starts.size(), 1u);
}

TEST_F(AutoJoinTest, SelectingAServerUnchecksAutoJoinFirst)
{
    StatusResponder server(
        QStringLiteral("127.0.1.55"), { QStringLiteral("state=14"), QStringLiteral("hostname=Picked") });
    watch("127.0.1.55");
    preset(w->autojoin, true);
    preset(w->OSD, true); // every refresh shows its state text: they can be counted
    w->entry([this] { w->serveripSelect(); });
    EXPECT_FALSE(w->autojoin->isChecked());
    // The toggle ran first (the client box's refresh and its own), then the selection's refresh.
    EXPECT_EQ(osd.texts.size(), 3u);
    EXPECT_EQ(TZARN_START::text(w->Label7), "Host :Picked");
    EXPECT_EQ(w->state().joinprepared, 1);
    EXPECT_EQ(w->state().localplay, 0);
    EXPECT_TRUE(w->client->isChecked());
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_F(AutoJoinTest, SelectionTicksTheServersMods)
{
    namespace fs = std::filesystem;
    for (const char* mod : { "@ww4", "@ecp", "@fdf" })
        fs::create_directories(prefix / "drive_c" / "Games" / "OFP" / mod / "addons");
    // The mod list has to be filled before the selection, which can only tick rows that exist.
    w->suchen();
    ASSERT_EQ(w->CheckListBox1->count(), 3);
    // The list is named after the server's address and has one mod per line with CRLF ends. @ecp
    // is installed but not listed, so its row must stay unticked.
    testutil::writeFile(start / "txt" / "cfg" / "127.0.1.56.mod", "@fdf\r\n@ww4\r\n");
    StatusResponder server(QStringLiteral("127.0.1.56"), { QStringLiteral("state=14") });
    watch("127.0.1.56");
    w->entry([this] { w->serveripSelect(); });
    EXPECT_EQ(w->modNames(), (std::vector<std::string> { "@ecp", "@fdf", "@ww4" }));
    EXPECT_FALSE(w->mark(0));
    EXPECT_TRUE(w->mark(1));
    EXPECT_TRUE(w->mark(2));
    EXPECT_EQ(TZARN_START::text(w->mods), "@fdf;@ww4");
}

TEST_F(AutoJoinTest, TimerRefreshesAndConnectsOnAnExactFavourite)
{
    StatusResponder server(
        QStringLiteral("127.0.1.57"), { QStringLiteral("state=14"), QStringLiteral("mission=Attack") });
    watch("127.0.1.57");
    std::vector<std::string> favourites { "attack" };
    bool open = false;
    w->favouriteMissions = [&favourites] { return favourites; };
    w->favouritesVisible = [&open] { return open; };
    // A refresh would leave this target and the map name behind; the timer is given both before
    // its first tick.
    w->state().refreshtarget = "OFP";
    TZARN_START::setText(w->mapname, "Attack");

    w->Timer1Timer();
    EXPECT_EQ(TZARN_START::text(w->Label7), "Host :Zarn test server");
    EXPECT_EQ(w->state().favouritemaprunning, 0) << "the timer compares exactly";
    EXPECT_TRUE(programs.starts.empty());

    favourites = { "x", "Attack" };
    // An already prepared join keeps Connect from running the preparation, with its further
    // refreshes, first.
    w->state().joinprepared = 1;
    w->Timer1Timer();
    EXPECT_EQ(w->state().favouritemaprunning, 1);
    EXPECT_EQ(programs.starts.size(), 1u) << "a running favourite connects whatever the player count";

    open = true;
    // No refresh writes this text, so finding it again proves that the timer did nothing at all
    // while the favourites window is open.
    TZARN_START::setText(w->Label7, "untouched");
    w->state().favouritemaprunning = 0;
    w->Timer1Timer();
    EXPECT_EQ(TZARN_START::text(w->Label7), "untouched");
    EXPECT_EQ(w->state().favouritemaprunning, 0);
}

TEST_F(AutoJoinTest, FavouriteOnAFailingServerAsksEveryTick)
{
    watch("gone server"); // fails to resolve without asking a name server
    w->favouriteMissions = [] { return std::vector<std::string> { "Attack" }; };
    w->state().refreshtarget = "OFP";
    TZARN_START::setText(w->mapname, "Attack");
    w->entry([this] { w->Timer1Timer(); });
    w->entry([this] { w->Timer1Timer(); });
    // One box for each tick: the refresh fails without a box of its own, and Connect, called for
    // the running favourite, then reports the missing connection. The first failure does not stop
    // the second tick from asking.
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[1].caption, QStringLiteral("NO CONNECTION"));
    EXPECT_EQ(w->state().missionstate, "Notresponding");
    EXPECT_TRUE(programs.starts.empty());
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify_window.h"

#include "platform/gui/tray.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using fakes::FakeTray;

namespace {

// Drives the launcher's tray icon in both directions. Outwards, a test sets the mission state
// fields, calls a handler and reads the message, flags, picture and tip from tray.calls, which
// keeps growing until the test clears it. Inwards, tray.send delivers a mouse message and the test
// watches whether the window shows or hides. Pictures are told apart by the colour of their middle
// pixel, so writeTrayIcons has to run before a handler loads one. The helper below only turns a
// message number into a word for failure output.
const char* messageName(int m)
{
    return m == platform::NIM_ADD   ? "add"
        : m == platform::NIM_MODIFY ? "modify"
        : m == platform::NIM_DELETE ? "delete"
                                    : "?";
}

} // namespace

TEST_F(NotifyWindowTest, StartUpAddsTheIconWithThePictureOfTheStateFoundByItsRefresh)
{
    writeTrayIcons();
    auto w = startedWindow();
    ASSERT_TRUE(boxes.errors().empty()) << boxes.errors().front().toStdString();
    ASSERT_FALSE(w->ended());
    // The first refresh modifies an icon that is not there yet; then the icon is added.
    ASSERT_GE(tray.calls.size(), 2u);
    EXPECT_EQ(tray.calls[tray.calls.size() - 2].message, platform::NIM_MODIFY);
    const FakeTray::Call& add = tray.calls.back();
    EXPECT_EQ(add.message, platform::NIM_ADD) << messageName(add.message);
    EXPECT_EQ(add.cbSize(), 88u);
    EXPECT_EQ(add.uID(), 1u);
    EXPECT_EQ(add.uFlags(), 7u);
    EXPECT_EQ(add.uCallbackMessage(), 0x0401u);
    EXPECT_NE(add.hIcon(), 0u);
    // No minute has been counted yet, so the count is empty and its separating blank stands alone
    // before "Minutes".
    EXPECT_EQ(add.tip(), "Status: Not responding\rPlayer: 0/0\r Minutes");
    // The start-up ends in the not responding state, whose picture is the grey default one.
    EXPECT_EQ(colourOf(add.picture), colourOf("\\txt\\trayicon.ico"));
    EXPECT_TRUE(session.started);
    EXPECT_TRUE(w->state().sessionnotifyregistered);
    EXPECT_TRUE(w->Timer3->isActive());
}

TEST_F(NotifyWindowTest, ModifyShowsThePictureAndTipOfEachState)
{
    writeTrayIcons();
    auto w = window();
    struct Case {
        const char* state;
        const char* icon;
        const char* tip;
    };
    // Waiting, Reassign and Missionend share the green picture. Missionend and Notresponding are
    // shown with a blank inside, so the caption is not simply the state's name.
    const Case cases[] = {
        { "Waiting", "\\txt\\trayicong.ico", "Status: Waiting\rPlayer: 3/1\r7 Minutes" },
        { "Playing", "\\txt\\trayiconr.ico", "Status: Playing\rPlayer: 3/1\r7 Minutes" },
        { "Briefing", "\\txt\\trayiconj.ico", "Status: Briefing\rPlayer: 3/1\r7 Minutes" },
        { "Reassign", "\\txt\\trayicong.ico", "Status: Reassign\rPlayer: 3/1\r7 Minutes" },
        { "Missionend", "\\txt\\trayicong.ico", "Status: Mission end\rPlayer: 3/1\r7 Minutes" },
        { "Notresponding", "\\txt\\trayicon.ico", "Status: Not responding\rPlayer: 3/1\r7 Minutes" },
    };
    auto& s = w->state();
    // The tip puts the player count before the dead count: 3 and 1 give "Player: 3/1".
    s.playercount = 3;
    s.deadcount = 1;
    s.stateminutes = "7";
    for (const Case& c : cases) {
        s.missionstate = c.state;
        // Cleared in each round, so a size of one proves that one click sends exactly one message.
        tray.calls.clear();
        w->entry([&] { w->changetrayiconClick(); });
        ASSERT_EQ(tray.calls.size(), 1u) << c.state;
        const FakeTray::Call& m = tray.calls.front();
        EXPECT_EQ(m.message, platform::NIM_MODIFY) << c.state;
        EXPECT_EQ(m.cbSize(), 88u);
        EXPECT_EQ(m.uFlags(), 7u);
        EXPECT_EQ(m.uCallbackMessage(), 0x0401u);
        EXPECT_NE(m.hIcon(), 0u) << c.state;
        EXPECT_EQ(m.tip(), c.tip);
        EXPECT_EQ(colourOf(m.picture), colourOf(c.icon)) << c.state;
        // The picture inside the window has to change together with the one in the tray.
        EXPECT_EQ(w->Image2->pixmap().toImage().pixelColor(8, 8), colourOf(c.icon)) << c.state;
    }
    EXPECT_TRUE(boxes.errors().empty());
}

TEST_F(NotifyWindowTest, StateOutsideTheTableKeepsPictureAndCaption)
{
    writeTrayIcons();
    auto w = window();
    auto& s = w->state();
    s.missionstate = "Playing";
    // A known state comes first, so there is a picture and a caption to keep.
    w->Button18Click();
    const std::uint32_t playingIcon = tray.calls.back().hIcon();
    // State names are compared with their case: "playing" is as unknown as "Unknown" or an empty
    // text.
    for (const char* state : { "", "playing", "Unknown" }) {
        s.missionstate = state;
        w->Button18Click();
        EXPECT_EQ(tray.calls.back().hIcon(), playingIcon) << state;
        EXPECT_EQ(s.missionstatecaption, "Playing") << state;
        // rfind with start 0 can match only at the beginning, so 0 means the tip starts with this
        // text.
        EXPECT_EQ(tray.calls.back().tip().rfind("Status: Playing\r", 0), 0u) << state;
        EXPECT_EQ(colourOf(tray.calls.back().picture), colourOf("\\txt\\trayiconr.ico")) << state;
    }
}

TEST_F(NotifyWindowTest, MissingPictureFailsModifyBeforeCaptionOrTrayChange)
{
    writeTrayIcons();
    auto w = window();
    auto& s = w->state();
    s.missionstate = "Playing";
    w->Button18Click();
    // Only the green picture goes. Missionend needs it, while the red one of the current state
    // stays on disk.
    std::filesystem::remove(start / "txt" / "trayicong.ico");
    tray.calls.clear();
    s.missionstate = "Missionend";
    // Run through entry, the failed load ends as one error box instead of an exception in the
    // test.
    w->entry([&] { w->changetrayiconClick(); });
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_NE(boxes.errors().front().indexOf(QStringLiteral("trayicong.ico")), -1)
        << boxes.errors().front().toStdString();
    // The picture is loaded before anything is changed, so a failure leaves tray, caption and
    // window picture together in the Playing state.
    EXPECT_TRUE(tray.calls.empty());
    EXPECT_EQ(s.missionstatecaption, "Playing");
    EXPECT_EQ(w->Image2->pixmap().toImage().pixelColor(8, 8), colourOf("\\txt\\trayiconr.ico"));
}

TEST_F(NotifyWindowTest, AddFallsBackToTheDefaultPictureAndGoesWithoutOneWhenMissing)
{
    writeTrayIcons();
    auto w = window();
    auto& s = w->state();
    // State and caption differ on purpose: the add picks its picture by the state but builds the
    // tip from the caption.
    s.missionstate = "Bogus";
    s.missionstatecaption = "Waiting";
    w->Button19Click();
    ASSERT_EQ(tray.calls.size(), 1u);
    EXPECT_EQ(tray.calls[0].message, platform::NIM_ADD);
    EXPECT_EQ(colourOf(tray.calls[0].picture), colourOf("\\txt\\trayicon.ico"));
    // The add leaves the caption alone.
    EXPECT_EQ(s.missionstatecaption, "Waiting");
    EXPECT_EQ(tray.calls[0].tip(), "Status: Waiting\rPlayer: 0/0\r Minutes");

    std::filesystem::remove(start / "txt" / "trayiconr.ico");
    s.missionstate = "Playing";
    // Unlike a modify, an add with a missing picture is no error: the icon is added with handle 0
    // and an empty picture.
    w->entry([&] { w->Button19Click(); });
    EXPECT_TRUE(boxes.errors().empty());
    ASSERT_EQ(tray.calls.size(), 2u);
    EXPECT_EQ(tray.calls[1].message, platform::NIM_ADD);
    EXPECT_EQ(tray.calls[1].hIcon(), 0u);
    EXPECT_TRUE(tray.calls[1].picture.isNull());
}

TEST_F(NotifyWindowTest, TipOfALongMinuteCountIsCutAtSixtyThreeCharacters)
{
    writeTrayIcons();
    auto w = window();
    auto& s = w->state();
    s.missionstate = "Notresponding";
    s.playercount = 255;
    s.deadcount = 255;
    // The parts make 23 + 16 + 20 characters, 59 so far. " Minutes" would bring them to 67, so
    // only " Min" still fits into 63.
    s.stateminutes = std::string(20, '9');
    w->Button18Click();
    const FakeTray::Call& m = tray.calls.back();
    EXPECT_EQ(m.tip().size(), 63u);
    EXPECT_EQ(m.tip(), "Status: Not responding\rPlayer: 255/255\r" + std::string(20, '9') + " Min");
    // The byte right after the 63 characters has to stay zero, because it ends the text in the
    // fixed-size record.
    EXPECT_EQ(m.record[24 + 63], 0);
}

TEST_F(NotifyWindowTest, EveryEndingRemovesTheIcon)
{
    writeTrayIcons();
    auto w = startedWindow();
    w->show();
    w->close();
    ASSERT_FALSE(tray.calls.empty());
    const FakeTray::Call& del = tray.calls.back();
    EXPECT_EQ(del.message, platform::NIM_DELETE) << messageName(del.message);
    EXPECT_EQ(del.cbSize(), 88u);
    EXPECT_EQ(del.uID(), 1u);
    EXPECT_EQ(del.uFlags(), 0u);
    EXPECT_EQ(del.hIcon(), 0u);

    tray.calls.clear();
    auto w2 = startedWindow();
    // Drops the modify and the add of the start-up, so the delete is the one call left to count.
    tray.calls.clear();
    w2->BeendenClick();
    ASSERT_EQ(tray.calls.size(), 1u);
    EXPECT_EQ(tray.calls[0].message, platform::NIM_DELETE);
}

TEST_F(NotifyWindowTest, MinimizeHidesToTheTrayLeftClickBringsTheWindowBack)
{
    writeTrayIcons();
    auto w = startedWindow();
    w->show();
    ASSERT_TRUE(w->isVisible());
    w->showMinimized();
    // The test lets waiting events run before it looks, so the window can react to being
    // minimized.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());

    // The left button going down is enough to restore the window; no button-up has to follow.
    tray.send(0x0201);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isMinimized());

    // Right click: off the screen and the taskbar.
    tray.send(0x0204);
    EXPECT_FALSE(w->isVisible());
    tray.send(0x0202); // button up: nothing
    EXPECT_FALSE(w->isVisible());
    // Only the low 16 bits name the mouse message: 0x00010201 counts as 0x0201, a left click.
    tray.send(0x00010201);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(NotifyWindowTest, WithoutAShowingTrayMinimizeKeepsTheTaskbarEntry)
{
    writeTrayIcons();
    // No tray on this desktop.
    tray.trayAvailable = false;
    // The start-up runs without a tray, so the window must not hide: there would be no icon to
    // click to get it back.
    auto w = startedWindow();
    w->show();
    w->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isMinimized());

    // The start-up ended before the add.
    tray.trayAvailable = true;
    // Here a tray exists but window() adds no icon, which has to count as no tray at all.
    auto w2 = window();
    w2->show();
    w2->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w2->isVisible());
}

TEST_F(NotifyWindowTest, DoubleClickJoinsUnlessTheMarkerFileIsThere)
{
    writeTrayIcons();
    auto w = startedWindow();
    ASSERT_EQ(w->state().missionstate, "Notresponding");
    w->show();
    w->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_FALSE(w->isVisible());
    boxes.shown.clear();
    // Connect to a server that does not answer says so.
    tray.send(0x0201);
    tray.send(0x0203);
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("NO CONNECTION"));

    // Written while the window is already running, so the marker is looked up at the click and not
    // at start-up.
    writeStartFile("doubleclick.no", "");
    boxes.shown.clear();
    w->showMinimized();
    QCoreApplication::processEvents();
    ASSERT_FALSE(w->isVisible());
    tray.send(0x0201);
    tray.send(0x0203);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(NotifyWindowTest, MinuteClockRunsOnTimer3AndShowsAtTheNextModify)
{
    writeTrayIcons();
    auto w = window();
    auto& s = w->state();
    s.missionstate = "Waiting";
    // The clock starts at second 1, so 59 ticks reach 60 and complete the first minute.
    s.stateseconds = 1;
    s.stateminutecount = 0;
    s.stateminutes.clear();
    w->Button18Click();
    EXPECT_EQ(tray.calls.back().tip(), "Status: Waiting\rPlayer: 0/0\r Minutes");
    for (int i = 0; i < 59; ++i)
        w->Timer3Timer();
    EXPECT_EQ(s.stateminutes, "1");
    EXPECT_EQ(tray.calls.size(), 1u); // the clock alone does not touch the tray
    // The new minute reaches the tip only with this modify, so the tip may lag behind the clock.
    w->Button18Click();
    EXPECT_EQ(tray.calls.back().tip(), "Status: Waiting\rPlayer: 0/0\r1 Minutes");
}

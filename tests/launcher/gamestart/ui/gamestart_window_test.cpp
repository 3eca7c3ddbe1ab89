// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Drives the launcher window's start controls and checks the composed texts and the recorded
// program starts. Option boxes feed the argument string, the game selection feeds the executable,
// and Button1 combines both into a start that the fixture records in programs. After a start the
// launcher either ends or minimizes, depending on the shutdown box. Tests that go on using the
// window after Button1 therefore untick that box first.
class GameStartTest : public LauncherWindowTest {
protected:
    // The base set-up must run first, since it provides the game folder. Both executables are
    // placed there so that either game can be chosen.
    void SetUp() override
    {
        LauncherWindowTest::SetUp();
        addTrayIcon();
        testutil::writeFile(game / "FlashpointResistance.exe", "MZ");
        testutil::writeFile(game / "OperationFlashpoint.exe", "MZ");
    }
    // Returns a started window with the first game selected. Setting the index from code does not
    // emit activated, which Qt reserves for a user's choice, so the signal is emitted by hand.
    std::unique_ptr<TZARN_START> ready()
    {
        auto w = started();
        w->ComboBox1->setCurrentIndex(0);
        Q_EMIT w->ComboBox1->activated(0);
        return w;
    }
};

TEST_F(GameStartTest, OptionBoxesRecomposeTheArgumentString)
{
    auto w = ready();
    w->window->click();
    w->TL->click();
    w->nomap->click();
    w->nosound->click();
    // The order is that of the composer, not of the clicks: TL was clicked second but comes last.
    EXPECT_EQ(TZARN_START::text(w->modstring), " -window -nosound -nomap -tl");
    w->dplay->click();
    EXPECT_EQ(TZARN_START::text(w->modstring), " -window -nosound -nomap -tl")
        << "dplay waits for the next composition";
    // Any other option box triggers the next composition. The dplay tick still leaves no trace
    // there, because server mode is off.
    w->nosound->click();
    EXPECT_EQ(TZARN_START::text(w->cmd), "FlashpointResistance.exe -window -nomap -tl");
}

TEST_F(GameStartTest, DedicatedServerModeClearsClientOptionsAndStartsTheServer)
{
    auto w = ready();
    w->window->click();
    w->TL->click();
    w->dplay->click();
    // Turning server mode on clears the client options ticked above but keeps dplay, which now
    // takes effect.
    w->Server->setChecked(true);
    EXPECT_FALSE(w->window->isChecked());
    EXPECT_FALSE(w->TL->isChecked());
    EXPECT_FALSE(w->nosplash->isChecked());
    EXPECT_EQ(TZARN_START::text(w->modstring), " -config=zarn_config.cfg -port=2302 -dplay");
    EXPECT_EQ(TZARN_START::text(w->exefile), "OFPR_Server.exe");
    w->shutdown->setChecked(false);
    w->Button1->click();
    ASSERT_EQ(programs.starts.size(), 1u);
    // The server is started by its bare name with the game folder as working directory, unlike the
    // game itself, which is started by its full path.
    EXPECT_EQ(programs.starts[0],
        (fakes::ProgramStart {
            "", "OFPR_Server.exe", " -config=zarn_config.cfg -port=2302 -dplay", "C:\\Games\\OFP", 1 }));

    w->Server->setChecked(false);
    EXPECT_TRUE(w->nosplash->isChecked()) << "leaving server mode turns the splash option on";
    EXPECT_EQ(TZARN_START::text(w->modstring), " -nosplash");
}

TEST_F(GameStartTest, ResistanceBoxChoosesTheExecutable)
{
    auto w = ready();
    // Ticking first makes the following untick a real change whatever the initial state was; a
    // check box reports a toggle only when its state changes.
    w->Resistance->setChecked(true);
    w->Resistance->setChecked(false);
    EXPECT_EQ(TZARN_START::text(w->exefile), "OperationFlashpoint.exe");
    EXPECT_EQ(TZARN_START::text(w->cmd), "OperationFlashpoint.exe");
    w->Resistance->setChecked(true);
    EXPECT_EQ(TZARN_START::text(w->cmd), "FlashpointResistance.exe");
}

TEST_F(GameStartTest, PlayLocallyDropsTheServerAddressAndPassword)
{
    auto w = ready();
    w->serverip->setEditText(QStringLiteral("127.10.0.5"));
    w->srvpasswd->setText(QStringLiteral("pw"));
    w->client->setChecked(true);
    // Set by hand to leave local play; otherwise the composition would omit address and password.
    w->state().localplay = 0;
    w->umwandeln();
    EXPECT_EQ(TZARN_START::text(w->modstring), " -connect=127.10.0.5 -port=2302 -password=pw");
    // A query port after the host is no part of the game's address.
    w->serverip->setEditText(QStringLiteral("127.10.0.5:2403"));
    // The text was changed from code, so the composition is called directly. ":2403" is cut off
    // and the port stays 2302.
    w->umwandeln();
    EXPECT_EQ(TZARN_START::text(w->modstring), " -connect=127.10.0.5 -port=2302 -password=pw");
    w->shutdown->setChecked(false);
    w->Button1->click();
    // Starting locally sets localplay back to 1 and recomposes before the start, so the client
    // options vanish although the client box is still ticked.
    EXPECT_EQ(w->state().localplay, 1);
    EXPECT_EQ(TZARN_START::text(w->modstring), "");
    ASSERT_EQ(programs.starts.size(), 1u);
    EXPECT_EQ(programs.starts[0],
        (fakes::ProgramStart { "", "C:\\Games\\OFP\\FlashpointResistance.exe", "", "C:\\Games\\OFP", 1 }));
    EXPECT_TRUE(w->windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(w->ended());
}

TEST_F(GameStartTest, RunningGameMakesPlayLocallyDoNothing)
{
    auto w = ready();
    // The fake probe now reports a running game, which must stop the start before anything is
    // launched, minimized or ended.
    probe.running = true;
    w->Button1->click();
    EXPECT_EQ(w->state().gamerunning, "1");
    EXPECT_TRUE(programs.starts.empty());
    EXPECT_FALSE(w->ended());
    EXPECT_FALSE(w->windowState() & Qt::WindowMinimized);
}

TEST_F(GameStartTest, CloseAfterStartEndsTheLauncher)
{
    auto w = ready();
    // The box is ticked by default, and that is what makes the launcher end here.
    ASSERT_TRUE(w->shutdown->isChecked());
    w->Button1->click();
    EXPECT_EQ(programs.starts.size(), 1u);
    EXPECT_TRUE(w->ended());
}

TEST_F(GameStartTest, NoGameSelectedStartsNothingButStillMinimizes)
{
    auto w = started();
    // With this text in the game box nothing is launched, yet the window handling after the start
    // still runs.
    w->ComboBox1->setEditText(QStringLiteral("SELECT GAME"));
    w->shutdown->setChecked(false);
    w->Button1->click();
    EXPECT_TRUE(programs.starts.empty());
    EXPECT_TRUE(w->windowState() & Qt::WindowMinimized);
}

TEST_F(GameStartTest, TypedGameTextLeavesTheExecutable)
{
    auto w = ready();
    // The second entry is chosen first, so that the check after typing can tell a kept executable
    // from one reset to the first game.
    w->ComboBox1->setCurrentIndex(1);
    Q_EMIT w->ComboBox1->activated(1);
    EXPECT_EQ(TZARN_START::text(w->exefile), "OperationFlashpoint.exe");
    w->ComboBox1->setEditText(QStringLiteral("typed"));
    // An index of -1 stands for text that is no list entry; the executable chosen before must
    // stay.
    w->ComboBox1Change(-1);
    EXPECT_EQ(TZARN_START::text(w->exefile), "OperationFlashpoint.exe");
}

TEST_F(GameStartTest, ShutdownBoxRenamesPlayLocallyEitherWay)
{
    // Both starting states are tried because the click toggles the box: once it ends unticked,
    // once ticked, and the caption must come out the same.
    for (bool startState : { true, false }) {
        auto w = ready();
        if (!startState)
            w->shutdown->setChecked(false);
        // The old caption is set by hand so that the rename is visible.
        w->Button1->setText(QStringLiteral("Play locally"));
        w->shutdown->click();
        EXPECT_EQ(w->Button1->text(), QStringLiteral("Start single player")) << startState;
    }
}

TEST_F(GameStartTest, SetupStartsThePreferencesProgram)
{
    auto w = ready();
    w->Button3->click();
    ASSERT_EQ(programs.starts.size(), 1u);
    EXPECT_EQ(programs.starts[0].file, "C:\\Games\\OFP\\OPFLASHPREFERENCES.EXE");
    // Once this file exists in the game folder it is preferred over the program started the first
    // time.
    testutil::writeFile(game / "FlashpointPreferences.exe", "MZ");
    w->Button3->click();
    ASSERT_EQ(programs.starts.size(), 2u);
    EXPECT_EQ(programs.starts[1],
        (fakes::ProgramStart { "", "C:\\Games\\OFP\\FlashpointPreferences.exe", "", "C:\\Games\\OFP", 1 }));
    EXPECT_FALSE(w->ended());
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_fixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace fs = std::filesystem;

TEST_F(LauncherWindowTest, FirstStartInAnEmptyFolderCreatesTheDataFolders)
{
    auto w = started();
    std::vector<std::string> made;
    for (const auto& e : fs::recursive_directory_iterator(start))
        made.push_back(fs::relative(e.path(), start).generic_string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string> { "txt", "txt/Briefings", "txt/Cfg", "txt/Mission" }));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zarn-Start v4.0.5.3b - Tester"));
    EXPECT_EQ(TZARN_START::text(w->startdir), start.string());
    EXPECT_EQ(TZARN_START::text(w->path), "C:\\Games\\OFP");
    EXPECT_EQ(w->clientHeight(), 251);
    EXPECT_EQ(w->clientWidth(), 420);
    // No changelog, no options; the missing tray picture ends the start-up with an error report.
    ASSERT_FALSE(boxes.shown.empty());
    for (const auto& b : boxes.shown) {
        EXPECT_EQ(b.kind, fakes::ShownBox::Error);
        EXPECT_TRUE(b.text.contains(QStringLiteral("trayicon.ico"))) << b.text.toStdString();
    }
    EXPECT_TRUE(w->Image2->pixmap().isNull());
    EXPECT_FALSE(w->ended());
}

TEST_F(LauncherWindowTest, StartWithEverythingInPlaceShowsNothingAndLoadsTheTrayPicture)
{
    addTrayIcon();
    auto w = started();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(w->Image2->pixmap().isNull());
    EXPECT_EQ(w->state().onlineenabled, 1);
    EXPECT_EQ(w->state().localplay, 1);
    EXPECT_EQ(w->state().gamerunning, "0");
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 10000);
    EXPECT_FALSE(w->Timer2->isActive());
    EXPECT_FALSE(w->Timer5->isActive());
    // Start texts of the hidden fields that the start-up does not overwrite.
    EXPECT_EQ(TZARN_START::text(w->Port), "2302");
    EXPECT_EQ(TZARN_START::text(w->configfile), "zarn_config.cfg");
    EXPECT_EQ(TZARN_START::text(w->serverquery), "\\status\\");
    EXPECT_EQ(TZARN_START::text(w->exefile), "FlashpointResistance.exe");
    EXPECT_EQ(TZARN_START::text(w->modstring), "");
    EXPECT_EQ(TZARN_START::text(w->cmd), "FlashpointResistance.exe");
    EXPECT_TRUE(w->shutdown->isChecked());
    EXPECT_TRUE(w->pcspeaker->isChecked());
    EXPECT_EQ(w->Button21->text(), QStringLiteral("\\|/"));
}

// The program's own start shows the window right after the start-up: the steps that nothing on
// screen needs (the session's events, adding the tray icon) wait for its first paint; ended
// first, the window runs none of them.
TEST_F(LauncherWindowTest, ShownAtOnceTheSessionAndTheTrayIconFollowTheFirstPaint)
{
    addTrayIcon();
    const auto added = [this] {
        return std::count_if(fake.tray.calls.begin(), fake.tray.calls.end(),
            [](const fakes::FakeTray::Call& c) { return c.message == platform::NIM_ADD; });
    };
    fake.session.startResult = true;
    auto w = makeWindow();
    w->afterFirstPaint();
    w->FormCreate();
    settle(*w);
    QCoreApplication::processEvents();
    EXPECT_FALSE(fake.session.started);
    EXPECT_EQ(added(), 0);
    EXPECT_TRUE(w->Timer1->isActive()) << "the refresh timer does not wait";

    w->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.session.started; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return added() == 1; }, 5000));
    EXPECT_TRUE(w->state().sessionnotifyregistered);
    EXPECT_TRUE(boxes.shown.empty());
    w->BeendenClick();

    // Hidden before its first paint (an auto-join at start sends it to the tray), the window
    // still gets its tray icon, so that it can be brought back.
    fake.session.started = false;
    fake.tray.calls.clear();
    auto hidden = makeWindow();
    hidden->afterFirstPaint();
    hidden->FormCreate();
    settle(*hidden);
    hidden->show();
    hidden->hide();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(added(), 1);
    EXPECT_TRUE(fake.session.started);
    hidden->BeendenClick();

    fake.session.started = false;
    fake.tray.calls.clear();
    auto closed = makeWindow();
    closed->afterFirstPaint();
    closed->FormCreate();
    settle(*closed);
    closed->BeendenClick();
    closed->show();
    QTest::qWait(200);
    EXPECT_FALSE(fake.session.started);
    EXPECT_EQ(added(), 0);
}

TEST_F(LauncherWindowTest, ExistingCaseVariantsOfTheFoldersAreKept)
{
    fs::create_directories(start / "TXT" / "CFG");
    fs::create_directories(start / "TXT" / "mission");
    auto w = started();
    EXPECT_TRUE(fs::is_directory(start / "TXT" / "Briefings"));
    EXPECT_FALSE(fs::exists(start / "txt"));
    EXPECT_FALSE(fs::exists(start / "TXT" / "Cfg"));
    EXPECT_FALSE(fs::exists(start / "TXT" / "Mission"));
}

TEST_F(LauncherWindowTest, AFolderThatCannotBeCreatedEndsTheStartUp)
{
    writeStartFile("txt", "a file where the folder belongs");
    auto w = started();
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_TRUE(boxes.errors()[0].contains(QStringLiteral("txt")));
    // suchen never ran.
    EXPECT_EQ(TZARN_START::text(w->path), "path");
    EXPECT_FALSE(w->ended());
}

TEST_F(LauncherWindowTest, UpdaterHandoverLeavesOnlyTheNewUpdater)
{
    addTrayIcon();
    writeStartFile("update.exe", "old");
    writeStartFile("update.exe.new", "new");
    auto w = started();
    EXPECT_EQ(testutil::readFile(start / "update.exe"), "new");
    EXPECT_FALSE(startFileExists("update.exe.new"));
    EXPECT_FALSE(startFileExists("update.exe.old"));
}

TEST_F(LauncherWindowTest, ChangelogIsShownOnceAndKeptAsOld)
{
    addTrayIcon();
    writeStartFile("txt/changelog.txt", "A\r\nB\r\n");
    writeStartFile("txt/changelog.old", "earlier notes");
    {
        auto w = started();
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Changelog"));
        EXPECT_EQ(boxes.shown[0].text, QStringLiteral("A\n\rB\n\r"));
        EXPECT_EQ(boxes.shown[0].flags, platform::MB_OK);
        EXPECT_FALSE(boxes.shown[0].hadOwner);
    }
    EXPECT_FALSE(startFileExists("txt/changelog.txt"));
    EXPECT_EQ(testutil::readFile(start / "txt" / "changelog.old"), "A\r\nB\r\n");
    boxes.shown.clear();
    auto again = started();
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LauncherWindowTest, MissingGameFolderInTheRegistryListsNoModsAndKeepsGoing)
{
    addTrayIcon();
    registry.remove(platform::Hive::LocalMachine, kGameKey, "MAIN");
    registry.remove(platform::Hive::CurrentUser, kGameKey, "Player Name");
    auto w = started();
    EXPECT_EQ(TZARN_START::text(w->path), "");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Zarn-Start v4.0.5.3b - "));
    EXPECT_EQ(w->CheckListBox1->count(), 0);
    EXPECT_EQ(TZARN_START::text(w->anzahl), "available: 0 chosen: 0");
    // Said once, with where the launcher looked and what to do.
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_TRUE(boxes.errors()[0].startsWith(QStringLiteral("No game found. The launcher looked in:")));
    EXPECT_TRUE(boxes.errors()[0].contains(QString::fromStdString(prefix.string())));
}

TEST_F(LauncherWindowTest, GameSelectionBoxListsTheGamesPresent)
{
    addTrayIcon();
    testutil::writeFile(game / "OperationFlashpoint.exe", "MZ");
    {
        auto w = started();
        ASSERT_EQ(w->ComboBox1->count(), 1);
        EXPECT_EQ(w->ComboBox1->itemText(0), QStringLiteral("OperationFlashpoint.exe"));
        EXPECT_EQ(w->ComboBox1->currentText(), QString());
    }
    testutil::writeFile(game / "flashpointresistance.exe", "MZ");
    auto w = started();
    ASSERT_EQ(w->ComboBox1->count(), 2);
    EXPECT_EQ(w->ComboBox1->itemText(0), QStringLiteral("FlashpointResistance.exe"));
}

TEST_F(LauncherWindowTest, CloseEndsTheProgram)
{
    addTrayIcon();
    auto w = started();
    w->show();
    w->Beenden->click();
    EXPECT_TRUE(w->ended());
    EXPECT_FALSE(w->isVisible());
}

TEST_F(LauncherWindowTest, LayoutSwitchMovesControlsAndComesBack)
{
    addTrayIcon();
    auto w = started();
    const auto snapshot = [&] {
        std::vector<QRect> r;
        for (QWidget* c : std::initializer_list<QWidget*> { w->Label8, w->Label5, w->Label2, w->Label13,
                 w->autojoin, w->SpinEdit1, w->Button10, w->Button11, w->CheckListBox1, w->playernames,
                 w->anzahl, w->Button3, w->Button1, w->Button8, w->Button24, w->Beenden })
            r.push_back(c->geometry());
        return r;
    };
    const auto collapsed = snapshot();
    w->Button21->click();
    EXPECT_EQ(w->clientHeight(), 420);
    EXPECT_EQ(w->Button21->text(), QStringLiteral("/|\\"));
    EXPECT_EQ(w->Button11->pos(), QPoint(272, 392));
    EXPECT_EQ(w->autojoin->geometry(), QRect(272, 369, 105, 18));
    EXPECT_EQ(w->CheckListBox1->height(), 313);
    EXPECT_EQ(w->playernames->height(), 297);
    EXPECT_EQ(w->Button8->y(), 220);
    EXPECT_EQ(w->Button24->y(), 368);
    EXPECT_FALSE(w->Button8->isHidden());
    EXPECT_TRUE(w->Button23->isHidden());
    EXPECT_FALSE(w->Label16->isHidden());
    EXPECT_FALSE(w->Timer5->isActive());
    w->Button21->click();
    EXPECT_EQ(w->clientHeight(), 251);
    EXPECT_EQ(w->Button21->text(), QStringLiteral("\\|/"));
    auto back = snapshot();
    // Button8 goes below the visible area instead of back under Button24.
    EXPECT_EQ(back[13], QRect(136, 368, 129, 17));
    back[13] = collapsed[13];
    EXPECT_EQ(back, collapsed);
    EXPECT_TRUE(w->Button8->isHidden());
    EXPECT_FALSE(w->Button23->isHidden());
}

TEST_F(LauncherWindowTest, ExpandedLayoutOffersTheShoutboxWhenSwitchedOn)
{
    addTrayIcon();
    writeStartFile("shoutbox.on", "");
    auto w = started();
    ASSERT_EQ(w->state().shoutboxenabled, 1);
    w->Button21->click();
    EXPECT_FALSE(w->shoutbox->isHidden());
    EXPECT_TRUE(w->Button8->isHidden());
    EXPECT_TRUE(w->Timer5->isActive());
    w->Button21->click();
    EXPECT_TRUE(w->shoutbox->isHidden());
    EXPECT_FALSE(w->Timer5->isActive());
}

// The board, made when first shown, lies where the start would have put it: over the status
// line it shares its place with, under the message line's top row.
TEST_F(LauncherWindowTest, TheShoutboxBoardShowsInItsPlaceAmongTheControls)
{
    addTrayIcon();
    writeStartFile("shoutbox.on", "");
    auto w = started();
    w->Button21->click();
    ASSERT_NE(w->shoutbox, nullptr);
    const QWidget* form = w->shoutbox->parentWidget();
    const auto on = [&](int x, int y, const QWidget* control) {
        const QWidget* at = form->childAt(x, y);
        return at == control || control->isAncestorOf(at);
    };
    EXPECT_TRUE(on(140, 245, w->shoutbox)) << "over Label16";
    EXPECT_TRUE(on(140, 256, w->shoutboxtext));
    EXPECT_TRUE(on(140, 210, w->shoutbox));
    w->Button21->click();
    w->Button21->click();
    EXPECT_FALSE(w->shoutbox->isHidden());
    EXPECT_EQ(form->findChildren<QTextEdit*>(QStringLiteral("shoutbox")).size(), 1);
}

TEST_F(LauncherWindowTest, MissionSearchStartsTrovelFromTheStartFolder)
{
    addTrayIcon();
    auto w = started();
    w->Button24->click();
    ASSERT_EQ(programs.starts.size(), 1u);
    EXPECT_EQ(
        programs.starts[0], (fakes::ProgramStart { "open", start.string() + "\\Trovel.exe", "", "", 1 }));
    EXPECT_FALSE(w->ended());
}

TEST_F(LauncherWindowTest, CloseSavesTheOptionsAndTheCloseBoxDoesNot)
{
    addTrayIcon();
    {
        auto w = started();
        w->show();
        w->close();
        EXPECT_TRUE(w->ended());
        EXPECT_FALSE(startFileExists("txt/Cfg/options.cfg"));
    }
    auto w = started();
    w->show();
    w->Beenden->click();
    EXPECT_TRUE(w->ended());
    EXPECT_TRUE(startFileExists("txt/Cfg/options.cfg"));
}

TEST_F(LauncherWindowTest, ClientBoxInTheOptionsRefreshesDuringStartUpAndEndsCleared)
{
    addTrayIcon();
    {
        auto w = started();
        EXPECT_EQ(udp.sent.size(), 1u) << "the first refresh only";
        w->client->setChecked(true);
        w->Beenden->click();
    }
    udp.sent.clear();
    auto w = started();
    // Checked by the options, then cleared by the start-up: each change refreshes, then the
    // first refresh of the start-up.
    EXPECT_EQ(udp.sent.size(), 3u);
    EXPECT_FALSE(w->client->isChecked());
    for (const std::string& s : udp.sent)
        EXPECT_EQ(s, "127.0.0.1:2303 \\status\\");
}

TEST_F(LauncherWindowTest, NewMissionOpensTheGeneratorOnThePlayersMissionFolder)
{
    addTrayIcon();
    for (const char* list : { "weapons.txt", "ammo.txt", "commands.txt" })
        fs::copy_file(fs::path(ZARN_SOURCE_DIR) / "data" / "txt" / list, start / "txt" / list);
    for (const char* player : { "Tester", "" }) {
        registry.set(platform::Hive::CurrentUser, kGameKey, "Player Name", player);
        auto w = started();
        w->createSecondaryWindows();
        ASSERT_NE(w->MissionCreate, nullptr);
        EXPECT_FALSE(w->MissionCreate->isVisible());
        w->Button21->click(); // "New Mission" is reached in the expanded layout
        w->Button8->click();
        EXPECT_TRUE(w->MissionCreate->isVisible());
        EXPECT_EQ(w->MissionCreate->windowTitle(),
            QString::fromLatin1("C:\\Games\\OFP\\users\\") + QString::fromLatin1(player)
                + QStringLiteral("\\missions\\"));
        EXPECT_TRUE(boxes.errors().empty());
    }
}

TEST_F(LauncherWindowTest, AnOptionsFileThatFailsToLoadEndsTheStartUpThere)
{
    addTrayIcon();
    addMod("Alpha");
    writeStartFile("txt/cfg/addons.txt", "1\r\n");
    writeStartFile("txt/cfg/options.cfg", "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\nabc\r\n");
    auto w = started();
    ASSERT_EQ(boxes.errors().size(), 1u);
    EXPECT_EQ(boxes.errors()[0], QStringLiteral("'abc' is not a valid integer value"));
    EXPECT_FALSE(w->mark(0)) << "the mod marks file is applied after the options";
    EXPECT_TRUE(w->Image2->pixmap().isNull());
    EXPECT_TRUE(udp.sent.empty());
    EXPECT_TRUE(w->Timer1->isActive()) << "the window runs on with the state reached";
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The options file, the sound settings and the server list through the real main window, with
// real files in a temporary start folder.
#include "platform/errors.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// Runs the options, sound and server list operations on a real window and checks the files and
// controls they leave behind. The usual path is to write a file below txt/cfg, get a window, call
// Laden or Speichern and compare. window() skips the start-up and started() runs it; both keep
// their window in w, so a later call destroys the earlier window. The files stay, which lets one
// window read what another saved. Their lines end in CR LF, which crlf writes and fileLines takes
// apart.
std::string crlf(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& l : lines)
        out += l + "\r\n";
    return out;
}

// Gives the list entries only; a text that stands in the edit field without having been added is
// not among them.
std::vector<std::string> items(const QComboBox* box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i)
        out.push_back(box->itemText(i).toStdString());
    return out;
}

// Owns the current window in w, so that window() and started() can return plain references. Such a
// reference holds only until the next call of either one.
class OptionsWindow : public LauncherWindowTest {
protected:
    // The game in a native folder, named so in MAIN.
    void layout() override
    {
        LauncherWindowTest::layout();
        game = root.path() / "game";
    }
    void SetUp() override
    {
        LauncherWindowTest::SetUp();
        // The tests write straight into this folder, often before a window exists, so it has to be
        // there from the start.
        fs::create_directories(start / "txt" / "cfg");
        for (const char* mod : { "@alpha", "@beta" })
            fs::create_directories(game / mod / "addons");
        registry.set(platform::Hive::LocalMachine, kGameKey, "MAIN", game.string());
        // Offline: every request fails, every exchange goes unanswered (and is counted).
        fake.http.fail = true;
    }
    void TearDown() override
    {
        // The window goes first, so none is left alive when the base fixture tears down what it
        // worked with.
        w.reset();
        LauncherWindowTest::TearDown();
    }

    fs::path cfg(const char* name) const { return start / "txt" / "cfg" / name; }

    // A window whose operations run directly, without the start-up sequence.
    TZARN_START& window()
    {
        // The new window is complete before the assignment destroys the previous one, so for a
        // moment both exist.
        w = makeWindow();
        TZARN_START::setText(w->startdir, start.string());
        return *w;
    }

    // A window after the whole start-up sequence, without the version check.
    TZARN_START& started()
    {
        // The marker has to lie in the folder before the start-up runs, or the version check would
        // take place.
        writeStartFile("no.update", "");
        addTrayIcon();
        w = LauncherWindowTest::started();
        return *w;
    }

    // Appends one row for each mark, named @mod0, @mod1 and so on. Numbering begins at 0 in each
    // call, so a second call on the same window would repeat the names.
    void addMods(TZARN_START& win, std::initializer_list<bool> marks)
    {
        const QSignalBlocker quiet(win.CheckListBox1); // marks set from code run nothing
        int i = 0;
        for (bool ticked : marks) {
            auto* item = new QListWidgetItem(QStringLiteral("@mod%1").arg(i++), win.CheckListBox1);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        }
    }

    fakes::FakeMessageBoxes& messages = boxes;
    std::unique_ptr<TZARN_START> w;
};

// Splits at CR LF. A break at the very end adds no empty line, while an empty line in between is
// kept: "a", break, break, "b" gives three lines. A last line without a break still counts.
std::vector<std::string> fileLines(const fs::path& p)
{
    std::vector<std::string> lines;
    std::string data = testutil::readFile(p);
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t end = data.find("\r\n", pos);
        if (end == std::string::npos)
            end = data.size();
        lines.push_back(data.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

TEST_F(OptionsWindow, SaveWithEverythingOffWritesZerosAndTheModMarks)
{
    TZARN_START& win = window();
    // The marks differ from row to row, so addons.txt shows their order as well as their values.
    addMods(win, { true, false, true });
    win.shutdown->setChecked(false);
    win.pcspeaker->setChecked(false);
    win.SpinEdit1->setValue(3);
    win.Speichern();

    const auto lines = fileLines(cfg("options.cfg"));
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 11),
        ElementsAre("0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "3"));
    EXPECT_THAT(
        std::vector<std::string>(lines.begin() + 20, lines.end()), ElementsAre("0", "0", "0", "0", "0"));
    // Nobody typed these: they are the texts a fresh window starts with.
    EXPECT_EQ(lines[17], "127.0.0.1");
    EXPECT_EQ(lines[18], "2302");
    EXPECT_EQ(lines[19], "zarn_config.cfg");
    EXPECT_EQ(testutil::readFile(cfg("addons.txt")), "1\r\n0\r\n1\r\n");

    // A threshold text cleared while editing still gives a whole file, with the box's value.
    win.SpinEdit1->setValue(7);
    // Clearing the edit field does not change the value of the box, which stays 7 and is what the
    // save falls back on.
    win.SpinEdit1->findChild<QLineEdit*>()->clear();
    win.Speichern();
    const auto edited = fileLines(cfg("options.cfg"));
    ASSERT_EQ(edited.size(), 25u);
    EXPECT_EQ(edited[10], "7");

    // In client mode the marks belong to the server's file: addons.txt stays as it is.
    win.state().onlineenabled = 0;
    win.client->setChecked(true);
    // With this mark the list would read 1, 1, 1, so a save that still wrote addons.txt would
    // show.
    win.setMark(1, true);
    win.Speichern();
    EXPECT_EQ(testutil::readFile(cfg("addons.txt")), "1\r\n0\r\n1\r\n");
    // The second line holds the client flag, which proves that this save did write the options.
    EXPECT_EQ(fileLines(cfg("options.cfg"))[1], "1");
}

TEST_F(OptionsWindow, CloseAndStartAgainBringsBackWhatTheUserSet)
{
    TZARN_START& a = window();
    for (QCheckBox* b : { a.window, a.nosound, a.TL, a.nomap, a.savewindowposition, a.pcspeakeron })
        b->setChecked(true);
    a.SpinEdit1->setValue(12);
    a.ComboBox1->setEditText(QStringLiteral("FlashpointResistance.exe"));
    TZARN_START::setText(a.exefile, "FlashpointResistance.exe");
    TZARN_START::setText(a.serverip, "127.11.2.3");
    TZARN_START::setText(a.Port, "2400");
    TZARN_START::setText(a.configfile, "my.cfg");
    // In local play no password option is composed, so this has to be 0 before the password is
    // typed, or the check for its absence would prove nothing.
    a.state().localplay = 0;
    a.srvpasswd->setText(QStringLiteral("hunter2")); // composes a password option
    ASSERT_THAT(TZARN_START::text(a.modstring), HasSubstr("hunter2"));
    // Switches to the expanded layout, which the second window has to show again as a height of
    // 420.
    a.Button21Click();
    a.move(333, 222);
    a.Speichern();
    EXPECT_THAT(testutil::readFile(cfg("options.cfg")), Not(HasSubstr("hunter2")));

    // From here on the first window is gone and the reference a must not be used.
    TZARN_START& b = window();
    b.Laden();
    // Laden reads the position but does not move the window; that happens when Timer4 fires, here
    // called directly.
    b.Timer4Timer();
    for (QCheckBox* box : { b.window, b.nosound, b.TL, b.nomap, b.savewindowposition, b.pcspeakeron })
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_FALSE(b.client->isChecked());
    EXPECT_EQ(b.SpinEdit1->value(), 12);
    EXPECT_EQ(b.ComboBox1->currentText(), QStringLiteral("FlashpointResistance.exe"));
    EXPECT_EQ(TZARN_START::text(b.exefile), "FlashpointResistance.exe");
    EXPECT_EQ(TZARN_START::text(b.serverip), "127.11.2.3");
    EXPECT_EQ(TZARN_START::text(b.Port), "2400");
    EXPECT_EQ(TZARN_START::text(b.configfile), "my.cfg");
    EXPECT_EQ(b.clientHeight(), 420);
    EXPECT_EQ(b.pos(), QPoint(333, 222));
    // The position is to be restored once, so the timer has to be off after its first run.
    EXPECT_FALSE(b.Timer4->isActive());
    EXPECT_THAT(messages.errors(), IsEmpty());
}

TEST_F(OptionsWindow, TenLineFileSetsBoxesThresholdAndSelectGame)
{
    // A file of only ten lines ends before the threshold, so everything after the flags has to
    // come from the rules for missing lines.
    testutil::writeFile(cfg("options.cfg"), crlf({ "1", "0", "0", "0", "1", "1", "0", "0", "0", "0" }));
    TZARN_START& win = window();
    // A value other than 3, so the 3 below must come from the load and not from the box as it was.
    win.SpinEdit1->setValue(9);
    win.Laden();
    EXPECT_TRUE(win.Server->isChecked());
    EXPECT_TRUE(win.nosplash->isChecked()); // after the Server box cleared it
    EXPECT_TRUE(win.window->isChecked());
    EXPECT_FALSE(win.shutdown->isChecked());
    EXPECT_FALSE(win.autojoin->isChecked());
    EXPECT_EQ(win.SpinEdit1->value(), 3);
    // The missing line for the game reads as empty text, which the box shows as its prompt while
    // exefile stays empty.
    EXPECT_EQ(win.ComboBox1->currentText(), QStringLiteral("SELECT GAME"));
    EXPECT_EQ(TZARN_START::text(win.exefile), "");
    EXPECT_EQ(TZARN_START::text(win.serverip), "");
    EXPECT_EQ(TZARN_START::text(win.Port), "");
    EXPECT_EQ(TZARN_START::text(win.configfile), "");
    EXPECT_EQ(win.clientHeight(), 251);
    EXPECT_FALSE(win.pcspeakeron->isChecked());
}

TEST_F(OptionsWindow, ExpandedLayoutAndSpeakerComeBackOnlyFromOne)
{
    std::vector<std::string> lines(25, "0");
    // Only "1" switches these settings on. "2" and "yes" count as off, without an error.
    lines[20] = "2";
    lines[23] = "yes";
    lines[24] = "0";
    testutil::writeFile(cfg("options.cfg"), crlf(lines));
    TZARN_START& win = window();
    win.Laden();
    EXPECT_EQ(win.clientHeight(), 251);
    EXPECT_FALSE(win.savewindowposition->isChecked());
    EXPECT_FALSE(win.pcspeakeron->isChecked());
}

TEST_F(OptionsWindow, ThresholdAboveRangeIsClampedAndOneThatIsNoNumberEndsStartUp)
{
    std::vector<std::string> lines(25, "0");
    lines[10] = "45";
    testutil::writeFile(cfg("options.cfg"), crlf(lines));
    TZARN_START& win = window();
    win.Laden();
    // The box ends at 30, so a saved 45 becomes 30 and the load goes on.
    EXPECT_EQ(win.SpinEdit1->value(), 30);

    lines[10] = "many";
    // This line comes after the threshold, so it shows whether the load went on past the failure.
    lines[13] = "OperationFlashpoint.exe";
    testutil::writeFile(cfg("options.cfg"), crlf(lines));
    testutil::writeFile(cfg("serverip.txt"), "127.10.0.1\r\n");
    TZARN_START& s = started();
    // Exactly one box: the first failed conversion ends the start-up, so no later step can report
    // anything.
    EXPECT_THAT(messages.errors(), ElementsAre(QStringLiteral("'many' is not a valid integer value")));
    EXPECT_NE(TZARN_START::text(s.exefile), "OperationFlashpoint.exe"); // line 14 was never reached
    EXPECT_EQ(s.serverip->count(), 0); // the server list is loaded later in the start-up
}

TEST_F(OptionsWindow, ClientLineRunsItsChainAndStartUpClearsItAgain)
{
    std::vector<std::string> lines(25, "0");
    lines[10] = "3";
    lines[17] = "127.0.0.1";
    lines[18] = "2302";
    testutil::writeFile(cfg("options.cfg"), crlf(lines));
    started();
    // The number of datagrams of a start-up with the client flag off, as a base to compare the
    // next start-up with.
    const std::size_t plain = udp.sent.size();
    EXPECT_FALSE(w->client->isChecked());

    lines[1] = "1";
    testutil::writeFile(cfg("options.cfg"), crlf(lines));
    // The recording belongs to the fixture and not to the window, so it has to be emptied between
    // two start-ups.
    udp.sent.clear();
    TZARN_START& s = started();
    // The start-up clears the box again after the load, so a saved client flag does not bring the
    // user back into client mode.
    EXPECT_FALSE(s.client->isChecked());
    EXPECT_EQ(udp.sent.size(), plain + 2); // one refresh from the load, one from clearing the box
    EXPECT_THAT(messages.errors(), IsEmpty());

    // Inside the load the box takes the marks of the server the box names at that moment (its
    // text from line 18 comes later), and refreshes once.
    testutil::writeFile(cfg("127.0.0.1.mod"), "@mod1\r\n");
    // The file now names another server than the box does at the start. The marks must still come
    // from 127.0.0.1.mod, since the client line is handled first.
    lines[17] = "127.10.0.8";
    testutil::writeFile(cfg("options.cfg"), crlf(lines));
    TZARN_START& win = window();
    // The opposite of what the .mod file says, so both marks have to flip: row 0 off and row 1 on.
    addMods(win, { true, false });
    udp.sent.clear();
    win.Laden();
    EXPECT_TRUE(win.client->isChecked());
    EXPECT_FALSE(win.mark(0));
    EXPECT_TRUE(win.mark(1));
    // Without the start-up nobody clears the box again, so the load's own refresh is the only one.
    EXPECT_EQ(udp.sent.size(), 1u);
    EXPECT_EQ(TZARN_START::text(win.serverip), "127.10.0.8");
}

TEST_F(OptionsWindow, Timer4RestoresSavedPositionOnlyWithTopEdgeOtherThanZero)
{
    struct Case {
        const char* left;
        const char* top;
        std::optional<QPoint> expected; // none: the place the window was created at
    } cases[] = {
        { "0", "120", QPoint(0, 120) },
        { "300", "0", std::nullopt },
        { "0", "0", std::nullopt },
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines(25, "0");
        lines[21] = c.left;
        lines[22] = c.top;
        lines[23] = "1";
        testutil::writeFile(cfg("options.cfg"), crlf(lines));
        TZARN_START& win = window();
        // Taken before the load, since the place of a new window is not fixed and is the expected
        // value where nothing is restored.
        const QPoint created = win.pos();
        win.Laden();
        win.Timer4Timer();
        EXPECT_EQ(win.pos(), c.expected.value_or(created)) << c.left << "," << c.top;
    }

    std::vector<std::string> lines(25, "0");
    lines[21] = "far";
    // The top edge is not zero, so the left one is applied and has to be converted, which fails.
    lines[22] = "50";
    testutil::writeFile(cfg("options.cfg"), crlf(lines));
    TZARN_START& win = window();
    const QPoint created = win.pos();
    win.Laden();
    win.entry([&] { win.Timer4Timer(); });
    // The top edge 50 is valid but is not applied alone: a failed conversion leaves the window
    // where it was.
    EXPECT_EQ(win.pos(), created);
    EXPECT_THAT(messages.errors(), ElementsAre(QStringLiteral("'far' is not a valid integer value")));
}

TEST_F(OptionsWindow, SoundSettingsAreReadOnlyFromAnExistingFile)
{
    testutil::writeFile(cfg("options.cfg"), crlf(std::vector<std::string>(25, "0")));
    TZARN_START& none = window();
    // Without the file the settings stay empty, and the load does not create it.
    none.Laden();
    EXPECT_EQ(none.state().alarmsoundfile, "");
    EXPECT_EQ(none.state().beepfrequency, "");
    EXPECT_FALSE(fs::exists(cfg("sound.INI")));

    testutil::writeFile(cfg("sound.INI"), "c:\\sounds\\horn.wav\r\n440\r\n250\r\n");
    TZARN_START& full = window();
    full.Laden();
    EXPECT_EQ(full.state().alarmsoundfile, "c:\\sounds\\horn.wav");
    EXPECT_EQ(full.state().beepfrequency, "440");
    EXPECT_EQ(full.state().beepduration, "250");

    // One line without a break at its end still names the sound; the two missing lines read as
    // empty text.
    testutil::writeFile(cfg("sound.INI"), "horn.wav");
    TZARN_START& shortFile = window();
    shortFile.Laden();
    EXPECT_EQ(shortFile.state().alarmsoundfile, "horn.wav");
    EXPECT_EQ(shortFile.state().beepfrequency, "");
    EXPECT_EQ(shortFile.state().beepduration, "");
}

TEST_F(OptionsWindow, UnreadableSoundSettingsAreReplacedByTheDefaults)
{
    testutil::writeFile(cfg("options.cfg"), crlf(std::vector<std::string>(25, "0")));
    testutil::writeFile(cfg("sound.INI"), "mine.wav\r\n1\r\n2\r\n");
    // The file exists but cannot be opened, which has to be treated differently from a missing
    // file.
    fs::permissions(cfg("sound.INI"), fs::perms::none);
    TZARN_START& win = window();
    {
        // Root reads every file: the load runs as an ordinary user then.
        const bool asRoot = ::geteuid() == 0;
        if (asRoot) {
            // The other user needs to enter these folders and to write in them, because replacing
            // a file takes rights on its folder.
            for (const fs::path& folder : { root.path(), start, start / "txt", (start / "txt" / "cfg") })
                fs::permissions(folder, fs::perms::all);
            // Group before user: once the effective user is no longer root, the group could not be
            // changed any more.
            ASSERT_EQ(::setegid(65534), 0);
            ASSERT_EQ(::seteuid(65534), 0);
        }
        const bool reachable = ::access((start / "txt" / "cfg").c_str(), W_OK | X_OK) == 0;
        if (reachable)
            win.entry([&] { win.Laden(); }); // nothing thrown while the user is changed
        if (asRoot) {
            // The way back runs in the opposite order, since only root may set the group back.
            ASSERT_EQ(::seteuid(0), 0);
            ASSERT_EQ(::setegid(0), 0);
        }
        // Stands after the switch back, because the skip leaves the test at once and would
        // otherwise keep the changed user for the tests that follow.
        if (!reachable)
            GTEST_SKIP() << "the temporary folder is out of an ordinary user's reach";
    }
    EXPECT_EQ(testutil::readFile(cfg("sound.INI")), "c:\\windows\\media\\tada.wav\r\n1000\r\n3000\r\n");
    // The load that writes the defaults does not use them itself: the settings stay empty for this
    // run.
    EXPECT_EQ(win.state().alarmsoundfile, "");
    EXPECT_EQ(win.state().beepfrequency, "");
    // The defaults can be read at the next start.
    const fs::perms mode = fs::status(cfg("sound.INI")).permissions();
    EXPECT_NE(mode & fs::perms::owner_read, fs::perms::none);
    EXPECT_THAT(messages.errors(), IsEmpty());
}

TEST_F(OptionsWindow, SaveThatFailsHalfWayLeavesThePreviousFilesWhole)
{
    TZARN_START& win = window();
    addMods(win, { true });
    // A full save first, so there are previous files that the failing one could damage.
    win.Speichern();
    const std::string options = testutil::readFile(cfg("options.cfg"));
    const std::string marks = testutil::readFile(cfg("addons.txt"));

    // Both settings change, so a save that got through would show in either file.
    win.window->setChecked(true);
    win.setMark(0, false);
    // Writes beyond 16 bytes fail, as on a full disk.
    rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Passing the limit normally ends the process by this signal. Ignored, it lets the write
    // return an error that the save can handle.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    // Only the soft limit is lowered; the hard one stays, so the old value can be set again
    // afterwards.
    tiny.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    win.entry([&] { win.Speichern(); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and signal are back before the first check, since the test's own output could go to a
    // file as well.
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(testutil::readFile(cfg("options.cfg")), options);
    // The new marks would take three bytes and fit the limit, so this file stays the same only
    // because the save stops at options.cfg.
    EXPECT_EQ(testutil::readFile(cfg("addons.txt")), marks);
    EXPECT_THAT(messages.errors(), IsEmpty()); // a failed save is silent
    for (const auto& entry : fs::directory_iterator(start / "txt" / "cfg"))
        EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("tmp"))) << "temporary file left behind";
}

TEST_F(OptionsWindow, AReadOnlyOptionsFileStopsTheSaveAndStaysAsItWas)
{
    TZARN_START& win = window();
    addMods(win, { true });
    testutil::writeFile(cfg("options.cfg"), "mine\r\n");
    ::chmod(cfg("options.cfg").c_str(), 0444);
    // A rename needs rights on the folder and not on the file it replaces, so the save has to
    // respect the read-only mode by itself.
    win.entry([&] { win.Speichern(); });

    EXPECT_EQ(testutil::readFile(cfg("options.cfg")), "mine\r\n");
    struct stat st { };
    ASSERT_EQ(::stat(cfg("options.cfg").c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type. A file that had been replaced
    // could have come back with other permissions.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_FALSE(fs::exists(cfg("addons.txt"))) << "the save stops before the mod marks";
    EXPECT_THAT(messages.errors(), IsEmpty());
}

TEST_F(OptionsWindow, TemporariesOfInterruptedSavesGoWithTheNextSave)
{
    TZARN_START& win = window();
    addMods(win, { true });
    // A save killed between its write and its rename: a child whose write passes the file size
    // limit, with the signal of that at its default, which ends the process there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child is a copy of the whole test process, so it must not leave this block. _exit ends
    // it without destructors and without running the remaining tests a second time.
    if (child == 0) {
        // A limit of zero keeps the signal from leaving a core file behind.
        rlimit none {};
        ::setrlimit(RLIMIT_CORE, &none);
        rlimit tiny {};
        ::getrlimit(RLIMIT_FSIZE, &tiny);
        // The options text is far longer than 16 bytes, so the write is sure to pass the limit.
        tiny.rlim_cur = 16;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        std::signal(SIGXFSZ, SIG_DFL);
        win.Speichern();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child has to have died by this very signal; a normal end would mean that no interrupted
    // save was tested.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save was not interrupted";
    // The write went to a temporary file, so the real name does not exist until a save is
    // complete.
    EXPECT_FALSE(fs::exists(cfg("options.cfg")));

    win.Speichern();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(start / "txt" / "cfg"))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_THAT(names, ElementsAre("addons.txt", "options.cfg"));
    EXPECT_THAT(testutil::readFile(cfg("options.cfg")), Not(IsEmpty()));
}

TEST_F(OptionsWindow, ServerListFileGivesOneEntryPerLine)
{
    TZARN_START& missing = window();
    // A missing file gives an empty list and is not created by reading.
    missing.Button6Click();
    EXPECT_EQ(missing.serverip->count(), 0);
    EXPECT_FALSE(fs::exists(cfg("serverip.txt")));

    testutil::writeFile(cfg("serverip.txt"), "127.10.0.1\r\n127.10.0.2\r\n\r\n");
    TZARN_START& three = window();
    TZARN_START::setText(three.serverip, "127.10.0.7");
    three.Button6Click();
    // The empty third line becomes an entry of its own; the break at the end of the file adds
    // none.
    EXPECT_THAT(items(three.serverip), ElementsAre("127.10.0.1", "127.10.0.2", ""));
    // Filling the list must not replace what stands in the edit field.
    EXPECT_EQ(TZARN_START::text(three.serverip), "127.10.0.7");

    testutil::writeFile(cfg("serverip.txt"), "");
    TZARN_START& empty = window();
    empty.Button6Click();
    // An existing but empty file gives one empty entry, unlike a missing one, which gives none.
    EXPECT_THAT(items(empty.serverip), ElementsAre(""));
}

TEST_F(OptionsWindow, TypingInTheServerBoxKeepsTheFileAndTheArgumentsCurrent)
{
    TZARN_START& win = window();
    win.state().onlineenabled = 0;
    // Keys reach the box that has the focus, as they do from the keyboard.
    QComboBox* box = win.serverip;
    QLineEdit* edit = box->lineEdit();
    edit->clear();
    QTest::keyClicks(box, QStringLiteral("127.10.0.9"));
    // Typing an address ends local play even before Enter is pressed.
    EXPECT_EQ(win.state().localplay, 0);
    EXPECT_EQ(testutil::readFile(cfg("serverip.txt")), "");
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Return);
    // Enter does not look for duplicates: pressed twice, it adds the same address twice, to the
    // file as well.
    EXPECT_THAT(items(win.serverip), ElementsAre("127.10.0.9", "127.10.0.9"));
    EXPECT_EQ(testutil::readFile(cfg("serverip.txt")), "127.10.0.9\r\n127.10.0.9\r\n");
    EXPECT_EQ(TZARN_START::text(win.Label7), "Host: ");
    EXPECT_EQ(TZARN_START::text(win.mapname), "Map: ");

    // Empty or one blank: nothing added, the file is still rewritten and the labels reset.
    for (const char* text : { "", " " }) {
        TZARN_START::setText(win.serverip, text);
        // With the file removed, its return proves that Enter wrote it again although the list did
        // not change.
        fs::remove(cfg("serverip.txt"));
        TZARN_START::setText(win.Label7, "Host: old");
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(win.serverip->count(), 2) << '"' << text << '"';
        EXPECT_EQ(testutil::readFile(cfg("serverip.txt")), "127.10.0.9\r\n127.10.0.9\r\n");
        EXPECT_EQ(TZARN_START::text(win.Label7), "Host: ");
    }

    // The arguments are composed with the text as it was before the key.
    win.client->setChecked(true);
    // Set back to 1, so the key has something to reset.
    win.state().localplay = 1;
    TZARN_START::setText(win.serverip, "127.10.0.5");
    // Moves the cursor behind the text without selecting it, so that the 7 is added and not put in
    // place of the address.
    edit->end(false);
    QTest::keyClick(box, Qt::Key_7);
    EXPECT_EQ(TZARN_START::text(win.serverip), "127.10.0.57");
    EXPECT_EQ(win.state().localplay, 0);
    EXPECT_THAT(TZARN_START::text(win.modstring), HasSubstr(" -connect=127.10.0.5 -port=2302"));

    // Keys that type nothing into the box run nothing: Tab only moves the focus on.
    win.state().localplay = 1;
    // Removed so that a key which wrongly runs the save would bring it back.
    fs::remove(cfg("serverip.txt"));
    for (Qt::Key key : { Qt::Key_Left, Qt::Key_Shift, Qt::Key_Tab }) {
        QTest::keyClick(box, key);
        EXPECT_EQ(win.state().localplay, 1) << key;
        EXPECT_FALSE(fs::exists(cfg("serverip.txt"))) << key;
    }
}

// Enter only adds the address; leaving the box afterwards must not pick the new entry, which
// would switch to client mode and the server's mod marks behind the user's back.
TEST_F(OptionsWindow, LeavingTheServerBoxAfterEnterChoosesNoServer)
{
    testutil::writeFile(cfg("serverip.txt"), "127.10.0.1\r\n");
    TZARN_START& win = window();
    win.state().onlineenabled = 0;
    win.Button6Click();
    // These marks would change with a switch to the server's own, so they show whether one was
    // chosen.
    addMods(win, { true, false });
    win.show();
    QApplication::setActiveWindow(&win);
    // Focus moves between controls only in an active window, so the test waits for that before it
    // types.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win));
    QComboBox* box = win.serverip;
    box->setFocus();
    box->lineEdit()->clear();
    QTest::keyClicks(box, QStringLiteral("127.10.0.2"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_THAT(items(box), ElementsAre("127.10.0.1", "127.10.0.2"));

    QTest::mouseClick(win.Button10, Qt::LeftButton); // the focus goes to "refresh"
    EXPECT_FALSE(box->hasFocus());
    EXPECT_FALSE(win.client->isChecked());
    EXPECT_EQ(win.state().joinprepared, 0);
    EXPECT_EQ(win.CheckListBox1->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(TZARN_START::text(box), "127.10.0.2");

    // Picking the entry from the list still chooses it.
    box->setCurrentIndex(0);
    // Setting the index from code does not report a choice, so the signal of a user's pick is sent
    // by hand.
    box->activated(1);
    EXPECT_TRUE(win.client->isChecked());
    EXPECT_EQ(win.state().joinprepared, 1);
}

// A pick from the list as the keyboard makes it: the arrow key moves to the next entry and
// reports it as activated.
void pickNextServer(TZARN_START& win) { QTest::keyClick(win.serverip, Qt::Key_Down); }

TEST_F(OptionsWindow, DeleteAsksFirstAndRemovesOnlyTheChosenServer)
{
    testutil::writeFile(cfg("serverip.txt"), "127.10.0.1\r\n127.10.0.2\r\n127.10.0.3\r\n");
    TZARN_START& win = window();
    win.state().onlineenabled = 0;
    win.Button6Click();
    // The first entry is current before the arrow key moves on, so the pick lands on the second.
    win.serverip->setCurrentIndex(0);
    pickNextServer(win);
    ASSERT_EQ(TZARN_START::text(win.serverip), "127.10.0.2");

    messages.setNextAnswer(platform::IDNO);
    win.Button5->click();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Delete server ?"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Warning"));
    // The second button is the default, so Enter pressed by mistake answers No.
    EXPECT_EQ(
        messages.shown[0].flags, platform::MB_YESNO | platform::MB_ICONINFORMATION | platform::MB_DEFBUTTON2);
    EXPECT_FALSE(messages.shown[0].hadOwner);
    EXPECT_EQ(win.serverip->count(), 3);
    EXPECT_EQ(testutil::readFile(cfg("serverip.txt")), "127.10.0.1\r\n127.10.0.2\r\n127.10.0.3\r\n");

    messages.setNextAnswer(platform::IDYES);
    win.Button5->click();
    // The entries on both sides stay in their order, in the list and in the file.
    EXPECT_THAT(items(win.serverip), ElementsAre("127.10.0.1", "127.10.0.3"));
    EXPECT_EQ(testutil::readFile(cfg("serverip.txt")), "127.10.0.1\r\n127.10.0.3\r\n");
    EXPECT_EQ(win.serverip->lineEdit()->cursorPosition(), 1);

    // A text typed over the choice names no entry: nothing is deleted.
    TZARN_START::setText(win.serverip, "127.19.9.9");
    messages.setNextAnswer(platform::IDYES);
    win.Button5->click();
    EXPECT_EQ(win.serverip->count(), 2);
    EXPECT_EQ(TZARN_START::text(win.serverip), "127.19.9.9");

    // Typed back to an entry's text, it is still no pick.
    TZARN_START::setText(win.serverip, "127.10.0.3");
    messages.setNextAnswer(platform::IDYES);
    win.Button5->click();
    // The entry with the same text is still there: a pick counts, not equal text.
    EXPECT_THAT(items(win.serverip), ElementsAre("127.10.0.1", "127.10.0.3"));
}

// The list's first entry equals the start text: the box shows it at index 0 without anybody
// having picked it, so "X" deletes nothing until the user picks an entry.
TEST_F(OptionsWindow, DeleteAfterStartUpRemovesNothingUntilAServerIsPicked)
{
    testutil::writeFile(cfg("serverip.txt"), "127.0.0.1\r\n127.10.0.2\r\n");
    TZARN_START& win = started();
    ASSERT_EQ(TZARN_START::text(win.serverip), "127.0.0.1");
    ASSERT_EQ(win.serverip->currentIndex(), 0);
    win.state().onlineenabled = 0;

    // Yes is ready as the answer, so it is not a refused question that keeps the entries.
    messages.setNextAnswer(platform::IDYES);
    win.Button5->click();
    EXPECT_THAT(items(win.serverip), ElementsAre("127.0.0.1", "127.10.0.2"));
    EXPECT_EQ(testutil::readFile(cfg("serverip.txt")), "127.0.0.1\r\n127.10.0.2\r\n");

    // The arrow key makes a real choice, and the same button now deletes that entry and only that
    // one.
    pickNextServer(win);
    ASSERT_EQ(TZARN_START::text(win.serverip), "127.10.0.2");
    messages.setNextAnswer(platform::IDYES);
    win.Button5->click();
    EXPECT_THAT(items(win.serverip), ElementsAre("127.0.0.1"));
    EXPECT_EQ(testutil::readFile(cfg("serverip.txt")), "127.0.0.1\r\n");
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// Build-All from the form's inputs, the init.sqs question and the copy into the game.
#include "mission_form_fixture.h"

#include <algorithm>
#include <set>

using testutil::readFile;
using testutil::writeFile;

namespace {

// Drives the generator window through whole user actions and checks what ends up on disk, in the
// editor and in the message boxes. The build tests set widgets, press Button20 and read the files
// in the work folder; the copy tests press Button18 or use the menu and look in the player's
// missions folder. Helpers turn a folder into a sorted set of names and a file into lines, so that
// results can be compared whole. Failures are expected as message boxes, with files written before
// them left in place.
std::set<std::string> filesIn(const fs::path& folder)
{
    std::set<std::string> names;
    // Names are relative to the folder and directories end in a slash, so an empty one such as
    // sound/ is seen too.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(e.path(), folder).string() + (e.is_directory() ? "/" : ""));
    return names;
}

std::vector<std::string> linesOf(const fs::path& file)
{
    const std::string bytes = readFile(file);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each pass takes the text up to the next CR LF and moves two bytes past it. For a, CR LF, b,
    // CR LF, start goes 0, 3, 6 and ends at the file size; text without a line end would leave it
    // short and fail the check below.
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << file << " ends without CR LF";
    return lines;
}

// The editor's text as the file it was saved to.
std::string withCrLf(const std::string& text)
{
    std::string out;
    for (char ch : text)
        out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
}

std::string lead(std::size_t blanks) { return std::string(blanks, ' '); }

// Whole lines are compared, so blanks and tabs in front count: items=3; and the same text after
// two tabs are different lines.
std::size_t countOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// The set sorts itself by byte value, which puts the name with the tilde last; the form's file
// list is expected in that same order.
const std::set<std::string> kMissionFiles { "~enemy1.sqs", "briefing.html", "description.ext", "init.sqs",
    "mission.sqm", "overview.html" };

} // namespace

// Builds from the values the form opens with. The truck's last coordinate is 10 above the
// leader's, 3133 against 3123.
TEST_F(MissionFormTest, BuildAllWritesTheMissionAndShowsMissionSqm)
{
    open();
    button("Button20")->click();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();

    EXPECT_EQ(filesIn(work()), kMissionFiles);
    EXPECT_EQ(entries("FileListBox1"), std::vector<std::string>(kMissionFiles.begin(), kMissionFiles.end()));

    // The buffer holds mission.sqm; the name box what the last writer left.
    EXPECT_EQ(withCrLf(bufferText()), readFile(work() / "mission.sqm"));
    EXPECT_EQ(nameBox(), "txt\\mission\\description.ext");
    EXPECT_EQ(form->scriptkind(), 4);
    EXPECT_EQ(form->enemyposition(), (missiongen::Position { 1768, 40, 9566 }));

    EXPECT_EQ(readFile(work() / "~enemy1.sqs"),
        "\"SoldierEB\" CreateUnit [GetPos enemy1, enemy1, \"\", 0.85, \"Private\"];\r\n"
        "\"SoldierEB\" CreateUnit [GetPos enemy1, enemy1, \"\", 0.85, \"Private\"];\r\n"
        "~8\r\n"
        "hint \"Waypoint Set! Enemy stays at base. ATTACK!!\";\r\n"
        "exit;\r\n");
    const auto sqm = linesOf(work() / "mission.sqm");
    EXPECT_EQ(countOf(sqm, lead(6) + "position[]={10836,127,3123};"), 1u); // the leader at Lipany
    EXPECT_EQ(countOf(sqm, lead(11) + "position[]={1768,40,9566};"), 1u); // the enemy at Modrova
    EXPECT_EQ(countOf(sqm, lead(23) + "position[]={10836,127,3133};"), 1u); // the truck
    EXPECT_EQ(countOf(sqm, " items=2;"), 1u);
}

// Sets text and check boxes together and then looks for the lines they should produce. A count of
// 0 covers what must stay out, such as the truck and the EB riflemen, both of which appear in a
// build with the opening values.
TEST_F(MissionFormTest, EveryInputReachesItsFile)
{
    open();
    edit("Edit3")->setText(QStringLiteral("Night & Fog"));
    combo("ComboBox2")->setEditText(QStringLiteral("Kvilda"));
    combo("ComboBox3")->setEditText(QStringLiteral("Base"));
    combo("ComboBox5")->setEditText(QStringLiteral("3"));
    combo("ComboBox6")->setEditText(QStringLiteral("3"));
    combo("ComboBox8")->setEditText(QStringLiteral("Petrovice"));
    combo("enemycount")->setEditText(QStringLiteral("2"));
    for (const char* name : { "CheckBox6", "CheckBox7", "CheckBox1", "CheckBox4", "giveammoon", "CheckBox11",
             "caron", "bmpon", "panzeron", "helicopteron", "attackson", "CheckBox17", "CheckBox8",
             "CheckBox9", "CheckBox10", "CheckBox14", "CheckBox15", "CheckBox13" })
        check(name)->setChecked(true);
    for (const char* name : { "CheckBox3", "CheckBox2", "CheckBox5", "truckon", "CheckBox16" })
        check(name)->setChecked(false);
    button("Button20")->click();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();

    struct Expect {
        const char* file;
        std::string line;
        std::size_t count;
    };
    // Stops before the semicolon, which the rows add where the line has one. The counts of 2 in
    // the enemy script come from the enemy count of 2.
    const std::string create = " CreateUnit [GetPos enemy1, enemy1, \"\", 0.85, \"Private\"]";
    const Expect expected[] = {
        { "description.ext", "respawn = \"Base\";", 1 },
        { "description.ext", "showGPS = 1;", 1 },
        { "description.ext", "showCompass = 0;", 1 },
        { "description.ext", "showMap = 0;", 1 },
        { "description.ext", "showWatch = 1;", 1 },
        { "description.ext", "showNotepad = 0;", 1 },
        { "description.ext", "respawn = 3;", 1 },
        { "description.ext", "debriefing = 1;", 1 },
        { "mission.sqm", "items=3;", 1 }, // group size
        { "mission.sqm", lead(6) + "vehicle=\"SoldierWAA\";", 1 },
        { "mission.sqm", lead(6) + "vehicle=\"SoldierWSaboteurDay\";", 1 },
        { "mission.sqm", "\t\titems=3;", 1 }, // objectives
        { "mission.sqm", "\t\t\tname=\"obj2\";", 1 },
        { "mission.sqm", lead(6) + "position[]={11082,50,11620};", 1 }, // player town
        { "mission.sqm", lead(11) + "position[]={4124,23,5032};", 1 }, // enemy town
        { "mission.sqm", lead(6) + "init=\"this exec \"\"~ammo1.sqs\"\";\";", 3 },
        { "mission.sqm", "items=7;", 1 }, // four vehicles and the crates
        { "mission.sqm", "\t\t\tvehicle=\"Truck5tOpen\";", 0 },
        { "mission.sqm", "\t\t\tvehicle=\"JeepMG\";", 1 },
        { "mission.sqm", "\t\t\tvehicle=\"T80\";", 1 },
        { "mission.sqm", "\t\t\tvehicle=\"BMP2\";", 1 },
        { "mission.sqm", "\t\t\tvehicle=\"OH58\";", 1 },
        { "mission.sqm", "\t\t\tvehicle=\"ReammoBoxWest\";", 1 },
        { "~enemy1.sqs", "\"SoldierEMedic\"" + create + ";", 2 },
        { "~enemy1.sqs", "\"SoldierESniper\"" + create + ";", 2 },
        { "~enemy1.sqs", "\"SoldierELAW\"" + create + ";", 2 },
        { "~enemy1.sqs", "\"SoldierEG\"" + create + ";", 2 },
        { "~enemy1.sqs", "\"SoldierEMG\"" + create, 2 },
        { "~enemy1.sqs", "\"SoldierEAT\"" + create + ";", 2 },
        { "~enemy1.sqs", "\"SoldierESaboteurPipe\"" + create + ";", 2 },
        { "~enemy1.sqs", "\"SoldierEB\"" + create + ";", 0 },
        { "~enemy1.sqs", "enemy1 move(GetMarkerPos \"start1\");", 1 },
    };
    for (const Expect& e : expected)
        EXPECT_EQ(countOf(linesOf(work() / e.file), e.line), e.count) << e.file << ": " << e.line;
    EXPECT_NE(readFile(work() / "overview.html").find("Night & Fog"), std::string::npos);
    EXPECT_NE(readFile(work() / "briefing.html").find("Night & Fog"), std::string::npos);
}

// The count is converted before the first save, so no file appears and the old editor text is
// gone. The text many fails as a number; 2000000000 is a valid int but above the limit of 1000,
// which gives the other message.
TEST_F(MissionFormTest, BuildAllWithAnEnemyCountThatIsNoNumberOrTooLargeWritesNothing)
{
    struct Case {
        const char* count;
        const char* message;
    };
    const Case cases[] = {
        { "many", "'many' is not a valid integer value" },
        { "2000000000", "'2000000000' is too large an enemy count (at most 1000)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // A new window per case, but with the same folders and box log; the log is cleared so that
        // the single error below belongs to this case.
        open();
        boxes.shown.clear();
        setBuffer("old\n");
        combo("enemycount")->setEditText(QString::fromLatin1(c.count));
        button("Button20")->click();
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_EQ(errors()[0], QString::fromLatin1(c.message));
        EXPECT_TRUE(filesIn(work()).empty());
        EXPECT_EQ(bufferText(), "");
    }
}

// The group size is needed only by mission.sqm, the last file, so the other five are already on
// disk. The editor keeps the part composed before the failure, which has the first line but does
// not reach the markers.
TEST_F(MissionFormTest, BuildAllWithAGroupSizeThatIsNoNumberStopsBeforeMissionSqm)
{
    open();
    combo("ComboBox5")->setEditText(QStringLiteral("two"));
    button("Button20")->click();
    ASSERT_EQ(errors().size(), 1u);
    std::set<std::string> written = kMissionFiles;
    written.erase("mission.sqm");
    EXPECT_EQ(filesIn(work()), written);
    EXPECT_EQ(bufferText().rfind("version=11;\n", 0), 0u); // the lines appended so far
    EXPECT_EQ(bufferText().find("class Markers"), std::string::npos);
}

TEST_F(MissionFormTest, BuildAllWithoutTheWorkFolderIsReported)
{
    open();
    // Removed after open(), so that it is the build that meets the missing folder; it must report
    // this and not create the folder again.
    fs::remove_all(work());
    button("Button20")->click();
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_FALSE(fs::exists(work()));
}

// Three rounds: without a file it is saved directly, No leaves the existing one alone, Yes
// replaces it. The name box and the kind hold the init.sqs values after No as well.
TEST_F(MissionFormTest, InitSqsFromTheMenuAsksBeforeReplacing)
{
    open();
    action("initsqs1")->trigger();
    EXPECT_TRUE(boxes.shown.empty()); // no file yet: saved without a question
    EXPECT_EQ(linesOf(work() / "init.sqs").size(), 3u);

    writeFile(work() / "init.sqs", "old\r\n");
    // The answer has to be queued first, as the question is asked and answered inside trigger().
    boxes.setNextAnswer(platform::IDNO);
    action("initsqs1")->trigger();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text,
        QString::fromStdString("Überschreiben : " + start().string() + "\\txt\\mission\\init.sqs ?"));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Überschreiben?"));
    EXPECT_EQ(boxes.shown[0].flags, unsigned(platform::MB_YESNO | platform::MB_ICONWARNING));
    EXPECT_FALSE(boxes.shown[0].hadOwner);
    EXPECT_EQ(readFile(work() / "init.sqs"), "old\r\n");
    EXPECT_EQ(nameBox(), "init.sqs");
    EXPECT_EQ(form->scriptkind(), 4);

    boxes.setNextAnswer(platform::IDYES);
    action("initsqs1")->trigger();
    EXPECT_EQ(readFile(work() / "init.sqs").substr(0, 3), "if ");
}

// The work folder gets a subfolder to show that copying descends into it. The target is the
// mission name with .noe added, and sound/ is created there although the work folder has none.
TEST_F(MissionFormTest, CopyBringsTheMissionIntoTheGameOnceOnly)
{
    open();
    fs::create_directories(work() / "music");
    writeFile(work() / "music" / "a.ogg", "OggS");
    button("Button20")->click();
    button("Button18")->click();
    ASSERT_TRUE(errors().empty());
    const fs::path target = missions() / "Mission1.noe";
    std::set<std::string> expected = kMissionFiles;
    expected.insert({ "sound/", "music/", "music/a.ogg" });
    EXPECT_EQ(filesIn(target), expected);
    EXPECT_EQ(readFile(target / "mission.sqm"), readFile(work() / "mission.sqm"));

    // A second copy under the same name fails at the first folder and copies nothing.
    writeFile(work() / "later.sqs", "x\r\n");
    button("Button18")->click();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].contains(QStringLiteral("Mission1.noe")));
    EXPECT_EQ(filesIn(target), expected);
    // Counts both clicks: the first showed no box at all, the second just the error.
    EXPECT_EQ(boxes.shown.size(), 1u);
}

// Letters outside Latin-1, such as the Ł, have to survive the way from arguments and widgets to
// the file system, in the player's folder as well as in the mission name.
TEST_F(MissionFormTest, CopyFindsThePlayersFolderWhateverLettersTheNameHas)
{
    open();
    const fs::path folder = game() / "users" / "Jiří Łukasz" / "missions";
    fs::create_directories(folder);
    form->prepare(start().string(), game().string(), "Jiří Łukasz");
    EXPECT_EQ(form->windowTitle().toStdString(), game().string() + "\\users\\Jiří Łukasz\\missions\\");
    writeFile(work() / "mission.sqm", "version=11;\r\n");
    edit("missionsname")->setText(QStringLiteral("Útok"));
    button("Button18")->click();
    EXPECT_TRUE(errors().empty()) << errors()[0].toStdString();
    EXPECT_EQ(readFile(folder / "Útok.noe" / "mission.sqm"), "version=11;\r\n");
}

// Ghost has no folder, since the fixture makes one for Player alone. The copy must stop there and
// not create the missing levels.
TEST_F(MissionFormTest, CopyWithoutThePlayersMissionFolderCreatesNothing)
{
    open();
    form->prepare(start().string(), game().string(), "Ghost");
    button("Button18")->click();
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_FALSE(fs::exists(game() / "users" / "Ghost"));
}

TEST_F(MissionFormTest, CopyMenuNamesTheTargetAndCopiesLikeTheButton)
{
    open();
    edit("missionsname")->setText(QStringLiteral("Ambush"));
    QMenu* menu = get<QMenu>("Copytogamefolder1");
    // The mission name has changed since the window was opened, so the menu is opened before its
    // text is read. popup() does not wait for a choice, which lets the next line hide it at once.
    menu->popup(QPoint(0, 0));
    menu->hide();
    EXPECT_EQ(action("togamefolder1")->text(), QStringLiteral("users\\user\\missions\\Ambush"));

    writeFile(work() / "mission.sqm", "version=11;\r\n");
    action("togamefolder1")->trigger();
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(readFile(missions() / "Ambush.noe" / "mission.sqm"), "version=11;\r\n");
    EXPECT_TRUE(fs::is_directory(missions() / "Ambush.noe" / "sound"));
}

// errors() stays empty while one box is recorded: the shell's own message is told apart from the
// errors the program reports.
TEST_F(MissionFormTest, CopyOfAMissingWorkFolderShowsTheShellsError)
{
    open();
    fs::remove_all(work());
    button("Button18")->click();
    EXPECT_TRUE(errors().empty());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("Error Copying File or Folder"));
    EXPECT_TRUE(fs::is_directory(missions() / "Mission1.noe" / "sound")); // the folders came first
}

TEST_F(MissionFormTest, MenuItemsAndButtonsRunTheirWriters)
{
    struct Case {
        const char* control; // a menu item, else a button
        const char* nameBox; // afterwards; "" when it keeps "ammo.txt"
        const char* saved; // file that lands in the work folder, "" for a template
        int scriptkind;
    };
    // A kind of 0 is the opening value, seen where a writer does not set it. Build1 ends with
    // traces of several writers: the name from description.ext, the kind from init.sqs and the
    // text of mission.sqm.
    const Case cases[] = {
        { "NEWScript1", "~ammo1.sqs", "", 3 },
        { "Button7", "~ammo1.sqs", "", 3 },
        { "CrtaeScript1", "~crate1.sqs", "", 2 },
        { "Button6", "~crate1.sqs", "", 2 },
        { "EjectScript1", "~eject.sqs", "", 1 },
        { "Random1", "~zufall.sqs", "", 0 },
        { "Getpos1", "", "~showpos.sqs", 0 },
        { "Button8", "", "~enemy1.sqs", 0 },
        { "Button16", "init.sqs", "init.sqs", 4 },
        { "descriptionext1", "txt\\mission\\description.ext", "description.ext", 0 },
        { "Button11", "txt\\mission\\description.ext", "description.ext", 0 },
        { "Button12", "txt\\mission\\briefing.html", "briefing.html", 0 },
        { "Button13", "overview.html", "overview.html", 0 },
        { "Build1", "txt\\mission\\description.ext", "mission.sqm", 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Emptied before the window opens, so neither its file list nor the folder check picks up
        // files from the previous case.
        fs::remove_all(work());
        fs::create_directories(work());
        open();
        if (QAction* a = form->findChild<QAction*>(QString::fromLatin1(c.control)))
            a->trigger();
        else
            button(c.control)->click();
        // An empty expectation means that the writer leaves the name the box had after open().
        EXPECT_EQ(nameBox(), *c.nameBox ? c.nameBox : "ammo.txt");
        EXPECT_EQ(form->scriptkind(), c.scriptkind);
        EXPECT_FALSE(bufferText().empty());
        if (*c.saved)
            EXPECT_EQ(readFile(work() / c.saved), withCrLf(bufferText())); // the buffer is what was saved
        else
            EXPECT_TRUE(filesIn(work()).empty());
        // Only Build-All re-reads the file list.
        EXPECT_EQ(entries("FileListBox1").empty(), std::string(c.control) != "Build1");
    }
    // The box log is shared by all cases, so one check after the loop covers them all.
    EXPECT_TRUE(errors().empty());
}

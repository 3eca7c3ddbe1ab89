// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the generator, its lists, the buffer with its name box, the file list and the towns.
#include "mission_form_fixture.h"

#include "launcher/missiongen/towns.h"

#include <algorithm>

using testutil::readFile;
using testutil::writeFile;

// These tests drive the mission generator form through its widgets, found by object name, and
// check what reaches the list boxes, the name box, the text buffer, the collected messages and the
// disk. Files are put under start() or work() before open() where the opening itself has to read
// them. Most paths run from a list or button into the buffer and, through Button15, from there
// into the file that the name in Edit1 selects. The buffer separates lines with \n, while saved
// files use \r\n. Messages add up within a test, so an expected count covers the earlier steps
// too.
TEST_F(MissionFormTest, OpeningLoadsBothListsAndPointsAtTheGameAndTheWorkFolder)
{
    writeFile(work() / "old.sqs", "x\r\n");
    open();
    EXPECT_EQ(entries("weaponbox"), (std::vector<std::string> { "M16", "AK74", "M21" }));
    EXPECT_EQ(entries("ammobox"), (std::vector<std::string> { "M16", "AK74" }));
    EXPECT_EQ(nameBox(), "ammo.txt");
    const QString missionsText = QString::fromStdString(game().string() + "\\users\\Player\\missions\\");
    EXPECT_EQ(get<QLabel>("Label3")->text(), missionsText);
    EXPECT_EQ(form->windowTitle(), missionsText);
    EXPECT_EQ(entries("FileListBox1"), (std::vector<std::string> { "old.sqs" }));
    EXPECT_TRUE(errors().empty());
}

// The weapon list is read before the ammo list, so its three entries are there although the
// opening stops. Label3 and the file list are filled later in the opening: the label keeps its
// placeholder text, and old.sqs is not listed even though it exists.
TEST_F(MissionFormTest, MissingAmmoListIsReportedAndEndsTheOpening)
{
    fs::remove(start() / "txt" / "ammo.txt");
    writeFile(work() / "old.sqs", "x\r\n");
    open();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].contains(QStringLiteral("ammo.txt")));
    EXPECT_EQ(entries("weaponbox").size(), 3u);
    EXPECT_TRUE(entries("ammobox").empty());
    EXPECT_EQ(get<QLabel>("Label3")->text(), QStringLiteral("Mission Directory Label 3"));
    EXPECT_TRUE(entries("FileListBox1").empty());
}

// A missing weapon list does not stop the opening, unlike a missing ammo list: the ammo entries
// still load and no message appears.
TEST_F(MissionFormTest, MissingWeaponListLeavesTheListEmptyWithoutMessage)
{
    fs::remove(start() / "txt" / "weapons.txt");
    open();
    EXPECT_TRUE(entries("weaponbox").empty());
    EXPECT_EQ(entries("ammobox").size(), 2u);
    EXPECT_TRUE(errors().empty());
}

// An empty file counts as one empty line, which differs from a missing file, where the list has no
// entries at all.
TEST_F(MissionFormTest, EmptyListFileGivesOneEmptyEntry)
{
    writeFile(start() / "txt" / "weapons.txt", "");
    open();
    EXPECT_EQ(entries("weaponbox"), (std::vector<std::string> { "" }));
}

TEST_F(MissionFormTest, LoadButtonsAppendTheListToTheBufferAndNameTheListFile)
{
    open();
    // The three lines already in the buffer show that Button2 appends after them and does not
    // replace them.
    setBuffer("one\ntwo\nthree\n");
    button("Button2")->click();
    EXPECT_EQ(bufferText(), "one\ntwo\nthree\nM16\nAK74\nM21\n");
    EXPECT_EQ(nameBox(), "weapons.txt");

    // Save now writes the whole buffer back into the list file.
    button("Button15")->click();
    EXPECT_EQ(readFile(start() / "txt" / "weapons.txt"), "one\r\ntwo\r\nthree\r\nM16\r\nAK74\r\nM21\r\n");

    // With its file gone, Button19 still empties the list box and puts ammo.txt in the name box,
    // but leaves the buffer alone. No message appears here, although the same missing file is
    // reported during the opening.
    fs::remove(start() / "txt" / "ammo.txt");
    button("Button19")->click();
    EXPECT_TRUE(entries("ammobox").empty());
    EXPECT_EQ(nameBox(), "ammo.txt");
    EXPECT_EQ(bufferText(), "one\ntwo\nthree\nM16\nAK74\nM21\n");
    EXPECT_TRUE(errors().empty());
}

TEST_F(MissionFormTest, DoubleClickOnEquipmentAddsTheLineOfTheScriptKind)
{
    struct Case {
        const char* script; // button or menu item that sets the kind
        const char* listName;
        std::string added; // empty: nothing is added
    };
    // Row 1 is AK74 in both lists, so the wording differs only by script kind and list. The x7
    // comes from the weaponcount box and appears without any number check; the 20 in the magazine
    // line does not come from that box.
    const Case cases[] = {
        { "Button6", "weaponbox", "_this addWeaponCargo[\"AK74\",x7]" },
        { "Button6", "ammobox", "_this addMagazineCargo[\"AK74\",20]" },
        { "Button7", "weaponbox", "_this addWeapon \"AK74\"" },
        { "Button7", "ammobox", "_this addMagazine \"AK74\"" },
        { "EjectScript1", "weaponbox", "" },
        { "Button16", "ammobox", "" },
        { "", "weaponbox", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.listName);
        // The form is opened again for each case, so the last row, which presses nothing, tests a
        // double click before a script kind is chosen.
        open();
        edit("weaponcount")->setText(QStringLiteral("x7")); // taken as typed
        if (std::string(c.script) == "EjectScript1")
            action(c.script)->trigger();
        else if (*c.script)
            button(c.script)->click();
        // The buffer is read after the button or menu item has run, so text which that step adds
        // itself is not counted as coming from the double click.
        const std::string before = bufferText();
        doubleClickRow(c.listName, 1);
        EXPECT_EQ(bufferText(), c.added.empty() ? before : before + c.added + "\n");
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(MissionFormTest, DoubleClickWithNothingSelectedIsReportedAndChangesNothing)
{
    open();
    // With a script kind chosen, a double click on a weapon row would add a line, so the unchanged
    // buffer is due to the missing selection.
    button("Button6")->click();
    const std::string before = bufferText();
    doubleClickEmpty("weaponbox");
    doubleClickEmpty("FileListBox1");
    EXPECT_EQ(errors().size(), 2u);
    EXPECT_EQ(bufferText(), before);
}

TEST_F(MissionFormTest, SnippetsLandInTheFileWithTheirTabsAndBlanks)
{
    open();
    // The count is asserted because item(34) below is the last of 35 rows and would be a null
    // pointer in a shorter list.
    ASSERT_EQ(list("ListBox1")->count(), 35);
    EXPECT_EQ(list("ListBox1")->item(0)->text().toStdString(),
        "Soldat1 = SoldierWB CreateUnit [getmarkerpos \"START\", groupalpha,\"\",\"0.7\",\"Liutenant\"]");
    EXPECT_EQ(
        list("ListBox1")->item(34)->text().toStdString(), "? (not alive soldat1); goto \"missionsende\"");
    // Starting from an empty buffer makes the saved file hold exactly the three snippets, one per
    // line in the order clicked. The tabs and runs of blanks inside them must come through
    // unchanged.
    setBuffer("");
    doubleClickRow("ListBox1", 14);
    doubleClickRow("ListBox1", 22);
    doubleClickRow("ListBox1", 25);
    edit("Edit1")->setText(QStringLiteral("snips.sqs"));
    button("Button15")->click();
    EXPECT_EQ(readFile(work() / "snips.sqs"),
        "class Markers { items=1;class Item0 { position[]={1578.217651,24.974998,5435.305664}; "
        "name=\"START\"; type=\"Start\";\t};};};\r\n"
        "class Intro            {\trandomSeed=5901315;   class Intel {\t};};\r\n"
        "addOnsAuto[]={      };\r\n");
}

TEST_F(MissionFormTest, SaveTargetsTheListFilesOrTheWorkFolder)
{
    struct Case {
        const char* name;
        fs::path target; // relative to the start folder
    };
    // Three exact names go to the txt folder and the other names go to the work folder. A
    // backslash in a name separates folders, so sound\intro.txt ends up as intro.txt inside sound.
    const Case cases[] = {
        { "weapons.txt", "txt/weapons.txt" },
        { "ammo.txt", "txt/ammo.txt" },
        { "commands.txt", "txt/commands.txt" },
        { "Weapons.txt", "txt/Mission/Weapons.txt" }, // the list names count only as written
        { "~crate2.sqs", "txt/Mission/~crate2.sqs" },
        { "sound\\intro.txt", "txt/Mission/sound/intro.txt" },
    };
    open();
    // The subfolder has to exist beforehand, because saving into a missing folder fails.
    fs::create_directories(work() / "sound");
    // An empty line, a leading blank and a trailing tab must all survive; only the line ends
    // change from \n to \r\n.
    setBuffer("a\n\n b\t\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit("Edit1")->setText(QString::fromLatin1(c.name));
        button("Button15")->click();
        EXPECT_EQ(readFile(start() / c.target), "a\r\n\r\n b\t\r\n");
    }
    EXPECT_TRUE(errors().empty());

    // An empty buffer gives a file of zero bytes, not one with a lone line break.
    setBuffer("");
    edit("Edit1")->setText(QStringLiteral("empty.sqs"));
    button("Button15")->click();
    EXPECT_EQ(readFile(work() / "empty.sqs"), "");
}

TEST_F(MissionFormTest, SaveIntoAMissingFolderIsReportedAndWritesNothing)
{
    open();
    button("Button12")->click(); // "Create Briefing.html" leaves "txt\mission\briefing.html" in the name box
    ASSERT_EQ(nameBox(), "txt\\mission\\briefing.html");
    // The name is taken relative to the work folder, so the target would be
    // txt/mission/briefing.html below it. That folder does not exist, and the failed save must not
    // create it.
    button("Button15")->click();
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_FALSE(fs::exists(work() / "txt"));
}

TEST_F(MissionFormTest, EditLoadsTheCommandList)
{
    open();
    button("Button1")->click();
    EXPECT_EQ(nameBox(), "commands.txt");
    EXPECT_EQ(bufferText(), "hint \"x\"\n\nexit\n");

    // The name box changes to commands.txt even when the load fails, but the buffer keeps its old
    // text. Unlike the list buttons, this one reports the missing file.
    fs::remove(start() / "txt" / "commands.txt");
    setBuffer("kept\n");
    edit("Edit1")->setText(QStringLiteral("other"));
    button("Button1")->click();
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_EQ(nameBox(), "commands.txt");
    EXPECT_EQ(bufferText(), "kept\n");
}

TEST_F(MissionFormTest, FileListLoadsAndDeletesFilesOfTheWorkFolder)
{
    writeFile(work() / "a.sqs", "one\r\ntwo\r\n");
    writeFile(work() / "b.txt", "b\r\n");
    fs::create_directories(work() / "sound");
    open();
    // The sound subfolder is left out, since the list shows files only.
    ASSERT_EQ(entries("FileListBox1"), (std::vector<std::string> { "a.sqs", "b.txt" }));

    doubleClickRow("FileListBox1", 0);
    EXPECT_EQ(bufferText(), "one\ntwo\n");
    EXPECT_EQ(nameBox(), "ammo.txt"); // the name box keeps what it had

    // The button deletes the selected file from disk and refreshes the list at once.
    list("FileListBox1")->setCurrentRow(1);
    button("Button3")->click();
    EXPECT_FALSE(fs::exists(work() / "b.txt"));
    EXPECT_EQ(entries("FileListBox1"), (std::vector<std::string> { "a.sqs" }));

    // Without a selection the delete gives one message and leaves the remaining file in place.
    list("FileListBox1")->clearSelection();
    button("Button3")->click();
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_TRUE(fs::exists(work() / "a.sqs"));

    // The folder list moves the file list into a subfolder.
    writeFile(work() / "sound" / "s.ogg", "OggS");
    // The entry is matched by its ending, so any text in front of the folder name does not matter.
    // Exactly one match is required before its row is used.
    const auto sound = list("DirectoryListBox1")->findItems(QStringLiteral("sound"), Qt::MatchEndsWith);
    ASSERT_EQ(sound.size(), 1);
    doubleClickRow("DirectoryListBox1", list("DirectoryListBox1")->row(sound.first()));
    EXPECT_EQ(entries("FileListBox1"), (std::vector<std::string> { "s.ogg" }));
}

// The literal is split before the 5 because a hex escape takes every hex digit that follows, and
// \xA05 would be read as a single value.
TEST_F(MissionFormTest, FileLoadedFromTheListSavesBackByteForByte)
{
    // Windows-1252 bytes, a non-breaking space among them, leads of tabs, an empty line.
    const std::string bytes = "hint \"Gr\xFC\xDF \x80\xA0"
                              "5\";\r\n\t\t \r\n\r\nexit\r\n";
    writeFile(work() / "a.sqs", bytes);
    open();
    doubleClickRow("FileListBox1", 0);
    // Saving under a second name makes sure the compared bytes were written by the form and are
    // not the untouched original.
    edit("Edit1")->setText(QStringLiteral("b.sqs"));
    button("Button15")->click();
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(readFile(work() / "b.sqs"), bytes);
}

TEST_F(MissionFormTest, PositionsOpensThePositionsFileInTheEditor)
{
    open();
    button("Button14")->click();
    EXPECT_EQ(nameBox(), "txt\\Positions\\Map-Positions.txt");
    ASSERT_EQ(programs.starts.size(), 1u);
    EXPECT_EQ(programs.starts[0].verb, "open");
    // The path handed to the program is the start folder plus the name box text, backslashes
    // included. The message further down shows the same file with the separators used on disk.
    EXPECT_EQ(programs.starts[0].file, start().string() + "\\txt\\Positions\\Map-Positions.txt");
    EXPECT_TRUE(errors().empty());

    // Without a program for text files the message names the file as it lies on disk.
    fs::create_directories(start() / "txt" / "Positions");
    testutil::writeFile(start() / "txt" / "Positions" / "Map-Positions.txt", "Lipany 10836,127,3123\r\n");
    programs.result = 31;
    button("Button14")->click();
    ASSERT_EQ(errors().size(), 1u);
    const QString shown = errors()[0];
    EXPECT_TRUE(shown.contains(
        QString::fromStdString((start() / "txt" / "Positions" / "Map-Positions.txt").string())))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("No program"))) << shown.toStdString();
}

TEST_F(MissionFormTest, TownBoxesShowThePositionOfTheTypedTown)
{
    open();
    struct Case {
        const char* box;
        const char* shown;
        const char* typed;
        const char* expected;
    };
    // The rows run in order on one form, and the second depends on the first: lipany does not
    // match Lipany, so Edit2 still shows Kvilda's position. ComboBox8 behaves differently and
    // falls back to 0,0,0 instead of keeping Airport2.
    const Case cases[] = {
        { "ComboBox2", "Edit2", "Kvilda", "11082,50,11620" },
        { "ComboBox2", "Edit2", "lipany", "11082,50,11620" }, // no match: Edit2 keeps its text
        { "ComboBox2", "Edit2", "Mirov", "4000,106,7069" },
        { "ComboBox8", "Edit4", "Airport2", "1574,24,5437" },
        { "ComboBox8", "Edit4", "Nowhere", "0,0,0" }, // an unknown town starts from 0,0,0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit* line = combo(c.box)->lineEdit();
        // Without clearing, the typed keys would be added to the previous town's name.
        line->clear();
        QTest::keyClicks(line, QString::fromLatin1(c.typed));
        QTest::keyClick(line, Qt::Key_Return); // Enter keeps the text as typed, letter case included
        EXPECT_EQ(combo(c.box)->currentText().toStdString(), c.typed);
        EXPECT_EQ(edit(c.shown)->text().toStdString(), c.expected);
    }
    // Picking an entry from the list must update both the stored position and Edit4, just as
    // typing does.
    combo("ComboBox8")->setCurrentIndex(combo("ComboBox8")->findText(QStringLiteral("Lipany")));
    EXPECT_EQ(form->enemyposition(), (missiongen::Position { 10836, 127, 3123 }));
    EXPECT_EQ(edit("Edit4")->text().toStdString(), "10836,127,3123");
}

TEST_F(MissionFormTest, ShippedDataLoadsAndListsEveryTownPosition)
{
    const fs::path data = fs::path(ZARN_SOURCE_DIR) / "data" / "txt";
    // Overwriting is needed because the fixture has already put its own short lists in this
    // folder.
    fs::copy(data, start() / "txt", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    open();
    const auto weapons = entries("weaponbox");
    const auto ammo = entries("ammobox");
    EXPECT_NE(std::find(weapons.begin(), weapons.end(), "M16"), weapons.end());
    EXPECT_NE(std::find(ammo.begin(), ammo.end(), "HandGrenade"), ammo.end());
    // A blank line in a shipped list would show up as an empty entry, so none may be present.
    EXPECT_EQ(std::count(weapons.begin(), weapons.end(), ""), 0);
    EXPECT_EQ(std::count(ammo.begin(), ammo.end(), ""), 0);

    // The positions file a user reads must agree with what the generator writes.
    const std::string positions = readFile(start() / "txt" / "Positions" / "Map-Positions.txt");
    std::vector<std::string> towns = missiongen::townBoxNames();
    towns.push_back("Kvilda");
    for (const std::string& town : towns) {
        // The blank after the name stops a town from matching at a longer name that begins with
        // it.
        const std::size_t at = positions.find(town + " ");
        ASSERT_NE(at, std::string::npos) << town;
        const std::string text = missiongen::positionText(*missiongen::townPosition(town));
        // The search for the coordinates stays within the town's own line, so another town's
        // position cannot satisfy it. If the last line has no line break, lineEnd is npos and
        // substr simply runs to the end of the text.
        const std::size_t lineEnd = positions.find("\r\n", at);
        EXPECT_NE(positions.substr(at, lineEnd - at).find(text), std::string::npos) << town;
    }
}

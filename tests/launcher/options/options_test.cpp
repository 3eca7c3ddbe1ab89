// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/options/options.h"

#include "platform/errors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace launcher;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

// Checks the rules for options, server list and window position as plain functions, without a
// window or a file. optionsLines turns a record into the 25 lines of the options file: ten flags,
// the threshold, the texts, then the layout and position values. optionLinesTable and optionLine
// serve the way back, and savedWindowPlace decides what of a read position is applied. The
// password must not reach the file, so withoutPassword is tested on its own as well.
TEST(OptionsLines, EverythingOffWritesZeroFlagsThresholdAndNoPosition)
{
    OptionsRecord r;
    r.threshold = "3";
    r.anzahl = "available: 2 chosen: 0";
    r.path = "C:\\OFP";
    r.exefile = "OperationFlashpoint.exe";
    r.cmd = "OperationFlashpoint.exe";
    r.serverip = "127.168.0.1";
    r.port = "2302";
    r.configfile = "zarn_config.cfg";
    r.left = 300; // not saved: savewindowposition is off
    r.top = 200;
    EXPECT_THAT(optionsLines(r),
        ElementsAreArray(std::vector<std::string> { "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "3",
            "available: 2 chosen: 0", "C:\\OFP", "OperationFlashpoint.exe", "", "OperationFlashpoint.exe", "",
            "127.168.0.1", "2302", "zarn_config.cfg", "0", "0", "0", "0", "0" }));
}

TEST(OptionsLines, FlagsInFileOrderPositionAndNoPassword)
{
    OptionsRecord r;
    r.flags[Server] = true;
    r.flags[Resistance] = true;
    r.flags[Shutdown] = true;
    r.flags[Nomap] = true;
    r.threshold = "12";
    // The blank matters: a cut that ended at the next blank would leave " et" in the saved
    // arguments.
    r.srvpasswd = "s3cr et";
    r.modstring = " -nosplash -connect=127.10.0.2 -port=2302 -password=s3cr et";
    // The command line repeats the arguments, so the password has to be taken out of two lines.
    r.cmd = "FlashpointResistance.exe" + r.modstring;
    r.expanded = true;
    r.savewindowposition = true;
    // A negative edge is a valid position and is saved with its sign.
    r.left = -8;
    r.top = 120;
    r.pcspeakeron = true;
    const auto lines = optionsLines(r);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 11),
        ElementsAre("1", "0", "1", "0", "0", "0", "0", "0", "1", "1", "12"));
    EXPECT_EQ(lines[14], " -nosplash -connect=127.10.0.2 -port=2302");
    EXPECT_EQ(lines[15], "FlashpointResistance.exe -nosplash -connect=127.10.0.2 -port=2302");
    EXPECT_THAT(
        std::vector<std::string>(lines.begin() + 20, lines.end()), ElementsAre("1", "-8", "120", "1", "1"));
    for (const std::string& line : lines)
        EXPECT_THAT(line, Not(HasSubstr("s3cr")));
}

// The option is the last one in the text, so everything from it to the end goes. The given
// password helps to find the right start when it contains "-password=" itself.
TEST(OptionsLines, PasswordOptionNeverSurvives)
{
    struct Case {
        const char* args;
        const char* password;
        const char* kept;
    } cases[] = {
        { " -window -connect=a -port=1 -password=pw", "pw", " -window -connect=a -port=1" },
        { "x.exe -password=pw", "pw", "x.exe" },
        { " -window", "pw", " -window" }, // local play: no password option composed
        { " -window", "", " -window" },
        // a password that holds the option text itself
        { " -connect=a -password=p -password=q", "p -password=q", " -connect=a" },
        // a text composed with an older password still loses it
        { " -connect=a -password=old", "new", " -connect=a" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(withoutPassword(c.args, c.password), c.kept) << c.args;
}

TEST(OptionsLines, ThresholdThatIsNoNumberWritesTheBoxValue)
{
    EXPECT_EQ(thresholdLine("3", 3), "3");
    EXPECT_EQ(thresholdLine("30", 7), "30");
    // A leading $ marks a hexadecimal number: 1F is 16 + 15, so the line becomes decimal 31.
    EXPECT_EQ(thresholdLine("$1F", 7), "31");
    EXPECT_EQ(thresholdLine("", 7), "7");
    EXPECT_EQ(thresholdLine("abc", 5), "5");
    // A number followed by other characters is no number, so the box value 5 is written, not 2.
    EXPECT_EQ(thresholdLine("2x", 5), "5");
}

TEST(OptionLinesTable, HoldsLinesTwoToFortyOne)
{
    std::vector<std::string> file;
    for (int i = 1; i <= 45; ++i)
        file.push_back("line" + std::to_string(i));
    const auto table = optionLinesTable(file);
    EXPECT_EQ(table[0], "line2");
    EXPECT_EQ(table[39], "line41");
    // optionLine takes the line number as in the file and does the shift itself: 18 reads index
    // 16.
    EXPECT_EQ(optionLine(table, 18), "line18");
    EXPECT_EQ(optionLine(table, 42), "");

    const auto shortTable = optionLinesTable({ "a", "b", "c" });
    EXPECT_EQ(optionLine(shortTable, 3), "c");
    // A line beyond a short file reads as empty text, as does a number beyond the table.
    EXPECT_EQ(optionLine(shortTable, 4), "");
}

// The top edge decides first: "0" drops both edges, whatever the left one says. Otherwise an empty
// edge is left out on its own, so "" and "50" set only the top.
TEST(SavedWindowPlace, TopEdgeZeroMeansNoSavedPosition)
{
    struct Case {
        const char* left;
        const char* top;
        bool setLeft, setTop;
        int x, y;
    } cases[] = {
        { "0", "120", true, true, 0, 120 },
        { "300", "0", false, false, 0, 0 },
        { "0", "0", false, false, 0, 0 },
        { "", "", false, false, 0, 0 },
        { "", "50", false, true, 0, 50 },
        { "40", "", true, false, 40, 0 },
        { "-5", "7", true, true, -5, 7 },
    };
    for (const Case& c : cases) {
        const WindowPlace p = savedWindowPlace(c.left, c.top);
        EXPECT_EQ(p.setLeft, c.setLeft) << c.left << "," << c.top;
        EXPECT_EQ(p.setTop, c.setTop) << c.left << "," << c.top;
        if (p.setLeft) {
            EXPECT_EQ(p.left, c.x);
        }
        if (p.setTop) {
            EXPECT_EQ(p.top, c.y);
        }
    }
    EXPECT_THROW(savedWindowPlace("left", "5"), platform::ConvertError);
    EXPECT_THROW(savedWindowPlace("5", "top"), platform::ConvertError);
    EXPECT_NO_THROW(savedWindowPlace("left", "0")); // not applied, so not converted
}

TEST(ServerListRule, EnterAddsOnlyARealText)
{
    EXPECT_TRUE(addsServer("127.10.0.2"));
    // Only the empty text and a single blank are refused; two blanks count as a text.
    EXPECT_TRUE(addsServer("  "));
    EXPECT_FALSE(addsServer(""));
    EXPECT_FALSE(addsServer(" "));
}

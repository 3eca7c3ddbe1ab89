// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/missiongen/missionfolder.h"
#include "launcher/missiongen/towns.h"
#include "platform/errors.h"
#include "tests/support/test_utils.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

// Checks how mission files are saved below a start folder and how town names are turned into
// positions. The saver is bound to a path resolver and the start folder; it finds the work folder
// in any letter case, writes the lines with CR LF and fails if the folder is absent. The town
// lookup changes the caller's position only on an exact match.
TEST(MissionFolder, SavesWithCrLfIntoTheWorkFolderWhateverItsCase)
{
    testutil::TempDir start;
    fs::create_directories(start.path() / "txt" / "Mission");
    testutil::writeFile(start.path() / "txt" / "Mission" / "init.sqs", "older and longer text\r\n");
    const platform::PathResolver paths(start.path() / "prefix");

    const missiongen::SaveFn save = missiongen::missionFolderSaver(paths, start.path().string());
    // The 23 bytes of older text must be gone entirely: the three lines come to 8 bytes, with the
    // empty line and the lone blank kept.
    save("init.sqs", { "a", "", " " });
    // An empty list of lines still creates the file.
    save("~enemy1.sqs", {});

    EXPECT_EQ(testutil::readFile(start.path() / "txt" / "Mission" / "init.sqs"), "a\r\n\r\n \r\n");
    EXPECT_EQ(testutil::readFile(start.path() / "txt" / "Mission" / "~enemy1.sqs"), "");
}

TEST(MissionFolder, MissingFolderIsAnIoError)
{
    testutil::TempDir start;
    const platform::PathResolver paths(start.path() / "prefix");
    EXPECT_THROW(
        missiongen::saveMissionFile(paths, start.path().string(), "mission.sqm", { "x" }), platform::IoError);
    // With the work folder in place, the next failure can only come from the name, whose own
    // folder parts are looked for below that folder.
    fs::create_directories(start.path() / "txt" / "mission");
    // A name with folder parts below the work folder that do not exist fails the same way.
    EXPECT_THROW(
        missiongen::saveMissionFile(paths, start.path().string(), "txt\\mission\\briefing.html", { "x" }),
        platform::IoError);
    EXPECT_FALSE(fs::exists(start.path() / "txt" / "mission" / "mission.sqm"));
}

TEST(Towns, LookupIsExactAndKeepsTheTripleOnNoMatch)
{
    using missiongen::Position;
    EXPECT_EQ(missiongen::townBoxNames().size(), 13u);
    // Every listed name must be known. The reverse does not hold, as "Kvilda" below is known but
    // not listed.
    for (const std::string& name : missiongen::townBoxNames())
        EXPECT_TRUE(missiongen::townPosition(name).has_value()) << name;

    struct Case {
        const char* name;
        Position expected;
    };
    const Position start { 1, 2, 3 };
    const Case cases[] = {
        { "Kvilda", { 11082, 50, 11620 } }, // typed, not in the lists
        { "Airport2", { 1574, 24, 5437 } },
        { "lipany", start }, // case matters
        { " Lipany", start }, // no trimming
        { "", start },
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that a match cannot leak into the next one.
        Position working = start;
        missiongen::lookupTown(c.name, working);
        // Without a match the triple stays 1, 2, 3 as it was passed in.
        EXPECT_EQ(working, c.expected) << c.name;
    }
    EXPECT_EQ(missiongen::positionText({ 1768, 40, 9566 }), "1768,40,9566");
    EXPECT_EQ(missiongen::positionText({ -5, 0, 12 }), "-5,0,12");
}

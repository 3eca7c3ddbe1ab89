// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/mappreview/mappreview_logic.h"
#include "platform/errors.h"
#include "test_utils.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Checks the helpers behind the map preview without a window: which mission names may become
// picture names, how the picture path is joined, which colon is dropped and how lines are added to
// a list file. Only the last test touches the disk, in a temporary folder.
TEST(MapPreviewLogic, RemoteNamesThatLeaveTheFolderOrCannotBeFileNamesNameNoPicture)
{
    struct Case {
        const char* mission;
        bool names;
    };
    // Two dots are refused anywhere in a name, as in "a..b", while the single dot of "1.2" passes.
    const Case cases[] = {
        { "Alpha", true },
        { "", true }, // no reply: the file ".jpg" is looked for
        { "CTF Desert 1.2", true },
        { "..\\..\\cfg\\options", false },
        { "../../etc/passwd", false },
        { "sub\\map", false },
        { "sub/map", false },
        { "..", false },
        { "a..b", false },
        { "CTF: Desert", false },
        { "C:map", false },
        { "what?", false },
        { "tab\there", false },
        { "line\r\nbreak", false },
        { "bell\x07", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mission);
        // The two functions must agree: a refused name gives an empty optional, not a path.
        EXPECT_EQ(mappreview::namesPicture(c.mission), c.names);
        EXPECT_EQ(mappreview::picturePath("/s", c.mission, ".jpg").has_value(), c.names);
    }
    // The parts are joined with backslashes, and the extension keeps the case it was given.
    EXPECT_EQ(mappreview::picturePath("/s", "Alpha", ".JPG"), "/s\\txt\\briefings\\Alpha.JPG");
}

TEST(MapPreviewLogic, OnlyTheFirstColonIsRemoved)
{
    EXPECT_EQ(mappreview::withoutFirstColon("CTF: Desert"), "CTF Desert");
    // The colon at index 1 goes and the later one stays.
    EXPECT_EQ(mappreview::withoutFirstColon("a:b:c"), "ab:c");
    EXPECT_EQ(mappreview::withoutFirstColon("plain"), "plain");
}

TEST(MapPreviewLogic, AppendLineCreatesThenAppends)
{
    testutil::TempDir dir;
    const fs::path f = dir.path() / "missing.txt";
    mappreview::appendLine(f, "Beta");
    mappreview::appendLine(f, "");
    mappreview::appendLine(f, "Beta");
    // Repeated and empty lines are kept, each closed with CR LF.
    EXPECT_EQ(testutil::readFile(f), "Beta\r\n\r\nBeta\r\n");
    // The file is created when absent, but its folder is not.
    EXPECT_THROW(mappreview::appendLine(dir.path() / "no" / "missing.txt", "x"), platform::IoError);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/favourites/favourites_logic.h"
#include "launcher/mappreview/mappreview_logic.h"
#include "platform/errors.h"
#include "test_utils.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(FavouritesLogic, BriefingPicturesAreTheJpgEntriesInCaseBlindOrder)
{
    testutil::TempDir dir;
    for (const char* f : { "gamma.JPG", "Beta.jpg", "alpha.jpg", "notes.txt", "x.jpeg", "y.jpg.bak", ".jpg" })
        testutil::writeFile(dir.path() / f, "");
    fs::create_directories(dir.path() / "Folder.jpg");
    testutil::writeFile(dir.path()
            / "\xC3\x9C"
              "bung.jpg",
        ""); // "Übung" on disk, in UTF-8
    EXPECT_EQ(favourites::listBriefingPictures(dir.path()),
        (Names { ".jpg", "alpha.jpg", "Beta.jpg", "Folder.jpg", "gamma.JPG",
            "\xC3\x9C"
            "bung.jpg" }));
    EXPECT_TRUE(favourites::listBriefingPictures(dir.path() / "none").empty());
}

TEST(FavouritesLogic, KnownMapsDropTheLastFourCharacters)
{
    EXPECT_EQ(favourites::knownMaps({ "Alpha.jpg", "gamma.JPG", ".jpg", "a.jp", "CTF Desert.jpg" }),
        (Names { "Alpha", "gamma", "", "", "CTF Desert" }));
}

TEST(FavouritesLogic, FavouritesFileSkipsEmptyLinesAndAMissingFileGivesNone)
{
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "mselected.dat", "Alpha\r\n\r\nBeta\r\nAlpha\r\n\r\n");
    EXPECT_EQ(favourites::readFavourites(dir.path() / "mselected.dat"), (Names { "Alpha", "Beta", "Alpha" }));
    EXPECT_TRUE(favourites::readFavourites(dir.path() / "missing.dat").empty());
}

TEST(MapPreviewLogic, RemoteNamesThatLeaveTheFolderOrCannotBeFileNamesNameNoPicture)
{
    struct Case {
        const char* mission;
        bool names;
    };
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
        EXPECT_EQ(mappreview::namesPicture(c.mission), c.names);
        EXPECT_EQ(mappreview::picturePath("/s", c.mission, ".jpg").has_value(), c.names);
    }
    EXPECT_EQ(mappreview::picturePath("/s", "Alpha", ".JPG"), "/s\\txt\\briefings\\Alpha.JPG");
}

TEST(MapPreviewLogic, OnlyTheFirstColonIsRemoved)
{
    EXPECT_EQ(mappreview::withoutFirstColon("CTF: Desert"), "CTF Desert");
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
    EXPECT_EQ(testutil::readFile(f), "Beta\r\n\r\nBeta\r\n");
    EXPECT_THROW(mappreview::appendLine(dir.path() / "no" / "missing.txt", "x"), platform::IoError);
}

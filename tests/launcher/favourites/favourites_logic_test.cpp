// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/favourites/favourites_logic.h"
#include "test_utils.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Checks how favourite missions are derived from files: picture names are listed from a folder,
// map names are cut from those picture names, and the saved favourites are read back line by line.
// A missing folder or file gives an empty list in both readers, so callers need no check of their
// own.
TEST(FavouritesLogic, BriefingPicturesAreTheJpgEntriesInCaseBlindOrder)
{
    testutil::TempDir dir;
    // Only the ending counts, in any case: ".jpg" alone qualifies, while "x.jpeg" and "y.jpg.bak"
    // do not.
    for (const char* f : { "gamma.JPG", "Beta.jpg", "alpha.jpg", "notes.txt", "x.jpeg", "y.jpg.bak", ".jpg" })
        testutil::writeFile(dir.path() / f, "");
    // A folder with the right ending is listed like a file.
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
    // The cut is by length, not by extension: "a.jp" has exactly four characters and leaves an
    // empty name, which keeps its place in the list.
    EXPECT_EQ(favourites::knownMaps({ "Alpha.jpg", "gamma.JPG", ".jpg", "a.jp", "CTF Desert.jpg" }),
        (Names { "Alpha", "gamma", "", "", "CTF Desert" }));
}

TEST(FavouritesLogic, FavouritesFileSkipsEmptyLinesAndAMissingFileGivesNone)
{
    testutil::TempDir dir;
    testutil::writeFile(dir.path() / "mselected.dat", "Alpha\r\n\r\nBeta\r\nAlpha\r\n\r\n");
    // The second "Alpha" stays: order and duplicates are kept, and only empty lines are dropped.
    EXPECT_EQ(favourites::readFavourites(dir.path() / "mselected.dat"), (Names { "Alpha", "Beta", "Alpha" }));
    EXPECT_TRUE(favourites::readFavourites(dir.path() / "missing.dat").empty());
}

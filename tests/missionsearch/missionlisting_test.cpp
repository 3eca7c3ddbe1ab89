// SPDX-License-Identifier: GPL-3.0-or-later
#include "missionsearch/missionlisting.h"

#include "test_utils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using missionsearch::listMatching;
using missionsearch::MissionMatcher;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

TEST(MissionListing, ListsMatchingRegularFilesAndSkipsHiddenFoldersAndOthers)
{
    testutil::TempDir dir;
    const fs::path folder = dir.path() / "MPMissions";
    fs::create_directories(folder / "folder.pbo");
    fs::create_directories(folder / "sub");
    testutil::writeFile(folder / "co@10_ab.noe.pbo", "x");
    testutil::writeFile(folder / "CTF_AB.EDEN.PBO", "x");
    testutil::writeFile(folder / "other.eden.pbo", "x");
    testutil::writeFile(folder / ".hidden_ab.pbo", "x");
    testutil::writeFile(folder / "ab_notes.txt", "x");
    testutil::writeFile(folder / "sub" / "deep_ab.pbo", "x");
    fs::create_symlink(folder / "co@10_ab.noe.pbo", folder / "link_ab.pbo");
    fs::create_directory_symlink(folder / "sub", folder / "dirlink_ab.pbo");
    fs::create_symlink(folder / "gone.pbo", folder / "dangling_ab.pbo");

    EXPECT_THAT(listMatching(folder, MissionMatcher("ab")),
        UnorderedElementsAre("co@10_ab.noe.pbo", "CTF_AB.EDEN.PBO", "link_ab.pbo"));
    EXPECT_THAT(listMatching(folder, MissionMatcher("")),
        UnorderedElementsAre("co@10_ab.noe.pbo", "CTF_AB.EDEN.PBO", "other.eden.pbo", "link_ab.pbo"));
    EXPECT_THAT(listMatching(folder, MissionMatcher("zz")), IsEmpty());
}

TEST(MissionListing, MissingFolderGivesEmptyList)
{
    testutil::TempDir dir;
    EXPECT_THAT(listMatching(dir.path() / "nothere", MissionMatcher("")), IsEmpty());
    testutil::writeFile(dir.path() / "file", "x");
    EXPECT_THAT(listMatching(dir.path() / "file", MissionMatcher("")), IsEmpty());
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "missionsearch/missionlisting.h"

#include "test_utils.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <time.h>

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

namespace {

std::vector<std::string> names(const missionsearch::MissionFolder& files, const MissionMatcher& matcher)
{
    std::vector<std::string> out;
    for (const std::uint32_t i : files.matching(matcher))
        out.emplace_back(files.name(i));
    return out;
}

// Moves the folder's modification time an hour back, as for a folder nobody touched lately.
void ageFolder(const fs::path& folder, int extraSeconds = 0)
{
    timespec times[2] {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600 - extraSeconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

} // namespace

TEST(MissionFolder, ReadsOnceAndAgainOnlyWhenTheFolderChanged)
{
    testutil::TempDir dir;
    const fs::path folder = dir.path() / "MPMissions";
    fs::create_directories(folder);
    testutil::writeFile(folder / "one.pbo", "x");
    ageFolder(folder);
    missionsearch::MissionFolder files;
    EXPECT_TRUE(files.update(folder));
    EXPECT_FALSE(files.update(folder)) << "an unchanged folder is not read again";
    EXPECT_THAT(names(files, MissionMatcher("")), UnorderedElementsAre("one.pbo"));

    // Changed long ago, after the read: a new time stamp.
    testutil::writeFile(folder / "two.pbo", "x");
    fs::remove(folder / "one.pbo");
    ageFolder(folder, 60);
    EXPECT_TRUE(files.update(folder));
    EXPECT_THAT(names(files, MissionMatcher("")), UnorderedElementsAre("two.pbo"));

    // Changed right after a read, perhaps within the same tick of a coarse clock.
    EXPECT_FALSE(files.update(folder));
    testutil::writeFile(folder / "three.pbo", "x");
    EXPECT_TRUE(files.update(folder));
    testutil::writeFile(folder / "four.pbo", "x");
    files.update(folder);
    EXPECT_THAT(names(files, MissionMatcher("")), UnorderedElementsAre("two.pbo", "three.pbo", "four.pbo"));

    // Another folder put in its place with the very same time stamp.
    const fs::path other = dir.path() / "other";
    fs::create_directories(other);
    testutil::writeFile(other / "five.pbo", "x");
    timespec same[2] { { 1'000'000, 0 }, { 1'000'000, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), same, 0), 0);
    EXPECT_TRUE(files.update(folder));
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), same, 0), 0);
    fs::remove_all(folder);
    fs::rename(other, folder);
    EXPECT_TRUE(files.update(folder));
    EXPECT_THAT(names(files, MissionMatcher("")), UnorderedElementsAre("five.pbo"));

    // Gone, then back.
    fs::rename(folder, other);
    files.update(folder);
    EXPECT_EQ(files.size(), 0U);
    fs::rename(other, folder);
    files.update(folder);
    EXPECT_THAT(names(files, MissionMatcher("fi")), UnorderedElementsAre("five.pbo"));
}

TEST(MissionFolder, LinksAreCheckedAtEverySearch)
{
    testutil::TempDir dir;
    const fs::path folder = dir.path() / "MPMissions";
    fs::create_directories(folder);
    testutil::writeFile(dir.path() / "target.pbo", "x");
    fs::create_symlink(dir.path() / "target.pbo", folder / "link.pbo");
    ageFolder(folder);
    missionsearch::MissionFolder files;
    files.update(folder);
    EXPECT_THAT(names(files, MissionMatcher("")), UnorderedElementsAre("link.pbo"));
    fs::remove(dir.path() / "target.pbo"); // the folder itself does not change
    EXPECT_FALSE(files.update(folder));
    EXPECT_THAT(names(files, MissionMatcher("")), IsEmpty());
    fs::create_directories(dir.path() / "target.pbo");
    EXPECT_THAT(names(files, MissionMatcher("")), IsEmpty());
}

TEST(MissionFolder, NamesComeBackByteForByteWhateverTheCaseOfTheirEnding)
{
    // Names ending in ".pbo" just so are kept another way than the rest: both must give the
    // same results, and the letters of the final ending never count.
    testutil::TempDir dir;
    const fs::path folder = dir.path() / "MPMissions";
    fs::create_directories(folder);
    for (const char* name : { "a.pbo", "b.pbo.PBO", "c.PBO.pbo", "D.Pbo" })
        testutil::writeFile(folder / name, "x");
    testutil::writeFile(dir.path() / "target", "x");
    fs::create_symlink(dir.path() / "target", folder / "LINK.PBO");
    ageFolder(folder);
    missionsearch::MissionFolder files;
    files.update(folder);
    EXPECT_THAT(names(files, MissionMatcher("")),
        UnorderedElementsAre("a.pbo", "b.pbo.PBO", "c.PBO.pbo", "D.Pbo", "LINK.PBO"));
    EXPECT_THAT(names(files, MissionMatcher("pbo")), UnorderedElementsAre("b.pbo.PBO", "c.PBO.pbo"));
    EXPECT_THAT(names(files, MissionMatcher("C.PBO")), UnorderedElementsAre("c.PBO.pbo"));
    fs::remove(dir.path() / "target");
    EXPECT_THAT(names(files, MissionMatcher("link")), IsEmpty());
}

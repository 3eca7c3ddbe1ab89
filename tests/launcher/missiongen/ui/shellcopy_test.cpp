// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/missiongen/ui/shellcopy.h"

#include "test_utils.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testutil::readFile;
using testutil::writeFile;

// Exercises copyFolderContents on real temporary folders: an empty result means success, and the
// last argument chooses between keeping files whose names are taken, with the new one stored under
// the next free copy name, and overwriting them.
TEST(ShellCopy, CopiesFilesAndSubfoldersAndRenamesTakenNames)
{
    testutil::TempDir tmp;
    const fs::path src = tmp.path() / "src";
    const fs::path dst = tmp.path() / "dst";
    writeFile(src / "a.sqs", "new");
    writeFile(src / "sound" / "s.ogg", "new sound");
    writeFile(dst / "a.sqs", "old");
    writeFile(dst / "Copy of a.sqs", "older copy");
    writeFile(dst / "sound" / "keep.ogg", "kept");

    EXPECT_EQ(missiongen::copyFolderContents(src, dst, true), "");
    EXPECT_EQ(readFile(dst / "a.sqs"), "old");
    EXPECT_EQ(readFile(dst / "Copy of a.sqs"), "older copy");
    EXPECT_EQ(readFile(dst / "Copy (2) of a.sqs"), "new");
    EXPECT_EQ(readFile(dst / "sound" / "s.ogg"), "new sound"); // folders are merged
    EXPECT_EQ(readFile(dst / "sound" / "keep.ogg"), "kept");

    // The same target is used again, so the a.sqs kept by the first copy is what gets replaced.
    EXPECT_EQ(missiongen::copyFolderContents(src, dst, false), "");
    EXPECT_EQ(readFile(dst / "a.sqs"), "new");
}

// Either folder missing is reported by a non-empty text, and the target is not created on the way.
TEST(ShellCopy, MissingFoldersAreFailures)
{
    testutil::TempDir tmp;
    fs::create_directories(tmp.path() / "dst");
    fs::create_directories(tmp.path() / "src");
    EXPECT_NE(missiongen::copyFolderContents(tmp.path() / "none", tmp.path() / "dst", true), "");
    EXPECT_NE(missiongen::copyFolderContents(tmp.path() / "src", tmp.path() / "none", true), "");
    EXPECT_FALSE(fs::exists(tmp.path() / "none"));
}

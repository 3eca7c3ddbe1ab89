// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/appversion.h"
#include "pe_image.h"
#include "platform/fileversion.h"
#include "platform/paths.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using platform::fileVersionText;
using platform::readFileVersion;

// This test program carries a version of its own, the way the launcher carries its version.
ZARN_EMBED_FILE_VERSION("1.2.3.40000");

namespace {

fs::path self() { return fs::read_symlink("/proc/self/exe"); }

} // namespace

TEST(FileVersion, NativeProgramsCarryTheirEmbeddedVersion)
{
    EXPECT_EQ(fileVersionText(readFileVersion(self())), "1.2.3.40000");
}

TEST(FileVersion, TheBuiltLauncherCarriesItsAppVersion)
{
    const fs::path launcher = fs::path(ZARN_BIN_DIR) / "ZARN_START";
    if (!fs::exists(launcher))
        GTEST_SKIP() << "ZARN_START is not built in " << ZARN_BIN_DIR;
    EXPECT_EQ(fileVersionText(readFileVersion(launcher)), launcher::appversion);
}

TEST(FileVersion, WindowsProgramsGiveTheirFixedFileVersion)
{
    testutil::TempDir dir;
    struct Case {
        testpe::PeOptions options;
        std::string text;
    } cases[] = {
        { { std::array<std::uint16_t, 4> { 4, 0, 5, 3 }, false, true }, "4.0.5.3" },
        { { std::array<std::uint16_t, 4> { 65535, 1, 2, 3 }, true, true }, "65535.1.2.3" },
        { { std::array<std::uint16_t, 4> { 1, 0, 0, 0 }, false, false }, "1.0.0.0" },
        { { std::nullopt, false, true }, "No version!" },
    };
    for (const Case& c : cases) {
        const fs::path file = dir.path() / "prog.exe";
        testutil::writeFile(file, testpe::peImage(c.options));
        EXPECT_EQ(fileVersionText(readFileVersion(file)), c.text);
    }
}

TEST(FileVersion, DamagedOrForeignFilesHaveNoVersion)
{
    testutil::TempDir dir;
    const std::string pe = testpe::peImage({ std::array<std::uint16_t, 4> { 4, 0, 5, 3 }, false, true });
    const fs::path file = dir.path() / "cut.exe";
    // Every shortened copy of a valid program: read without a crash and without a version.
    for (std::size_t length = 0; length < pe.size(); ++length) {
        testutil::writeFile(file, pe.substr(0, length));
        ASSERT_FALSE(readFileVersion(file).has_value()) << "cut at " << length;
    }
    std::string badSignature = pe;
    badSignature[pe.size() - 52] ^= 1;
    testutil::writeFile(file, badSignature);
    EXPECT_FALSE(readFileVersion(file).has_value());

    // An ELF header without sections, a text, a folder, nothing at all.
    testutil::writeFile(dir.path() / "elf",
        std::string("\x7f"
                    "ELF\x02\x01\x01",
            7)
            + std::string(57, '\0'));
    testutil::writeFile(dir.path() / "text", "4.0.5.3\n");
    fs::create_directory(dir.path() / "folder");
    for (const char* name : { "elf", "text", "folder", "missing" })
        EXPECT_EQ(fileVersionText(readFileVersion(dir.path() / name)), "No version!") << name;
}

TEST(FileVersion, AProgramNamedExeAlsoFindsTheNativeProgramBesideIt)
{
    testutil::TempDir dir;
    const platform::PathResolver paths(dir.path() / "prefix");
    const std::string folder = dir.path().string();

    EXPECT_EQ(
        fileVersionText(platform::readProgramVersion(paths, folder + "\\zarn_start.exe")), "No version!");

    fs::create_symlink(self(), dir.path() / "ZARN_START");
    EXPECT_EQ(
        fileVersionText(platform::readProgramVersion(paths, folder + "\\zarn_start.exe")), "1.2.3.40000");

    // A Windows program of that name (in any letter case) is the one asked for.
    testutil::writeFile(dir.path() / "Zarn_Start.EXE",
        testpe::peImage({ std::array<std::uint16_t, 4> { 4, 0, 5, 2 }, false, true }));
    EXPECT_EQ(fileVersionText(platform::readProgramVersion(paths, folder + "\\zarn_start.exe")), "4.0.5.2");
}

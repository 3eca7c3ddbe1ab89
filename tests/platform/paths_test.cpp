// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/paths.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::PathResolver;

namespace {

// A prefix whose c: is a dosdevices link to drive_c and whose d: points at a game folder.
struct Prefix {
    // Has to stay the first member: the paths below are initialised from it in declaration order.
    testutil::TempDir tmp;
    fs::path prefix = tmp.path() / "prefix";
    fs::path driveC = prefix / "drive_c";
    fs::path game = tmp.path() / "games";

    Prefix()
    {
        fs::create_directories(prefix / "dosdevices");
        // The names on disk are in mixed case and the tests ask in other cases, so an exact lookup
        // would miss them.
        fs::create_directories(driveC / "Program Files" / "Codemasters" / "OFP" / "AddOns");
        fs::create_directories(driveC / "windows");
        fs::create_directories(game / "OFP" / "MyMod");
        // The target is relative to the folder holding the link, so dosdevices/../drive_c is the
        // drive_c of this prefix. The link for d: is absolute and leaves the prefix.
        fs::create_symlink("../drive_c", prefix / "dosdevices" / "c:");
        fs::create_symlink(game, prefix / "dosdevices" / "d:");
    }
};

class CwdGuard {
public:
    // The old folder is stored by the initialiser, before the body changes it.
    explicit CwdGuard(const fs::path& to)
        : old_(fs::current_path())
    {
        fs::current_path(to);
    }
    // The working folder belongs to the whole process, so later tests would inherit the change. A
    // guard declared after a TempDir is destroyed before it, so the process has left the folder by
    // then.
    ~CwdGuard() { fs::current_path(old_); }

private:
    fs::path old_;
};

} // namespace

TEST(Paths, DriveLettersGoThroughDosdevicesAndMatchCaseInsensitively)
{
    Prefix p;
    PathResolver r(p.prefix);
    // Results are compared as paths, and the link name c: is expected to stay in them instead of
    // being replaced by drive_c.
    const fs::path c = p.prefix / "dosdevices" / "c:";
    struct Case {
        // Slashes of both kinds separate components. Empty ones, "." and a closing backslash
        // vanish: "Program Files\\.\Codemasters\OFP\" gives the same path as the plain spelling.
        const char* text;
        fs::path expected;
    } cases[] = {
        { "C:\\program files\\CODEMASTERS\\ofp", c / "Program Files" / "Codemasters" / "OFP" },
        { "c:/Program Files/Codemasters/OFP/addons", c / "Program Files" / "Codemasters" / "OFP" / "AddOns" },
        { "C:\\Program Files\\\\.\\Codemasters\\OFP\\", c / "Program Files" / "Codemasters" / "OFP" },
        { "d:\\ofp\\mymod", p.prefix / "dosdevices" / "d:" / "OFP" / "MyMod" },
        // components that do not exist yet are kept as written, below the last match
        { "C:\\Program Files\\codemasters\\New\\Sub", c / "Program Files" / "Codemasters" / "New" / "Sub" },
        // ".." is a step like any other
        { "C:\\Program Files\\..\\WINDOWS", c / "Program Files" / ".." / "windows" },
        { "C:", c },
    };
    for (const Case& k : cases)
        EXPECT_EQ(r.resolve(k.text), k.expected) << k.text;
    // is_directory follows links, so this also shows that the path through d: reaches the real
    // game folder.
    EXPECT_TRUE(fs::is_directory(r.resolve("d:\\OFP\\MYMOD")));
}

TEST(Paths, FallsBackToDriveCAndTheRootWithoutDosdevices)
{
    testutil::TempDir tmp;
    fs::create_directories(tmp.path() / "drive_c" / "Games");
    PathResolver r(tmp.path());
    // Without a c: link the drive is drive_c itself. Games is found there and takes its case from
    // disk; OFP does not exist and stays as typed.
    EXPECT_EQ(r.resolve("C:\\games\\OFP"), tmp.path() / "drive_c" / "Games" / "OFP");
    EXPECT_EQ(r.resolve("Z:\\tmp"), fs::path("/tmp"));
    // The folder was not created in this test; its path is returned all the same.
    EXPECT_EQ(r.windowsFolder(), tmp.path() / "drive_c" / "windows");
}

TEST(Paths, ExactNameWinsOverOtherCaseVariants)
{
    testutil::TempDir tmp;
    // Three folders that differ only in case can exist side by side only on a case-sensitive file
    // system, which this test therefore needs.
    fs::create_directories(tmp.path() / "txt" / "Mission");
    fs::create_directories(tmp.path() / "txt" / "mission");
    fs::create_directories(tmp.path() / "txt" / "MISSION");
    PathResolver r(tmp.path());
    // A native path with forward slashes, continued below with backslashes. It has no drive
    // letter, so the prefix plays no part.
    const std::string base = tmp.path().string();
    EXPECT_EQ(r.resolve(base + "\\txt\\mission"), tmp.path() / "txt" / "mission");
    EXPECT_EQ(r.resolve(base + "\\txt\\MISSION"), tmp.path() / "txt" / "MISSION");
    // no exact match: the choice is the same on every run
    EXPECT_EQ(r.resolve(base + "\\txt\\Mission"), tmp.path() / "txt" / "Mission");
    // No folder is spelled misSion, so one of the three has to be picked. MISSION is the first in
    // byte order, since capitals sort before small letters; the order in which the directory lists
    // them must not matter.
    EXPECT_EQ(r.resolve(base + "\\TXT\\misSion"), tmp.path() / "txt" / "MISSION");
}

TEST(Paths, NativeStartFolderWithBackslashTailAndRelativeTexts)
{
    testutil::TempDir tmp;
    fs::create_directories(tmp.path() / "start" / "txt" / "Cfg");
    testutil::writeFile(tmp.path() / "start" / "txt" / "Cfg" / "Options.CFG", "x");
    // This prefix is never created: native and relative texts have to resolve without one.
    PathResolver r(tmp.path() / "prefix");
    const std::string start = (tmp.path() / "start").string();
    EXPECT_EQ(
        r.resolve(start + "\\txt\\cfg\\options.cfg"), tmp.path() / "start" / "txt" / "Cfg" / "Options.CFG");

    CwdGuard cwd(tmp.path() / "start");
    // The expected path starts from current_path() and not from tmp, so the test also holds where
    // the temporary folder is reached through a link.
    EXPECT_EQ(r.resolve("txt\\cfg\\options.cfg"), fs::current_path() / "txt" / "Cfg" / "Options.CFG");
    // The file is missing, so its name stays as typed, while the folders above it still take their
    // case from disk.
    EXPECT_EQ(r.resolve("txt\\cfg\\serverip.txt"), fs::current_path() / "txt" / "Cfg" / "serverip.txt");
}

TEST(Paths, NonAsciiNamesMatchTheirFoldersWithoutRegardToCase)
{
    testutil::TempDir tmp;
    fs::create_directories(tmp.path() / "Spieler" / "Jürgen");
    fs::create_directories(tmp.path() / "Мод");
    PathResolver r(tmp.path());
    EXPECT_EQ(r.resolve(tmp.path().string() + "\\spieler\\Jürgen"), tmp.path() / "Spieler" / "Jürgen");
    // Ü and ü differ in their UTF-8 bytes, so folding only A to Z would not find the folder.
    EXPECT_EQ(r.resolve(tmp.path().string() + "\\spieler\\JÜRGEN"), tmp.path() / "Spieler" / "Jürgen");
    // Both rules at once: мод matches the existing Мод, and Łódź, which does not exist, is kept
    // byte for byte.
    EXPECT_EQ(r.resolve(tmp.path().string() + "\\мод\\Łódź"), tmp.path() / "Мод" / "Łódź");
}

TEST(Paths, APrefixBelowANonAsciiFolderKeepsItsWindowsFolder)
{
    // The Windows folder is a native path that is resolved once more for the alarm sound.
    testutil::TempDir tmp;
    const fs::path prefix = tmp.path() / "jürgen" / ".wine";
    fs::create_directories(prefix / "drive_c" / "windows" / "Media");
    testutil::writeFile(prefix / "drive_c" / "windows" / "Media" / "notify.wav", "RIFF");
    PathResolver r(prefix);
    EXPECT_EQ(r.windowsFolder(), prefix / "drive_c" / "windows");
    // The text starts with a slash and passes through jürgen a second time, which must come out
    // unchanged; only media is corrected to Media.
    EXPECT_EQ(r.resolve(r.windowsFolder().string() + "\\media\\notify.wav"),
        prefix / "drive_c" / "windows" / "Media" / "notify.wav");
    EXPECT_EQ(
        r.resolve("C:\\Windows\\Media\\notify.wav"), prefix / "drive_c" / "windows" / "Media" / "notify.wav");

    // Another drive letter, onto a folder with such letters too.
    fs::create_directories(tmp.path() / "Hry Łódź" / "Operace");
    // Created after the resolver and after the lookups above. The same resolver has to follow the
    // new d: link, so the drive links cannot be fixed at construction.
    fs::create_directories(prefix / "dosdevices");
    fs::create_directory_symlink(tmp.path() / "Hry Łódź", prefix / "dosdevices" / "d:");
    EXPECT_EQ(r.resolve("D:\\operace\\Mód"), prefix / "dosdevices" / "d:" / "Operace" / "Mód");
}

TEST(Paths, PrefixFromTheEnvironment)
{
    const char* oldPrefix = std::getenv("WINEPREFIX");
    // Copied because the pointer from getenv may no longer be valid after setenv or unsetenv.
    std::string saved = oldPrefix ? oldPrefix : "";
    setenv("WINEPREFIX", "/somewhere/pfx", 1);
    EXPECT_EQ(PathResolver::fromEnvironment().winePrefix(), fs::path("/somewhere/pfx"));
    unsetenv("WINEPREFIX");
    // Needs HOME to be set, since a path cannot be built from a null pointer.
    EXPECT_EQ(PathResolver::fromEnvironment().winePrefix(), fs::path(std::getenv("HOME")) / ".wine");
    // If the variable was not set before, the unsetenv above has already restored that state.
    if (oldPrefix)
        setenv("WINEPREFIX", saved.c_str(), 1);
}

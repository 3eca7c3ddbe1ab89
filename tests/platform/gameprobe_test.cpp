// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gameprobe.h"
#include "test_utils.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// One process entry as the kernel shows it: comm (at most 15 characters and a line feed)
// and cmdline (arguments ended by NUL).
void addProcess(const fs::path& root, int pid, const std::string& comm, const std::vector<std::string>& args)
{
    const fs::path dir = root / std::to_string(pid);
    std::string cmdline;
    for (const std::string& a : args)
        cmdline += a + '\0';
    testutil::writeFile(dir / "comm", comm.substr(0, 15) + "\n");
    testutil::writeFile(dir / "cmdline", cmdline);
}

} // namespace

TEST(GameProbe, FindsTheGameByProgramNameOrWindowsArgument)
{
    struct Case {
        std::string comm;
        std::vector<std::string> args;
        bool game;
    } cases[] = {
        {"FlashpointResistance.exe", {"C:\\Games\\OFP\\FlashpointResistance.exe", "-nosplash"}, true},
        {"OPERATIONFLASHPOINT.EXE", {"x"}, true},
        {"runner", {"/games/ofp/ColdWarAssault.exe"}, true},
        {"wine-preloader", {"/usr/lib/wine/wine64-preloader", "Z:\\games\\ofp\\flashpointresistance.exe"}, true},
        {"wine", {"/usr/bin/wine", "/games/OFP/FlashpointBeta.exe", "-window"}, true},
        {"OFPR_Server.exe", {"C:\\Games\\OFP\\OFPR_Server.exe"}, false},
        {"FlashpointPrefe", {"C:\\Games\\OFP\\FlashpointPreferences.exe"}, false},
        {"bash", {"bash", "-c", "FlashpointResistance.exe"}, false}, // only named in an argument
        {"kthreadd", {}, false},
    };
    for (const Case& c : cases) {
        testutil::TempDir proc;
        addProcess(proc.path(), 1, "systemd", {"/sbin/init"});
        testutil::writeFile(proc.path() / "self" / "comm", "FlashpointResis\n"); // not a process
        addProcess(proc.path(), 4242, c.comm, c.args);
        EXPECT_EQ(platform::ProcGameProbe(proc.path()).gameWindowExists(), c.game) << c.comm;
    }
}

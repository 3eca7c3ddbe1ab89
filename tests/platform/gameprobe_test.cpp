// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gameprobe.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs a copy of sleep under the file name `file`, with `argv0` as its first argument.
class Sleeper {
public:
    Sleeper(const fs::path& file, const std::string& argv0)
    {
        fs::copy_file("/bin/sleep", file, fs::copy_options::overwrite_existing);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl(file.c_str(), argv0.c_str(), "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // until the new program is in place
        for (int i = 0; i < 200; ++i) {
            std::string exe;
            std::error_code ec;
            if (fs::read_symlink("/proc/" + std::to_string(pid_) + "/exe", ec) == file)
                break;
            ::usleep(5000);
        }
    }
    ~Sleeper()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
};

} // namespace

TEST(GameProbe, FindsTheGameByProgramNameOrWindowsArgument)
{
    platform::ProcGameProbe probe;
    ASSERT_FALSE(probe.gameWindowExists()) << "a game client is running on this machine";
    testutil::TempDir tmp;
    struct Case {
        const char* file;
        const char* argv0;
        bool game;
    } cases[] = {
        {"FlashpointResistance.exe", "FlashpointResistance.exe", true},
        {"OPERATIONFLASHPOINT.EXE", "x", true},
        {"runner", "C:\\Games\\OFP\\FlashpointResistance.exe", true},
        {"runner", "/games/ofp/ColdWarAssault.exe", true},
        {"OFPR_Server.exe", "C:\\Games\\OFP\\OFPR_Server.exe", false},
        {"FlashpointPreferences.exe", "FlashpointPreferences.exe", false},
    };
    for (const Case& c : cases) {
        Sleeper s(tmp.path() / c.file, c.argv0);
        EXPECT_EQ(probe.gameWindowExists(), c.game) << c.file << " / " << c.argv0;
    }
    EXPECT_FALSE(probe.gameWindowExists());
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    // Notes the present value before changing it, and nullopt if the variable was not set, so that
    // unset and empty stay apart. Setting the same name twice saves two entries.
    void set(const char* name, const std::optional<std::string>& value)
    {
        const char* old = std::getenv(name);
        saved_.push_back({ name, old ? std::optional<std::string>(old) : std::nullopt });
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Goes backwards so that the oldest value is written last. If a variable was unset and then
    // set to "a" and "b", the saved entries are nullopt and "a": "a" is put back first, then the
    // variable is removed.
    ~EnvGuard()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace

TEST(Desktop, UserProfileWinsAndIsResolvedLikeAWindowsPath)
{
    testutil::TempDir tmp;
    // The folder is made in lower case, and the expected path has that spelling and not "Desktop".
    // C: stands for drive_c of the prefix.
    fs::create_directories(tmp.path() / "prefix" / "drive_c" / "users" / "me" / "desktop");
    EnvGuard env;
    env.set("WINEPREFIX", (tmp.path() / "prefix").string());
    env.set("USERPROFILE", "C:\\users\\me");
    EXPECT_EQ(platform::desktopFolder(), tmp.path() / "prefix" / "drive_c" / "users" / "me" / "desktop");
}

TEST(Desktop, XdgDesktopFolderOrHomeDesktop)
{
    testutil::TempDir tmp;
    EnvGuard env;
    // USERPROFILE has to go first, since it would win over the XDG folder and HOME.
    env.set("USERPROFILE", std::nullopt);
    env.set("HOME", tmp.path().string());
    env.set("XDG_CONFIG_HOME", (tmp.path() / "cfg").string());
    // No configuration file has been written yet, so this is the fallback to Desktop below HOME.
    EXPECT_EQ(platform::desktopFolder(), tmp.path() / "Desktop");

    // The comment and the download entry come first and must be passed over. $HOME in the value is
    // replaced by the HOME set above.
    testutil::writeFile(tmp.path() / "cfg" / "user-dirs.dirs",
        "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(platform::desktopFolder(), tmp.path() / "Schreibtisch");

    // An absolute path is taken as it is, without HOME. The new answer also shows that the file is
    // read again on each call.
    testutil::writeFile(tmp.path() / "cfg" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk\"\n");
    EXPECT_EQ(platform::desktopFolder(), fs::path("/srv/desk"));
}

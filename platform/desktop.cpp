// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop.h"

#include "platform/paths.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace platform {

namespace {

    // Finds the user's desktop folder from the environment. desktopFolder() prefers USERPROFILE;
    // without it, xdgDesktop() takes the first usable entry of user-dirs.dirs and falls back to
    // Desktop under the home folder. Environment and file are read anew on each call, and the
    // result is not checked for existence.
    fs::path home()
    {
        const char* h = std::getenv("HOME");
        return fs::path(h && *h ? h : "/");
    }

    // XDG_DESKTOP_DIR of user-dirs.dirs: a quoted path, absolute or starting with $HOME.
    fs::path xdgDesktop()
    {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        fs::path file = (config && *config ? fs::path(config) : home() / ".config") / "user-dirs.dirs";
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line)) {
            std::size_t start = line.find_first_not_of(" \t");
            // 16 is the length of the key with its equals sign. The key must come first on the
            // line, so commented-out entries do not count.
            if (start == std::string::npos || line.compare(start, 16, "XDG_DESKTOP_DIR=") != 0)
                continue;
            std::string value = line.substr(start + 16);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
                value.pop_back();
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (value.rfind("$HOME", 0) == 0) {
                std::string rest = value.substr(5);
                // Appending "/Desktop" with its slash would replace the home path, since an
                // absolute right side wins in a path join.
                while (!rest.empty() && rest.front() == '/')
                    rest.erase(0, 1);
                return rest.empty() ? home() : home() / rest;
            }
            // A relative or empty value is passed over and the search goes on.
            if (!value.empty() && value.front() == '/')
                return fs::path(value);
        }
        return home() / "Desktop";
    }

} // namespace

fs::path desktopFolder()
{
    const char* profile = std::getenv("USERPROFILE");
    if (profile && *profile)
        return PathResolver::fromEnvironment().resolve(std::string(profile) + "\\Desktop");
    return xdgDesktop();
}

} // namespace platform

// SPDX-License-Identifier: GPL-3.0-or-later
// Program starts in the manner of ShellExecuteA.
#pragma once

#include <string>

namespace platform {

class PathResolver;

enum ShowCommand { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOW = 5 };

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // verb "open" (or empty); file: a program, document or folder (Windows-style path text,
    // relative to dir when relative); params: the argument text; dir: working folder.
    // An empty file with a folder in dir opens that folder.
    // Returns a value above 32 on success, as ShellExecuteA does (2: file not found).
    virtual int shellExecute(const std::string& verb, const std::string& file, const std::string& params,
                             const std::string& dir, int showCommand)
        = 0;
};

// A PE program starts through `wine` found on PATH, in dir, with params split as Windows
// splits a command line; a native program starts directly; "X.exe" also finds a native "X"
// beside it; folders and documents open with xdg-open. Starts are detached.
class LinuxProgramStarter : public ProgramStarter {
public:
    explicit LinuxProgramStarter(const PathResolver& paths);
    int shellExecute(const std::string& verb, const std::string& file, const std::string& params,
                     const std::string& dir, int showCommand) override;

private:
    const PathResolver& paths_;
};

} // namespace platform

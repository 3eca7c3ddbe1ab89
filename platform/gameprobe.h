// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the game is running: a process of one of the game's client programs.
#pragma once

#include <filesystem>

namespace platform {

class GameProbe {
public:
    virtual ~GameProbe() = default;
    virtual bool gameWindowExists() const = 0;
};

// A process of the game's client programs in /proc (flashpoint*.exe, ofp*.exe, ...),
// names matched without regard to letter case.
class ProcGameProbe : public GameProbe {
public:
    // procRoot: the process table to scan (tests hand in a folder laid out like /proc).
    explicit ProcGameProbe(std::filesystem::path procRoot = "/proc");
    bool gameWindowExists() const override;

private:
    std::filesystem::path procRoot_;
};

} // namespace platform

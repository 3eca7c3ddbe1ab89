// SPDX-License-Identifier: GPL-3.0-or-later
// Whether the game is running (the original looks for its window class "Operation Flashpoint").
#pragma once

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
    bool gameWindowExists() const override;
};

} // namespace platform

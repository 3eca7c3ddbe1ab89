// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gameprobe.h"

namespace fakes {

// Answers the game-window question from a flag the test sets and counts each time it is asked.
class FakeGameProbe : public platform::GameProbe {
public:
    bool gameWindowExists() const override
    {
        ++checks;
        return running;
    }
    bool running = false;
    mutable int checks = 0;
};

} // namespace fakes

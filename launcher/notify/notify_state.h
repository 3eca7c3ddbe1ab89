// SPDX-License-Identifier: GPL-3.0-or-later
// What the tray tip and the session events keep.
#pragma once

#include <cstdint>
#include <string>

namespace notify {

struct NotifyState {
    bool sessionnotifyregistered = false;
    // The minute clock of the tray tip.
    std::int32_t stateseconds = 1;
    std::int32_t stateminutecount = 0;
    std::string stateminutes;
};

} // namespace notify

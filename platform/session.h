// SPDX-License-Identifier: GPL-3.0-or-later
// Session and power events of the desktop: the user's own session locked or unlocked, logged
// on or off, a console switch, the machine going to sleep or back.
#pragma once

#include <functional>

namespace platform {

enum class SessionEvent {
    ConsoleConnect,
    ConsoleDisconnect,
    Logon,
    Logoff,
    Lock,
    Unlock,
    SuspendQuery, // the system is about to suspend
    Resume, // the system has resumed
};

class SessionEvents {
public:
    virtual ~SessionEvents() = default;
    // Starts delivering events to onEvent; false when the desktop offers none.
    virtual bool start() = 0;
    virtual void stop() = 0;

    std::function<void(SessionEvent)> onEvent;
};

} // namespace platform

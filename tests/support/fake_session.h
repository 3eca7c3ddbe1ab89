// SPDX-License-Identifier: GPL-3.0-or-later
// Session and power events that a test sends by hand.
#pragma once

#include "platform/session.h"

namespace fakes {

class FakeSessionEvents : public platform::SessionEvents {
public:
    bool start() override
    {
        started = true;
        return startResult;
    }
    void stop() override { started = false; }
    void send(platform::SessionEvent e)
    {
        if (onEvent)
            onEvent(e);
    }
    bool started = false;
    bool startResult = true;
};

} // namespace fakes

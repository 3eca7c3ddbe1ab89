// SPDX-License-Identifier: GPL-3.0-or-later
// Session lock and unlock stop and start the periodic timers; suspend and resume go to the
// power log.
#include "launcher/notify/session_logic.h"
#include "launcher/tzarn_start.h"
#include "platform/session.h"

#include <QLocale>
#include <QTime>
#include <QTimer>

// Connects the session event source to the launcher and acts on what it reports. Registration
// installs the handler before starting the source, so that early events find it, and returns false
// without a source. Each event runs through entry() into SessionMessage, which switches the timers
// or tries the power log.
bool TZARN_START::RegisterSessionEvents()
{
    platform::SessionEvents* events = services_.session;
    if (!events)
        return false;
    events->onEvent = [this](platform::SessionEvent e) { entry([this, e] { SessionMessage(e); }); };
    return events->start();
}

void TZARN_START::UnregisterSessionEvents()
{
    platform::SessionEvents* events = services_.session;
    if (!events)
        return;
    events->stop();
    events->onEvent = nullptr;
}

void TZARN_START::SessionMessage(platform::SessionEvent event)
{
    if (const auto enable = notify::timersEnabledAfter(event)) {
        // Starting a running QTimer would restart its interval, so an Unlock after a Logon leaves
        // active timers alone.
        for (QTimer* t : { Timer1, Timer2 }) {
            if (!*enable)
                t->stop();
            else if (!t->isActive())
                t->start();
        }
        return;
    }
    const auto line = notify::powerLogLine(event, notify::timeOfDay(QTime::currentTime(), QLocale::system()));
    if (line)
        notify::appendLineIfExists(native(startDir() + "\\memory.log"), *line);
}

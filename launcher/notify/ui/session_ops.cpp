// SPDX-License-Identifier: GPL-3.0-or-later
// Session lock and unlock stop and start the periodic timers; suspend and resume go to the
// power log.
#include "launcher/notify/session_logic.h"
#include "launcher/notify/ui/logind_session.h"
#include "launcher/tzarn_start.h"

#include <QLocale>
#include <QTime>
#include <QTimer>

bool TZARN_START::RegisterSessionEvents()
{
    if (!sessionEvents) {
        ownSession_ = std::make_shared<notify::LogindSessionEvents>();
        sessionEvents = ownSession_.get();
    }
    sessionEvents->onEvent = [this](platform::SessionEvent e) { entry([this, e] { SessionMessage(e); }); };
    return sessionEvents->start();
}

void TZARN_START::UnregisterSessionEvents()
{
    if (!sessionEvents)
        return;
    sessionEvents->stop();
    sessionEvents->onEvent = nullptr;
}

void TZARN_START::SessionMessage(platform::SessionEvent event)
{
    if (const auto enable = notify::timersEnabledAfter(event)) {
        for (QTimer* t : {Timer1, Timer2}) {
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

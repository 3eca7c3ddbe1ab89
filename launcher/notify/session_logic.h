// SPDX-License-Identifier: GPL-3.0-or-later
// The launcher's reaction to session and power events, and the lines of the power log.
#pragma once

#include "platform/session.h"

#include <QLocale>
#include <QTime>
#include <filesystem>
#include <optional>
#include <string>

namespace notify {

// Whether an event enables (true) or disables (false) the refresh and favourite timers;
// none for events that leave them alone.
std::optional<bool> timersEnabledAfter(platform::SessionEvent event);

// The power-log line of an event, or none for events that are not logged.
std::optional<std::string> powerLogLine(platform::SessionEvent event, const std::string& timeOfDay);

// The locale's long time format (hours, minutes, seconds) without its time-zone part.
QString longTimeFormat(const QLocale& locale);
std::string timeOfDay(const QTime& time, const QLocale& locale);

// Appends one line (CR LF, in the code page) to an existing file; a missing or unwritable file
// is left as it is.
void appendLineIfExists(const std::filesystem::path& file, const std::string& line);

} // namespace notify

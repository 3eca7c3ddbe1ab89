// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/notify/session_logic.h"

#include "platform/codepage.h"
#include "platform/text.h"

#include <fstream>
#include <system_error>

namespace notify {

// Turns a session or power event into what the launcher does about it, without keeping state
// between calls. An event is first put to the timer decision; one that yields no value there may
// still yield a power-log line. That line is stamped with the text from timeOfDay and written by
// appendLineIfExists.
std::optional<bool> timersEnabledAfter(platform::SessionEvent event)
{
    using E = platform::SessionEvent;
    switch (event) {
    case E::Logon:
    case E::Unlock:
        return true;
    case E::Logoff:
    case E::Lock:
        return false;
    default:
        return std::nullopt;
    }
}

std::optional<std::string> powerLogLine(platform::SessionEvent event, const std::string& timeOfDay)
{
    if (event == platform::SessionEvent::SuspendQuery)
        return timeOfDay + " STROMSPARMODUS - AN";
    if (event == platform::SessionEvent::Resume)
        return timeOfDay + " STROMSPARMODUS - AUS";
    return std::nullopt;
}

QString longTimeFormat(const QLocale& locale)
{
    // Qt's long format names the time zone ("t", "tttt"); the log line has only the time.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    // Quotes enclose literal text, so a "t" inside them stays and an unquoted one goes: "HH:mm:ss
    // t" becomes "HH:mm:ss " and simplified() then drops the trailing blank.
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.simplified();
}

std::string timeOfDay(const QTime& time, const QLocale& locale)
{
    return platform::fromQt(locale.toString(time, longTimeFormat(locale)));
}

void appendLineIfExists(const std::filesystem::path& file, const std::string& line)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return;
    // Opened for update, never created.
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
    if (!out)
        return;
    // Binary mode keeps the CR LF as written, and ate has put the position at the end, so earlier
    // lines survive.
    out << platform::encodeAnsi(line) << "\r\n";
}

} // namespace notify

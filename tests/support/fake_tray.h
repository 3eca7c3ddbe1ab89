// SPDX-License-Identifier: GPL-3.0-or-later
// Records every notification-icon call with its record and picture; a test clicks the icon by
// sending the callback's LPARAM.
#pragma once

#include "platform/gui/tray.h"

#include <QIcon>
#include <cstdint>
#include <string>
#include <vector>

namespace fakes {

// Keeps each icon call as raw record bytes plus picture and decodes a field only when a test asks
// for it. Messages go the other way through send, which passes the value to onMessage if one is
// set.
class FakeTray : public platform::TrayIcon {
public:
    struct Call {
        int message;
        platform::NotifyIconRecord record;
        QIcon picture;

        // Joins four bytes lowest first, whatever the host's byte order: 10 02 00 00 in hex gives
        // 0x0210. The caller keeps at + 3 inside the record.
        std::uint32_t field(std::size_t at) const
        {
            return std::uint32_t(record[at]) | std::uint32_t(record[at + 1]) << 8
                | std::uint32_t(record[at + 2]) << 16 | std::uint32_t(record[at + 3]) << 24;
        }
        std::uint32_t cbSize() const { return field(0); }
        std::uint32_t uID() const { return field(8); }
        std::uint32_t uFlags() const { return field(12); }
        std::uint32_t uCallbackMessage() const { return field(16); }
        std::uint32_t hIcon() const { return field(20); }
        std::string tip() const
        {
            std::string t;
            // The text ends at the first zero byte or at the record's end, so a tip without a
            // terminator still stops.
            for (std::size_t i = 24; i < record.size() && record[i] != 0; ++i)
                t += static_cast<char>(record[i]);
            return t;
        }
    };

    void shellNotifyIcon(int message, const platform::NotifyIconRecord& record, const QIcon& picture) override
    {
        calls.push_back({ message, record, picture });
    }
    bool available() const override { return trayAvailable; }

    void send(std::uint32_t lParam)
    {
        if (onMessage)
            onMessage(lParam);
    }

    std::vector<Call> calls;
    bool trayAvailable = true;
};

} // namespace fakes

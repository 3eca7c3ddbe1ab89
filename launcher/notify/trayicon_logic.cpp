// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/notify/trayicon_logic.h"

#include "platform/codepage.h"

#include <algorithm>

namespace notify {

namespace {

    // Builds the data behind the tray icon without touching the tray itself. The mission state
    // selects a row of this table for picture and caption, tipText joins the caption with the
    // counts and the minutes kept by tickMinuteClock, and iconRecord packs the result. bytes()
    // then gives the record the flat form handed to the tray service.
    constexpr TrayStateRow kRows[] = {
        { "Waiting", "\\txt\\trayicong.ico", "Waiting" },
        { "Playing", "\\txt\\trayiconr.ico", "Playing" },
        { "Briefing", "\\txt\\trayiconj.ico", "Briefing" },
        { "Reassign", "\\txt\\trayicong.ico", "Reassign" },
        { "Missionend", "\\txt\\trayicong.ico", "Mission end" },
        { "Notresponding", "\\txt\\trayicon.ico", "Not responding" },
    };

    void put32(std::array<std::uint8_t, kRecordSize>& out, std::size_t at, std::uint32_t v)
    {
        // Shifting makes the byte order independent of the host: 0x0401 is stored as 01 04 00 00.
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }

} // namespace

std::array<std::uint8_t, kRecordSize> NotifyIconData::bytes() const
{
    std::array<std::uint8_t, kRecordSize> out {};
    // Six 4-byte fields fill offsets 0 to 23 and the 64-byte tip fills 24 to 87, which gives the
    // 88 bytes announced in cbSize.
    put32(out, 0, cbSize);
    put32(out, 4, hWnd);
    put32(out, 8, uID);
    put32(out, 12, uFlags);
    put32(out, 16, uCallbackMessage);
    put32(out, 20, hIcon);
    std::copy(szTip.begin(), szTip.end(), out.begin() + 24);
    return out;
}

std::string NotifyIconData::tip() const
{
    const auto* const end = std::find(szTip.begin(), szTip.end(), '\0');
    return std::string(szTip.begin(), end);
}

NotifyIconData iconRecord(std::uint32_t window, std::uint32_t icon, const std::string& tip)
{
    NotifyIconData r;
    r.hWnd = window;
    r.uFlags = kFlagsMessageIconTip;
    r.uCallbackMessage = kCallbackMessage;
    r.hIcon = icon;
    // The record's tip is 8-bit text of the code page.
    const std::string bytes = platform::encodeAnsi(tip);
    // szTip starts zeroed, so copying at most 63 bytes leaves the terminating NUL that tip() looks
    // for.
    const std::size_t n = std::min(bytes.size(), kTipSize - 1);
    std::copy_n(bytes.begin(), n, r.szTip.begin());
    return r;
}

NotifyIconData deleteRecord(std::uint32_t window)
{
    NotifyIconData r;
    r.hWnd = window;
    return r;
}

std::string tipText(
    const std::string& caption, std::uint8_t players, std::uint8_t dead, const std::string& minutes)
{
    // A caption "Waiting" with 5, 2 and "3" gives "Status: Waiting", "Player: 5/2" and "3
    // Minutes". The minutes are empty between a clock reset and the next tick.
    return "Status: " + caption + "\r" + "Player: " + std::to_string(players) + "/" + std::to_string(dead)
        + "\r" + minutes + " Minutes";
}

std::optional<TrayStateRow> trayStateRow(const std::string& missionstate)
{
    for (const TrayStateRow& row : kRows)
        if (missionstate == row.state)
            return row;
    return std::nullopt;
}

std::string addIconFile(const std::string& missionstate)
{
    const auto row = trayStateRow(missionstate);
    return row ? row->iconFile : kDefaultIconFile;
}

void tickMinuteClock(std::int32_t& seconds, std::int32_t& minuteCount, std::string& minutes)
{
    ++seconds;
    // Seconds wrap to 0, not to the 1 a reset sets, so minutes after the first take 60 ticks.
    if (seconds >= 60) {
        seconds = 0;
        ++minuteCount;
    }
    minutes = std::to_string(minuteCount);
}

TrayMouse trayMouseMessage(std::uint32_t lParam)
{
    // Windows reports a button down before the double click, so a double click gives LeftDown
    // first and LeftDoubleClick after it.
    switch (lParam & 0xFFFFu) {
    case 0x0201:
        return TrayMouse::LeftDown;
    case 0x0203:
        return TrayMouse::LeftDoubleClick;
    case 0x0204:
        return TrayMouse::RightDown;
    default:
        return TrayMouse::None;
    }
}

} // namespace notify

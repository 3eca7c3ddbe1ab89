// SPDX-License-Identifier: GPL-3.0-or-later
// What the tray icon shows: the notification-icon record, the tip text, the picture for a
// mission state and the minute clock counted between refreshes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace notify {

inline constexpr std::uint32_t kIconId = 1;
inline constexpr std::uint32_t kCallbackMessage = 0x0401; // WM_USER + 1
inline constexpr std::uint32_t kFlagsMessageIconTip = 7;
inline constexpr std::size_t kRecordSize = 88;
inline constexpr std::size_t kTipSize = 64; // 63 characters and the terminating NUL

// The notification-icon record in its first, 88-byte form.
struct NotifyIconData {
    std::uint32_t cbSize = kRecordSize;
    std::uint32_t hWnd = 0;
    std::uint32_t uID = kIconId;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    std::uint32_t hIcon = 0;
    std::array<char, kTipSize> szTip {};

    // Little-endian, as the platform lays it out.
    std::array<std::uint8_t, kRecordSize> bytes() const;
    // The tip up to its NUL: bytes of the code page.
    std::string tip() const;
};

// The record of an add or a modify: all fields valid, the tip (UTF-8) in the code page, cut at
// 63 characters.
NotifyIconData iconRecord(std::uint32_t window, std::uint32_t icon, const std::string& tip);
// The record of a delete: only size, window and id are filled.
NotifyIconData deleteRecord(std::uint32_t window);

// "Status: <caption>" CR "Player: <players>/<dead>" CR "<minutes> Minutes".
std::string tipText(
    const std::string& caption, std::uint8_t players, std::uint8_t dead, const std::string& minutes);

struct TrayStateRow {
    const char* state;
    const char* iconFile; // below the start folder
    const char* caption;
};

inline constexpr char kDefaultIconFile[] = "\\txt\\trayicon.ico";

// The row of a mission state (exact, case-sensitive), or none.
std::optional<TrayStateRow> trayStateRow(const std::string& missionstate);
// The picture of the add: the state's row, else the default picture.
std::string addIconFile(const std::string& missionstate);

// One tick of the one-second clock; the first minute after a reset (seconds 1) takes 59 ticks.
void tickMinuteClock(std::int32_t& seconds, std::int32_t& minuteCount, std::string& minutes);

// The low 16 bits of the icon callback's LPARAM.
enum class TrayMouse { None, LeftDown, LeftDoubleClick, RightDown };
TrayMouse trayMouseMessage(std::uint32_t lParam);

// The main window's hold on its tray icon.
struct TrayState {
    bool wired = false; // the icon's mouse messages reach the window
    bool added = false; // the icon has been added and not removed since
};

} // namespace notify

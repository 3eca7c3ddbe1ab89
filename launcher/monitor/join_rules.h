// SPDX-License-Identifier: GPL-3.0-or-later
// The decisions of connecting and auto-joining, apart from the windows that carry their inputs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

// Equal when the letters a to z are compared without regard to case (other bytes exactly).
bool sameTextAZ(std::string_view a, std::string_view b);

// Auto-join after a refresh in a joinable state: favourite is the favourites window's choice
// (may be empty), mission the reply's mission name.
bool shouldAutoJoin(std::uint8_t aloneflag, std::string_view favourite, std::string_view mission);

// Whether Connect starts the game program named in the game box.
bool connectMayStart(std::string_view gameBox, std::uint8_t aloneflag, std::uint8_t favouritemaprunning);

// 1 when an entry of the favourites equals the map label exactly (case counts), else 0.
std::uint8_t favouriteRunning(const std::vector<std::string>& favourites, std::string_view mapname);

// The text of Connect's "NO CONNECTION" box.
std::string noConnectionText();

inline constexpr std::string_view kResistanceExe = "FlashpointResistance.exe";
inline constexpr std::string_view kFlashpointExe = "OperationFlashpoint.exe";

} // namespace monitor

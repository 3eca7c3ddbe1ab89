// SPDX-License-Identifier: GPL-3.0-or-later
// The towns of Nogova that the generator knows, and the lookup that both town boxes use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace missiongen {

// In the order the mission file writes positions: x, height, z.
struct Position {
    int x = 0;
    int height = 0;
    int z = 0;
    bool operator==(const Position&) const = default;
};

// The 13 names of the drop-down lists of ComboBox2 and ComboBox8, in their order.
const std::vector<std::string>& townBoxNames();

// The town's position; the name is matched whole and case-sensitively, untrimmed. Accepts the
// 13 names of the lists plus "Kvilda", which may be typed.
std::optional<Position> townPosition(std::string_view name);

// A lookup into a working triple: a known town replaces it, an unknown name leaves it as it was.
// Every lookup that does not follow another starts from the triple 0,0,0.
void lookupTown(std::string_view name, Position& working);

// "10836,127,3123": x, height and z in decimal, joined by commas.
std::string positionText(const Position& p);

} // namespace missiongen

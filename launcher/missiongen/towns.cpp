// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/missiongen/towns.h"

#include <array>
#include <utility>

namespace missiongen {

namespace {

    // Keeps a fixed table of towns with their positions and answers lookups by name. townPosition
    // scans the table and reports an unknown name as empty; lookupTown builds on it and writes
    // only on a hit, which lets a caller chain lookups and keep the earlier result as a fallback.
    // The names for the drop-down lists are a separate list in its own order, so a new town has to
    // be entered in both places to be offered and found.
    struct Town {
        std::string_view name;
        Position position;
    };

    constexpr std::array<Town, 14> kTowns { {
        { "Lipany", { 10836, 127, 3123 } },
        { "Okroughlo", { 11507, 72, 2224 } },
        { "StSedlo", { 10668, 44, 1671 } },
        { "Loukov", { 11122, 144, 7673 } },
        { "Mirov", { 4000, 106, 7069 } },
        { "Vidladkov", { 4219, 20, 3560 } },
        { "Neveklov", { 6665, 109, 4203 } },
        { "VelkaVes", { 9030, 121, 5477 } },
        { "Modrova", { 1768, 40, 9566 } },
        { "Mokropsky", { 5516, 144, 9399 } },
        { "Petrovice", { 4124, 23, 5032 } },
        { "Kvilda", { 11082, 50, 11620 } },
        { "Airport1", { 8879, 15, 12548 } },
        { "Airport2", { 1574, 24, 5437 } },
    } };

} // namespace

const std::vector<std::string>& townBoxNames()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> names { "Lipany", "Okroughlo", "Airport1", "Airport2", "Loukov",
        "Mokropsky", "Mirov", "Modrova", "Neveklov", "Petrovice", "StSedlo", "VelkaVes", "Vidladkov" };
    return names;
}

std::optional<Position> townPosition(std::string_view name)
{
    for (const Town& t : kTowns) {
        if (t.name == name)
            return t.position;
    }
    return std::nullopt;
}

void lookupTown(std::string_view name, Position& working)
{
    if (auto p = townPosition(name))
        working = *p;
}

std::string positionText(const Position& p)
{
    return std::to_string(p.x) + ',' + std::to_string(p.height) + ',' + std::to_string(p.z);
}

} // namespace missiongen

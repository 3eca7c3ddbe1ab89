// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/missiongen/ui/snippets.h"

namespace missiongen {

// Hands out one fixed table of script and mission syntax lines, which callers read through a const
// reference. The table is a function-local static: the first call builds it, later calls reuse it,
// and its construction is thread-safe and independent of the start-up order of other source files.
// Each element is one line without a line break of its own, so inserting an element adds one line
// to a text. The order of the initialiser is the order that callers see.
const std::vector<std::string>& snippetEntries()
{
    // Tabs and runs of blanks are part of the entries: they land in the user's files as written.
    static const std::vector<std::string> entries {
        "Soldat1 = SoldierWB CreateUnit [getmarkerpos \"START\", groupalpha,\"\",\"0.7\",\"Liutenant\"]",
        "SoldatX = SoldierWB CreateUnit [GetPos _soldat1, _soldat1, groupalpha,\"\",\"0.2\",\"PRIVATE\"]",
        "goto ende",
        "#ende",
        "~2",
        "hint \"Mission selection...\"",
        "Titletext [\"Mission: %1\",_mission,\"plain down\"",
        "exit",
        "grp=group this; \"_x moveincargo car1\" foreach units group this;",
        "soldat1 MoveInDriver car1",
        "soldat2 MoveInCargo car1",
        "soldat3 MoveInGunner car1",
        "soldat3 MoveInCommander car1",
        "soldat1 action [\"Eject\",car1]",
        "class Markers { items=1;class Item0 { position[]={1578.217651,24.974998,5435.305664}; name=\"START\"; type=\"Start\";\t};};};",
        "unassignvehicle soldat1",
        "clearMagazineCargo _this",
        "removeAllWeapons _this",
        "_this addMagazineCargo[\"\",10]",
        "_this addWeaponCargo[\"\",3]",
        "titleCut [\"\",\"BLACK IN\", 3]",
        "class Mission { addOns[]={\t};",
        "class Intro            {\trandomSeed=5901315;   class Intel {\t};};",
        "class OutroWin    {\trandomSeed=13609987; class Intel {\t};};",
        "class OutroLoose { randomSeed=1960963;     class Intel {     };};",
        "addOnsAuto[]={      };",
        "randomSeed=11082243;  class Intel { day=20; hour=11; };",
        "?!(local Server) : goto \"rand\"",
        "this addeventhandler [\"fired\",{hint format [\"Name of shot is: %1,%2\", (_this select 2),(_this select 4)]}]",
        "_mission = 0",
        "_mission = random 3",
        "? (_mission 1): goto \"description1\"",
        "? (alive soldat1): goto \"erhoehen\"",
        "? (not alive soldatX); _gestorben=_gestorben+1;",
        "? (not alive soldat1); goto \"missionsende\"",
    };
    // The reference stays valid until static objects are destroyed at program exit, so a caller
    // may keep it without copying the strings.
    return entries;
}

} // namespace missiongen

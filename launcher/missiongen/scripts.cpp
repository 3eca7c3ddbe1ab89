// SPDX-License-Identifier: GPL-3.0-or-later
// The .sqs scripts: the enemy script, init.sqs, the position script and the templates.
#include "launcher/missiongen/writers.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <array>
#include <string_view>

namespace missiongen {

namespace {

    // Produces the lines of the .sqs scripts; apart from enemyScriptLines, which depends on the
    // form, the functions return fixed text. Nothing is stored or saved here: the operations put
    // the returned list into the buffer and choose the file name. createUnitLine builds one spawn
    // command that places a unit at enemy1 and into its group, so the enemy script relies on the
    // soldier of that name in mission.sqm.
    std::string createUnitLine(std::string_view vehicle, std::string_view end)
    {
        std::string line = "\"";
        line += vehicle;
        line += R"(" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"])";
        line += end;
        return line;
    }

} // namespace

Lines enemyScriptLines(const MissionInputs& in)
{
    const int repetitions = platform::toInt(in.enemycount);
    // Checked before any line is made, so an excessive count costs no memory and gives no partial
    // result. Zero or a negative number passes, and the loop below then adds no units.
    if (repetitions > kMaxEnemyCount)
        throw platform::ConvertError("'" + in.enemycount + "' is too large an enemy count (at most "
            + std::to_string(kMaxEnemyCount) + ")");

    // "M16" is visited twice per repetition; the MG line has no closing semicolon.
    const std::array<std::pair<bool, std::string>, 9> creation { {
        { in.medic, createUnitLine("SoldierEMedic", ";") },
        { in.sniper, createUnitLine("SoldierESniper", ";") },
        { in.lawSoldier, createUnitLine("SoldierELAW", ";") },
        { in.grenadier, createUnitLine("SoldierEG", ";") },
        { in.m16, createUnitLine("SoldierEB", ";") },
        { in.mgSoldier, createUnitLine("SoldierEMG", "") },
        { in.atSoldier, createUnitLine("SoldierEAT", ";") },
        { in.m16, createUnitLine("SoldierEB", ";") },
        { in.ops, createUnitLine("SoldierESaboteurPipe", ";") },
    } };

    Lines out;
    // The whole table is walked once per repetition, so the unit types alternate instead of coming
    // in blocks. With a count of 2 and only m16 set, its two rows give four SoldierEB lines.
    for (int i = 0; i < repetitions; ++i) {
        for (const auto& [checked, line] : creation) {
            if (checked)
                out.push_back(line);
        }
    }
    // A pause of eight seconds between creating the units and giving the order.
    out.emplace_back("~8");
    // Only an attacking enemy gets a move order, to the marker start1 that appendMarkers writes
    // first; otherwise there is just a hint.
    if (in.attackson) {
        out.emplace_back(R"(enemy1 move(GetMarkerPos "start1");)");
        out.emplace_back(R"(hint "Waypoint Set! Enemy Attacks! BEWARE!!";)");
    } else {
        out.emplace_back(R"(hint "Waypoint Set! Enemy stays at base. ATTACK!!";)");
    }
    out.emplace_back("exit;");
    return out;
}

Lines initSqsLines()
{
    return {
        "if (Benchmark >= 3000) then {SetViewDistance 1000}",
        "if (Benchmark >= 6000) then {SetViewDistance 2000}",
        R"(titleCut ["","BLACK IN", 3])",
    };
}

// Text for ~ammo1.sqs. The init lines in mission.sqm start that script with the unit as its
// argument, which is _this here.
Lines unitScriptLines() { return { "removeAllWeapons _this", R"(_this removeMagazine "M16")", " " }; }

Lines crateScriptLines() { return { "clearMagazineCargo _this", "removeAllWeapons _this", " " }; }

Lines ejectScriptLines()
{
    Lines out;
    // Counts in characters because the digit becomes part of the unit name, a1 to a9.
    for (char n = '1'; n <= '9'; ++n) {
        // The one-second pause goes between soldiers, not before the first: nine pairs of lines
        // and eight pauses make 26 lines.
        if (n != '1')
            out.emplace_back("~1");
        const std::string soldier = std::string("a") + n;
        out.push_back(soldier + R"( action ["Eject",heli1])");
        out.push_back("unassignvehicle " + soldier);
    }
    return out;
}

Lines randomScriptLines()
{
    return {
        R"(?!(local Server) : goto "zufall")",
        "goto ende",
        "#zufall",
        "_mission = 0",
        "_mission = random 3",
        "~2",
        R"(hint "Mission selection...")",
        R"(;Titletext ["Mission: %1",_mission,"plain down")",
        "#ende",
        R"(?!(misssion == 1) : Titletext ["Mission:1- %1",_mission,"plain down")",
        R"(?!(misssion == 2) : Titletext ["Mission:2- %1",_mission,"plain down")",
        R"(?!(misssion == 3) : Titletext ["Mission:3- %1",_mission,"plain down")",
        "exit",
        "",
    };
}

Lines showPosScriptLines()
{
    return { "#start", R"("enemypos" setMarkerPos getpos enemy1)", "~2", R"(goto "start";)" };
}

} // namespace missiongen

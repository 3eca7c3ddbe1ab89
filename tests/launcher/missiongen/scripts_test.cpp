// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/missiongen/writers.h"
#include "platform/errors.h"
#include "tests/launcher/missiongen/expected_text.h"

#include <gtest/gtest.h>

using missiongen::MissionInputs;
using missiongen::toFileBytes;
using testtext::crlf;

namespace {

// Checks the generated scripts as the bytes they would have in a file, by converting the lines
// with toFileBytes and comparing them with raw literals passed through crlf. The enemy script is
// built from MissionInputs: creation lines for the selected kinds, repeated by the count, then a
// closing part that depends on attackson. The other scripts take no inputs, so one table holds
// their whole text.
std::string enemyScript(const MissionInputs& in) { return toFileBytes(missiongen::enemyScriptLines(in)); }

} // namespace

TEST(EnemyScript, DefaultsCreateTwoRiflemenThatStayAtBase)
{
    EXPECT_EQ(enemyScript(MissionInputs {}), crlf(R"(
"SoldierEB" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
"SoldierEB" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
~8
hint "Waypoint Set! Enemy stays at base. ATTACK!!";
exit;
)"));
}

// Eight kinds are set but nine creation lines come out, because m16 gives two riflemen, here the
// fifth and the eighth line. The order does not follow the assignments below. With attackson the
// move to start1 is added and the hint changes.
TEST(EnemyScript, EveryKindInTableOrderAndAttack)
{
    MissionInputs in;
    in.atSoldier = in.mgSoldier = in.lawSoldier = in.grenadier = true;
    in.medic = in.ops = in.sniper = in.m16 = true;
    in.attackson = true;
    EXPECT_EQ(enemyScript(in), crlf(R"(
"SoldierEMedic" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
"SoldierESniper" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
"SoldierELAW" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
"SoldierEG" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
"SoldierEB" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
"SoldierEMG" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"]
"SoldierEAT" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
"SoldierEB" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
"SoldierESaboteurPipe" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
~8
enemy1 move(GetMarkerPos "start1");
hint "Waypoint Set! Enemy Attacks! BEWARE!!";
exit;
)"));
}

// The whole block of kinds is repeated, not each line in turn: with count 3 the medic and the AT
// soldier alternate three times, six lines in all. m16 is switched off because it is on by
// default.
TEST(EnemyScript, CountRepeatsTheCreationLines)
{
    MissionInputs in;
    in.enemycount = "3";
    in.m16 = false;
    in.medic = in.atSoldier = true;
    EXPECT_EQ(enemyScript(in), crlf(R"(
"SoldierEMedic" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
"SoldierEAT" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
"SoldierEMedic" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
"SoldierEAT" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
"SoldierEMedic" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
"SoldierEAT" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];
~8
hint "Waypoint Set! Enemy stays at base. ATTACK!!";
exit;
)"));
}

// A count of 0 or -2 gives no repetitions, and five repetitions of no kind add nothing. Neither is
// treated as an error, and the closing part is still written.
TEST(EnemyScript, OnlyTheTailWithoutCountOrSoldiers)
{
    const std::string tail = crlf(R"(
~8
hint "Waypoint Set! Enemy stays at base. ATTACK!!";
exit;
)");
    for (const char* count : { "0", "-2" }) {
        MissionInputs in;
        in.enemycount = count;
        EXPECT_EQ(enemyScript(in), tail) << count;
    }
    MissionInputs none;
    none.enemycount = "5";
    none.m16 = false;
    EXPECT_EQ(enemyScript(none), tail);
}

TEST(EnemyScript, CountThatIsNotANumberOrTooLargeFails)
{
    // The first three are not whole numbers, with 3x rejected for what follows the digit. 1001 is
    // one above the limit; 2000000000 still fits a 32-bit int, so it is the limit that has to
    // catch it.
    for (const char* count : { "", "two", "3x", "1001", "2000000000" }) {
        MissionInputs in;
        in.enemycount = count;
        EXPECT_THROW(missiongen::enemyScriptLines(in), platform::ConvertError) << count;
    }
    // The largest count still builds: two riflemen per repetition, then the tail.
    MissionInputs in;
    in.enemycount = "1000";
    const missiongen::Lines lines = missiongen::enemyScriptLines(in);
    // 2 x 1000 creation lines plus 3 closing ones. Counting from 0, the creation lines end at 1999
    // and the closing part starts at 2000. The assertion stops the test before those indexes could
    // run past the end.
    ASSERT_EQ(lines.size(), 2003u);
    EXPECT_EQ(lines[1999], R"("SoldierEB" CreateUnit [GetPos enemy1, enemy1, "", 0.85, "Private"];)");
    EXPECT_EQ(lines[2000], "~8");
}

TEST(ScriptTemplates, FixedTexts)
{
    struct Case {
        const char* name;
        missiongen::Lines lines;
        const char* expected;
    };
    // Each row pairs a template with its full text, so a change to a template has to be repeated
    // here. The row name tells which one differs.
    const Case cases[] = {
        { "init.sqs", missiongen::initSqsLines(), R"(
if (Benchmark >= 3000) then {SetViewDistance 1000}
if (Benchmark >= 6000) then {SetViewDistance 2000}
titleCut ["","BLACK IN", 3]
)" },
        { "unit", missiongen::unitScriptLines(), R"(
removeAllWeapons _this
_this removeMagazine "M16"
␣
)" },
        { "crate", missiongen::crateScriptLines(), R"(
clearMagazineCargo _this
removeAllWeapons _this
␣
)" },
        { "showpos", missiongen::showPosScriptLines(), R"(
#start
"enemypos" setMarkerPos getpos enemy1
~2
goto "start";
)" },
        { "random", missiongen::randomScriptLines(), R"(
?!(local Server) : goto "zufall"
goto ende
#zufall
_mission = 0
_mission = random 3
~2
hint "Mission selection..."
;Titletext ["Mission: %1",_mission,"plain down"
#ende
?!(misssion == 1) : Titletext ["Mission:1- %1",_mission,"plain down"
?!(misssion == 2) : Titletext ["Mission:2- %1",_mission,"plain down"
?!(misssion == 3) : Titletext ["Mission:3- %1",_mission,"plain down"
exit

)" },
        { "eject", missiongen::ejectScriptLines(), R"(
a1 action ["Eject",heli1]
unassignvehicle a1
~1
a2 action ["Eject",heli1]
unassignvehicle a2
~1
a3 action ["Eject",heli1]
unassignvehicle a3
~1
a4 action ["Eject",heli1]
unassignvehicle a4
~1
a5 action ["Eject",heli1]
unassignvehicle a5
~1
a6 action ["Eject",heli1]
unassignvehicle a6
~1
a7 action ["Eject",heli1]
unassignvehicle a7
~1
a8 action ["Eject",heli1]
unassignvehicle a8
~1
a9 action ["Eject",heli1]
unassignvehicle a9
)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(toFileBytes(c.lines), crlf(c.expected)) << c.name;

    // The random template's last line is empty: the file ends with two line ends.
    EXPECT_TRUE(toFileBytes(missiongen::randomScriptLines()).ends_with("exit\r\n\r\n"));
}

// SPDX-License-Identifier: GPL-3.0-or-later
// mission.sqm: the groups, the empty vehicles and crates, the markers, the end triggers and the
// intro and outros. Leads (blanks and tabs before a line's text) are part of the format.
#include "launcher/missiongen/writers.h"

#include "platform/text.h"

#include <array>
#include <string_view>

namespace missiongen {

namespace {

    // Assembles the text of mission.sqm as a list of lines. appendMissionSqm calls the section
    // helpers one after another, and each pushes its lines at the end of the same list, so the
    // order of the calls is the order of the file. The player's position anchors the leader,
    // soldiers, vehicles, markers and triggers; the enemy's position serves only the enemy group.
    // Some braces opened by one helper are closed by another or by appendMissionSqm itself, so a
    // section cannot be moved or dropped without recounting them.
    const std::string kTab = "\t";

    // n must not be negative: the cast would turn it into a huge size and the string constructor
    // would throw.
    std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

    // The height goes in the middle, between the two ground coordinates: 10836, 127, 3123 gives
    // position[]={10836,127,3123}; after the lead.
    std::string positionLine(const std::string& lead, int x, int height, int z)
    {
        return lead + "position[]={" + std::to_string(x) + ',' + std::to_string(height) + ','
            + std::to_string(z) + "};";
    }

    // The doubled quotes are output as they stand; they put the quoted script name inside the
    // quoted value of init.
    const char* const kAmmoInit = R"(init="this exec ""~ammo1.sqs"";";)";

    // Leaves four braces open: Mission, Groups, Item0 and Vehicles. appendMissionSqm closes the
    // inner three after the soldiers, and the last lines of appendSensors close Mission.
    void appendHead(const MissionInputs& in, Lines& out)
    {
        // The items count of Groups has to agree with the groups that follow: Item0 is the
        // player's, and Item1 exists only when appendEnemyGroup is called under the same enemyon
        // flag. The items count of Vehicles is the group size text as typed, while appendSoldiers
        // works with its number.
        const Lines head {
            "version=11;",
            "class Mission",
            "{",
            " randomSeed=4715523;",
            " class Intel",
            " {",
            " };",
            " ",
            " class Groups",
            " {",
            in.enemyon ? " items=2;" : " items=1;",
            "class Item0",
            "{",
            R"(side="WEST";)",
            "class Vehicles",
            "{",
            "items=" + in.groupSize + ";",
            "",
        };
        out.insert(out.end(), head.begin(), head.end());
    }

    // Writes Item0 of the player's group whatever the group size is, which is why appendSoldiers
    // starts its numbering at 1. The leader stands exactly on the given position.
    void appendLeader(const MissionInputs& in, const Position& p, Lines& out)
    {
        const std::string f = blanks(6);
        out.push_back(blanks(2) + "class Item0");
        out.push_back(blanks(5) + "{");
        out.push_back(positionLine(f, p.x, p.height, p.z));
        out.push_back(f + "id=0;");
        out.push_back(f + R"(side="WEST";)");
        out.push_back(f + R"(vehicle="SoldierWB";)");
        out.push_back(f + R"(player="PLAYER COMMANDER";)");
        out.push_back(f + "leader=1;");
        out.push_back(f + R"(rank="LIEUTNANT";)");
        out.push_back(f + "skill=0.600000;");
        out.push_back(f + R"(text="soldat1";)");
        // With the ammo option on, the leader and each further soldier get the same init line,
        // which runs ~ammo1.sqs on that unit.
        if (in.giveammoon)
            out.push_back(f + kAmmoInit);
        out.push_back(blanks(5) + "};");
    }

    // One row of the table in appendSoldiers. The leads are stored per kind of line because they
    // differ from soldier to soldier; id and vehicle are complete output lines, and dx and dz are
    // offsets from the player's position. The string views point at literals, so they stay valid.
    struct Soldier {
        std::string classLead, openLead, positionLead;
        int dx, dz;
        std::string_view id;
        std::string fieldLead;
        std::string_view vehicle;
        std::string closeLead;
    };

    void appendSoldiers(const MissionInputs& in, const Position& p, Lines& out)
    {
        const std::string_view saboteur = R"(vehicle="SoldierWSaboteurDay";)";
        // Soldiers 3 and 4 share an id, as the game's editor left it.
        const std::array<Soldier, 8> soldiers { {
            { blanks(5), blanks(5), blanks(6), -2, 0, "id=1;", blanks(6), R"(vehicle="SoldierWAA";)",
                blanks(5) },
            { blanks(5), blanks(5), blanks(6), -2, 2, "id=2;", blanks(6), saboteur, blanks(5) },
            { blanks(5), blanks(6), blanks(6), -2, 4, "id=3;", blanks(6), saboteur, blanks(6) },
            { blanks(5), blanks(6), blanks(7), -2, 6, "id=3;", blanks(7), saboteur, blanks(6) },
            { blanks(6), blanks(6), blanks(7), 2, 0, "id=4;", blanks(7), saboteur, blanks(6) },
            { blanks(6), blanks(6), blanks(7), 2, 2, "id=5;", blanks(7), saboteur, blanks(6) },
            { blanks(6), blanks(6), blanks(7), 2, 4, "id=6;", blanks(7), saboteur, blanks(6) },
            { blanks(6), kTab, blanks(8), 2, 6, "id=7;", kTab + " ", saboteur, kTab },
        } };

        // The leader counts towards the group size, so a size of 1 writes no soldier here.
        const int groupSize = platform::toInt(in.groupSize);
        // k is both the item number and, less one, the index into the table.
        for (std::size_t k = 1; k <= soldiers.size(); ++k) {
            // With a group size of 3, k=1 and k=2 pass (3 is not below 2 or 3) and k=3 stops the
            // loop (3 is below 4): Item1 and Item2 join the leader's Item0. The table ends the
            // loop after Item8 at the latest.
            if (groupSize < static_cast<int>(k) + 1)
                break;
            const Soldier& s = soldiers[k - 1];
            out.push_back(s.classLead + "class Item" + std::to_string(k));
            out.push_back(s.openLead + "{");
            // For a player at 10836,127,3123 the third soldier, with offsets -2 and 4, stands at
            // 10834,127,3127. The height is taken over unchanged.
            out.push_back(positionLine(s.positionLead, p.x + s.dx, p.height, p.z + s.dz));
            out.push_back(s.fieldLead + std::string(s.id));
            out.push_back(s.fieldLead + R"(side="WEST";)");
            out.push_back(s.fieldLead + std::string(s.vehicle));
            out.push_back(s.fieldLead + R"(rank="LIEUTNANT";)");
            out.push_back(s.fieldLead + "skill=0.600000;");
            // This line has a fixed lead of six blanks, also for soldiers whose other fields use a
            // different one.
            if (in.giveammoon)
                out.push_back(blanks(6) + kAmmoInit);
            out.push_back(s.closeLead + "};");
        }
    }

    // Writes a complete group, closing the braces it opens. It holds a single soldier named
    // enemy1, whose init line runs ~enemy1.sqs; the rest of the enemy comes from the CreateUnit
    // lines that enemyScriptLines puts into that script.
    void appendEnemyGroup(const Position& e, Lines& out)
    {
        const std::string f = blanks(11);
        const Lines lines {
            " ",
            " ",
            blanks(2) + "class Item1",
            blanks(4) + "{",
            blanks(7) + R"(side="EAST";)",
            blanks(7) + "class Vehicles",
            blanks(7) + "{",
            blanks(9) + "items=1;",
            blanks(9) + "class Item0",
            blanks(9) + "{",
            positionLine(f, e.x, e.height, e.z),
            f + "id=1;",
            f + R"(side="EAST";)",
            f + R"(vehicle="SoldierEB";)",
            f + "leader=1;",
            f + "skill=0.600000;",
            f + R"(text="enemy1";)",
            f + R"(init="this exec ""~enemy1.sqs"";";)",
            blanks(9) + "};",
            blanks(7) + "};",
            blanks(4) + "};",
        };
        out.insert(out.end(), lines.begin(), lines.end());
    }

    // One row of the table in appendVehicles. checked carries the form's choice, so the table can
    // list every candidate and the loops skip the ones not wanted. As with Soldier, the id,
    // vehicle and similar texts are whole output lines.
    struct EmptyVehicle {
        bool checked;
        std::string classLead;
        int dx, dz;
        std::string_view azimut; // empty for a crate
        std::string_view id;
        std::string_view vehicle;
        std::string_view text; // crates only
        std::string_view init; // crates only
    };

    void appendVehicles(const MissionInputs& in, const Position& p, Lines& out)
    {
        const std::string tabs2 = "\t\t";
        const std::string_view az = "azimut=91.324615;";
        // The order of the rows fixes the order in the file. The one crates flag switches three
        // rows at once.
        const std::array<EmptyVehicle, 8> vehicles { {
            { in.truckon, "", 0, 10, "azimut=89.759430;", "id=8;", R"(vehicle="Truck5tOpen";)", {}, {} },
            { in.caron, blanks(15), 5, 5, az, "id=9;", R"(vehicle="JeepMG";)", {}, {} },
            { in.panzeron, blanks(15), 10, 10, az, "id=10;", R"(vehicle="T80";)", {}, {} },
            { in.bmpon, blanks(15), -10, -10, az, "id=11;", R"(vehicle="BMP2";)", {}, {} },
            { in.helicopteron, blanks(15), -6, -6, az, "id=12;", R"(vehicle="OH58";)", {}, {} },
            { in.crates, blanks(8), -1, -2, {}, "id=13;", R"(vehicle="ReammoBoxWest";)",
                R"(text = "kiste1";)", R"(init = "this exec ""~crate1.sqs""";)" },
            { in.crates, tabs2, 0, -2, {}, "id=14;", R"(vehicle="AmmoBoxAddW";)", R"(text = "kiste2";)",
                R"(init = "this exec ""~crate2.sqs""";)" },
            { in.crates, tabs2, 1, -2, {}, "id=15;", R"(vehicle="AmmoBoxOUTW";)", R"(text = "kiste3";)",
                R"(init = "this exec ""~crate3.sqs""";)" },
        } };

        // The number has to be known before the first entry, since the items line precedes them,
        // hence a separate pass. With only truckon set the result is 1; with crates as well it is
        // 4. With nothing chosen the section is still written, with items=0.
        int count = 0;
        for (const EmptyVehicle& v : vehicles)
            count += v.checked ? 1 : 0;

        out.emplace_back(" ");
        out.emplace_back(" ");
        out.emplace_back("class Vehicles");
        out.emplace_back("{");
        out.push_back("items=" + std::to_string(count) + ";");

        const std::string f = "\t\t\t";
        const std::string lead23 = blanks(23);
        // Counts written entries, not rows, so the item numbers have no gaps: with the truck off
        // and the car and tank on, the car is Item0 and the tank Item1. The ids belong to the rows
        // and stay 9 and 10.
        int item = 0;
        for (const EmptyVehicle& v : vehicles) {
            if (!v.checked)
                continue;
            out.push_back(v.classLead + "class Item" + std::to_string(item++));
            out.push_back(tabs2 + "{");
            out.push_back(positionLine(lead23, p.x + v.dx, p.height, p.z + v.dz));
            // Crates have an empty azimut and get no such line.
            if (!v.azimut.empty())
                out.push_back(f + std::string(v.azimut));
            out.push_back(f + std::string(v.id));
            out.push_back(f + R"(side="EMPTY";)");
            out.push_back(f + std::string(v.vehicle));
            out.push_back(f + "skill=0.600000;");
            // text and init are filled in together, so testing text decides for both lines.
            if (!v.text.empty()) {
                out.push_back(lead23 + std::string(v.text));
                out.push_back(lead23 + std::string(v.init));
            }
            out.push_back(tabs2 + "};");
        }
        out.emplace_back("\t};");
    }

    // Writes the markers in table order, as many as the objectives number allows. The other
    // scripts refer to them by name: the attacking enemy of enemyScriptLines moves to start1, so
    // that name must match.
    void appendMarkers(const MissionInputs& in, const Position& p, Random& random, Lines& out)
    {
        out.emplace_back(" ");
        out.emplace_back("class Markers");
        out.emplace_back("    {");
        out.push_back("\t\titems=" + in.objectives + ";");

        struct Marker {
            std::string_view name, type;
            std::string closeLead;
        };
        const std::array<Marker, 5> markers { {
            { R"(name="start1";)", R"(type="Start";)", "\t\t" },
            { R"(name="obj1";)", R"(type="Destroy";)", "\t\t" },
            { R"(name="obj2";)", R"(type="Destroy";)", "\t\t" },
            { R"(name="obj3";)", R"(type="Destroy";)", "\t\t" },
            { R"(name="extract1";)", R"(type="End";)", blanks(15) },
        } };

        const int objectives = platform::toInt(in.objectives);
        for (std::size_t m = 0; m < markers.size(); ++m) {
            // With objectives at 3, m=0, 1 and 2 pass and m=3 stops: start1, obj1 and obj2 are
            // written. The form's initial value of 1 gives start1 alone.
            if (objectives < static_cast<int>(m) + 1)
                break;
            int x = p.x;
            int z = p.z;
            // Only obj1 is placed at random; the other markers keep the player's position. x is
            // drawn before z, an order that matters to a Random with a fixed sequence. Without
            // this marker nothing is drawn. The height remains the player's.
            if (m == 1) {
                x = random.uniform(1500, 5499);
                z = random.uniform(1500, 5499);
            }
            out.push_back("\t\tclass Item" + std::to_string(m));
            out.emplace_back("\t\t{");
            out.push_back(positionLine(blanks(23), x, p.height, z));
            out.push_back("\t\t\t" + std::string(markers[m].name));
            out.push_back("\t\t\t" + std::string(markers[m].type));
            out.push_back(markers[m].closeLead + "};");
        }
        out.emplace_back("};");
    }

    // Writes a trigger except for its own closing brace, which the caller must add, because the
    // two triggers close with different leads. Only the item, the z offset and the end type vary
    // between them.
    void appendTrigger(std::string_view item, const Position& p, int dz, std::string_view endType, Lines& out)
    {
        const std::string f = "\t\t\t";
        out.push_back(blanks(4) + std::string(item));
        out.emplace_back("\t\t{");
        // x is always one less than the player's; for a player at 10836,127,3123 and dz=-1 the
        // position is 10835,127,3122.
        out.push_back(positionLine(blanks(23), p.x - 1, p.height, p.z + dz));
        out.push_back(f + "a=15000.000000;");
        out.push_back(f + "b=15000.000000;");
        out.push_back(f + R"(activationBy="EAST";)");
        out.push_back(f + R"(activationType="NOT PRESENT";)");
        out.push_back(f + "type=\"" + std::string(endType) + "\";");
        out.push_back(f + R"(age="UNKNOWN";)");
        out.push_back(f + "class Effects");
        out.push_back(f + "{");
        out.push_back(f + "};");
    }

    void appendSensors(const Position& p, Lines& out)
    {
        out.emplace_back(" ");
        out.emplace_back(" ");
        out.emplace_back("class Sensors");
        out.emplace_back("{");
        out.emplace_back("items=2;");
        out.emplace_back("");
        appendTrigger("class Item0", p, 0, "END2", out);
        out.emplace_back("\t\t};");
        out.emplace_back("");
        appendTrigger("class Item1", p, -1, "END1", out);
        // Three closings in a row: Item1, whose brace appendTrigger left open, then Sensors, then
        // the Mission class opened in appendHead. What follows is therefore outside Mission.
        out.emplace_back("  };");
        out.emplace_back("  };");
        out.emplace_back("};");
    }

    // The three sections stand beside Mission, not in it, so this must come after appendSensors
    // has closed that class. Their seeds are constants and do not depend on the Random.
    void appendIntroAndOutros(Lines& out)
    {
        out.emplace_back("");
        const std::array<std::pair<std::string_view, std::string_view>, 3> sections { {
            { "class Intro", "randomSeed=5901315;" },
            { "class OutroWin", "randomSeed=13609987;" },
            { "class OutroLoose", "randomSeed=1960963;" },
        } };
        for (const auto& [name, seed] : sections) {
            out.emplace_back(name);
            out.emplace_back("{");
            out.emplace_back(seed);
            out.emplace_back("class Intel");
            out.emplace_back("{};");
            out.emplace_back("};");
        }
    }

} // namespace

// Adds to out without clearing it, so the caller has to pass an empty list to get a file on its
// own, as buildAll does.
void appendMissionSqm(
    const MissionInputs& in, const Position& player, const Position& enemy, Random& random, Lines& out)
{
    appendHead(in, out);
    appendLeader(in, player, out);
    appendSoldiers(in, player, out);
    // Closes Vehicles and then Item0 of the groups, both opened in appendHead. The enemy group may
    // only start after this, since it is a sibling of Item0.
    out.push_back(blanks(4) + "};");
    out.push_back(blanks(2) + "};");
    if (in.enemyon)
        appendEnemyGroup(enemy, out);
    // Closes Groups, with or without an enemy group in it.
    out.emplace_back("};");
    appendVehicles(in, player, out);
    // Reseeding just before the markers is enough, because they hold the only random values of the
    // file.
    random.reseed();
    appendMarkers(in, player, random, out);
    appendSensors(player, out);
    appendIntroAndOutros(out);
}

// Each line gets a line end, the last one too; an empty list gives no bytes.
std::string toFileBytes(const Lines& lines)
{
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace missiongen

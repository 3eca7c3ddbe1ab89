// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/missiongen/writers.h"
#include "platform/errors.h"
#include "tests/launcher/missiongen/expected_text.h"

#include <gtest/gtest.h>

using missiongen::MissionInputs;
using missiongen::Position;
using testtext::crlf;
using testtext::FixedRandom;

namespace {

// Checks the mission text that appendMissionSqm builds from the form's inputs, a player position,
// an enemy position and a source of random numbers. The sqm helpers call it and join the lines;
// the tests then compare the whole text or search it for a block written as a literal and expanded
// by crlf(). FixedRandom hands out preset numbers and records reseeds and ranges, which shows when
// the obj1 marker is drawn. Further tests look at the lines left behind after a bad number and at
// the range of the clock-based source.
const Position kLipany { 10836, 127, 3123 };
const Position kModrova { 1768, 40, 9566 };

// The caller passes the random source in, so that it can look at the recorded draws afterwards.
// The enemy position is the same for all callers.
std::string sqm(const MissionInputs& in, FixedRandom& random, Position player = kLipany)
{
    missiongen::Lines lines;
    missiongen::appendMissionSqm(in, player, kModrova, random, lines);
    return missiongen::toFileBytes(lines);
}

// For inputs that draw nothing: the source is empty, so a draw would throw from its vector's at()
// and fail the test.
std::string sqm(const MissionInputs& in)
{
    FixedRandom random({});
    return sqm(in, random);
}

// The whole file for a freshly opened form.
const char* const kDefaultSqm = R"(
version=11;
class Mission
{
 randomSeed=4715523;
 class Intel
 {
 };
␣
 class Groups
 {
 items=2;
class Item0
{
side="WEST";
class Vehicles
{
items=1;

  class Item0
     {
      position[]={10836,127,3123};
      id=0;
      side="WEST";
      vehicle="SoldierWB";
      player="PLAYER COMMANDER";
      leader=1;
      rank="LIEUTNANT";
      skill=0.600000;
      text="soldat1";
     };
    };
  };
␣
␣
  class Item1
    {
<7>side="EAST";
<7>class Vehicles
<7>{
<9>items=1;
<9>class Item0
<9>{
<11>position[]={1768,40,9566};
<11>id=1;
<11>side="EAST";
<11>vehicle="SoldierEB";
<11>leader=1;
<11>skill=0.600000;
<11>text="enemy1";
<11>init="this exec ""~enemy1.sqs"";";
<9>};
<7>};
    };
};
␣
␣
class Vehicles
{
items=1;
class Item0
→→{
<23>position[]={10836,127,3133};
→→→azimut=89.759430;
→→→id=8;
→→→side="EMPTY";
→→→vehicle="Truck5tOpen";
→→→skill=0.600000;
→→};
→};
␣
class Markers
    {
→→items=1;
→→class Item0
→→{
<23>position[]={10836,127,3123};
→→→name="start1";
→→→type="Start";
→→};
};
␣
␣
class Sensors
{
items=2;

    class Item0
→→{
<23>position[]={10835,127,3123};
→→→a=15000.000000;
→→→b=15000.000000;
→→→activationBy="EAST";
→→→activationType="NOT PRESENT";
→→→type="END2";
→→→age="UNKNOWN";
→→→class Effects
→→→{
→→→};
→→};

    class Item1
→→{
<23>position[]={10835,127,3122};
→→→a=15000.000000;
→→→b=15000.000000;
→→→activationBy="EAST";
→→→activationType="NOT PRESENT";
→→→type="END1";
→→→age="UNKNOWN";
→→→class Effects
→→→{
→→→};
  };
  };
};

class Intro
{
randomSeed=5901315;
class Intel
{};
};
class OutroWin
{
randomSeed=13609987;
class Intel
{};
};
class OutroLoose
{
randomSeed=1960963;
class Intel
{};
};
)";

} // namespace

TEST(MissionSqm, DefaultInputsGiveTheWholeFile)
{
    FixedRandom random({});
    // The literal also fixes the offsets from the player at 10836,127,3123: the truck stands 10
    // further in z at 3133, and both sensors have x 10835, with z 3123 and 3122.
    EXPECT_EQ(sqm(MissionInputs {}, random), crlf(kDefaultSqm));
    // The reseed happens even when no number is drawn.
    EXPECT_EQ(random.reseeds, 1);
    EXPECT_TRUE(random.ranges.empty()); // one objective: obj1 is not drawn
}

TEST(MissionSqm, WithoutEnemyTheGroupsHoldOnlyThePlayers)
{
    MissionInputs in;
    in.enemyon = false;
    const std::string text = sqm(in);
    // The count in the Groups block drops from 2 to 1 along with the enemy group.
    EXPECT_NE(text.find(crlf(R"(
 class Groups
 {
 items=1;
class Item0
)")),
        std::string::npos);
    // The end of the player group is followed at once by the end of Groups, with no Item1 between
    // them.
    EXPECT_NE(text.find(crlf(R"(
     };
    };
  };
};
␣
␣
class Vehicles
)")),
        std::string::npos);
    // The sensors still say activationBy="EAST", so the search has to include the side key.
    EXPECT_EQ(text.find("side=\"EAST\";"), std::string::npos);
    EXPECT_EQ(text.find("enemy1"), std::string::npos);
}

// The player group from the count line to the end of block 4.
const char* const kNineSoldiersWithAmmo = R"(
items=9;

  class Item0
     {
      position[]={100,7,200};
      id=0;
      side="WEST";
      vehicle="SoldierWB";
      player="PLAYER COMMANDER";
      leader=1;
      rank="LIEUTNANT";
      skill=0.600000;
      text="soldat1";
      init="this exec ""~ammo1.sqs"";";
     };
     class Item1
     {
      position[]={98,7,200};
      id=1;
      side="WEST";
      vehicle="SoldierWAA";
      rank="LIEUTNANT";
      skill=0.600000;
      init="this exec ""~ammo1.sqs"";";
     };
     class Item2
     {
      position[]={98,7,202};
      id=2;
      side="WEST";
      vehicle="SoldierWSaboteurDay";
      rank="LIEUTNANT";
      skill=0.600000;
      init="this exec ""~ammo1.sqs"";";
     };
     class Item3
      {
      position[]={98,7,204};
      id=3;
      side="WEST";
      vehicle="SoldierWSaboteurDay";
      rank="LIEUTNANT";
      skill=0.600000;
      init="this exec ""~ammo1.sqs"";";
      };
     class Item4
      {
<7>position[]={98,7,206};
<7>id=3;
<7>side="WEST";
<7>vehicle="SoldierWSaboteurDay";
<7>rank="LIEUTNANT";
<7>skill=0.600000;
      init="this exec ""~ammo1.sqs"";";
      };
      class Item5
      {
<7>position[]={102,7,200};
<7>id=4;
<7>side="WEST";
<7>vehicle="SoldierWSaboteurDay";
<7>rank="LIEUTNANT";
<7>skill=0.600000;
      init="this exec ""~ammo1.sqs"";";
      };
      class Item6
      {
<7>position[]={102,7,202};
<7>id=5;
<7>side="WEST";
<7>vehicle="SoldierWSaboteurDay";
<7>rank="LIEUTNANT";
<7>skill=0.600000;
      init="this exec ""~ammo1.sqs"";";
      };
      class Item7
      {
<7>position[]={102,7,204};
<7>id=6;
<7>side="WEST";
<7>vehicle="SoldierWSaboteurDay";
<7>rank="LIEUTNANT";
<7>skill=0.600000;
      init="this exec ""~ammo1.sqs"";";
      };
      class Item8
→{
<8>position[]={102,7,206};
→ id=7;
→ side="WEST";
→ vehicle="SoldierWSaboteurDay";
→ rank="LIEUTNANT";
→ skill=0.600000;
      init="this exec ""~ammo1.sqs"";";
→};
    };
  };
)";

// The leader stands at 100,200. Items 1 to 4 form a file at x 98 and items 5 to 8 one at x 102,
// each with z 200, 202, 204 and 206. With ammo on, every soldier, the leader included, gets the
// init line.
TEST(MissionSqm, NineSoldiersWithAmmoStandInTwoFiles)
{
    MissionInputs in;
    in.groupSize = "9";
    in.giveammoon = true;
    FixedRandom random({});
    EXPECT_NE(sqm(in, random, { 100, 7, 200 }).find(crlf(kNineSoldiersWithAmmo)), std::string::npos);
}

TEST(MissionSqm, GroupSizeTextGoesIntoTheCountLineButAtMostNineSoldiersAreWritten)
{
    struct Case {
        const char* size;
        int soldiers;
    };
    // The typed text goes into the count line as it is, while the number of soldiers is held
    // between 1 and 9. So "12" gives "items=12;" with nine soldiers, "-3" gives "items=-3;" with
    // the leader alone, and " 9" keeps its blank in the line but is read as 9.
    for (const Case c : { Case { "0", 1 }, Case { "1", 1 }, Case { "2", 2 }, Case { "12", 9 },
             Case { " 9", 9 }, Case { "-3", 1 } }) {
        MissionInputs in;
        in.groupSize = c.size;
        in.enemyon = false;
        const std::string text = sqm(in);
        SCOPED_TRACE(c.size);
        // The blank line and the indented class after it single out the player group's count; the
        // counts of Groups and Vehicles have no blank line behind them.
        EXPECT_NE(
            text.find("\r\nitems=" + std::string(c.size) + ";\r\n\r\n  class Item0\r\n"), std::string::npos);
        // Every soldier ends with "rank=", the leader too.
        std::size_t ranks = 0;
        // The search goes on one character past each hit, so that the same hit is not counted
        // twice.
        for (std::size_t at = text.find("rank="); at != std::string::npos; at = text.find("rank=", at + 1))
            ++ranks;
        EXPECT_EQ(ranks, static_cast<std::size_t>(c.soldiers));
    }
}

// Block 7 with its neighbours, for the player at 100,7,200.
const char* const kAllVehiclesAndCrates = R"(
};
␣
␣
class Vehicles
{
items=8;
class Item0
→→{
<23>position[]={100,7,210};
→→→azimut=89.759430;
→→→id=8;
→→→side="EMPTY";
→→→vehicle="Truck5tOpen";
→→→skill=0.600000;
→→};
<15>class Item1
→→{
<23>position[]={105,7,205};
→→→azimut=91.324615;
→→→id=9;
→→→side="EMPTY";
→→→vehicle="JeepMG";
→→→skill=0.600000;
→→};
<15>class Item2
→→{
<23>position[]={110,7,210};
→→→azimut=91.324615;
→→→id=10;
→→→side="EMPTY";
→→→vehicle="T80";
→→→skill=0.600000;
→→};
<15>class Item3
→→{
<23>position[]={90,7,190};
→→→azimut=91.324615;
→→→id=11;
→→→side="EMPTY";
→→→vehicle="BMP2";
→→→skill=0.600000;
→→};
<15>class Item4
→→{
<23>position[]={94,7,194};
→→→azimut=91.324615;
→→→id=12;
→→→side="EMPTY";
→→→vehicle="OH58";
→→→skill=0.600000;
→→};
<8>class Item5
→→{
<23>position[]={99,7,198};
→→→id=13;
→→→side="EMPTY";
→→→vehicle="ReammoBoxWest";
→→→skill=0.600000;
<23>text = "kiste1";
<23>init = "this exec ""~crate1.sqs""";
→→};
→→class Item6
→→{
<23>position[]={100,7,198};
→→→id=14;
→→→side="EMPTY";
→→→vehicle="AmmoBoxAddW";
→→→skill=0.600000;
<23>text = "kiste2";
<23>init = "this exec ""~crate2.sqs""";
→→};
→→class Item7
→→{
<23>position[]={101,7,198};
→→→id=15;
→→→side="EMPTY";
→→→vehicle="AmmoBoxOUTW";
→→→skill=0.600000;
<23>text = "kiste3";
<23>init = "this exec ""~crate3.sqs""";
→→};
→};
␣
class Markers
)";

// The item numbers start at 0 again, but the crates keep the ids 13 to 15 they have when all
// vehicles are written. They stand in a row at x 99, 100 and 101, two behind the player in z.
const char* const kOnlyCrates = R"(
class Vehicles
{
items=3;
<8>class Item0
→→{
<23>position[]={99,7,198};
→→→id=13;
→→→side="EMPTY";
→→→vehicle="ReammoBoxWest";
→→→skill=0.600000;
<23>text = "kiste1";
<23>init = "this exec ""~crate1.sqs""";
→→};
→→class Item1
→→{
<23>position[]={100,7,198};
→→→id=14;
→→→side="EMPTY";
→→→vehicle="AmmoBoxAddW";
→→→skill=0.600000;
<23>text = "kiste2";
<23>init = "this exec ""~crate2.sqs""";
→→};
→→class Item2
→→{
<23>position[]={101,7,198};
→→→id=15;
→→→side="EMPTY";
→→→vehicle="AmmoBoxOUTW";
→→→skill=0.600000;
<23>text = "kiste3";
<23>init = "this exec ""~crate3.sqs""";
→→};
→};
␣
class Markers
)";

// The block is still written when it is empty, with a count of 0.
const char* const kNoVehicles = R"(
class Vehicles
{
items=0;
→};
␣
class Markers
)";

// Only the car and the helicopter: numbered by the order they are written in, ids fixed per kind.
const char* const kCarAndHelicopter = R"(
class Vehicles
{
items=2;
<15>class Item0
→→{
<23>position[]={105,7,205};
→→→azimut=91.324615;
→→→id=9;
→→→side="EMPTY";
→→→vehicle="JeepMG";
→→→skill=0.600000;
→→};
<15>class Item1
→→{
<23>position[]={94,7,194};
→→→azimut=91.324615;
→→→id=12;
→→→side="EMPTY";
→→→vehicle="OH58";
→→→skill=0.600000;
→→};
→};
)";

// Item numbers follow from what is switched on, while id and position belong to the kind of
// vehicle. The car is Item1 among all vehicles and Item0 when the truck is off, with id 9 both
// times.
TEST(MissionSqm, VehiclesAndCratesAreNumberedInTheOrderWritten)
{
    struct Case {
        const char* name;
        bool truck, car, tank, bmp, heli, crates;
        const char* expected;
    };
    const Case cases[] = {
        { "all", true, true, true, true, true, true, kAllVehiclesAndCrates },
        { "only crates", false, false, false, false, false, true, kOnlyCrates },
        { "none", false, false, false, false, false, false, kNoVehicles },
        { "car and helicopter", false, true, false, false, true, false, kCarAndHelicopter },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MissionInputs in;
        // Every switch is set, also to false, because the defaults are not all off: the default
        // text has a truck.
        in.truckon = c.truck;
        in.caron = c.car;
        in.panzeron = c.tank;
        in.bmpon = c.bmp;
        in.helicopteron = c.heli;
        in.crates = c.crates;
        FixedRandom random({});
        // From the player at 100,200 the truck is at 0,+10, the car at +5,+5, the tank at +10,+10,
        // the BMP at -10,-10 and the helicopter at -6,-6. The height 7 is taken over for all of
        // them.
        EXPECT_NE(sqm(in, random, { 100, 7, 200 }).find(crlf(c.expected)), std::string::npos);
    }
}

// Only obj1 has a drawn place, and it still takes its height of 7 from the player. The other four
// markers stand on the player's own position, and the last one is the extraction point.
const char* const kFiveMarkers = R"(
class Markers
    {
→→items=5;
→→class Item0
→→{
<23>position[]={100,7,200};
→→→name="start1";
→→→type="Start";
→→};
→→class Item1
→→{
<23>position[]={1500,7,5499};
→→→name="obj1";
→→→type="Destroy";
→→};
→→class Item2
→→{
<23>position[]={100,7,200};
→→→name="obj2";
→→→type="Destroy";
→→};
→→class Item3
→→{
<23>position[]={100,7,200};
→→→name="obj3";
→→→type="Destroy";
→→};
→→class Item4
→→{
<23>position[]={100,7,200};
→→→name="extract1";
→→→type="End";
<15>};
};
␣
␣
class Sensors
)";

TEST(MissionSqm, FiveObjectivesPlaceObj1AtRandomAfterReseeding)
{
    MissionInputs in;
    in.objectives = "5";
    // The two values are the ends of the allowed range and differ, so swapping x and z would show
    // in the marker.
    FixedRandom random({ 1500, 5499 });
    EXPECT_NE(sqm(in, random, { 100, 7, 200 }).find(crlf(kFiveMarkers)), std::string::npos);
    // x first, then z, each from 1500..5499, both after the one reseed.
    EXPECT_EQ(random.ranges, (std::vector<std::pair<int, int>> { { 1500, 5499 }, { 1500, 5499 } }));
    EXPECT_EQ(random.seedsBeforeDraw, (std::vector<int> { 1, 1 }));
    EXPECT_EQ(random.reseeds, 1);
}

TEST(MissionSqm, ZeroObjectivesWriteNoMarker)
{
    MissionInputs in;
    in.objectives = "0";
    // With no objectives even the start marker is left out, but the Markers block stays with a
    // count of 0.
    EXPECT_NE(sqm(in).find(crlf(R"(
class Markers
    {
→→items=0;
};
␣
␣
class Sensors
)")),
        std::string::npos);
}

// The lines go into the caller's list one after another, so what was written before the exception
// is still there and can be checked.
TEST(MissionSqm, BadNumberStopsWithTheLinesWrittenSoFar)
{
    {
        MissionInputs in;
        in.groupSize = "abc";
        FixedRandom random({});
        missiongen::Lines lines;
        EXPECT_THROW(
            missiongen::appendMissionSqm(in, kLipany, kModrova, random, lines), platform::ConvertError);
        // Head (18 lines) and leader (12) are in; the first soldier's condition failed.
        ASSERT_EQ(lines.size(), 30u);
        // The text goes into the count line before it is converted, so the bad value is already in
        // the output when the conversion throws.
        EXPECT_EQ(lines[16], "items=abc;");
        EXPECT_EQ(lines.back(), "     };");
        // The group size fails before the reseed is reached.
        EXPECT_EQ(random.reseeds, 0);
    }
    {
        MissionInputs in;
        in.objectives = "many";
        FixedRandom random({});
        missiongen::Lines lines;
        EXPECT_THROW(
            missiongen::appendMissionSqm(in, kLipany, kModrova, random, lines), platform::ConvertError);
        // Here too the count line comes first and the conversion fails after it.
        EXPECT_EQ(lines.back(), "\t\titems=many;");
        // By the time the objectives are read, the reseed has been done, although no number was
        // drawn.
        EXPECT_EQ(random.reseeds, 1);
    }
}

TEST(ClockRandom, DrawsStayInRangeAndVary)
{
    missiongen::ClockRandom random;
    random.reseed();
    // Both start values lie on the far side of the range, so the first draw replaces each of them.
    int low = 6000, high = 0;
    for (int i = 0; i < 2000; ++i) {
        const int v = random.uniform(1500, 5499);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // Both ends of the range are allowed values.
    EXPECT_GE(low, 1500);
    EXPECT_LE(high, 5499);
    // The range has 4000 values, 100 of them below 1600 and 99 above 5400. With even draws, 2000
    // tries miss such a strip with a chance of about 1 in 10 to the 21st or less, so a failure
    // points to a skewed or stuck source and not to bad luck.
    EXPECT_LT(low, 1600);
    EXPECT_GT(high, 5400);
}

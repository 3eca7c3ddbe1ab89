// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/missiongen/writers.h"
#include "platform/errors.h"
#include "tests/launcher/missiongen/expected_text.h"

#include <gtest/gtest.h>

#include <map>

using missiongen::GeneratorState;
using missiongen::Lines;
using missiongen::MissionInputs;
using missiongen::Position;
using testtext::FixedRandom;

namespace {

// Records the saves in order; can be told to fail at one of them.
struct RecordingSaver {
    // Names of the saves that succeeded, so its size is also the index of the save now being
    // attempted.
    std::vector<std::string> order;
    std::map<std::string, Lines> files;
    // Zero-based index of the save that throws. At -1 none does, because the number of saves so
    // far is not negative.
    int failAt = -1;

    // The returned function holds this object by pointer, so the saver must outlive it and stay in
    // place. The exception comes before anything is recorded: with failAt 1 the first save is kept
    // and the second leaves no trace.
    missiongen::SaveFn fn()
    {
        return [this](const std::string& name, const Lines& lines) {
            if (static_cast<int>(order.size()) == failAt)
                throw platform::IoError("cannot create " + name);
            order.push_back(name);
            files[name] = lines;
        };
    }
};

// Save order of a complete build. The failure cases index into it, with the enemy script at 0 and
// mission.sqm at 5; a stopped build is compared with a prefix of it.
const std::vector<std::string> kFullBuild { "~enemy1.sqs", "briefing.html", "overview.html", "init.sqs",
    "description.ext", "mission.sqm" };

} // namespace

// Each saved file must equal what its own line function gives for the same inputs, so this checks
// sequence and wiring, not wording. The name box ends with the description.ext name although
// mission.sqm is saved after that file.
TEST(BuildAll, SavesEveryFileInOrderAndLeavesMissionSqmInTheBuffer)
{
    MissionInputs in;
    in.objectives = "2";
    GeneratorState st;
    st.nameBox = "something else";
    RecordingSaver saver;
    FixedRandom random({ 4000, 2000 });
    missiongen::buildAll(in, st, random, saver.fn());

    EXPECT_EQ(saver.order, kFullBuild);
    EXPECT_EQ(saver.files["~enemy1.sqs"], missiongen::enemyScriptLines(in));
    EXPECT_EQ(saver.files["briefing.html"], missiongen::briefingHtmlLines(in));
    EXPECT_EQ(saver.files["overview.html"], missiongen::overviewHtmlLines(in));
    EXPECT_EQ(saver.files["init.sqs"], missiongen::initSqsLines());
    EXPECT_EQ(saver.files["description.ext"], missiongen::descriptionExtLines(in));
    EXPECT_EQ(st.buffer, saver.files["mission.sqm"]);
    EXPECT_EQ(st.nameBox, "txt\\mission\\description.ext");
    EXPECT_EQ(st.scriptkind, 4);
    EXPECT_EQ(st.enemyposition, (Position { 1768, 40, 9566 }));
    EXPECT_EQ(random.reseeds, 1);

    // The expected text needs a second random source with the same values, since the build has
    // already drawn from the first. The positions are given as numbers to show what the two
    // default towns must resolve to.
    Lines expected;
    FixedRandom same({ 4000, 2000 });
    missiongen::appendMissionSqm(in, { 10836, 127, 3123 }, { 1768, 40, 9566 }, same, expected);
    EXPECT_EQ(st.buffer, expected);
}

TEST(BuildAll, EachRunReseedsOnce)
{
    MissionInputs in;
    in.objectives = "2";
    GeneratorState st;
    RecordingSaver saver;
    // Two draws per build: the first takes 1500 and 1500, the second 5499 and 5499.
    FixedRandom random({ 1500, 1500, 5499, 5499 });
    missiongen::buildAll(in, st, random, saver.fn());
    const Lines first = st.buffer;
    missiongen::buildAll(in, st, random, saver.fn());
    EXPECT_EQ(random.reseeds, 2);
    // One entry per draw with the number of reseeds so far: 1, 1 for the first build and 2, 2 for
    // the second, so each reseed comes before both draws of its build.
    EXPECT_EQ(random.seedsBeforeDraw, (std::vector<int> { 1, 1, 2, 2 }));
    // The two files differ only in obj1's position.
    ASSERT_EQ(first.size(), st.buffer.size());
    std::vector<std::pair<std::string, std::string>> differences;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i] != st.buffer[i])
            differences.emplace_back(first[i], st.buffer[i]);
    }
    ASSERT_EQ(differences.size(), 1u);
    EXPECT_EQ(differences[0].first, std::string(23, ' ') + "position[]={1500,127,1500};");
    EXPECT_EQ(differences[0].second, std::string(23, ' ') + "position[]={5499,127,5499};");
}

TEST(BuildAll, WithoutEnemyNoEnemyScriptIsWritten)
{
    MissionInputs in;
    in.enemyon = false;
    GeneratorState st;
    RecordingSaver saver;
    FixedRandom random({});
    missiongen::buildAll(in, st, random, saver.fn());
    EXPECT_EQ(saver.order, std::vector<std::string>(kFullBuild.begin() + 1, kFullBuild.end()));
    // enemyposition is still set from the enemy town.
    EXPECT_EQ(st.enemyposition, (Position { 1768, 40, 9566 }));
}

// A failed build is not rolled back. Bad text and a refused save raise different exceptions, and
// both are accepted here through platform::Error.
TEST(BuildAll, FailuresStopWithEarlierFilesSaved)
{
    struct Case {
        const char* name;
        MissionInputs in;
        int failAt;
        std::size_t saved;
        // Zero stands for no exact count: the buffer must then be empty if nothing was saved, else
        // merely not empty.
        std::size_t bufferLines;
    };
    MissionInputs badCount;
    badCount.enemycount = "lots";
    MissionInputs badSize;
    badSize.groupSize = "x";
    MissionInputs badObjectives;
    badObjectives.objectives = "x";
    // With the missing folder the enemy script is composed before its save fails, which gives 5
    // lines: two riflemen, ~8, the hint and the exit. A bad group size is met only in mission.sqm,
    // so five files are saved and 30 lines of the sixth are in the buffer.
    const Case cases[] = {
        { "enemy count", badCount, -1, 0, 0 },
        { "group size", badSize, -1, 5, 30 },
        { "objectives", badObjectives, -1, 5, 0 },
        { "missing folder", MissionInputs {}, 0, 0, 5 },
        { "mission.sqm not created", MissionInputs {}, 5, 5, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorState st;
        RecordingSaver saver;
        saver.failAt = c.failAt;
        FixedRandom random({});
        EXPECT_THROW(missiongen::buildAll(c.in, st, random, saver.fn()), platform::Error);
        EXPECT_EQ(saver.order, std::vector<std::string>(kFullBuild.begin(), kFullBuild.begin() + c.saved));
        if (c.bufferLines != 0)
            EXPECT_EQ(st.buffer.size(), c.bufferLines);
        else if (c.saved == 0)
            EXPECT_TRUE(st.buffer.empty());
        else
            EXPECT_FALSE(st.buffer.empty());
    }
}

TEST(BuildAll, UnknownTownsFollowTheLookupRule)
{
    struct Case {
        const char* player;
        const char* enemy;
        Position playerAt;
        Position enemyAt;
    };
    // Names are taken as typed: lower-case lipany does not give Lipany's 10836,127,3123 but the
    // same place as Mirov, and Lipany with a trailing blank gives zeros like Nowhere.
    const Case cases[] = {
        { "Kvilda", "Modrova", { 11082, 50, 11620 }, { 1768, 40, 9566 } },
        { "lipany", "Mirov", { 4000, 106, 7069 }, { 4000, 106, 7069 } },
        { "Nowhere", "Lipany ", { 0, 0, 0 }, { 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        MissionInputs in;
        in.playerTown = c.player;
        in.enemyTown = c.enemy;
        GeneratorState st;
        RecordingSaver saver;
        FixedRandom random({});
        missiongen::buildAll(in, st, random, saver.fn());
        EXPECT_EQ(st.enemyposition, c.enemyAt);
        EXPECT_EQ(st.buffer[20], "      position[]={" + missiongen::positionText(c.playerAt) + "};");
    }
}

// The runs start from marker values, so an expected name box of "before" or a kind of 7 means that
// the writer leaves that field alone. The old line must be gone each time: the buffer is replaced,
// not appended to.
TEST(WriterOperations, NameBoxScriptkindAndSavedFile)
{
    struct Case {
        const char* name;
        // Gives writers with different parameters one signature. Lambdas that need the inputs
        // capture them by reference, and these outlive the table.
        std::function<void(GeneratorState&, const missiongen::SaveFn&)> run;
        std::string nameBox;
        int scriptkind;
        std::vector<std::string> saved;
        Lines buffer;
    };
    const MissionInputs in;
    const Case cases[] = {
        { "BUILD", [&](auto& st, auto& save) { missiongen::buildEnemyScript(in, st, save); }, "before", 7,
            { "~enemy1.sqs" }, missiongen::enemyScriptLines(in) },
        { "init.sqs", [](auto& st, auto& save) { missiongen::createInitSqs(st, save); }, "init.sqs", 4,
            { "init.sqs" }, missiongen::initSqsLines() },
        { "init.sqs menu", [](auto& st, auto&) { missiongen::fillInitSqs(st); }, "init.sqs", 4, {},
            missiongen::initSqsLines() },
        { "unit", [](auto& st, auto&) { missiongen::fillUnitScript(st); }, "~ammo1.sqs", 3, {},
            missiongen::unitScriptLines() },
        { "crate", [](auto& st, auto&) { missiongen::fillCrateScript(st); }, "~crate1.sqs", 2, {},
            missiongen::crateScriptLines() },
        { "eject", [](auto& st, auto&) { missiongen::fillEjectScript(st); }, "~eject.sqs", 1, {},
            missiongen::ejectScriptLines() },
        { "random", [](auto& st, auto&) { missiongen::fillRandomScript(st); }, "~zufall.sqs", 7, {},
            missiongen::randomScriptLines() },
        { "getpos", [](auto& st, auto& save) { missiongen::createShowPosScript(st, save); }, "before", 7,
            { "~showpos.sqs" }, missiongen::showPosScriptLines() },
        { "description", [&](auto& st, auto& save) { missiongen::createDescriptionExt(in, st, save); },
            "txt\\mission\\description.ext", 7, { "description.ext" }, missiongen::descriptionExtLines(in) },
        { "briefing", [&](auto& st, auto& save) { missiongen::createBriefingHtml(in, st, save); },
            "txt\\mission\\briefing.html", 7, { "briefing.html" }, missiongen::briefingHtmlLines(in) },
        { "overview", [&](auto& st, auto& save) { missiongen::createOverviewHtml(in, st, save); },
            "overview.html", 7, { "overview.html" }, missiongen::overviewHtmlLines(in) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeneratorState st;
        st.buffer = { "old line" };
        st.nameBox = "before";
        st.scriptkind = 7;
        RecordingSaver saver;
        c.run(st, saver.fn());
        EXPECT_EQ(st.nameBox, c.nameBox);
        EXPECT_EQ(st.scriptkind, c.scriptkind);
        EXPECT_EQ(saver.order, c.saved);
        EXPECT_EQ(st.buffer, c.buffer);
        for (const auto& name : c.saved)
            EXPECT_EQ(saver.files[name], c.buffer);
    }
}

// The town is looked up and the old text dropped before the count is converted, so both effects
// remain after the exception although nothing was saved.
TEST(WriterOperations, EnemyScriptWithBadCountSetsThePositionAndEmptiesTheBuffer)
{
    MissionInputs in;
    in.enemyTown = "Airport2";
    in.enemycount = "?";
    GeneratorState st;
    st.buffer = { "old line" };
    RecordingSaver saver;
    EXPECT_THROW(missiongen::buildEnemyScript(in, st, saver.fn()), platform::ConvertError);
    EXPECT_TRUE(st.buffer.empty());
    EXPECT_TRUE(saver.order.empty());
    EXPECT_EQ(st.enemyposition, (Position { 1574, 24, 5437 }));
}

// The name and the text are set before the save is attempted, and a failure does not undo them:
// all 97 lines stay in the buffer.
TEST(WriterOperations, FailedSaveKeepsTheTextInTheBuffer)
{
    GeneratorState st;
    RecordingSaver saver;
    saver.failAt = 0;
    EXPECT_THROW(missiongen::createBriefingHtml(MissionInputs {}, st, saver.fn()), platform::IoError);
    EXPECT_EQ(st.buffer.size(), 97u);
    EXPECT_EQ(st.nameBox, "txt\\mission\\briefing.html");
}

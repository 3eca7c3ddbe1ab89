// SPDX-License-Identifier: GPL-3.0-or-later
// The writer operations of the form's buttons: buffer, name box, scriptkind, then the file.
#include "launcher/missiongen/writers.h"

namespace missiongen {

namespace {

    // Fills the buffer and saves it; a failed save leaves the buffer holding the text.
    void fillAndSave(GeneratorState& st, Lines lines, const std::string& file, const SaveFn& save)
    {
        st.buffer = std::move(lines);
        // The argument was moved from, so the text is read from the buffer.
        save(file, st.buffer);
    }

    // Starts from a fresh 0,0,0, so an unknown enemy town yields that and not the position of an
    // earlier run.
    Position enemyTownPosition(const MissionInputs& in)
    {
        Position working;
        lookupTown(in.enemyTown, working);
        return working;
    }

} // namespace

void buildEnemyScript(const MissionInputs& in, GeneratorState& st, const SaveFn& save)
{
    // Cleared before the lines are made: enemyScriptLines throws on too large a count, and then
    // the buffer is empty instead of showing an older script. The enemy position has already been
    // updated by that time.
    st.buffer.clear();
    st.enemyposition = enemyTownPosition(in);
    fillAndSave(st, enemyScriptLines(in), "~enemy1.sqs", save);
}

void fillInitSqs(GeneratorState& st)
{
    st.scriptkind = 4;
    st.nameBox = "init.sqs";
    st.buffer = initSqsLines();
}

void createInitSqs(GeneratorState& st, const SaveFn& save)
{
    // Shares the fill step with the version that does not save, so name box, scriptkind and buffer
    // are set even when the save throws.
    fillInitSqs(st);
    save("init.sqs", st.buffer);
}

void fillUnitScript(GeneratorState& st)
{
    st.scriptkind = 3;
    st.nameBox = "~ammo1.sqs";
    st.buffer = unitScriptLines();
}

void fillCrateScript(GeneratorState& st)
{
    st.scriptkind = 2;
    st.nameBox = "~crate1.sqs";
    st.buffer = crateScriptLines();
}

void fillEjectScript(GeneratorState& st)
{
    st.scriptkind = 1;
    st.nameBox = "~eject.sqs";
    st.buffer = ejectScriptLines();
}

void fillRandomScript(GeneratorState& st)
{
    st.nameBox = "~zufall.sqs";
    st.buffer = randomScriptLines();
}

void createShowPosScript(GeneratorState& st, const SaveFn& save)
{
    fillAndSave(st, showPosScriptLines(), "~showpos.sqs", save);
}

void createDescriptionExt(const MissionInputs& in, GeneratorState& st, const SaveFn& save)
{
    // Set before the file is written, so the name stays in the box after a failed save.
    st.nameBox = "txt\\mission\\description.ext";
    fillAndSave(st, descriptionExtLines(in), "description.ext", save);
}

void createBriefingHtml(const MissionInputs& in, GeneratorState& st, const SaveFn& save)
{
    st.nameBox = "txt\\mission\\briefing.html";
    fillAndSave(st, briefingHtmlLines(in), "briefing.html", save);
}

void createOverviewHtml(const MissionInputs& in, GeneratorState& st, const SaveFn& save)
{
    st.nameBox = "overview.html";
    fillAndSave(st, overviewHtmlLines(in), "overview.html", save);
}

// Each step replaces the buffer of the one before, so at the end it holds mission.sqm. An
// exception from any step ends the run: files already saved remain, later ones are not written.
void buildAll(const MissionInputs& in, GeneratorState& st, Random& random, const SaveFn& save)
{
    // Matches the condition in appendMissionSqm, whose enemy group runs this script.
    if (in.enemyon)
        buildEnemyScript(in, st, save);
    createBriefingHtml(in, st, save);
    createOverviewHtml(in, st, save);
    createInitSqs(st, save);
    createDescriptionExt(in, st, save);

    // appendMissionSqm only appends, so the description.ext text must go first.
    st.buffer.clear();
    Position working = enemyTownPosition(in);
    // Copied before the next lookup overwrites working. With Modrova as enemy town and an unknown
    // player town, both positions are 1768,40,9566.
    st.enemyposition = working;
    // An unknown player town leaves the triple at the enemy's position.
    lookupTown(in.playerTown, working);
    appendMissionSqm(in, working, st.enemyposition, random, st.buffer);
    save("mission.sqm", st.buffer);
}

} // namespace missiongen

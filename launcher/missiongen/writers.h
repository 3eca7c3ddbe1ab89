// SPDX-License-Identifier: GPL-3.0-or-later
// The writers of the mission files: the texts (pure, one function per file) and the operations
// of the form's buttons that fill the buffer, set the name box and save.
//
// Texts are lists of lines without line ends; a saved file is every line followed by CR LF
// (toFileBytes). Conversions of typed numbers throw platform::ConvertError; saving throws
// platform::IoError. The operations leave GeneratorState as the form must show it afterwards,
// whether they succeed or fail.
#pragma once

#include "launcher/missiongen/missioninputs.h"
#include "launcher/missiongen/random.h"
#include "launcher/missiongen/towns.h"

#include <functional>
#include <string>

namespace missiongen {

// ---- Texts --------------------------------------------------------------------------------

// The largest enemy count the enemy script accepts: each repetition adds up to nine lines, so a
// typed count of millions would fill memory before anything is saved.
inline constexpr int kMaxEnemyCount = 1000;

// ~enemy1.sqs. Throws ConvertError when enemycount is not an integer or exceeds kMaxEnemyCount.
Lines enemyScriptLines(const MissionInputs& in);
// init.sqs
Lines initSqsLines();
// Templates put into the buffer for the user to complete.
Lines unitScriptLines(); // ~ammo1.sqs
Lines crateScriptLines(); // ~crate1.sqs
Lines ejectScriptLines(); // ~eject.sqs
Lines randomScriptLines(); // ~zufall.sqs
// ~showpos.sqs
Lines showPosScriptLines();

Lines descriptionExtLines(const MissionInputs& in);
Lines briefingHtmlLines(const MissionInputs& in);
Lines overviewHtmlLines(const MissionInputs& in);

// Appends the lines of mission.sqm to out, the player group at `player`, the enemy group at
// `enemy`. random.reseed() is called once, after the vehicles, before obj1 is drawn. A group
// size or objectives text that is not an integer throws ConvertError with out holding the lines
// appended up to that point.
void appendMissionSqm(
    const MissionInputs& in, const Position& player, const Position& enemy, Random& random, Lines& out);

// Every line followed by CR LF; no lines give no bytes.
std::string toFileBytes(const Lines& lines);

// ---- Operations of the form ---------------------------------------------------------------

// Saves lines under a name relative to the mission work folder, <Startdir2>\txt\mission\.
// Throws IoError. missionfolder.h has the one that writes to disk.
using SaveFn = std::function<void(const std::string& name, const Lines& lines)>;

// Button8Click "BUILD": enemyposition from the enemy town, then ~enemy1.sqs. The name box and
// scriptkind are not changed. A bad enemy count leaves the buffer empty and saves nothing.
void buildEnemyScript(const MissionInputs& in, GeneratorState& st, const SaveFn& save);
// Button16Click "Create Init.sqs": saves init.sqs without asking.
void createInitSqs(GeneratorState& st, const SaveFn& save);
// initsqs1Click: fills buffer, name box and scriptkind only; the form asks before overwriting
// and then calls save("init.sqs", st.buffer) itself.
void fillInitSqs(GeneratorState& st);
// Button7Click/NEWScript1Click, Button6Click/CrtaeScript1Click, EjectScript1Click,
// Random1Click: templates, not saved.
void fillUnitScript(GeneratorState& st);
void fillCrateScript(GeneratorState& st);
void fillEjectScript(GeneratorState& st);
void fillRandomScript(GeneratorState& st);
// Getpos1Click: saves ~showpos.sqs; name box and scriptkind unchanged.
void createShowPosScript(GeneratorState& st, const SaveFn& save);

// Button11Click/descriptionext1Click, Button12Click, Button13Click.
void createDescriptionExt(const MissionInputs& in, GeneratorState& st, const SaveFn& save);
void createBriefingHtml(const MissionInputs& in, GeneratorState& st, const SaveFn& save);
void createOverviewHtml(const MissionInputs& in, GeneratorState& st, const SaveFn& save);

// Button20Click "Build-All", up to the saving of mission.sqm: the enemy script (when enemyon),
// briefing.html, overview.html, init.sqs, description.ext, then mission.sqm. Each file is saved
// as soon as it is written, so a failure stops the run with the earlier files on disk; the
// buffer then holds what the failing step left. Re-reading the file list afterwards is the
// form's (only after success).
void buildAll(const MissionInputs& in, GeneratorState& st, Random& random, const SaveFn& save);

} // namespace missiongen

// SPDX-License-Identifier: GPL-3.0-or-later
// What the writers read from the form TMissionCreate, and the form state they change. The
// folder (hidden label Startdir2) goes to the saver of missionfolder.h, not in here.
// Texts are those of the controls (UTF-8), taken as typed; the defaults are the
// form's initial values, so MissionInputs{} is a freshly opened form.
#pragma once

#include "launcher/missiongen/towns.h"

#include <cstdint>
#include <string>
#include <vector>

namespace missiongen {

struct MissionInputs {
    // Mission parameters.
    std::string title = "Clear Base"; // Edit3: briefing plan line, overview heading
    std::string playerTown = "Lipany"; // ComboBox2 text
    std::string respawnType = "Seagull"; // ComboBox3 text
    std::string groupSize = "1"; // ComboBox5 text, converted where a condition needs it
    std::string objectives = "1"; // ComboBox6 text, converted where a condition needs it
    bool respawn = false; // CheckBox6 "Respawn"
    bool debriefing = false; // CheckBox7 "Debriefing"
    bool showMap = true; // CheckBox3 "Map"
    bool showCompass = true; // CheckBox2 "Compass"
    bool showGps = false; // CheckBox1 "GPS"
    bool showWatch = false; // CheckBox4 "Watch"
    bool showNotepad = true; // CheckBox5 "Notepad"
    bool enemyon = true; // enemyon "ENEMIE"
    bool giveammoon = false; // giveammoon "Ammo"
    bool crates = false; // CheckBox11 "Crates"
    bool caron = false; // caron "Car"
    bool truckon = true; // truckon "LKW"
    bool bmpon = false; // bmpon "Bmp"
    bool panzeron = false; // panzeron "Tank"
    bool helicopteron = false; // helicopteron "Helicopter"

    // Enemy parameters.
    std::string enemyTown = "Modrova"; // ComboBox8 text
    std::string enemycount = "1"; // enemycount text
    bool attackson = false; // attackson "Attacks"
    bool atSoldier = false; // CheckBox17 "AT Soldier"
    bool mgSoldier = false; // CheckBox8 "MG Soldier"
    bool lawSoldier = false; // CheckBox9 "LAW Soldier"
    bool grenadier = false; // CheckBox10 "Grenadier"
    bool medic = false; // CheckBox14 "Medic"
    bool ops = false; // CheckBox15 "OPS"
    bool sniper = false; // CheckBox13 "Sniper"
    bool m16 = true; // CheckBox16 "M16"
};

using Lines = std::vector<std::string>;

// The form state that the writer operations change. The form copies it to its controls after
// every operation, also when the operation failed: the failure rules say what is left in it.
struct GeneratorState {
    Lines buffer; // memo1, one entry per line
    std::string nameBox = "filename"; // Edit1
    std::uint8_t scriptkind = 0; // which script the buffer holds (1 eject .. 4 init)
    Position enemyposition; // set from the enemy town
};

} // namespace missiongen

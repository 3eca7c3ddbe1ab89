// SPDX-License-Identifier: GPL-3.0-or-later
// The server state codes of the status reply and what the launcher makes of each.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace monitor {

enum class Alarm { None, Waiting, MissionEnd, Reassign };

struct MissionStateRow {
    std::string_view code; // status field 38
    std::string_view label8; // short state word
    std::string_view label16; // longer state text
    std::string_view caption; // missionstatecaption
    std::string_view state; // missionstate
    bool resetsMinuteClock;
    Alarm alarm;
    std::string_view osdText;
    bool autoJoin;
};

// In the order in which the code is tested.
extern const MissionStateRow kMissionStates[5];

inline constexpr std::string_view kNotResponding = "Notresponding";

// The row whose code equals code exactly, or nullptr.
const MissionStateRow* findMissionState(std::string_view code);

// One PC-speaker call.
struct Tone {
    int frequency;
    int durationMs;
    bool operator==(const Tone&) const = default;
};

// The beeps of an alarm from the sound settings (decimal texts; a text that is not a number
// throws platform::ConvertError). Tones computed with a duration of zero or below are left out.
std::vector<Tone> alarmTones(Alarm alarm, const std::string& beepfrequency, const std::string& beepduration);

} // namespace monitor

// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/monitor/mission_state.h"

#include "platform/text.h"

#include <climits>

namespace monitor {

const MissionStateRow kMissionStates[5] = {
    { "2", "Waiting", "waiting...", "Waiting", "Waiting", true, Alarm::Waiting, "Waiting...", true },
    { "13", "Briefing", "Briefing...", "Briefing", "Briefing", false, Alarm::None, "Briefing.", false },
    { "14", "Playing", "Playing", "Playing", "Playing", false, Alarm::None, "Playing...", false },
    { "9", "Mission end", "Mission END", "Mission end", "Missionend", true, Alarm::MissionEnd,
        "Mission end...", true },
    { "6", "Reassign", "Reassign", "Reassign", "Reassign", true, Alarm::Reassign, "Reassign...", true },
};

const MissionStateRow* findMissionState(std::string_view code)
{
    for (const auto& row : kMissionStates)
        if (row.code == code)
            return &row;
    return nullptr;
}

std::vector<Tone> alarmTones(Alarm alarm, const std::string& beepfrequency, const std::string& beepduration)
{
    std::vector<Tone> tones;
    // The offsets are worked out in 64 bits: settings at the ends of the int range must not
    // overflow. A tone whose values leave the int range is not played.
    auto add = [&tones](long long f, long long d) {
        if (d > 0 && d <= INT_MAX && f >= INT_MIN && f <= INT_MAX)
            tones.push_back({ static_cast<int>(f), static_cast<int>(d) });
    };
    switch (alarm) {
    case Alarm::None:
        break;
    case Alarm::Waiting: {
        // The waiting beep is as long as the frequency value minus 250, not the duration setting.
        const long long f = platform::toInt(beepfrequency);
        add(f, f - 250);
        break;
    }
    case Alarm::MissionEnd: {
        const long long f = platform::toInt(beepfrequency);
        const long long d = platform::toInt(beepduration);
        add(f, d - 100);
        add(f, d);
        break;
    }
    case Alarm::Reassign: {
        const long long f = platform::toInt(beepfrequency);
        const long long d = platform::toInt(beepduration);
        add(f - 1000, d + 200);
        break;
    }
    }
    return tones;
}

} // namespace monitor

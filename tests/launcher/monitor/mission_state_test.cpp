// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/monitor/mission_state.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

using monitor::Alarm;
using monitor::alarmTones;
using monitor::Tone;

namespace {

// These tests cover the lookup of mission states by their code and the conversion of alarm
// settings into a list of tones. Settings arrive as text, and the alarm kind decides which of them
// are read and which offsets are applied. Tones with no positive length are left out.
TEST(MissionState, CodesMatchExactly)
{
    // The pointer is asserted first because the next line dereferences it.
    ASSERT_NE(monitor::findMissionState("2"), nullptr);
    EXPECT_EQ(monitor::findMissionState("2")->state, "Waiting");
    EXPECT_EQ(monitor::findMissionState("9")->state, "Missionend");
    EXPECT_EQ(monitor::findMissionState("9")->caption, "Mission end");
    for (const char* code : { "7", "02", " 2", "2 ", "", "140" })
        EXPECT_EQ(monitor::findMissionState(code), nullptr) << '"' << code << '"';
}

// The name becomes part of the test name, so it may hold only letters and digits. An empty tone
// list means that nothing sounds.
struct ToneCase {
    const char* name;
    Alarm alarm;
    const char* frequency;
    const char* duration;
    std::vector<Tone> tones;
};

class ToneTable : public ::testing::TestWithParam<ToneCase> { };

TEST_P(ToneTable, BeepsFromSoundSettings)
{
    const ToneCase& c = GetParam();
    EXPECT_EQ(alarmTones(c.alarm, c.frequency, c.duration), c.tones);
}

// Waiting lasts the frequency minus 250, so 1000 gives 750 ms and 250 gives no tone. MissionEnd
// plays the duration minus 100 and then the full duration. Reassign lowers the frequency by 1000
// and adds 200 ms, so 1500 and 400 become 500 Hz for 600 ms. A frequency of zero stays in the
// list.
INSTANTIATE_TEST_SUITE_P(Settings, ToneTable,
    ::testing::Values(
        ToneCase { "WaitingUsesFrequencyForLength", Alarm::Waiting, "1000", "3000", { { 1000, 750 } } },
        ToneCase {
            "MissionEndTwoTones", Alarm::MissionEnd, "1000", "3000", { { 1000, 2900 }, { 1000, 3000 } } },
        ToneCase { "ReassignZeroHertz", Alarm::Reassign, "1000", "3000", { { 0, 3200 } } },
        ToneCase { "ReassignHighFrequency", Alarm::Reassign, "1500", "400", { { 500, 600 } } },
        ToneCase { "WaitingLengthZeroSkipped", Alarm::Waiting, "250", "3000", {} },
        ToneCase { "WaitingNegativeSkipped", Alarm::Waiting, "100", "3000", {} },
        ToneCase { "MissionEndFirstToneSkipped", Alarm::MissionEnd, "800", "100", { { 800, 100 } } },
        ToneCase { "NoAlarmNoSettingsRead", Alarm::None, "x", "y", {} },
        // Offsets at the ends of the int range must not wrap round into a long tone.
        ToneCase { "WaitingLowestFrequencyNoTone", Alarm::Waiting, "-2147483648", "3000", {} },
        ToneCase { "MissionEndLowestDurationNoTone", Alarm::MissionEnd, "1000", "-2147483648", {} },
        ToneCase { "ReassignHighestDurationNoTone", Alarm::Reassign, "1000", "2147483647", {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MissionState, SettingThatIsNotANumberFails)
{
    EXPECT_THROW(alarmTones(Alarm::Waiting, "loud", "3000"), platform::ConvertError);
    // An empty setting is an error and is not read as zero.
    EXPECT_THROW(alarmTones(Alarm::MissionEnd, "1000", ""), platform::ConvertError);
    // The waiting beep does not read the duration setting.
    EXPECT_NO_THROW(alarmTones(Alarm::Waiting, "1000", "long"));
}

} // namespace

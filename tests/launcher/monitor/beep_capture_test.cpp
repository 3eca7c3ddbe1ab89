// SPDX-License-Identifier: GPL-3.0-or-later
// The waiting beep on the real ALSA output, captured to a file through a test HOME's .asoundrc.
#include "launcher/monitor/mission_state.h"
#include "platform/sound.h"
#include "test_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(BeepCapture, WaitingBeepIsThreeQuartersOfASecondAtOneKilohertz)
{
    testutil::TempDir home;
    const auto wav = home.path() / "cap.wav";
    testutil::writeFile(home.path() / ".asoundrc",
                        "pcm.!default { type file; slave.pcm \"null\"; file \"" + wav.string() + "\"; format \"wav\" }\n");
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.path().c_str(), 1);

    const auto tones = monitor::alarmTones(monitor::Alarm::Waiting, "1000", "3000");
    ASSERT_EQ(tones.size(), 1u);
    {
        platform::AlsaSound sound;
        sound.beep(tones[0].frequency, tones[0].durationMs);
        // Out-of-range frequencies and empty durations give nothing on the output.
        sound.beep(0, 3200);
        sound.beep(1000, 0);
    }
    setenv("HOME", oldHome.c_str(), 1);

    platform::WaveData data;
    ASSERT_TRUE(platform::readWave(wav, data)) << "nothing captured at " << wav;
    ASSERT_EQ(data.channels, 1u);
    ASSERT_EQ(data.bitsPerSample, 16u);
    const std::size_t frames = data.samples.size() / 2;
    EXPECT_EQ(frames * 1000 / data.rate, 750u);

    std::vector<int> s(frames);
    for (std::size_t i = 0; i < frames; ++i)
        s[i] = static_cast<std::int16_t>(data.samples[2 * i] | data.samples[2 * i + 1] << 8);
    int rising = 0;
    for (std::size_t i = 1; i < frames; ++i)
        if (s[i - 1] < 0 && s[i] >= 0)
            ++rising;
    const double hz = rising / (static_cast<double>(frames) / data.rate);
    EXPECT_NEAR(hz, 1000.0, 3.0);
}

} // namespace

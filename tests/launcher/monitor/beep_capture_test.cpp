// SPDX-License-Identifier: GPL-3.0-or-later
// The waiting beep on the real ALSA output, captured to a file through a test HOME's .asoundrc.
#include "launcher/monitor/mission_state.h"
#include "platform/sound.h"
#include "test_utils.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

std::string le32(std::size_t v)
{
    return { static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff), static_cast<char>(v >> 16 & 0xff),
        static_cast<char>(v >> 24 & 0xff) };
}
std::string le16(std::size_t v) { return { static_cast<char>(v & 0xff), static_cast<char>(v >> 8 & 0xff) }; }

// ALSA keeps the configuration it read first for the whole process; each test's HOME has an
// .asoundrc of its own, so it is read again.
void captureTo(const testutil::TempDir& home, const std::filesystem::path& wav)
{
    testutil::writeFile(home.path() / ".asoundrc",
        "pcm.!default { type file; slave.pcm \"null\"; file \"" + wav.string() + "\"; format \"wav\" }\n");
    setenv("HOME", home.path().c_str(), 1);
    snd_config_update_free_global();
}

TEST(SoundCapture, WaitingBeepIsThreeQuartersOfASecondAtOneKilohertzAndWavesPlay)
{
    testutil::TempDir home;
    const auto wav = home.path() / "cap.wav";
    std::string playedWave;
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    captureTo(home, wav);

    const auto tones = monitor::alarmTones(monitor::Alarm::Waiting, "1000", "3000");
    ASSERT_EQ(tones.size(), 1u);
    const auto beepFile = home.path() / "beep.wav";
    {
        platform::AlsaSound sound;
        sound.beep(tones[0].frequency, tones[0].durationMs);
        // Out-of-range frequencies and empty durations give nothing on the output.
        sound.beep(0, 3200);
        sound.beep(1000, 0);
        std::filesystem::copy_file(wav, beepFile);
        std::filesystem::remove(wav);

        // A wave file plays on its own: the call returns at once, the samples reach the output.
        std::string pcm;
        for (int i = 0; i < 4410; ++i)
            pcm += static_cast<char>(i * 7 % 256);
        std::string riff = "RIFF" + le32(36 + pcm.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1)
            + le32(22050) + le32(22050) + le16(1) + le16(8) + "data" + le32(pcm.size()) + pcm;
        testutil::writeFile(home.path() / "notify.wav", riff);
        sound.playWave(home.path() / "notify.wav");
        sound.playWave(home.path() / "missing.wav");
        playedWave = pcm;
        // The capture device takes the samples at once; leaving the scope would stop the wave.
        for (int i = 0; i < 250; ++i) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(wav, ec);
            if (!ec && size >= 44 + pcm.size())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    setenv("HOME", oldHome.c_str(), 1);

    platform::WaveData played;
    ASSERT_TRUE(platform::readWave(wav, played));
    EXPECT_EQ(played.rate, 22050u);
    EXPECT_EQ(played.bitsPerSample, 8u);
    EXPECT_EQ(std::string(played.samples.begin(), played.samples.end()), playedWave);

    platform::WaveData data;
    ASSERT_TRUE(platform::readWave(beepFile, data)) << "nothing captured at " << wav;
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

TEST(SoundCapture, WaveOfAVeryLowRatePlaysToItsEnd)
{
    testutil::TempDir home;
    const auto wav = home.path() / "cap.wav";
    const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    captureTo(home, wav);

    // Ten frames a second: fewer than the twentieth of a second the player writes at a time.
    const std::string pcm = "0123456789";
    const std::string riff = "RIFF" + le32(36 + pcm.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1)
        + le32(10) + le32(10) + le16(1) + le16(8) + "data" + le32(pcm.size()) + pcm;
    testutil::writeFile(home.path() / "slow.wav", riff);
    {
        platform::AlsaSound sound;
        sound.playWave(home.path() / "slow.wav");
        for (int i = 0; i < 250; ++i) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(wav, ec);
            if (!ec && size >= 44 + pcm.size())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    setenv("HOME", oldHome.c_str(), 1);

    platform::WaveData played;
    ASSERT_TRUE(platform::readWave(wav, played)) << "nothing captured at " << wav;
    EXPECT_EQ(played.rate, 10u);
    EXPECT_EQ(std::string(played.samples.begin(), played.samples.end()), pcm);
}

} // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm sounds: PC-speaker style tones and wave files, on the default sound output.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class Sound {
public:
    virtual ~Sound() = default;
    // A tone of frequency Hz for durationMs; returns when the tone has ended. A frequency outside
    // 37..32767 Hz gives no tone and returns at once, as does a duration of zero or below.
    virtual void beep(int frequency, int durationMs) = 0;
    // Starts playing a wave file (native path) and returns at once; a missing or unreadable
    // file plays nothing.
    virtual void playWave(const std::filesystem::path& file) = 0;
};

// PCM samples of a RIFF/WAVE file, as the sound output takes them.
struct WaveData {
    unsigned channels = 0;
    unsigned rate = 0;
    unsigned bitsPerSample = 0; // 8 (unsigned) or 16 (signed little-endian)
    std::vector<std::uint8_t> samples;
};
// Reads an uncompressed PCM wave file; false for anything else.
bool readWave(const std::filesystem::path& file, WaveData& out);

// ALSA's "default" device. Wave files play on threads of their own, stopped and joined when
// the object goes.
class AlsaSound : public Sound {
public:
    AlsaSound();
    ~AlsaSound() override;
    AlsaSound(const AlsaSound&) = delete;
    AlsaSound& operator=(const AlsaSound&) = delete;

    void beep(int frequency, int durationMs) override;
    void playWave(const std::filesystem::path& file) override;

    static constexpr unsigned kToneRate = 44100;

private:
    struct Player {
        std::thread thread;
        std::atomic<bool> done { false };
    };
    void reapFinished();

    std::atomic<bool> stopping_ { false };
    std::mutex mutex_;
    std::list<Player> players_;
};

} // namespace platform

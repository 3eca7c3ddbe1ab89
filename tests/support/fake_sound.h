// SPDX-License-Identifier: GPL-3.0-or-later
// Records beeps and wave starts instead of sounding them.
#pragma once

#include "platform/sound.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fakes {

// Both kinds of sound land in one list in call order, so a test can compare a whole sequence with
// entries from beepCall and waveCall. A beep leaves the path empty and a wave leaves both numbers
// zero, so the defaulted equality works across the two kinds.
struct SoundCall {
    enum Kind { Beep, Wave };
    Kind kind = Beep;
    int frequency = 0;
    int durationMs = 0;
    std::filesystem::path file;
    bool operator==(const SoundCall&) const = default;
};

class FakeSound : public platform::Sound {
public:
    void beep(int frequency, int durationMs) override
    {
        calls.push_back({ SoundCall::Beep, frequency, durationMs, {} });
    }
    void playWave(const std::filesystem::path& file) override
    {
        calls.push_back({ SoundCall::Wave, 0, 0, file });
    }

    static SoundCall beepCall(int f, int d) { return { SoundCall::Beep, f, d, {} }; }
    static SoundCall waveCall(const std::filesystem::path& file) { return { SoundCall::Wave, 0, 0, file }; }

    std::vector<SoundCall> calls;
};

} // namespace fakes

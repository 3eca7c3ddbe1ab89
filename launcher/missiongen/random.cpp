// SPDX-License-Identifier: GPL-3.0-or-later
#include "launcher/missiongen/random.h"

#include <chrono>

namespace missiongen {

// Supplies random integers from an engine seeded with the clock; until the first reseed() the
// engine has its default seed and repeats the same sequence in every run.
void ClockRandom::reseed()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks
        = static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    // seed_seq works with 32-bit values, so the tick count is passed as its low and high halves.
    std::seed_seq seq { static_cast<unsigned>(ticks), static_cast<unsigned>(ticks >> 32) };
    engine_.seed(seq);
}

int ClockRandom::uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }

} // namespace missiongen

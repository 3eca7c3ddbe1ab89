// SPDX-License-Identifier: GPL-3.0-or-later
// The random source of Build-All (the position of marker obj1); tests hand in a fixed sequence.
#pragma once

#include <random>

namespace missiongen {

class Random {
public:
    virtual ~Random() = default;
    // Seeds anew; Build-All calls this once per run.
    virtual void reseed() = 0;
    // A value drawn uniformly from low..high, both included.
    virtual int uniform(int low, int high) = 0;
};

// Seeded from the clock at each reseed().
class ClockRandom final : public Random {
public:
    void reseed() override;
    int uniform(int low, int high) override;

private:
    std::mt19937 engine_;
};

} // namespace missiongen

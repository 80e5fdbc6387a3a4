#pragma once

#include <cstdint>

namespace zt
{

// The engine's single random generator (a 32-bit linear congruential generator). Drift targets,
// noise and the phase seeding all draw from it in a fixed order, so a render is reproducible
// from the same starting state.
struct Random
{
    std::uint32_t state = 22222;

    // Uniform in [0, 1): the top 24 bits of the next state.
    double uniform() noexcept { return (double) next24() * (1.0 / 16777216.0); }

    // Uniform in [-1, 1): 2 uniform() - 1, with the doubling folded into the scale (the same
    // bits: both are exact powers of two applied to an integer below 2^24).
    double bipolar() noexcept { return (double) next24() * (1.0 / 8388608.0) - 1.0; }

private:
    std::uint32_t next24() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

} // namespace zt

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
    double uniform() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) * (1.0 / 16777216.0);
    }

    // Uniform in [-1, 1).
    double bipolar() noexcept { return 2.0 * uniform() - 1.0; }
};

} // namespace zt

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zt
{

// The engine's single random generator (a 32-bit linear congruential generator). Drift targets,
// noise and the phase seeding all draw from it in a fixed order, so a render is reproducible
// from the same starting state.
struct Random
{
    static constexpr std::uint32_t multiplier = 1664525u, increment = 1013904223u;

    std::uint32_t state = 22222;

    // The step taken n times, for n up to 16: state × multiplier + increment.
    struct Step
    {
        std::uint32_t multiplier, increment;
    };
    static constexpr std::array<Step, 17> shortSkips = []
    {
        std::array<Step, 17> steps {};
        steps[0] = { 1, 0 };
        for (std::size_t n = 1; n < steps.size(); ++n)
            steps[n] = { steps[n - 1].multiplier * multiplier, steps[n - 1].increment * multiplier + increment };
        return steps;
    }();

    // Uniform in [0, 1): the top 24 bits of the next state.
    double uniform() noexcept { return (double) next24() * (1.0 / 16777216.0); }

    // Uniform in [-1, 1): 2 uniform() - 1, with the doubling folded into the scale (the same
    // bits: both are exact powers of two applied to an integer below 2^24).
    double bipolar() noexcept { return (double) next24() * (1.0 / 8388608.0) - 1.0; }

    // The top 24 bits of the next state, as uniform() scales them.
    std::uint32_t next24() noexcept
    {
        state = state * multiplier + increment;
        return state >> 8;
    }

    // Moves on by `draws` draws at once, to the very state that many draws would leave: the step
    // is an affine map modulo 2^32, so n steps are one multiply and add by the map's n-th power,
    // tabulated for the short jumps an idle engine takes and otherwise composed from the powers
    // of two in n.
    void skip(std::uint32_t draws) noexcept
    {
        if (draws < shortSkips.size())
        {
            state = shortSkips[draws].multiplier * state + shortSkips[draws].increment;
            return;
        }
        std::uint32_t a = multiplier, c = increment;
        for (; draws != 0; draws >>= 1)
        {
            if ((draws & 1u) != 0)
                state = state * a + c;
            c = c * a + c;
            a = a * a;
        }
    }
};

} // namespace zt

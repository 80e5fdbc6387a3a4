#pragma once

// The effect stages' guard against denormal numbers.

#include "ExactSteps.h"
#include <cmath>
#include <cstdint>

namespace zt
{

// Keeps a stage's recursions out of denormal numbers: a near-silent input sample is replaced by
// a tiny value drawn from a per-channel generator. Each stage owns its own pair, seeded apart.
struct NoisePair
{
    std::uint32_t left, right;

    static double guard(double x, std::uint32_t state) noexcept
    {
        return std::fabs(x) < 1.18e-23 ? (double) state * 1.18e-17 : x;
    }

    double guardLeft(double x) const noexcept { return guard(x, left); }
    double guardRight(double x) const noexcept { return guard(x, right); }

    // After every sample, whether or not a replacement happened.
    void advance() noexcept
    {
        left = xorshift32(left);
        right = xorshift32(right);
    }
    // The same as `samples` single steps, in a few matrix products (xorshift32Ahead).
    void advance(long samples) noexcept
    {
        left = xorshift32Ahead(left, samples);
        right = xorshift32Ahead(right, samples);
    }
};

} // namespace zt

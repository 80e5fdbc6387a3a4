#pragma once

// The biquad every filter of the effect chain uses.

namespace zt
{

// Biquad in transposed direct form II, the form every filter of the chain uses; the memories
// s1, s2 are part of a stage's state and cleared by its reset.
struct Biquad
{
    double a0, a1, a2, b1, b2;
    double s1, s2;

    double run(double x) noexcept
    {
        const double y = a0 * x + s1;
        s1 = a1 * x - b1 * y + s2;
        s2 = a2 * x - b2 * y;
        return y;
    }
};

} // namespace zt

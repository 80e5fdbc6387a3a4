#pragma once

#include <limits>

namespace zt
{

// A coefficient that is a pure function of one setting and the sample rate, computed again only
// when either has changed since: the settings stay put for whole blocks, and the sub-rate update
// (or each block) would otherwise take the same exponentials again and again.
struct CachedCoefficient
{
    float setting = std::numeric_limits<float>::quiet_NaN();
    double rate = 0.0;
    double value = 0.0;

    template <typename Compute>
    double operator()(float x, double sampleRate, Compute compute) noexcept
    {
        if (!(x == setting) || sampleRate != rate)
        {
            setting = x;
            rate = sampleRate;
            value = compute();
        }
        return value;
    }
};

} // namespace zt

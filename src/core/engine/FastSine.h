#pragma once

#include "common/Lanes.h"
#include <array>

namespace zt
{

// sin(2π φ) for phases φ in [0, 1), several lanes at once: a polynomial instead of one libm call
// per value, for the LFOs that run every sample. The phase is folded exactly onto [-1/4, 1/4]
// (φ - 1, 1/2 - x and -1/2 - x are exact there), then an odd Taylor polynomial through the 21st
// power is evaluated by Horner's rule; its truncation error is below 2e-18, so the result is
// within a few units in the last place of the true sine (about 1e-16), which moves an LFO-swept
// delay by far less than -120 dB. The plain libm form stays beside every use, behind a switch.
namespace sineDetail
{
constexpr int terms = 11; // x, x^3, ..., x^21
constexpr long double twoPiExtended = 6.283185307179586476925286766559L;
constexpr std::array<double, terms> coefficients = []
{
    std::array<double, terms> c {};
    long double term = twoPiExtended; // (2π)^(2k+1) / (2k+1)!, alternating
    for (int k = 0; k < terms; ++k)
    {
        c[(std::size_t) k] = (double) term;
        const long double next = 2.0L * k + 2.0L;
        term *= -twoPiExtended * twoPiExtended / (next * (next + 1.0L));
    }
    return c;
}();
} // namespace sineDetail

template <typename V>
ZT_LANES_INLINE V sinTwoPiLanes(V phase) noexcept
{
    const V half = splatLanes<V>(0.5), quarter = splatLanes<V>(0.25);
    V x = selectLanes(phase >= 0.5, phase - 1.0, phase); // [-1/2, 1/2)
    x = selectLanes(x > quarter, half - x, x);
    x = selectLanes(x < -quarter, -half - x, x);
    const V x2 = x * x;
    V sum = splatLanes<V>(sineDetail::coefficients[sineDetail::terms - 1]);
    for (int k = sineDetail::terms - 2; k >= 0; --k)
        sum = sum * x2 + sineDetail::coefficients[(std::size_t) k];
    return sum * x;
}

} // namespace zt

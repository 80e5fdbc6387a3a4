#pragma once

#include <algorithm>
#include <array>

namespace zt
{

// Note lengths of the ten rate names ("1/4" .. "1 bar") in quarter notes. One table for the
// arpeggiator's step length and the synced delay time, so the two can never disagree.
inline constexpr std::array<double, 10> rateQuarterTable { 1.0,   0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0,
                                                           0.125, 1.5, 0.75,      2.0,  4.0 };

// Out-of-range indices clamp to the nearest rate.
inline double rateQuarters(int index) noexcept
{
    return rateQuarterTable[(size_t) std::clamp(index, 0, (int) rateQuarterTable.size() - 1)];
}

} // namespace zt

#pragma once

#include "common/Lanes.h"

namespace zt
{

// The instrument's one saturation curve, used by the key filters' feedback, the ensemble input,
// warmth and the final output: odd, smooth, slope 1 at zero, reaching ±1 with zero slope at ±3
// and flat beyond, so no stage can push a signal past full scale.
inline double sat(double x) noexcept
{
    if (x > 3.0)
        return 1.0;
    if (x < -3.0)
        return -1.0;
    const double x2 = x * x;
    return x * (x2 + 27.0) / (9.0 * x2 + 27.0);
}

// sat() of each lane, the same bits: the curve is computed in every lane and the flat ends
// chosen after, instead of branching.
template <typename V>
ZT_LANES_INLINE V satLanes(V x) noexcept
{
    const V x2 = x * x;
    const V curve = x * (x2 + 27.0) / (9.0 * x2 + 27.0);
    return selectLanes(x > 3.0, splatLanes<V>(1.0), selectLanes(x < -3.0, splatLanes<V>(-1.0), curve));
}

} // namespace zt

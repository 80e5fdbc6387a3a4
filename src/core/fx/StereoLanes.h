#pragma once

// A left and a right sample held side by side in one 128-bit register, so that the two channels
// of a stage, which never depend on each other, go through each instruction together (SSE2 on
// x86-64, which every such processor has). Each lane computes exactly what the scalar code would:
// the same operations in the same order, nothing contracted or reassociated.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zt
{

using StereoLanes = double __attribute__((vector_size(16))); // { left, right }
using StereoLaneBits = std::int64_t __attribute__((vector_size(16)));

inline StereoLanes lanes(double left, double right) noexcept
{
    return StereoLanes { left, right };
}
inline StereoLanes bothLanes(double value) noexcept
{
    return StereoLanes { value, value };
}

// std::fabs per lane: clears the sign bits.
inline StereoLanes lanesAbs(StereoLanes x) noexcept
{
    return (StereoLanes) ((StereoLaneBits) x & INT64_MAX);
}

// std::min (a, b) per lane, with its exact rule: b when b < a, otherwise a (also when b is NaN).
// MINPD (b, a) follows the same rule in one instruction; the compiler does not see that for itself.
inline StereoLanes lanesMin(StereoLanes a, StereoLanes b) noexcept
{
#if defined(__SSE2__)
    return (StereoLanes) _mm_min_pd((__m128d) b, (__m128d) a);
#else
    return b < a ? b : a;
#endif
}

// std::max (a, b) per lane, with its exact rule: b when a < b, otherwise a; MAXPD (b, a) likewise.
inline StereoLanes lanesMax(StereoLanes a, StereoLanes b) noexcept
{
#if defined(__SSE2__)
    return (StereoLanes) _mm_max_pd((__m128d) b, (__m128d) a);
#else
    return a < b ? b : a;
#endif
}

} // namespace zt

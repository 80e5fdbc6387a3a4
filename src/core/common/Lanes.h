#pragma once

// Values side by side in one vector register, for work that never depends on itself across the
// lanes: in the engine several keys (or pitch classes), whose 48 filters, envelopes and divider
// chains go through each instruction together; in the effect stages a left and a right sample.
//
// Two widths: two lanes with SSE2, which every x86-64 processor has, and four with AVX2, used only
// when the processor reports it (cpuHasAvx2). Each lane computes exactly what the plain scalar
// code computes: the same IEEE operations in the same order, with nothing contracted (AVX2 is
// enabled without FMA, so no multiply-add can be fused) and nothing reassociated. The two widths
// therefore give the same bits, and both give the plain code's bits.
//
// The kernels are templates over the lane type, marked always-inline and instantiated inside one
// entry point per width; the AVX2 entry point carries the target attribute, so only that function
// contains AVX2 instructions and nothing reaches them on a processor without it.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#define ZT_LANES_INLINE inline __attribute__((always_inline))
#define ZT_LANES_AVX2 __attribute__((target("avx2")))

// Lane helpers pass 32-byte vectors by value; they are always inlined, so the calling convention
// GCC warns about (-Wpsabi) never comes into play. A source file with kernels of its own says so
// once, at its top, with ZT_LANES_KERNELS.
#define ZT_LANES_KERNELS _Pragma("GCC diagnostic ignored \"-Wpsabi\"")

#pragma GCC diagnostic push
ZT_LANES_KERNELS

namespace zt
{

template <int width>
struct Lanes;

template <>
struct Lanes<2>
{
    static constexpr int count = 2;
    using Value = double __attribute__((vector_size(16)));
};

template <>
struct Lanes<4>
{
    static constexpr int count = 4;
    using Value = double __attribute__((vector_size(32)));
};

template <typename V>
ZT_LANES_INLINE V loadLanes(const double* from) noexcept
{
    V v;
    std::memcpy(&v, from, sizeof v);
    return v;
}

template <typename V>
ZT_LANES_INLINE void storeLanes(double* to, V v) noexcept
{
    std::memcpy(to, &v, sizeof v);
}

template <typename V>
ZT_LANES_INLINE V splatLanes(double x) noexcept
{
    V v;
    for (int i = 0; i < (int) (sizeof(V) / sizeof(double)); ++i)
        v[i] = x;
    return v;
}

// Lane by lane: a where the mask is set, otherwise b.
template <typename V, typename M>
ZT_LANES_INLINE V selectLanes(M mask, V a, V b) noexcept
{
    return mask ? a : b;
}

// True when any lane of the mask is set.
template <typename M>
ZT_LANES_INLINE bool anyLane(M mask) noexcept
{
    std::int64_t any = 0;
    for (int i = 0; i < (int) (sizeof(M) / sizeof(std::int64_t)); ++i)
        any |= mask[i];
    return any != 0;
}

// One bit per lane of the mask, lane 0 the lowest.
template <typename M>
ZT_LANES_INLINE unsigned laneBits(M mask) noexcept
{
    unsigned bits = 0;
    for (int i = 0; i < (int) (sizeof(M) / sizeof(std::int64_t)); ++i)
        bits |= (unsigned) (mask[i] != 0) << i;
    return bits;
}

#if defined(__SSE2__)
// The masks of comparisons (every bit of a lane set or clear) as one bit per lane, lane 0 the
// lowest: the lanes' sign bits gathered in one instruction instead of moving each lane out to
// an integer register.
using LaneMask2 = long __attribute__((vector_size(16)));
using LaneMask4 = long __attribute__((vector_size(32)));
ZT_LANES_INLINE unsigned laneBits(LaneMask2 mask) noexcept
{
    return (unsigned) __builtin_ia32_movmskpd((Lanes<2>::Value) mask);
}
ZT_LANES_INLINE unsigned laneBits(LaneMask4 mask) noexcept
{
    const LaneMask2 low = __builtin_shufflevector(mask, mask, 0, 1);
    const LaneMask2 high = __builtin_shufflevector(mask, mask, 2, 3);
    return laneBits(low) | laneBits(high) << 2;
}
ZT_LANES_INLINE bool anyLane(LaneMask2 mask) noexcept
{
    return laneBits(mask) != 0;
}
ZT_LANES_INLINE bool anyLane(LaneMask4 mask) noexcept
{
    const LaneMask2 low = __builtin_shufflevector(mask, mask, 0, 1);
    const LaneMask2 high = __builtin_shufflevector(mask, mask, 2, 3);
    return anyLane(low | high);
}
#endif

// The effect stages' two channels: a left and a right sample in one 128-bit register (SSE2 on
// x86-64, which every such processor has), with the same rule as above: each lane computes
// exactly what the scalar code would.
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

// Whether this processor runs AVX2 (read once, when an engine is constructed).
inline bool cpuHasAvx2() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    // The feature table is filled by the runtime's own start-up; initialise it here as well in
    // case an engine is constructed by another static constructor before that has run.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace zt

#pragma GCC diagnostic pop

#pragma once

// What the common section's source files share: CommonSection.cpp (the tone, warmth, hall and
// output stages), CommonEnsemble.cpp and CommonEnsembleSweeps.cpp (the ensemble).

#include "CommonSection.h"
#include "common/Lanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

// GCC would pair the filters' scalar states into vectors in the chunk loops and spend more on
// shuffling them than the pairs save.
#if defined(__GNUC__) && !defined(__clang__)
#define ZT_SCALAR_STATES __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define ZT_SCALAR_STATES
#endif

namespace zt::sectionDetail
{

// Ensemble taps: 5 ms and 5.6 ms behind the input, each swept by up to ±1.2 ms.
constexpr double ensTap0Seconds = 0.005, ensTap1Seconds = 0.0056, ensSweepSeconds = 0.0012;

inline bool belowFloor(double x) noexcept
{
    return std::abs(x) < CommonSection::silenceFloor;
}

template <std::size_t n>
bool allBelowFloor(const std::array<double, n>& values) noexcept
{
    return std::all_of(values.begin(), values.end(), belowFloor);
}

// A vector of doubles rounded to floats, stored at `out`: one conversion for all lanes, each
// rounded as a cast of its own would round it.
using FloatPair = float __attribute__((vector_size(8)));
using FloatQuad = float __attribute__((vector_size(16)));

template <typename V>
ZT_LANES_INLINE void storeAsFloats(float* out, V x) noexcept
{
    using Floats = std::conditional_t<sizeof(V) == 2 * sizeof(FloatQuad), FloatQuad, FloatPair>;
    const Floats rounded = __builtin_convertvector(x, Floats);
    std::memcpy(out, &rounded, sizeof rounded);
}

// The delay line read between two neighbouring samples: `whole` floored, `fraction` the way
// beyond it.
inline double tapAt(const float* line, int mask, double whole, double fraction) noexcept
{
    const int i0 = (int) whole;
    const double a = line[i0 & mask];
    const double b = line[(i0 + 1) & mask];
    return a + (b - a) * fraction;
}

} // namespace zt::sectionDetail

#pragma once

// Exact-step helpers of the effect stages: bit-for-bit comparison, the xorshift32 generator
// (one step, lanes, and jumps ahead) and repeated additions that keep the plain loop's rounding.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zt
{

// Whether two doubles are the same bit for bit (unlike ==, which takes 0 for -0 and no NaN for
// itself).
inline bool sameBits(double a, double b) noexcept
{
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// One xorshift32 step on a state, or on several side by side in the lanes of an unsigned 32-bit
// vector (the same step in every lane).
template <typename States>
inline constexpr States xorshift32Lanes(States x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

inline constexpr std::uint32_t xorshift32(std::uint32_t x) noexcept
{
    return xorshift32Lanes(x);
}

// Jumping xorshift32 ahead. Each of its shifts and xors is linear over the bits (GF(2)), so one
// step is a fixed 32x32 bit matrix M applied to the state, and n steps are M^n. The matrices
// M^(2^k) are built once, at compile time (each the square of the one before); n steps then cost
// one matrix product per set bit of n instead of n steps, with exactly the state stepping gives.
namespace xorshift32Jump
{
// A matrix by its columns: column i is the image of the state with only bit i set.
using Matrix = std::array<std::uint32_t, 32>;

// M^(2^k) for every bit of a non-negative long, built at compile time in FxShared.cpp.
extern const std::array<Matrix, 63> powers;

// The product of a matrix and a state: the columns of the state's set bits, added (xor). Four
// columns at a time, each kept where its bit of x is set.
inline std::uint32_t apply(const Matrix& m, std::uint32_t x) noexcept
{
    using Four = std::uint32_t __attribute__((vector_size(16)));
    const Four state = { x, x, x, x };
    Four bits = { 1u, 2u, 4u, 8u };
    Four sum = {};
    for (size_t i = 0; i < 32; i += 4)
    {
        Four columns;
        std::memcpy(&columns, m.data() + i, sizeof columns);
        sum ^= columns & (Four) ((state & bits) == bits);
        bits <<= 4;
    }
    return sum[0] ^ sum[1] ^ sum[2] ^ sum[3];
}
} // namespace xorshift32Jump

// The state `steps` xorshift32 steps on (none for steps <= 0). A few steps are cheaper taken one
// by one than as a matrix product.
inline std::uint32_t xorshift32Ahead(std::uint32_t state, long steps) noexcept
{
    if (steps < 8)
    {
        for (; steps > 0; --steps)
            state = xorshift32(state);
        return state;
    }
    for (size_t k = 0; steps > 0; ++k, steps >>= 1)
        if ((steps & 1) != 0)
            state = xorshift32Jump::apply(xorshift32Jump::powers[k], state);
    return state;
}

// Repeats `value = value + step` at most `count` times, for as long as the sum stays
// at or below `limit`; returns how many sums were taken. The result is that of the plain loop, to
// the bit, but taken in bulk: while the values stay inside one binade (magnitudes 2^e .. 2^(e+1)),
// each is a multiple of the binade's spacing u, and every addition of the step rounds to the same
// multiple d of u, so k additions are value + k * d exactly. The exception is a step exactly
// halfway between two multiples, whose rounding depends on the value: that is taken plainly, as
// are the sums that cross into the next binade, and every sum of a negative (or NaN) step.
inline int addWhileAtMost(double& value, double step, double limit, int count) noexcept
{
    constexpr double binadeUnits = 4503599627370496.0; // 2^52: a binade spans 2^52 .. 2^53 units
    int done = 0;
    while (done < count)
    {
        if (std::isnormal(value) && step >= 0.0)
        {
            const int e = std::ilogb(value);
            const double unit = std::ldexp(1.0, e - 52);
            const double units = step / unit; // scaled by a power of two: exact
            const double whole = std::floor(units), fraction = units - whole;
            if (fraction != 0.5 && units < binadeUnits)
            {
                const auto m = (std::int64_t)(value / unit);
                const auto d = (std::int64_t)(fraction < 0.5 ? whole : whole + 1.0);
                // The highest multiple the bulk may reach. Each sum before rounding lies less than
                // half a unit above m + j * d; one unit of margin keeps it inside the binade.
                const double top =
                    std::min(m > 0 ? 2.0 * binadeUnits - 1.0 : -binadeUnits - 1.0, std::floor(limit / unit));
                if (top >= (double) m)
                {
                    const std::int64_t room = (std::int64_t) top - m, left = count - done;
                    const std::int64_t k = d == 0 ? left : std::min(left, room / d);
                    value = (double) (m + k * d) * unit;
                    done += (int) k;
                    if (done == count)
                        break;
                }
            }
        }
        const double next = value + step;
        if (next > limit)
            break;
        value = next;
        ++done;
    }
    return done;
}

} // namespace zt

#pragma once

// The compressor's residue: a tiny deterministic noise added to its input so that silence never
// settles to exact zero. Shared by the compressor's plain loop and its quiet path.

#include <array>
#include <cstddef>
#include <cstdint>

namespace zt::compressorResidue
{

// The residue's squaring chain after its first remainder depends only on that remainder, so it
// is tabulated once, at compile time: r -> ((((r^2 mod 17011)^2 mod 1709)^2 mod 173)^2 mod 17),
// every square wrapping as an unsigned 32-bit product.
inline constexpr std::uint32_t firstResidueModulus = 170003u;

constexpr std::array<std::uint8_t, firstResidueModulus> makeResidueTail() noexcept
{
    std::array<std::uint8_t, firstResidueModulus> table {};
    for (std::uint32_t first = 0; first < firstResidueModulus; ++first)
    {
        std::uint32_t r = first * first % 17011u;
        r = r * r % 1709u;
        r = r * r % 173u;
        r = r * r % 17u;
        table[first] = (std::uint8_t) r;
    }
    return table;
}
inline constexpr auto residueTail = makeResidueTail();

// The residue's levels, tail * 1e-8 * 1e-8 for each tail (0 to 16), for the quiet path's loop.
constexpr std::array<double, 17> makeResidueLevels() noexcept
{
    std::array<double, 17> levels {};
    for (std::size_t tail = 0; tail < levels.size(); ++tail)
        levels[tail] = (double) tail * 1e-8 * 1e-8;
    return levels;
}
inline constexpr auto residueLevel = makeResidueLevels();

// The counter runs from 1 to residuePeriod and starts again at 1.
inline constexpr std::int32_t residuePeriod = 1700021;

// One step: the counter moves on and gives its level. Kept inline in the sample loops, where a
// call would cost more than the residue itself.
inline double nextResidue(std::int32_t& counter) noexcept
{
    counter = (counter % residuePeriod) + 1;
    // The square wraps as an unsigned 32-bit product.
    const std::uint32_t first = (std::uint32_t) counter * (std::uint32_t) counter % firstResidueModulus;
    return (double) residueTail[first] * 1e-8 * 1e-8;
}

} // namespace zt::compressorResidue

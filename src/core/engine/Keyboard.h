#pragma once

#include <cstdint>

namespace zt
{

// Four octaves of twelve keys: key k has pitch class k mod 12 and octave k div 12; key 0 is C2.
constexpr int keyboardKeys = 48;
constexpr int keysPerOctave = 12;

// Up to this many sounding keys, each key's waveform, envelope and filter run by themselves, with
// scalars: the vector passes over groups of keys would mostly compute silent lanes.
constexpr int soleKeyLimit = 3;

// At most soleKeyLimit bits of `keys` are set (without a population count, which without the
// instruction set's own costs a library call).
inline bool fewKeys(std::uint64_t keys) noexcept
{
    for (int i = 0; i < soleKeyLimit; ++i)
        keys &= keys - 1;
    return keys == 0;
}

// The envelopes and filters of `keys` cost less each by itself, with scalars, than in the vector
// passes over their groups of four keys: while they are few, or spread thin over the groups (a
// group's pass costs about as much as one and a half keys by themselves).
inline bool scalarKeysPay(std::uint64_t keys) noexcept
{
    if (fewKeys(keys))
        return true;
    constexpr std::uint64_t firstOfGroup = 0x1111111111111111;
    std::uint64_t groups = (keys | keys >> 1 | keys >> 2 | keys >> 3) & firstOfGroup;
    int count = 0, groupCount = 0;
    for (; keys != 0; keys &= keys - 1)
        ++count;
    for (; groups != 0; groups &= groups - 1)
        ++groupCount;
    return 2 * count <= 3 * groupCount;
}

} // namespace zt

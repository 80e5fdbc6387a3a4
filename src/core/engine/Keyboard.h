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

} // namespace zt

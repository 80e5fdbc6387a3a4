#pragma once

namespace zt
{

// Four octaves of twelve keys: key k has pitch class k mod 12 and octave k div 12; key 0 is C2.
constexpr int keyboardKeys = 48;
constexpr int keysPerOctave = 12;

} // namespace zt

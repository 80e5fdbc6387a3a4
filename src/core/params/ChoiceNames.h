#pragma once

#include <cstddef>

// The fixed name lists of the choice parameters. A list's index is the value the engine reads.
namespace zt::params
{

inline constexpr const char* waveNames[] = { "Triangle", "Sawtooth", "Square", "Pulse 25%", "Pulse 12.5%", "PWM" };
inline constexpr const char* octaveNames[] = { "16'", "8'", "4'" };
inline constexpr const char* dividerStepNames[] = { "Fine", "Standard", "Coarse" };
// The modulation sources, shared by the eight slots and the AM source; the index is the engine's
// source number.
inline constexpr const char* sourceNames[] = { "Off", "MG1 Tri", "MG1 Saw", "MG1 Ramp", "MG1 Square",
                                               "MG2", "S&H",     "GEG",     "Noise",    "Wheel" };
inline constexpr const char* sampleHoldInputNames[] = { "Noise", "MG1" };
inline constexpr const char* arpModeNames[] = { "Su", "Giu", "Su-Giu", "Casuale", "Come suonato", "Accordo" };
// Note values of the arpeggiator's step and the synced delay; their lengths are in common/RateTable.h.
inline constexpr const char* rateNames[] = { "1/4",  "1/8",  "1/8T", "1/16", "1/16T",
                                             "1/32", "1/4.", "1/8.", "1/2",  "1 bar" };

// A name list as the parameter table holds it.
struct Names
{
    const char* const* items = nullptr;
    int count = 0;
};

template <std::size_t N>
constexpr Names namesOf(const char* const (&items)[N])
{
    return { items, (int) N };
}

} // namespace zt::params

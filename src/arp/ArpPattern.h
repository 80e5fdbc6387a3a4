#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace zt
{

// Scratch lists for building one step's notes, reserved once so that a step allocates nothing.
struct ArpPatternScratch
{
    std::vector<int> ordered;  // the pool, sorted unless the mode keeps the press order
    std::vector<int> sequence; // the pattern's notes over all octaves, in playing order

    void reserve();
};

// The notes of absolute step `step` for the given pool (in order of first press) and mode index
// ("Su", "Giu", "Su-Giu", "Casuale", "Come suonato", "Accordo"). The pattern position follows the
// step index, so a synced arpeggio stays locked to the song position. Octave copies above MIDI
// note 127 are dropped, never folded. `chosen` receives one note, a whole chord, or nothing.
void buildStepNotes(const std::vector<int>& pool, int mode, int octaves, int64_t step, juce::Random& random,
                    ArpPatternScratch& scratch, std::vector<int>& chosen);

} // namespace zt

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace zt
{

// A and B: two versions of a sound to compare. The slot shown is the parameters themselves; the
// other one is kept here, every parameter's value, for as long as the processor lives (it is no
// part of the saved state, and the controller assignments belong to neither). Message thread only.
class CompareSlots
{
public:
    enum Slot
    {
        a = 0,
        b = 1
    };

    Slot shown() const noexcept { return shownSlot; }

    // Shows the other slot: the sound now playing is kept in its slot, the other one's values are
    // set. Until something has been kept in it, the other slot is the sound now playing.
    void swap(juce::AudioProcessor& processor);

    // "Copy A to B" and "B to A": the slot shown is copied into the hidden one, or the hidden one
    // is set as the sound now playing.
    void copy(juce::AudioProcessor& processor, Slot from);

private:
    static std::vector<float> capture(juce::AudioProcessor& processor);
    static void apply(juce::AudioProcessor& processor, const std::vector<float>& values);
    void fillHiddenIfEmpty(juce::AudioProcessor& processor);

    Slot shownSlot = a;
    std::vector<float> hidden;
};

} // namespace zt

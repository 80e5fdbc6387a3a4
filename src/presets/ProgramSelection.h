#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace zt
{

struct Preset;

// True for the settings that belong to the player rather than to a sound, which selecting a
// factory program never touches: master volume, the free-running arpeggiator tempo and the
// twelve temperament sliders.
bool isPlayerSetting(const juce::String& parameterId);

// The program whose sound is the neutral patch itself ("Init", which names no parameter): what a
// fresh instance holds, and so the program it reports.
int neutralProgram();

// Loads a factory sound into the given parameters (every ranged parameter of the processor).
// Parameters the sound does not name return to their defaults, except the player settings and,
// when the sound has no effect settings of its own, the whole effect chain. Parameters already at
// their target are left alone, so re-selecting the current sound notifies nobody.
void applyPreset(const Preset& preset, const std::vector<juce::RangedAudioParameter*>& parameters);

} // namespace zt

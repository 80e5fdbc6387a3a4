#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zt
{

// "Casuale": a new sound drawn at random within the factory bank's own taste. Every instrument
// parameter is drawn uniformly between the smallest and the largest value the factory sounds
// give it (a choice or a switch lands on one of its steps). What belongs to the player or the
// room rather than the sound stays as it is: the effects, the volume, the temperament, the
// arpeggiator and hold.
bool takesPartInRandomSound(const juce::String& parameterId);

// The smallest and largest value (in the parameter's own units) the factory sounds give it; a
// sound that does not name the parameter gives it its default.
juce::Range<float> factorySpan(const juce::RangedAudioParameter& parameter);

void drawRandomSound(juce::AudioProcessor& processor, juce::Random& random);

} // namespace zt

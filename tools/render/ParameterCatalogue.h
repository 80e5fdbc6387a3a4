#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace zt::render
{

// What --list-params prints: one line per parameter in host order, with its number, identifier,
// name, range or numbered choices, and default.
std::string parameterListing(const juce::AudioProcessor& processor);

// The values a parameter takes, as the listing and error messages show them: "0 to 1",
// "1 to 4, whole numbers", "0 Triangle, 1 Sawtooth, ...", "0 off, 1 on".
std::string describeValues(const juce::RangedAudioParameter& parameter);

// For an identifier that names no parameter: the few parameters whose identifier or name is
// closest to it (letter case and blanks ignored), as "fc (Cutoff)", best first. Empty when none
// is close.
std::vector<std::string> closestParameters(const juce::AudioProcessor& processor, const std::string& unknownId);

} // namespace zt::render

#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace zt::render
{

// Sets each parameter of the tree to its value, in order, as a host would (through the
// normalised value); a choice may be given by name and a switch by "on" or "off". Throws
// RenderError for an identifier that names no parameter (suggesting the closest ones), a value
// outside the parameter's range, or a value between the steps of a stepped parameter (a choice,
// a switch, a whole-number setting).
void applyAssignments(juce::AudioProcessorValueTreeState& parameters,
                      const std::vector<ParameterAssignment>& assignments);

} // namespace zt::render

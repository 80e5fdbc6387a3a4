#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zt
{

class ControllerTable;

// The plug-in's saved state: one XML document (root of the parameter tree's type, a "program"
// attribute, one PARAM child per parameter and one MIDIMAP child with the controller table) in
// the framework's binary XML wrapper. The same block is the payload of a user sound file.
void writePluginState(juce::AudioProcessorValueTreeState& parameters, int program, const ControllerTable& controllers,
                      juce::MemoryBlock& block);

// Restores a block written by writePluginState. A block that fails any check (too short, wrong
// magic, empty, not XML, another root) changes nothing at all. A block without a MIDIMAP child
// leaves the controller table as it is. Returns whether the block was applied.
bool readPluginState(const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& parameters, int& program,
                     ControllerTable& controllers);

} // namespace zt

#pragma once

#include "temperament/ScalaFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

// The twelve trims of the TEMPERAMENT module as one tuning, and the Scala files a tuning is read
// from and written to. Shared by the panel's menu and the renderer's --temperament.
namespace zt
{

// The trims' deviations in cents, C to B.
temperament::Cents trimTuning(juce::AudioProcessorValueTreeState& parameters);

// Sets the twelve trims, each as one gesture so hosts record it as a move of that parameter.
void applyTrimTuning(juce::AudioProcessorValueTreeState& parameters, const temperament::Cents& tuning);

struct ScalaImport
{
    std::optional<temperament::Cents> tuning; // absent when refused
    juce::String problem;                     // "file, riga N: ..." when refused
    juce::File keyboardMap;                   // the mapping read with the scale, if any
};

// Reads a scale file and, when one of the same name lies beside it, its keyboard mapping.
ScalaImport importScala(const juce::File& scale, temperament::Language language);

// Writes the tuning as a scale file and, beside it under the same name, the mapping that keeps
// its absolute pitch: the two import back to the same trims. Returns the failure, empty when
// both were written.
juce::String exportScala(const juce::File& scale, const temperament::Cents& tuning, temperament::Language language);

} // namespace zt

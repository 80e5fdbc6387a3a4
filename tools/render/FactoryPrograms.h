#pragma once

#include "RenderEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>

namespace zt::render
{

// Players count the factory programs from 1, as LV2 hosts list them and the parameters are
// numbered; the program index the processor and its stored states use stays 0-based, so
// program number N is index N - 1.
constexpr int firstProgramNumber = 1;
int lastProgramNumber();

// The program index a --program argument names: its number (1..43) or its name in any letter
// case. Throws RenderError, with the closest names and a pointer to --list-programs, for
// anything else.
int findFactoryProgram(const std::string& numberOrName);

// One line per factory program: its number as players count, category, name.
std::string programListing();

// "NN-name.wav" for --all-programs, for a program index: the two-digit program number (01 for
// index 0) and the name made legal for any file system.
juce::String programFileName(int program);

// What --all-programs plays when no --notes or --midi is given: a held four-note chord (long
// enough for pads to bloom and arpeggios to run), then a short melody across the keyboard.
EventList auditionPhrase(double sampleRate);

// A state block saved by --save-state, or the one a ".ztsuono" sound file holds, read back for
// --state. Throws RenderError when the file cannot be read or holds no ZO-3100 state.
juce::MemoryBlock readStateFile(const std::string& path);
void writeStateFile(juce::AudioProcessor& processor, const std::string& path);

} // namespace zt::render

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <string>

// Loading the built plug-in from disk, as a host would, and reading what it holds.
namespace zohost
{

constexpr int numOwnParameters = 106;
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

enum class Format
{
    VST3,
    LV2
};

inline std::string formatName(Format f)
{
    return f == Format::VST3 ? "VST3" : "LV2";
}

// A fresh instance of the built plug-in in the given format, or null (with a test failure when
// the plug-in was found but did not instantiate).
std::unique_ptr<juce::AudioPluginInstance> load(Format format);

// The same, prepared for stereo playback at the test's rate and block size.
std::unique_ptr<juce::AudioPluginInstance> loadPrepared(Format format);

juce::AudioProcessorParameter* findByName(juce::AudioPluginInstance& plugin, const juce::String& name);

// The plug-in's own state block inside what the host saves: a VST3 host wraps it in its own XML,
// JUCE's LV2 host in the plug-in's LV2 state (as base64 text). Empty when it cannot be found.
juce::MemoryBlock ownStateBlock(juce::AudioPluginInstance& plugin, Format format);

// Every parameter's raw value, by identifier, as the hosted plug-in itself saves it.
std::map<juce::String, float> ownParameterValues(juce::AudioPluginInstance& plugin, Format format);

// One parameter's raw value as the hosted VST3 saves it; -1000 when it cannot be found.
float savedVst3Parameter(juce::AudioPluginInstance& plugin, const juce::String& id);

// Runs a block of silence: LV2 parameter changes travel both ways as messages read while the
// plug-in processes.
void processSilence(juce::AudioPluginInstance& plugin);

// Lets the message loop run, as a host's event loop does between the user's actions.
void runMessageLoop(int milliseconds = 100);

} // namespace zohost

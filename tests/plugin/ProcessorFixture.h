/*
 * Gives each test its own processor, already prepared at 48 kHz, so a test can set parameters,
 * pass MIDI through a block and then look at the returned audio or the engine's per-key state.
 */
#pragma once

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

// A prepared processor with helpers to set parameters and run blocks of MIDI.
struct ProcessorFixture : testing::Test
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    ZTProcessor proc;

    ProcessorFixture() { proc.prepareToPlay(sampleRate, blockSize); }

    void set(const char* id, float rawValue)
    {
        // Callers pass plain values, while the host interface takes normalised ones. The id must
        // exist, since p is used unchecked.
        auto* p = proc.apvts.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(rawValue));
    }

    // Runs one block with the given MIDI and returns the audio.
    juce::AudioBuffer<float> run(juce::MidiBuffer midi = {}, int numSamples = blockSize, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer(numChannels, numSamples);
        // A new AudioBuffer's samples are not initialised, so it is zeroed before processing.
        buffer.clear();
        proc.processBlock(buffer, midi);
        return buffer;
    }

    static juce::MidiBuffer one(const juce::MidiMessage& message, int position = 0)
    {
        juce::MidiBuffer midi;
        midi.addEvent(message, position);
        return midi;
    }

    static juce::MidiMessage on(int note, int channel = 1)
    {
        return juce::MidiMessage::noteOn(channel, note, (juce::uint8) 100);
    }
    static juce::MidiMessage off(int note, int channel = 1) { return juce::MidiMessage::noteOff(channel, note); }
    static juce::MidiMessage cc(int controller, int value, int channel = 1)
    {
        return juce::MidiMessage::controllerEvent(channel, controller, value);
    }

    // Reads the engine directly, so it shows the state left by the last block run. The index is an
    // engine key, not a MIDI note.
    int stage(int key) const { return proc.engine.envStage[(size_t) key]; }
    bool gated(int key) const { return proc.engine.gate[(size_t) key] != 0; }
};

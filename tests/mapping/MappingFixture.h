#pragma once

#include "mapping/TemporaryHome.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

// Counts the change notifications a parameter sends to its listeners.
struct ChangeCounter : juce::AudioProcessorParameter::Listener
{
    int calls = 0;
    void parameterValueChanged(int, float) override { ++calls; }
    void parameterGestureChanged(int, bool) override {}
};

// A prepared processor living in a temporary home folder, with helpers to send controllers
// through processBlock and to read parameters by identifier.
struct MappingFixture : testing::Test
{
    TemporaryHome home; // first: the processor's constructor reads the default mapping file
    ZTProcessor proc;

    MappingFixture() { proc.prepareToPlay(48000.0, 64); }

    zt::ControllerTable& table() { return proc.controllerTable; }

    int index(const char* id) const
    {
        const int i = proc.controllerTable.indexOf(id);
        EXPECT_GE(i, 0) << id;
        return i;
    }

    juce::RangedAudioParameter& param(const char* id) { return *proc.learnableParams[(size_t) index(id)]; }
    float normalised(const char* id) { return param(id).getValue(); }

    // Entry of the table for a 1-based MIDI channel, as a parameter identifier ("" when free).
    juce::String mappedAt(int channel, int controller)
    {
        const int p = table().ccMap[(size_t) ((channel - 1) * 128 + controller)].load();
        return p >= 0 && p < (int) proc.learnableParams.size() ? proc.learnableParams[(size_t) p]->getParameterID()
                                                               : juce::String();
    }

    // Number of table entries holding the parameter.
    int keysOf(const char* id)
    {
        int n = 0;
        for (auto& entry : table().ccMap)
            n += entry.load() == index(id) ? 1 : 0;
        return n;
    }

    void sendCC(int controller, int value, int channel = 1)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(channel, controller, value), 0);
        juce::AudioBuffer<float> buffer(2, 64);
        buffer.clear();
        proc.processBlock(buffer, midi);
    }

    void setRaw(const char* id, float raw)
    {
        auto& p = param(id);
        p.setValueNotifyingHost(p.convertTo0to1(raw));
    }
};

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// One fixed phrase played into any juce::AudioProcessor, the instrument driven directly or the
// built plug-in loaded through a host format, so that the two renders can be compared sample for
// sample. Only the framework's processor interface is used, so both sides run the same steps.
namespace zotest
{

constexpr double sessionSampleRate = 48000.0;
constexpr int sessionBlockSize = 256;
constexpr int sessionBlocks = 120;

// A host transport: playing at 132 BPM from beat 0, advancing with every block.
struct SessionPlayHead : juce::AudioPlayHead
{
    juce::int64 time = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(true);
        info.setBpm(132.0);
        info.setTimeInSamples(time);
        info.setTimeInSeconds((double) time / sessionSampleRate);
        info.setPpqPosition((double) time / sessionSampleRate * 132.0 / 60.0);
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature {});
        return info;
    }
};

inline juce::AudioProcessorParameter* parameterNamed(juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* p : processor.getParameters())
        if (p->getName(100) == name)
            return p;
    return nullptr;
}

// The settings of the phrase: every effect stage and the synced arpeggiator, by parameter name
// (normalised values), so that both sides take them through their parameter objects.
inline bool applySessionSettings(juce::AudioProcessor& processor)
{
    const std::pair<const char*, float> settings[] = {
        { "Cutoff", 0.62f },   { "EQ On", 1.0f },  { "Comp On", 1.0f },  { "Delay On", 1.0f },
        { "Reverb On", 1.0f }, { "Arp On", 1.0f }, { "Ensemble", 1.0f },
    };
    for (const auto& [name, value] : settings)
    {
        auto* parameter = parameterNamed(processor, name);
        if (parameter == nullptr)
            return false;
        parameter->setValueNotifyingHost(value);
    }
    return true;
}

// Plays the phrase into a prepared stereo processor and returns what it rendered.
inline juce::AudioBuffer<float> playSession(juce::AudioProcessor& processor)
{
    SessionPlayHead head;
    processor.setPlayHead(&head);
    juce::AudioBuffer<float> output(2, sessionBlockSize * sessionBlocks);
    juce::AudioBuffer<float> block(2, sessionBlockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < sessionBlocks; ++b)
    {
        midi.clear();
        if (b == 1)
            for (int note : { 48, 55, 63 })
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 31 + note);
        // VST3 carries pitch-bend as a controller parameter, which the framework's wrappers
        // deliver at the start of the block: sent there, it arrives at the same sample everywhere.
        if (b == 40)
            midi.addEvent(juce::MidiMessage::pitchWheel(1, 12000), 0);
        if (b == 70)
            for (int note : { 48, 55, 63 })
                midi.addEvent(juce::MidiMessage::noteOff(1, note), 7);
        block.clear();
        processor.processBlock(block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom(ch, b * sessionBlockSize, block, ch, 0, sessionBlockSize);
        head.time += sessionBlockSize;
    }
    processor.setPlayHead(nullptr);
    return output;
}

} // namespace zotest

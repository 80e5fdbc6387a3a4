#pragma once

// A factory sound played through the whole processor: a chord held, then released.
#include "mapping/TemporaryHome.h"
#include "plugin/PluginProcessor.h"

#include <vector>

namespace zotest
{

struct Stereo
{
    std::vector<float> left, right;
};

// `notes` held from the start for `heldSeconds`, then released and rendered for `tailSeconds`,
// in blocks of 512.
inline Stereo playChord(int program, const std::vector<int>& notes, double heldSeconds, double tailSeconds,
                        double sampleRate)
{
    constexpr int blockSize = 512;
    TemporaryHome home;
    ZTProcessor proc;
    proc.setCurrentProgram(program);
    proc.prepareToPlay(sampleRate, blockSize);
    const int blocks = (int) ((heldSeconds + tailSeconds) * sampleRate) / blockSize;
    const int releaseBlock = (int) (heldSeconds * sampleRate) / blockSize;
    Stereo out;
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int block = 0; block < blocks; ++block)
    {
        juce::MidiBuffer midi;
        for (int note : notes)
        {
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);
            if (block == releaseBlock)
                midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        }
        buffer.clear();
        proc.processBlock(buffer, midi);
        out.left.insert(out.left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        out.right.insert(out.right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + blockSize);
    }
    return out;
}

} // namespace zotest

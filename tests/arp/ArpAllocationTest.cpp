// An ordinary block allocates nothing: the note lists and the output are reserved up front.
#include "AllocationCounter.h"

#include "arp/Arpeggiator.h"

#include <gtest/gtest.h>

#include <array>

namespace zt::test
{

TEST(ArpAllocation, BlocksAllocateNothingOncePrepared)
{
    constexpr int blockSize = 1024;
    Arpeggiator arp;
    arp.prepare(48000.0);
    ArpSettings settings;
    settings.on = true;
    settings.mode = 2; // up-down over four octaves: the longest pattern lists
    settings.octaves = 4;
    settings.rate = 5; // "1/32": several steps per block
    settings.gate = 0.98f;
    settings.swing = 0.5f;

    // A cycle of eight blocks: a six-note chord pressed, then released.
    std::array<juce::MidiBuffer, 8> script;
    for (int note : { 48, 52, 55, 60, 64, 67 })
    {
        script[0].addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 90), 3);
        script[6].addEvent(juce::MidiMessage::noteOff(1, note), 100);
    }
    script[2].addEvent(juce::MidiMessage::controllerEvent(1, 1, 40), 7);

    // The host's own buffer, reserved as the plug-in wrappers reserve theirs.
    juce::MidiBuffer midi;
    midi.ensureSize(4096);
    int emitted = 0;
    auto runBlock = [&](int index)
    {
        midi.clear();
        midi.addEvents(script[(size_t) (index % 8)], 0, -1, 0);
        arp.process(midi, blockSize, settings, true, false, 240.0, false, 0.0);
        emitted += midi.getNumEvents();
    };

    // Counted from the very first block: the lists are reserved by prepare, not grown in play.
    std::size_t allocations = 0;
    {
        CountAllocations counter;
        for (int b = 0; b < 4000; ++b)
            runBlock(b);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(emitted, 4000); // the measured blocks did play notes
}

} // namespace zt::test

#pragma once

#include "arp/Arpeggiator.h"

#include <cstdint>
#include <vector>

namespace zt::test
{

// One note message the arpeggiator emitted, at its absolute sample position.
struct ArpEvent
{
    int64_t sample;
    int note;
    bool on;
    int channel;
    int velocity;
};

// What the scripted host reports. While the transport plays, its beat position is
// beatOrigin + (absolute sample) x beats per sample; moving beatOrigin makes the host jump.
struct ScriptedHost
{
    bool reportsTempo = false;
    double bpm = 120.0;
    bool playing = false;
    bool reportsBeat = false;
    double beatOrigin = 0.0;
};

// Drives an arpeggiator through consecutive blocks with MIDI scripted at absolute sample
// positions, and collects its output in absolute positions too, so runs with different block
// sizes can be compared event for event.
class ArpHarness
{
public:
    explicit ArpHarness(double sampleRate = 48000.0);

    void press(int64_t sample, int note, int channel = 1);
    void release(int64_t sample, int note, int channel = 1);
    void send(int64_t sample, const juce::MidiMessage& message);

    // Runs blocks of blockSize samples (the last one shorter) until absolute sample `end`.
    void runUntil(int64_t end, int blockSize);
    void runBlock(int numSamples);

    std::vector<int64_t> onSamples() const;
    std::vector<int> onNotes() const;
    // Note-ons grouped by sample position: one chord per step.
    std::vector<std::vector<int>> onChords() const;
    // Absolute sample of the first note-off of `note` after `from`, or -1.
    int64_t offAfter(int note, int64_t from) const;

    Arpeggiator arp;
    ArpSettings settings;
    ScriptedHost host;
    std::vector<ArpEvent> events;      // emitted note messages in output order
    std::vector<ArpEvent> blockEvents; // those of the last block, positions relative to it
    std::vector<std::pair<int64_t, juce::MidiMessage>> otherMessages; // non-note output
    int64_t now = 0;

private:
    double sampleRate;
    std::vector<std::pair<int64_t, juce::MidiMessage>> pending;
};

} // namespace zt::test

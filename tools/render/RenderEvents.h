#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace zt::render
{

// A MIDI message at its sample position from the start of the render.
struct TimedEvent
{
    std::int64_t samplePosition = 0;
    juce::MidiMessage message;
};

// What the renderer plays: events in time order, and the sample where playing ends (the last
// event, or the chord's note-offs); the release tail follows it.
struct EventList
{
    std::vector<TimedEvent> events;
    std::int64_t endSample = 0;
};

// The --notes chord: every note on at sample 0 and off after holdSeconds.
EventList chordEvents(const std::vector<int>& notes, double holdSeconds, double sampleRate);

// Hands the events out block by block, as a host's sequencer would: each block gets the events
// that fall inside it, at their offsets from the block's start. The last block also takes every
// event at or beyond its end (at its end), so nothing is lost when there is no tail.
class EventCursor
{
public:
    explicit EventCursor(const EventList& list) : eventList(list) {}

    void fillBlock(juce::MidiBuffer& midi, std::int64_t blockStart, int blockLength, bool isLastBlock);

private:
    const EventList& eventList;
    std::size_t next = 0;
};

} // namespace zt::render

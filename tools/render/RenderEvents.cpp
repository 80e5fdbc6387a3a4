/*
 * Builds the event list of a held chord and deals an event list out to consecutive blocks, with
 * the cursor remembering between calls how far it has got.
 */
#include "RenderEvents.h"

#include <cmath>

namespace zt::render
{

namespace
{
constexpr int chordChannel = 1;
constexpr juce::uint8 chordVelocity = 100;
} // namespace

EventList chordEvents(const std::vector<int>& notes, double holdSeconds, double sampleRate)
{
    EventList list;
    list.endSample = std::llround(holdSeconds * sampleRate);

    for (const int note : notes)
        list.events.push_back({ 0, juce::MidiMessage::noteOn(chordChannel, note, chordVelocity) });
    for (const int note : notes)
        list.events.push_back({ list.endSample, juce::MidiMessage::noteOff(chordChannel, note) });
    return list;
}

void EventCursor::fillBlock(juce::MidiBuffer& midi, std::int64_t blockStart, int blockLength, bool isLastBlock)
{
    const std::int64_t blockEnd = blockStart + blockLength;
    const auto& events = eventList.events;

    // Stops at the first event beyond the block, so the list must be in time order and the blocks
    // requested in ascending order.
    while (next < events.size() && (isLastBlock || events[next].samplePosition < blockEnd))
    {
        // For a block from 512 to 1024, an event at 700 gets offset 188; if that block is the
        // last, an event at 3000 gets 512.
        const auto position = std::min(events[next].samplePosition, blockEnd) - blockStart;
        midi.addEvent(events[next].message, static_cast<int>(std::max<std::int64_t>(0, position)));
        ++next;
    }
}

} // namespace zt::render

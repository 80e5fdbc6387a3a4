/*
 * Feeds scripted MIDI to the arpeggiator block by block and records what comes out. Messages wait
 * in a time-ordered list until a block reaches them; the block's output is then sorted into note
 * events and other messages, and the clock moves on. The query methods read only what has been
 * recorded so far, so run the blocks first.
 */
#include "ArpHarness.h"

#include <algorithm>

namespace zt::test
{

ArpHarness::ArpHarness(double rate) : sampleRate(rate)
{
    arp.prepare(sampleRate);
    settings.on = true;
}

void ArpHarness::press(int64_t sample, int note, int channel)
{
    send(sample, juce::MidiMessage::noteOn(channel, note, (juce::uint8) 90));
}

void ArpHarness::release(int64_t sample, int note, int channel)
{
    send(sample, juce::MidiMessage::noteOff(channel, note));
}

void ArpHarness::send(int64_t sample, const juce::MidiMessage& message)
{
    // Keep the script in time order; messages at the same sample stay in the order sent.
    const auto at = std::upper_bound(pending.begin(), pending.end(), sample,
                                     [](int64_t s, const auto& entry) { return s < entry.first; });
    pending.insert(at, { sample, message });
}

// blockSize must be positive, or the clock would never advance. From 0 to 24001 in blocks of 512,
// the last block has 449 samples.
void ArpHarness::runUntil(int64_t end, int blockSize)
{
    while (now < end)
        runBlock((int) std::min<int64_t>(blockSize, end - now));
}

void ArpHarness::runBlock(int numSamples)
{
    juce::MidiBuffer midi;
    auto it = pending.begin();
    // A message exactly on the block's end waits for the next block. With the clock at 6100, one
    // at 6200 gets position 100.
    for (; it != pending.end() && it->first < now + numSamples; ++it)
        midi.addEvent(it->second, (int) (it->first - now));
    pending.erase(pending.begin(), it);

    const double beatsPerSample = host.bpm / 60.0 / sampleRate;
    // Taken from the absolute sample, not summed per block, so rounding does not build up. At 120
    // BPM and 48 kHz, sample 12000 lies 0.5 beats past the origin.
    const double hostBeat = host.beatOrigin + (double) now * beatsPerSample;
    arp.process(midi, numSamples, settings, host.reportsTempo, host.playing, host.bpm, host.reportsBeat, hostBeat);

    blockEvents.clear();
    for (const auto meta : midi)
    {
        const auto message = meta.getMessage();
        if (message.isNoteOnOrOff())
        {
            const ArpEvent event { meta.samplePosition, message.getNoteNumber(), message.isNoteOn(),
                                   message.getChannel(), message.getVelocity() };
            blockEvents.push_back(event);
            events.push_back(event);
            // Only this copy becomes absolute; the one in blockEvents stays relative to the block.
            events.back().sample += now;
        }
        else
        {
            otherMessages.emplace_back(now + meta.samplePosition, message);
        }
    }
    now += numSamples;
}

std::vector<int64_t> ArpHarness::onSamples() const
{
    std::vector<int64_t> samples;
    for (const auto& e : events)
        if (e.on)
            samples.push_back(e.sample);
    return samples;
}

std::vector<int> ArpHarness::onNotes() const
{
    std::vector<int> notes;
    for (const auto& e : events)
        if (e.on)
            notes.push_back(e.note);
    return notes;
}

std::vector<std::vector<int>> ArpHarness::onChords() const
{
    std::vector<std::vector<int>> chords;
    int64_t chordSample = -1;
    for (const auto& e : events)
    {
        if (!e.on)
            continue;
        // Note-offs are skipped above, so one between two note-ons at the same sample does not
        // split their chord.
        if (chords.empty() || e.sample != chordSample)
            chords.emplace_back();
        chords.back().push_back(e.note);
        chordSample = e.sample;
    }
    return chords;
}

int64_t ArpHarness::offAfter(int note, int64_t from) const
{
    for (const auto& e : events)
        if (!e.on && e.note == note && e.sample >= from)
            return e.sample;
    return -1;
}

} // namespace zt::test

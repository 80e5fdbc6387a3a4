/*
 * Turns a MIDI file into one list of events timed in samples. The file is checked and parsed, its
 * ticks become seconds and then sample positions, and the tracks are appended one after another
 * and finally sorted together. A failure at any stage throws, so no partial list is returned.
 */
#include "MidiFileEvents.h"

#include "RenderError.h"

#include <algorithm>
#include <cmath>

namespace zt::render
{

EventList loadMidiFileEvents(const juce::File& file, double sampleRate)
{
    const std::string path = file.getFullPathName().toStdString();
    if (file.isDirectory())
        throw RenderError("cannot read MIDI file '" + path + "': it is a folder");
    if (!file.existsAsFile())
        throw RenderError("cannot read MIDI file '" + path + "': no such file");

    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        throw RenderError("cannot read MIDI file '" + path + "'");

    juce::MidiFile midiFile;
    if (!midiFile.readFrom(stream))
        throw RenderError("'" + path + "' is not a standard MIDI file");
    // A header with no ticks per beat or per frame gives no time at all (the framework's
    // conversion leaves such times in ticks, or divides by zero).
    const int timeFormat = midiFile.getTimeFormat();
    // A negative format means frames per second in the high byte and ticks per frame in the low
    // one: 0xE728 has 40 ticks per frame, while 0xE700 has none and is refused.
    if (timeFormat == 0 || (timeFormat < 0 && (timeFormat & 0xff) == 0))
        throw RenderError("'" + path + "' has no usable timing (its header names zero ticks)");
    midiFile.convertTimestampTicksToSeconds();

    EventList list;
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
    {
        for (const auto* holder : *midiFile.getTrack(track))
        {
            const auto& message = holder->message;
            const double samples = message.getTimeStamp() * sampleRate;
            // The upper limit also keeps llround within the range of its 64-bit result.
            if (!std::isfinite(samples) || samples < 0.0 || samples > 9.0e15)
                throw RenderError("'" + path + "' has no usable timing (an event lies beyond any song)");
            const auto position = std::llround(samples);
            list.endSample = std::max(list.endSample, static_cast<std::int64_t>(position));
            if (!message.isMetaEvent())
                list.events.push_back({ position, message });
        }
    }

    // The sort must be stable: a note-off and a note-on at the same sample would otherwise be free
    // to change places.
    std::stable_sort(list.events.begin(), list.events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.samplePosition < b.samplePosition; });
    return list;
}

} // namespace zt::render

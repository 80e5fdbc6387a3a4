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
    if (! file.existsAsFile())
        throw RenderError("cannot read MIDI file '" + path + "': no such file");

    juce::FileInputStream stream(file);
    if (! stream.openedOk())
        throw RenderError("cannot read MIDI file '" + path + "'");

    juce::MidiFile midiFile;
    if (! midiFile.readFrom(stream))
        throw RenderError("'" + path + "' is not a standard MIDI file");
    midiFile.convertTimestampTicksToSeconds();

    EventList list;
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
    {
        for (const auto* holder : *midiFile.getTrack(track))
        {
            const auto& message = holder->message;
            const auto position = std::llround(message.getTimeStamp() * sampleRate);
            list.endSample = std::max(list.endSample, static_cast<std::int64_t>(position));
            if (! message.isMetaEvent())
                list.events.push_back({ position, message });
        }
    }

    std::stable_sort(list.events.begin(), list.events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.samplePosition < b.samplePosition; });
    return list;
}

} // namespace zt::render

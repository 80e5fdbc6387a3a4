#pragma once

#include "RenderEvents.h"

#include <juce_core/juce_core.h>

namespace zt::render
{

// Reads a standard MIDI file and places its events at their sample positions using the file's
// own tempo map. All tracks are merged; at equal times the earlier track comes first. Meta events
// (tempo, names, end of track) are not sent to the instrument, but the last of them still counts
// for where the song ends, so a closing rest is kept. Throws RenderError for a missing or
// unreadable file, or one that is not a standard MIDI file.
EventList loadMidiFileEvents(const juce::File& file, double sampleRate);

} // namespace zt::render

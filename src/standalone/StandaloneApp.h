#pragma once

#include <juce_events/juce_events.h>

namespace zo::standalone
{

// The standalone application: the framework's standalone window around the instrument, plus
// what a Linux desktop needs of it (JACK by default when a JACK server runs, a JACK MIDI input,
// and a word on the panel when no audio device could be opened).
juce::JUCEApplicationBase* createApplication();

} // namespace zo::standalone

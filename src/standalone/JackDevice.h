#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace zo::standalone
{

// The standalone app's JACK audio device type, "JACK", on libjack. Its one device, "system"
// (the server's own ports), is a single JACK client named for the app with two audio outputs,
// out_1 and out_2, and a MIDI input, midi_in: a patchbay shows the app as one client that
// plays and can be played. The framework's own JACK device carries audio only and keeps its
// client to itself, so it cannot be given the MIDI input.
//
// Every channel message arriving at midi_in goes to the collector, which must be the one the
// device's callback reads its MIDI from (the standalone player's): the device hands it a cycle's
// notes just before it runs the callback for that cycle, on the same thread, at the frames they
// arrived on. The collector must outlive the type and every device it makes. The type has
// scanned for the server when it is returned.
std::unique_ptr<juce::AudioIODeviceType> createJackDeviceType(const juce::String& clientName,
                                                              juce::MidiMessageCollector& collector);

} // namespace zo::standalone

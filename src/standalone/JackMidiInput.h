#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace zo::standalone
{

// A JACK MIDI input of the standalone app's own. The framework's JACK device carries audio only
// and its Linux MIDI input is the ALSA sequencer alone, so a musician on JACK (or PipeWire's
// JACK) would have no way to play the app: this client, "ZO-3100 MIDI", offers one MIDI input
// port, connects it to the machine's MIDI capture ports, and hands every channel message to the
// collector the app's audio callback reads its MIDI from.
class JackMidiInput
{
public:
    // Opens the client on the running JACK server (never starts one). The collector must have
    // been reset for a sample rate (the audio device is running) and must outlive this object.
    // Null when no JACK server answers.
    static std::unique_ptr<JackMidiInput> open(juce::MidiMessageCollector& collector);
    ~JackMidiInput();

    // True when a JACK server is running (a quick client that is closed again).
    static bool serverIsRunning();

    JackMidiInput(const JackMidiInput&) = delete;
    JackMidiInput& operator=(const JackMidiInput&) = delete;

private:
    struct Client;
    explicit JackMidiInput(std::unique_ptr<Client> client);
    std::unique_ptr<Client> client;
};

} // namespace zo::standalone

#include "JackMidiInput.h"

#include <jack/jack.h>
#include <jack/midiport.h>

namespace zo::standalone
{

namespace
{
    constexpr const char* clientName = "ZO-3100 MIDI";
    constexpr const char* portName = "in";

    // Channel messages are at most three bytes; system exclusive is of no use to the instrument
    // and would make the message allocate on JACK's process thread.
    constexpr std::size_t longestMessage = 3;

    // Without a server libjack prints its connection attempts; the app says what matters itself.
    void quiet(const char*) {}

    jack_client_t* openClient(const char* name)
    {
        jack_set_error_function(&quiet);
        jack_set_info_function(&quiet);
        jack_status_t status {};
        return jack_client_open(name, JackNoStartServer, &status);
    }
} // namespace

struct JackMidiInput::Client
{
    explicit Client(juce::MidiMessageCollector& collectorToUse) : collector(collectorToUse) {}

    ~Client()
    {
        if (client != nullptr)
        {
            jack_deactivate(client);
            jack_client_close(client);
        }
    }

    // JACK's process thread: each event is stamped with the time its frame plays, so the
    // collector places it at the same offset in the app's next audio block.
    static int process(jack_nframes_t frames, void* self)
    {
        auto& me = *static_cast<Client*>(self);
        void* buffer = jack_port_get_buffer(me.port, frames);
        const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
        const double rate = jack_get_sample_rate(me.client);
        const auto count = jack_midi_get_event_count(buffer);
        for (jack_nframes_t i = 0; i < count; ++i)
        {
            jack_midi_event_t event {};
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || event.size > longestMessage)
                continue;
            const double time = now + static_cast<double>(event.time) / rate;
            me.collector.addMessageToQueue(juce::MidiMessage(event.buffer, static_cast<int>(event.size), time));
        }
        return 0;
    }

    // Every physical MIDI source (a keyboard through ALSA's bridge, say) plays the app at once.
    void connectPhysicalSources()
    {
        if (const char** sources = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput | JackPortIsPhysical))
        {
            for (const char** source = sources; *source != nullptr; ++source)
                jack_connect(client, *source, jack_port_name(port));
            jack_free(sources);
        }
    }

    juce::MidiMessageCollector& collector;
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
};

std::unique_ptr<JackMidiInput> JackMidiInput::open(juce::MidiMessageCollector& collector)
{
    auto client = std::make_unique<Client>(collector);
    client->client = openClient(clientName);
    if (client->client == nullptr)
        return nullptr;
    client->port = jack_port_register(client->client, portName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (client->port == nullptr || jack_set_process_callback(client->client, &Client::process, client.get()) != 0
        || jack_activate(client->client) != 0)
        return nullptr;
    client->connectPhysicalSources();
    return std::unique_ptr<JackMidiInput>(new JackMidiInput(std::move(client)));
}

bool JackMidiInput::serverIsRunning()
{
    jack_client_t* probe = openClient("ZO-3100 probe");
    if (probe == nullptr)
        return false;
    jack_client_close(probe);
    return true;
}

JackMidiInput::JackMidiInput(std::unique_ptr<Client> clientToUse) : client(std::move(clientToUse)) {}

JackMidiInput::~JackMidiInput() = default;

} // namespace zo::standalone

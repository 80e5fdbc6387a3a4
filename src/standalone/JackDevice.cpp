#include "JackDevice.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <atomic>

namespace zo::standalone
{

namespace
{
// The one device: the app's ports wired to the server's own, as JACK tools call them.
constexpr const char* systemDevice = "system";
constexpr int numOutputs = 2;
constexpr std::array<const char*, numOutputs> outputPortNames { "out_1", "out_2" };
constexpr const char* midiPortName = "midi_in";

// Channel messages are at most three bytes; system exclusive is of no use to the instrument
// and would make the message allocate on JACK's thread.
constexpr std::size_t longestMessage = 3;
// The most MIDI events one cycle passes on; the collector's queue is given room for them
// before the device starts, so the JACK thread never grows it. A keyboard sends far fewer.
constexpr jack_nframes_t maxEventsPerCycle = 512;

// Without a server libjack prints its connection attempts; the app says what matters itself.
void quiet(const char*) {}

jack_client_t* openClient(const char* name)
{
    jack_set_error_function(&quiet);
    jack_set_info_function(&quiet);
    jack_status_t status {};
    return jack_client_open(name, JackNoStartServer, &status);
}

// True when a JACK server is running (a quick client that is closed again).
bool jackServerIsRunning()
{
    jack_client_t* probe = openClient("ZO-3100 probe");
    if (probe == nullptr)
        return false;
    jack_client_close(probe);
    return true;
}

// Calls fn(portName) for each physical port of the given type and direction, in order.
template <typename Fn>
void forEachPhysicalPort(jack_client_t* client, const char* type, unsigned long flags, Fn&& fn)
{
    if (const char** ports = jack_get_ports(client, nullptr, type, flags | JackPortIsPhysical))
    {
        for (const char** port = ports; *port != nullptr; ++port)
            fn(*port);
        jack_free(ports);
    }
}

class JackDeviceType;

// Has the type scan again and tell its device manager, on the message thread.
void rescanLater(juce::WeakReference<JackDeviceType> type);

class JackDevice final : public juce::AudioIODevice
{
public:
    JackDevice(const juce::String& deviceName, const juce::String& typeName, jack_client_t* clientToUse,
               juce::MidiMessageCollector& collectorToUse, juce::WeakReference<JackDeviceType> ownerType)
        : juce::AudioIODevice(deviceName, typeName), client(clientToUse), collector(collectorToUse),
          owner(std::move(ownerType))
    {
        for (int ch = 0; ch < numOutputs; ++ch)
            outputs[static_cast<std::size_t>(ch)] = jack_port_register(
                client, outputPortNames[static_cast<std::size_t>(ch)], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        midiInput = jack_port_register(client, midiPortName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &JackDevice::processThunk, this);
        jack_on_shutdown(client, &JackDevice::shutdownThunk, this);
    }

    ~JackDevice() override
    {
        close();
        // libjack crashes on a client whose server has gone: such a client is left as it is.
        if (!serverGone.load())
            jack_client_close(client);
    }

    bool hasAllPorts() const
    {
        return midiInput != nullptr
               && std::all_of(outputs.begin(), outputs.end(), [](auto* p) { return p != nullptr; });
    }

    juce::StringArray getOutputChannelNames() override { return { outputPortNames[0], outputPortNames[1] }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    // JACK's server sets the rate and period; the device offers the ones it runs at.
    juce::Array<double> getAvailableSampleRates() override { return { getCurrentSampleRate() }; }
    juce::Array<int> getAvailableBufferSizes() override { return { getCurrentBufferSizeSamples() }; }
    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputChannels, double, int) override
    {
        close();
        // Set while the client is inactive, so JACK's thread only ever reads it.
        activeOutputs = outputChannels.getBitRangeAsInt(0, numOutputs);
        if (jack_activate(client) != 0)
            return lastError = "JACK: the client could not be activated";
        isActive = true;
        connectToPhysicalPorts();
        lastError.clear();
        return {};
    }

    void close() override
    {
        stop();
        if (isActive && !serverGone.load())
            jack_deactivate(client);
        isActive = false;
    }

    bool isOpen() override { return isActive; }

    void start(juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback == nullptr || newCallback == callback.load())
            return;
        stop();
        newCallback->audioDeviceAboutToStart(this); // the player resets its collector here
        reserveCollectorRoom();
        callback.store(newCallback);
    }

    void stop() override
    {
        if (auto* old = callback.exchange(nullptr))
        {
            // A cycle that took the old callback finishes before the callback is told it stopped.
            while (inProcess.load())
                juce::Thread::sleep(1);
            old->audioDeviceStopped();
        }
    }

    bool isPlaying() override { return callback.load() != nullptr; }
    juce::String getLastError() override { return lastError; }
    int getCurrentBufferSizeSamples() override { return static_cast<int>(jack_get_buffer_size(client)); }
    double getCurrentSampleRate() override { return static_cast<double>(jack_get_sample_rate(client)); }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return juce::BigInteger(activeOutputs); }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getInputLatencyInSamples() override { return 0; }

    int getOutputLatencyInSamples() override
    {
        jack_latency_range_t range {};
        jack_port_get_latency_range(outputs[0], JackPlaybackLatency, &range);
        return static_cast<int>(range.max);
    }

private:
    static int processThunk(jack_nframes_t frames, void* self)
    {
        return static_cast<JackDevice*>(self)->process(frames);
    }

    // The server went away (JACK's own thread, not the process one): the type finds its
    // device gone, and the device manager closes it and falls back to another device.
    static void shutdownThunk(void* self)
    {
        auto& me = *static_cast<JackDevice*>(self);
        me.serverGone.store(true);
        rescanLater(me.owner);
    }

    // JACK's thread: no allocation, no lock of the device's own, no logging. The collector's
    // lock is the framework player's: its audio callback takes it on this thread anyway, and
    // only a framework MIDI input (an ALSA port enabled in the settings) also takes it.
    int process(jack_nframes_t frames)
    {
        inProcess.store(true);
        auto* current = callback.load();
        std::array<float*, numOutputs> active {};
        int numActive = 0;
        for (int ch = 0; ch < numOutputs; ++ch)
        {
            auto* buffer = static_cast<float*>(jack_port_get_buffer(outputs[static_cast<std::size_t>(ch)], frames));
            if (current != nullptr && (activeOutputs & (1 << ch)) != 0)
                active[static_cast<std::size_t>(numActive++)] = buffer;
            else
                std::fill_n(buffer, frames, 0.0f);
        }
        if (current != nullptr)
        {
            passMidiOn(frames);
            current->audioDeviceIOCallbackWithContext(nullptr, 0, active.data(), numActive, static_cast<int>(frames),
                                                      {});
        }
        inProcess.store(false);
        return 0;
    }

    // Each event is stamped so that the collector, read by the callback right after, places
    // it at the frame it arrived on in this cycle.
    void passMidiOn(jack_nframes_t frames)
    {
        void* buffer = jack_port_get_buffer(midiInput, frames);
        const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
        const double rate = jack_get_sample_rate(client);
        const auto count = std::min(jack_midi_get_event_count(buffer), maxEventsPerCycle);
        for (jack_nframes_t i = 0; i < count; ++i)
        {
            jack_midi_event_t event {};
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || event.size > longestMessage)
                continue;
            const double time = now - (static_cast<double>(frames) - static_cast<double>(event.time)) / rate;
            collector.addMessageToQueue(juce::MidiMessage(event.buffer, static_cast<int>(event.size), time));
        }
    }

    // The collector's queue keeps its storage when cleared: filling it once with a full
    // cycle's worth of events, then resetting it, leaves the room JACK's thread will need.
    void reserveCollectorRoom()
    {
        const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
        for (jack_nframes_t i = 0; i < maxEventsPerCycle; ++i)
            collector.addMessageToQueue(juce::MidiMessage::noteOff(1, 0).withTimeStamp(now));
        collector.reset(getCurrentSampleRate());
    }

    // The outputs go to the server's playback ports in order, and every physical MIDI source
    // (a keyboard through ALSA's bridge, say) plays the app.
    void connectToPhysicalPorts()
    {
        std::size_t next = 0;
        forEachPhysicalPort(client, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput,
                            [&](const char* playback)
                            {
                                if (next < outputs.size())
                                    jack_connect(client, jack_port_name(outputs[next++]), playback);
                            });
        forEachPhysicalPort(client, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput,
                            [&](const char* source) { jack_connect(client, source, jack_port_name(midiInput)); });
    }

    jack_client_t* const client;
    juce::MidiMessageCollector& collector;
    std::array<jack_port_t*, numOutputs> outputs {};
    jack_port_t* midiInput = nullptr;
    int activeOutputs = 0;
    bool isActive = false;
    juce::String lastError;
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    std::atomic<bool> inProcess { false };
    std::atomic<bool> serverGone { false };
    juce::WeakReference<JackDeviceType> owner;
};

class JackDeviceType final : public juce::AudioIODeviceType
{
public:
    JackDeviceType(const juce::String& clientNameToUse, juce::MidiMessageCollector& collectorToUse)
        : juce::AudioIODeviceType("JACK"), clientName(clientNameToUse), collector(collectorToUse)
    {
        // Added to a device manager that has already scanned its types, it scans itself.
        scanForDevices();
    }

    void scanForDevices() override
    {
        names.clear();
        if (jackServerIsRunning())
            names.add(systemDevice);
    }

    juce::StringArray getDeviceNames(bool) const override { return names; }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? names.indexOf(device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String& inputName) override
    {
        const auto name = outputName.isNotEmpty() ? outputName : inputName;
        if (!names.contains(name))
            return nullptr;
        jack_client_t* client = openClient(clientName.toRawUTF8());
        if (client == nullptr)
            return nullptr;
        auto device = std::make_unique<JackDevice>(name, getTypeName(), client, collector, this);
        return device->hasAllPorts() ? device.release() : nullptr;
    }

    void rescanAndNotify()
    {
        scanForDevices();
        callDeviceChangeListeners();
    }

private:
    juce::String clientName;
    juce::MidiMessageCollector& collector;
    juce::StringArray names;
    JUCE_DECLARE_WEAK_REFERENCEABLE(JackDeviceType)
};

void rescanLater(juce::WeakReference<JackDeviceType> type)
{
    juce::MessageManager::callAsync(
        [type]
        {
            if (auto* t = type.get())
                t->rescanAndNotify();
        });
}
} // namespace

std::unique_ptr<juce::AudioIODeviceType> createJackDeviceType(const juce::String& clientName,
                                                              juce::MidiMessageCollector& collector)
{
    return std::make_unique<JackDeviceType>(clientName, collector);
}

} // namespace zo::standalone

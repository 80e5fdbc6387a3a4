#pragma once

#include <clap/clap.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A minimal CLAP host on the CLAP SDK's headers alone: it loads a bundle through its clap_entry,
// makes plug-in instances from its factory and drives them as a host's audio engine does, on the
// calling thread. Enough to check what a host relies on; no window, no threads of its own.
namespace zoclap
{

// The loaded bundle; unloaded (deinit, dlclose) when the last user lets go.
class Bundle
{
public:
    // Null, with the reason in `error`, when the file cannot be loaded.
    static std::shared_ptr<Bundle> load(const std::string& path, std::string& error);
    ~Bundle();

    const clap_plugin_factory_t* factory() const { return pluginFactory; }

private:
    Bundle() = default;
    void* library = nullptr;
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* pluginFactory = nullptr;
};

// One event of any kind, kept as bytes.
struct Event
{
    std::vector<std::uint8_t> bytes;
    const clap_event_header_t* header() const { return reinterpret_cast<const clap_event_header_t*>(bytes.data()); }
    template <typename T>
    const T& as() const
    {
        return *reinterpret_cast<const T*>(bytes.data());
    }
};

template <typename T>
Event makeEvent(const T& e)
{
    Event out;
    out.bytes.resize(sizeof(T));
    std::memcpy(out.bytes.data(), &e, sizeof(T));
    return out;
}

Event noteEvent(std::uint16_t type, std::uint32_t time, int noteId, int key, int channel = 0, double velocity = 0.8);
Event midiEvent(std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
Event expressionEvent(std::uint32_t time, int expressionId, int noteId, int key, double value, int channel = 0);
// A parameter event carries the cookie the plug-in gave with the parameter's info.
Event paramValueEvent(std::uint32_t time, const clap_param_info_t& param, double value);
Event paramModEvent(std::uint32_t time, const clap_param_info_t& param, int noteId, int key, int channel,
                    double amount);

// One plug-in instance with the extensions a host uses.
class Instance
{
public:
    Instance(std::shared_ptr<Bundle> bundle, const char* pluginId);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    bool valid() const { return plugin != nullptr; }
    const clap_plugin_t* get() const { return plugin; }
    template <typename T>
    const T* extension(const char* id) const
    {
        return static_cast<const T*>(plugin->get_extension(plugin, id));
    }

    // Parameters by index and by name.
    std::uint32_t paramCount() const;
    clap_param_info_t paramInfo(std::uint32_t index) const;
    // The info of the parameter with this name; `found` false when there is none.
    clap_param_info_t paramNamed(const std::string& name, bool& found) const;
    double paramValue(clap_id id) const;

    // State through the state extension, as bytes.
    bool saveState(std::vector<std::uint8_t>& bytes) const;
    bool loadState(const std::vector<std::uint8_t>& bytes) const;

    // Activation and processing: stereo float output, no input.
    bool activate(double sampleRate, std::uint32_t maxFrames);
    void deactivate();
    // Processes `frames` frames with these events (in time order) and appends them to `left` and
    // `right`; the plug-in's output events are added to `outEvents`.
    clap_process_status process(std::uint32_t frames, const std::vector<Event>& events, std::vector<float>& left,
                                std::vector<float>& right);
    // The parameters' flush, outside processing.
    void flush(const std::vector<Event>& events);

    std::vector<Event> outEvents;
    // When set, counts what the plug-in's process call allocates into lastProcessAllocations.
    std::function<std::size_t()> allocationCount;
    std::size_t lastProcessAllocations = 0;

private:
    std::shared_ptr<Bundle> bundle;
    clap_host_t host {};
    const clap_plugin_t* plugin = nullptr;
    bool active = false, processing = false;
    std::int64_t steadyTime = 0;
};

} // namespace zoclap

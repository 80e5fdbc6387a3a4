/*
 * Plays the host's part for a CLAP plug-in: opens its shared library, creates an instance and
 * drives it through the C interface. Control runs from a loaded bundle to an instance, which is
 * activated before it processes blocks and which holds its bundle so that the library outlives the
 * plug-in. Events and state bytes cross the C boundary through small adapters that find their
 * vectors again through the ctx pointer. What the plug-in sends back collects in the instance's
 * outEvents, while rendered audio is appended to the caller's vectors.
 */
#include "ClapHost.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>

namespace zoclap
{

// Every failure returns null with a reason in error. The bundle is already owned by then, so its
// destructor undoes just the steps that succeeded.
std::shared_ptr<Bundle> Bundle::load(const std::string& path, std::string& error)
{
    std::shared_ptr<Bundle> bundle(new Bundle());
    bundle->library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (bundle->library == nullptr)
    {
        error = dlerror();
        return nullptr;
    }
    bundle->entry = static_cast<const clap_plugin_entry_t*>(dlsym(bundle->library, "clap_entry"));
    if (bundle->entry == nullptr)
    {
        error = "no clap_entry";
        return nullptr;
    }
    if (!bundle->entry->init(path.c_str()))
    {
        // A failed init must not be matched by deinit. Clearing the pointer makes the destructor
        // skip that call and still close the library.
        bundle->entry = nullptr;
        error = "clap_entry.init failed";
        return nullptr;
    }
    bundle->pluginFactory =
        static_cast<const clap_plugin_factory_t*>(bundle->entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (bundle->pluginFactory == nullptr)
        error = "no plug-in factory";
    return bundle->pluginFactory != nullptr ? bundle : nullptr;
}

// The order matters: entry points into the library, so deinit has to run before dlclose unmaps it.
Bundle::~Bundle()
{
    if (entry != nullptr)
        entry->deinit();
    if (library != nullptr)
        dlclose(library);
}

namespace
{
// The size is that of the whole event struct, not of this header, since whoever copies an event
// relies on it to take the payload too.
clap_event_header_t header(std::uint32_t size, std::uint16_t type, std::uint32_t time)
{
    clap_event_header_t h {};
    h.size = size;
    h.time = time;
    h.space_id = CLAP_CORE_EVENT_SPACE_ID;
    h.type = type;
    h.flags = 0;
    return h;
}

// The host side offers no extension: a plug-in must cope with a host that has none.
const void* hostExtension(const clap_host_t*, const char*)
{
    return nullptr;
}
// Requests for a restart, for processing or for a main-thread callback are dropped; nothing here
// acts on them later.
void hostRequest(const clap_host_t*) {}

// Lends a vector of events to the plug-in without copying it, so the vector and this object must
// both outlive the call they are passed to.
struct InputEvents
{
    const std::vector<Event>* events;
    static std::uint32_t size(const clap_input_events_t* list)
    {
        return (std::uint32_t) static_cast<const InputEvents*>(list->ctx)->events->size();
    }
    static const clap_event_header_t* get(const clap_input_events_t* list, std::uint32_t index)
    {
        const auto& events = *static_cast<const InputEvents*>(list->ctx)->events;
        return index < events.size() ? events[index].header() : nullptr;
    }
};

struct OutputEvents
{
    std::vector<Event>* events;
    static bool push(const clap_output_events_t* list, const clap_event_header_t* event)
    {
        // The plug-in's event need only live for the duration of this call, so its bytes are
        // copied, header and payload together, as counted by the header's size.
        Event copy;
        copy.bytes.assign(reinterpret_cast<const std::uint8_t*>(event),
                          reinterpret_cast<const std::uint8_t*>(event) + event->size);
        static_cast<const OutputEvents*>(list->ctx)->events->push_back(std::move(copy));
        return true;
    }
};

// One cursor over a borrowed byte vector: writing appends at the end and ignores position, reading
// advances it.
struct Stream
{
    std::vector<std::uint8_t>* bytes;
    std::size_t position = 0;
    static std::int64_t write(const clap_ostream_t* stream, const void* buffer, std::uint64_t size)
    {
        auto* s = static_cast<Stream*>(stream->ctx);
        const auto* b = static_cast<const std::uint8_t*>(buffer);
        s->bytes->insert(s->bytes->end(), b, b + size);
        return (std::int64_t) size;
    }
    // Hands the data over in small pieces, as a host reading a project file may.
    static std::int64_t read(const clap_istream_t* stream, void* buffer, std::uint64_t size)
    {
        auto* s = static_cast<Stream*>(stream->ctx);
        // A state of 2500 bytes read with a large buffer arrives as 1000, 1000 and 500 bytes, then
        // 0, which tells the plug-in that the stream has ended.
        const std::size_t n = std::min<std::size_t>({ (std::size_t) size, s->bytes->size() - s->position, 1000 });
        std::memcpy(buffer, s->bytes->data() + s->position, n);
        s->position += n;
        return (std::int64_t) n;
    }
};
} // namespace

Event noteEvent(std::uint16_t type, std::uint32_t time, int noteId, int key, int channel, double velocity)
{
    clap_event_note_t e {};
    e.header = header(sizeof(e), type, time);
    e.note_id = noteId;
    e.port_index = 0;
    e.channel = (std::int16_t) channel;
    e.key = (std::int16_t) key;
    e.velocity = velocity;
    return makeEvent(e);
}

Event midiEvent(std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    clap_event_midi_t e {};
    e.header = header(sizeof(e), CLAP_EVENT_MIDI, time);
    e.port_index = 0;
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    return makeEvent(e);
}

Event expressionEvent(std::uint32_t time, int expressionId, int noteId, int key, double value, int channel)
{
    clap_event_note_expression_t e {};
    e.header = header(sizeof(e), CLAP_EVENT_NOTE_EXPRESSION, time);
    e.expression_id = (clap_note_expression) expressionId;
    e.note_id = noteId;
    e.port_index = 0;
    e.channel = (std::int16_t) channel;
    e.key = (std::int16_t) key;
    e.value = value;
    return makeEvent(e);
}

// The four -1 fields are CLAP's wildcards: the value applies to the parameter as a whole, not to
// one note, port, channel or key.
Event paramValueEvent(std::uint32_t time, const clap_param_info_t& param, double value)
{
    clap_event_param_value_t e {};
    e.header = header(sizeof(e), CLAP_EVENT_PARAM_VALUE, time);
    e.param_id = param.id;
    e.cookie = param.cookie;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    return makeEvent(e);
}

Event paramModEvent(std::uint32_t time, const clap_param_info_t& param, int noteId, int key, int channel, double amount)
{
    clap_event_param_mod_t e {};
    e.header = header(sizeof(e), CLAP_EVENT_PARAM_MOD, time);
    e.param_id = param.id;
    e.cookie = param.cookie;
    e.note_id = noteId;
    // A modulation aimed at a note id names port 0, the port the note events use; with a negative
    // id the port is a wildcard as well.
    e.port_index = noteId >= 0 ? 0 : -1;
    e.channel = (std::int16_t) channel;
    e.key = (std::int16_t) key;
    e.amount = amount;
    return makeEvent(e);
}

// The plug-in keeps the address of the host struct, so this object must stay where it is while the
// plug-in lives. When creation or init fails, plugin is left null.
Instance::Instance(std::shared_ptr<Bundle> b, const char* pluginId) : bundle(std::move(b))
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "ZO-3100 test host";
    host.vendor = "ZO Strumenti";
    host.url = "";
    host.version = "1";
    host.get_extension = hostExtension;
    host.request_restart = hostRequest;
    host.request_process = hostRequest;
    host.request_callback = hostRequest;
    plugin = bundle->factory()->create_plugin(bundle->factory(), &host, pluginId);
    if (plugin != nullptr && !plugin->init(plugin))
    {
        // CLAP still wants destroy after a failed init; the null then keeps the destructor from
        // destroying it twice.
        plugin->destroy(plugin);
        plugin = nullptr;
    }
}

Instance::~Instance()
{
    if (plugin == nullptr)
        return;
    deactivate();
    plugin->destroy(plugin);
}

std::uint32_t Instance::paramCount() const
{
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    return params != nullptr ? params->count(plugin) : 0;
}

// Needs a plug-in with the params extension, as do paramValue and flush; paramCount is the one
// that answers 0 without it.
clap_param_info_t Instance::paramInfo(std::uint32_t index) const
{
    clap_param_info_t info {};
    extension<clap_plugin_params_t>(CLAP_EXT_PARAMS)->get_info(plugin, index, &info);
    return info;
}

// The first exact match wins. Check found before using the result, because the zeroed info
// returned on a miss carries id 0, which could pass for a real parameter.
clap_param_info_t Instance::paramNamed(const std::string& name, bool& found) const
{
    found = false;
    for (std::uint32_t i = 0; i < paramCount(); ++i)
    {
        const auto info = paramInfo(i);
        if (name == info.name)
        {
            found = true;
            return info;
        }
    }
    return {};
}

double Instance::paramValue(clap_id id) const
{
    // Stays -1 when the plug-in does not write a value.
    double value = -1.0;
    extension<clap_plugin_params_t>(CLAP_EXT_PARAMS)->get_value(plugin, id, &value);
    return value;
}

// Appends to bytes, so pass an empty vector to get the state alone.
bool Instance::saveState(std::vector<std::uint8_t>& bytes) const
{
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    Stream s { &bytes };
    clap_ostream_t out { &s, Stream::write };
    return state != nullptr && state->save(plugin, &out);
}

bool Instance::loadState(const std::vector<std::uint8_t>& bytes) const
{
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    // The stream adapter holds a pointer to a mutable vector because writing shares it, hence a
    // copy of the const input.
    auto copy = bytes;
    Stream s { &copy };
    clap_istream_t in { &s, Stream::read };
    return state != nullptr && state->load(plugin, &in);
}

// Stopping first lets a test activate again at another rate or block size. If only
// start_processing fails, active stays true and the next deactivate undoes it.
bool Instance::activate(double sampleRate, std::uint32_t maxFrames)
{
    deactivate();
    active = plugin->activate(plugin, sampleRate, 1, maxFrames);
    if (active)
        processing = plugin->start_processing(plugin);
    return active && processing;
}

// Undoes activate in reverse order, as CLAP requires. The flags make it harmless to call twice or
// before any activation.
void Instance::deactivate()
{
    if (processing)
        plugin->stop_processing(plugin);
    if (active)
        plugin->deactivate(plugin);
    active = processing = false;
}

// Renders one block and appends it to left and right, so successive calls build one continuous
// recording. Frames must not exceed the maxFrames given to activate. Events from the plug-in add
// to outEvents, which is not cleared here.
clap_process_status Instance::process(std::uint32_t frames, const std::vector<Event>& events, std::vector<float>& left,
                                      std::vector<float>& right)
{
    std::vector<float> l(frames, 0.0f), r(frames, 0.0f);
    float* channels[2] = { l.data(), r.data() };
    clap_audio_buffer_t output {};
    output.data32 = channels;
    output.channel_count = 2;

    InputEvents inCtx { &events };
    clap_input_events_t in { &inCtx, InputEvents::size, InputEvents::get };
    OutputEvents outCtx { &outEvents };
    clap_output_events_t out { &outCtx, OutputEvents::push };

    clap_process_t p {};
    p.steady_time = steadyTime;
    p.frames_count = frames;
    // A null transport means a free-running host: the plug-in gets no tempo or song position.
    p.transport = nullptr;
    p.audio_inputs = nullptr;
    p.audio_inputs_count = 0;
    p.audio_outputs = &output;
    p.audio_outputs_count = 1;
    p.in_events = &in;
    p.out_events = &out;
    // The counter is read right around the call, so the buffers allocated above and the appends
    // below stay out of the difference. Without a counter the result is 0.
    const std::size_t before = allocationCount ? allocationCount() : 0;
    const auto status = plugin->process(plugin, &p);
    lastProcessAllocations = allocationCount ? allocationCount() - before : 0;
    // Advances by the frames rendered, so two blocks of 256 move it on by 512 and the plug-in sees
    // unbroken time.
    steadyTime += frames;
    left.insert(left.end(), l.begin(), l.end());
    right.insert(right.end(), r.begin(), r.end());
    return status;
}

// Delivers parameter events without rendering audio, so steadyTime does not move; any replies join
// those from process in outEvents.
void Instance::flush(const std::vector<Event>& events)
{
    InputEvents inCtx { &events };
    clap_input_events_t in { &inCtx, InputEvents::size, InputEvents::get };
    OutputEvents outCtx { &outEvents };
    clap_output_events_t out { &outCtx, OutputEvents::push };
    extension<clap_plugin_params_t>(CLAP_EXT_PARAMS)->flush(plugin, &in, &out);
}

} // namespace zoclap

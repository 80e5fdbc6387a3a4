/*
 * Hosts one LV2 plug-in through lilv and measures the CPU time its `run` call takes, block by
 * block. Host holds the lilv world and the table that turns URIs into numbers; an Instance refers
 * to its Host throughout, so the Host must outlive it. The Instance constructor offers the
 * features, instantiates, connects the ports to buffers it owns and activates. After that, queued
 * notes and parameter settings wait until runBlock writes them into the first atom input, runs the
 * plug-in under the clock, lets the worker do its deferred jobs and scans the audio. `run` repeats
 * this and adds up one RunCost.
 */
#include "Lv2Instance.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/parameters/parameters.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace peerbench
{

namespace
{
// Room for a block's MIDI in, and for whatever a plug-in reports out, per atom port.
constexpr std::size_t atomBytes = 64 * 1024;

// CPU time of the calling thread, not wall time: waiting while other processes run is not counted,
// nor is work the plug-in does on threads of its own.
double threadSeconds() noexcept
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

// The port classes as lilv nodes, for lilv_port_is_a. Freed by the destructor, so an exception in
// the constructor that uses them releases them too.
struct NodeList
{
    LilvWorld* world;
    LilvNode *audio, *control, *atom, *cv, *input, *output;
    explicit NodeList(LilvWorld* w) : world(w)
    {
        audio = lilv_new_uri(w, LV2_CORE__AudioPort);
        control = lilv_new_uri(w, LV2_CORE__ControlPort);
        atom = lilv_new_uri(w, LV2_ATOM__AtomPort);
        cv = lilv_new_uri(w, LV2_CORE__CVPort);
        input = lilv_new_uri(w, LV2_CORE__InputPort);
        output = lilv_new_uri(w, LV2_CORE__OutputPort);
    }
    ~NodeList()
    {
        for (LilvNode* n : { audio, control, atom, cv, input, output })
            lilv_node_free(n);
    }
};
} // namespace

Host::Host()
{
    lilvWorld = lilv_world_new();
    lilv_world_load_all(lilvWorld); // LV2_PATH, or the system's and the user's folders
}

Host::~Host()
{
    lilv_world_free(lilvWorld);
}

// Null when no bundle in the world has this URI. The result belongs to the world and must not be
// freed; the node is needed for the lookup alone.
const LilvPlugin* Host::plugin(const std::string& uri) const
{
    LilvNode* node = lilv_new_uri(lilvWorld, uri.c_str());
    const LilvPlugin* found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(lilvWorld), node);
    lilv_node_free(node);
    return found;
}

// Ids run from 1, since LV2 reserves 0 for "no URID": the first URI gets 1 and sits in names[0],
// the second gets 2 and sits in names[1]. A URI seen before keeps its id, because emplace leaves
// the existing entry alone and `names` does not grow.
std::uint32_t Host::map(const char* uri)
{
    const auto [where, added] = ids.emplace(uri, (std::uint32_t) names.size() + 1);
    if (added)
        names.emplace_back(uri);
    return where->second;
}

const char* Host::unmap(std::uint32_t urid) const
{
    // With three names, 1 to 3 are valid; 0 and 4 give null.
    return urid >= 1 && urid <= names.size() ? names[urid - 1].c_str() : nullptr;
}

// Work is done after `run` returns, outside the timed call, as a host's worker thread would;
// its responses are delivered before the next `run`.
struct Instance::Worker
{
    // Stays null for a plug-in without the worker extension; afterRun then does nothing.
    const LV2_Worker_Interface* interface = nullptr;
    LV2_Handle handle = nullptr;
    std::vector<std::vector<char>> requests, responses;

    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle self, uint32_t size, const void* data)
    {
        auto& w = *static_cast<Worker*>(self);
        const char* bytes = static_cast<const char*>(data);
        // Copied, because the plug-in's data is only good for the duration of this call. A request
        // made inside `run` has this copy counted in the measured time.
        w.requests.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle self, uint32_t size, const void* data)
    {
        auto& w = *static_cast<Worker*>(self);
        const char* bytes = static_cast<const char*>(data);
        w.responses.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }
    void afterRun()
    {
        if (interface == nullptr)
            return;
        // `work` may call respond, which appends to `responses` and leaves the list being walked
        // here untouched.
        for (auto& request : requests)
            interface->work(handle, respond, this, (uint32_t) request.size(), request.data());
        // Cleared before the responses go out: work_response may schedule again, and such a
        // request must survive until the next afterRun.
        requests.clear();
        for (auto& response : responses)
            interface->work_response(handle, (uint32_t) response.size(), response.data());
        responses.clear();
        // Optional in the interface, and called after each block, even one without responses.
        if (interface->end_run != nullptr)
            interface->end_run(handle);
    }
};

namespace
{
int logPrintf(LV2_Log_Handle, LV2_URID, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = std::vfprintf(stderr, format, args);
    va_end(args);
    return written;
}
int logVprintf(LV2_Log_Handle, LV2_URID, const char* format, va_list args)
{
    return std::vfprintf(stderr, format, args);
}
// The handle is the Host whose address the Instance constructor put into the feature.
LV2_URID mapUri(LV2_URID_Map_Handle host, const char* uri)
{
    return static_cast<Host*>(host)->map(uri);
}
const char* unmapUri(LV2_URID_Unmap_Handle host, LV2_URID urid)
{
    return static_cast<Host*>(host)->unmap(urid);
}
} // namespace

// Everything the features point at lives as long as the instance.
struct Instance::Features
{
    LV2_URID_Map map;
    LV2_URID_Unmap unmap;
    LV2_Log_Log log;
    LV2_Worker_Schedule schedule;
    // The options point at these fields and the features at their neighbours, so the struct is
    // filled in place on the heap and must not be copied or moved.
    std::int32_t minBlock, maxBlock, nominalBlock, sequenceSize;
    float rate;
    // Five options and the zeroed entry that ends the array.
    LV2_Options_Option options[6];
    LV2_Feature mapFeature, unmapFeature, logFeature, scheduleFeature, optionsFeature, boundedFeature;
    const LV2_Feature* list[7];
};

Instance::Instance(Host& h, const std::string& uri, double sampleRate, int blockSize,
                   const std::map<std::string, float>& controls)
    : host(h), rate(sampleRate), block(blockSize), worker(std::make_unique<Worker>())
{
    const LilvPlugin* plugin = host.plugin(uri);
    if (plugin == nullptr)
        throw std::runtime_error("no LV2 plug-in " + uri + " (is its bundle on LV2_PATH?)");

    midiEvent = host.map(LV2_MIDI__MidiEvent);
    chunkType = host.map(LV2_ATOM__Chunk);
    patchSet = host.map(LV2_PATCH__Set);
    patchProperty = host.map(LV2_PATCH__property);
    patchValue = host.map(LV2_PATCH__value);

    features = std::make_unique<Features>();
    Features* f = features.get();
    f->map = { &host, mapUri };
    f->unmap = { &host, unmapUri };
    f->log = { nullptr, logPrintf, logVprintf };
    f->schedule = { worker.get(), Worker::schedule };
    // Any length from 1 up to `block` is announced; runBlock passes exactly `block`.
    f->minBlock = 1;
    f->maxBlock = f->nominalBlock = block;
    f->sequenceSize = (std::int32_t) atomBytes;
    f->rate = (float) rate;
    const std::uint32_t intType = host.map(LV2_ATOM__Int), floatType = host.map(LV2_ATOM__Float);
    // The size of 4 bytes fits both value types used, std::int32_t and float.
    const auto option = [&](const char* key, std::uint32_t type, const void* value)
    { return LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, host.map(key), 4, type, value }; };
    f->options[0] = option(LV2_BUF_SIZE__minBlockLength, intType, &f->minBlock);
    f->options[1] = option(LV2_BUF_SIZE__maxBlockLength, intType, &f->maxBlock);
    f->options[2] = option(LV2_BUF_SIZE__nominalBlockLength, intType, &f->nominalBlock);
    f->options[3] = option(LV2_BUF_SIZE__sequenceSize, intType, &f->sequenceSize);
    f->options[4] = option(LV2_PARAMETERS__sampleRate, floatType, &f->rate);
    f->options[5] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
    f->mapFeature = { LV2_URID__map, &f->map };
    f->unmapFeature = { LV2_URID__unmap, &f->unmap };
    f->logFeature = { LV2_LOG__log, &f->log };
    f->scheduleFeature = { LV2_WORKER__schedule, &f->schedule };
    f->optionsFeature = { LV2_OPTIONS__options, f->options };
    f->boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature* list[] = { &f->mapFeature,     &f->unmapFeature,   &f->logFeature, &f->scheduleFeature,
                                  &f->optionsFeature, &f->boundedFeature, nullptr };
    std::memcpy(f->list, list, sizeof list);

    instance = lilv_plugin_instantiate(plugin, rate, f->list);
    if (instance == nullptr)
        throw std::runtime_error("could not instantiate " + uri);
    // The handle exists only now, though the schedule feature had to be offered before
    // instantiation; a request made in between simply waits in the queue.
    worker->handle = lilv_instance_get_handle(instance);
    worker->interface =
        static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance, LV2_WORKER__interface));

    NodeList is(host.world());
    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // Sized once, before addresses into it are handed out as control ports; resizing it later
    // would leave the plug-in with dangling pointers.
    controlValues.assign(ports, 0.0f);
    std::vector<float> defaults(ports, NAN);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    // Reserved up front: the buffers handed to the plug-in never move.
    audioOut.reserve(ports);
    audioIn.reserve(ports);
    cvPorts.reserve(ports);
    atomIn.reserve(ports);
    atomOut.reserve(ports);
    for (std::uint32_t i = 0; i < ports; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        const bool input = lilv_port_is_a(plugin, port, is.input);
        void* buffer = nullptr;
        if (lilv_port_is_a(plugin, port, is.audio))
        {
            auto& list = input ? audioIn : audioOut;
            // Starts as silence. runBlock never writes the inputs, so an effect would be fed
            // zeros.
            list.emplace_back((std::size_t) block, 0.0f);
            buffer = list.back().data();
        }
        else if (lilv_port_is_a(plugin, port, is.cv))
        {
            cvPorts.emplace_back((std::size_t) block, 0.0f);
            buffer = cvPorts.back().data();
        }
        else if (lilv_port_is_a(plugin, port, is.atom))
        {
            auto& list = input ? atomIn : atomOut;
            // 65536 / 8 = 8192 elements. runBlock treats the buffer as atomBytes bytes, so the
            // element type must be 8 bytes wide, which also gives atoms their alignment.
            list.emplace_back(atomBytes / 8, 0);
            buffer = list.back().data();
        }
        else if (lilv_port_is_a(plugin, port, is.control))
        {
            const char* symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            const auto chosen = controls.find(symbol);
            // The caller's setting wins, then the plug-in's default; a port that declares none
            // reads as NaN and gets 0.
            controlValues[i] = chosen != controls.end() ? chosen->second : std::isnan(defaults[i]) ? 0.0f : defaults[i];
            buffer = &controlValues[i];
        }
        // A port of none of the four classes is connected to null.
        lilv_instance_connect_port(instance, i, buffer);
    }
    if (audioOut.empty())
        throw std::runtime_error(uri + " has no audio output");
    lv2_atom_forge_init(&forge, &f->map);
    // Settings that name no control port go to the plug-in as parameter messages (patch:Set of
    // the property `URI:symbol`, as JUCE-made plug-ins declare theirs), with the first block.
    for (const auto& [symbol, value] : controls)
    {
        LilvNode* node = lilv_new_string(host.world(), symbol.c_str());
        const bool isPort = lilv_plugin_get_port_by_symbol(plugin, node) != nullptr;
        lilv_node_free(node);
        if (!isPort)
            pendingParameters.emplace_back(host.map((uri + ":" + symbol).c_str()), value);
    }
    lilv_instance_activate(instance);
}

Instance::~Instance()
{
    // The members go after this body, so the features and the worker are still there while the
    // plug-in shuts down.
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
}

// Only queued: the notes sound with the next runBlock, in the order given.
void Instance::queueNotes(const std::vector<int>& notes, bool on)
{
    for (int note : notes)
        pendingNotes.emplace_back(note, on);
}

void Instance::runBlock(RunCost& cost, std::vector<float>* recorded)
{
    // The first atom input: this block's parameter messages and notes, all at frame 0.
    for (auto& sequence : atomIn)
    {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(sequence.data()), atomBytes);
        // Starts an empty sequence each block, so that last block's events are not played again.
        // Unit 0 means time stamps in frames.
        lv2_atom_forge_sequence_head(&forge, &frame, 0);
        // Further atom inputs get a valid but empty sequence; otherwise a note would arrive once
        // per port.
        if (&sequence == &atomIn.front())
        {
            for (const auto& [property, value] : pendingParameters)
            {
                LV2_Atom_Forge_Frame object;
                lv2_atom_forge_frame_time(&forge, 0);
                lv2_atom_forge_object(&forge, &object, 0, patchSet);
                lv2_atom_forge_key(&forge, patchProperty);
                lv2_atom_forge_urid(&forge, property);
                lv2_atom_forge_key(&forge, patchValue);
                lv2_atom_forge_float(&forge, value);
                lv2_atom_forge_pop(&forge, &object);
            }
            for (const auto& [note, on] : pendingNotes)
            {
                // Note-on at velocity 100 or note-off at 0, on the first MIDI channel. An event
                // takes 8 bytes of time, 8 of header and 8 of padded data, so after the 16-byte
                // sequence head (65536 - 16) / 24 = 2730 notes fit if no parameters are pending.
                const std::uint8_t midi[3] = { (std::uint8_t)(on ? 0x90 : 0x80), (std::uint8_t) note,
                                               (std::uint8_t)(on ? 100 : 0) };
                lv2_atom_forge_frame_time(&forge, 0);
                lv2_atom_forge_atom(&forge, sizeof midi, midiEvent);
                lv2_atom_forge_write(&forge, midi, sizeof midi); // padded to 8 bytes
            }
        }
        lv2_atom_forge_pop(&forge, &frame);
    }
    // Emptied even when the plug-in has no atom input to receive them.
    pendingParameters.clear();
    pendingNotes.clear();
    // Output sequences announce their capacity; the plug-in writes what it reports.
    for (auto& sequence : atomOut)
    {
        auto* atom = reinterpret_cast<LV2_Atom*>(sequence.data());
        atom->type = chunkType;
        // 65536 - 8 = 65528 bytes of body. Set anew each block, as the plug-in overwrites this
        // header with its own sequence.
        atom->size = (std::uint32_t)(atomBytes - sizeof(LV2_Atom));
    }

    // Only the plug-in's `run` lies between the two clock readings; writing the events, the
    // worker's jobs and the scan below stay out of the cost.
    const double start = threadSeconds();
    lilv_instance_run(instance, (std::uint32_t) block);
    cost.cpuSeconds += threadSeconds() - start;
    worker->afterRun();

    for (const auto& channel : audioOut)
        for (float x : channel)
        {
            // Once false it stays false over the whole run. A NaN leaves the peak as it was, since
            // std::max keeps its first argument when the comparison fails; an infinity raises it.
            cost.finite = cost.finite && std::isfinite(x);
            cost.peak = std::max(cost.peak, std::fabs(x));
        }
    // Only the first audio output is recorded, appended block after block.
    if (recorded != nullptr)
        recorded->insert(recorded->end(), audioOut.front().begin(), audioOut.front().end());
}

RunCost Instance::run(double seconds, std::vector<float>* recorded)
{
    RunCost cost;
    // Whole blocks, rounded to nearest: 1 s at 48000 Hz in blocks of 512 is 93.75, so 94 blocks
    // run. Less than half a block gives none, and queued notes then stay queued.
    const long blocks = std::lround(seconds * rate / block);
    for (long b = 0; b < blocks; ++b)
        runBlock(cost, recorded);
    return cost;
}

} // namespace peerbench

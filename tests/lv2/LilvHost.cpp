/*
 * Runs one LV2 plug-in through lilv, block by block, and talks to it in atoms. The send calls only
 * queue messages; run() forges the queue into the input sequence, runs one block and reads the
 * output sequence into the last events and the reported values. State and presets bypass that
 * queue and go through lilv's state calls, with two callbacks for the control ports. Instances
 * share the world's URID table and refer to it throughout, so the world must outlive them. Check
 * isValid() before running a block or touching state.
 */
#include "lv2/LilvHost.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cstring>

namespace zotest
{

// The C callbacks get this object back through the handle, so it must stay at its address: a
// copy's features would still point at the first table.
UridMap::UridMap()
{
    mapFeature.handle = this;
    mapFeature.map = [](LV2_URID_Map_Handle self, const char* uri) { return static_cast<UridMap*>(self)->map(uri); };
    unmapFeature.handle = this;
    unmapFeature.unmap = [](LV2_URID_Unmap_Handle self, LV2_URID urid)
    {
        // A reference, not a copy: the pointer returned must point into the table itself, not into
        // a local that dies on return.
        const auto& uris = static_cast<UridMap*>(self)->uris;
        return urid < uris.size() ? uris[urid].c_str() : nullptr;
    };
}

// A URID is the index of its URI in uris. That list starts with one entry, so the first new URI
// becomes 1 and 0 stays free for LV2's "no URID". A URI seen before gets the same number again.
LV2_URID UridMap::map(const std::string& uri)
{
    const auto found = ids.find(uri);
    if (found != ids.end())
        return found->second;
    uris.push_back(uri);
    return ids[uri] = (LV2_URID) (uris.size() - 1);
}

std::string UridMap::unmap(LV2_URID urid) const
{
    return urid < uris.size() ? uris[urid] : std::string();
}

//==============================================================================
Lv2World::Lv2World(const std::string& bundleDirectory, const std::string& uriOfPlugin)
    : world(lilv_world_new()), pluginUri(uriOfPlugin)
{
    // lilv wants a bundle's URI to end in a slash, as a directory.
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, (bundleDirectory + "/").c_str());
    lilv_world_load_bundle(world, bundle);
    lilv_node_free(bundle);
    // Stays null when the bundle does not hold this URI; callers test for that.
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri(pluginUri.c_str()));
    // lilv reads the plug-in's description (dsp.ttl) on first use of the plug-in's data; the
    // parameter queries ask the world directly, so read it now.
    if (plugin != nullptr)
        lilv_plugin_get_num_ports(plugin);
}

Lv2World::~Lv2World()
{
    // Nodes belong to the world they were made in, so they go first. The plug-in pointer is the
    // world's own and is not freed.
    for (auto* node : nodes)
        lilv_node_free(node);
    lilv_world_free(world);
}

std::string Lv2World::stringOf(const LilvNode* subject, const char* property)
{
    // The caller owns the node returned, so the text is copied out before it is freed. Freeing
    // null is allowed.
    LilvNode* value = lilv_world_get(world, subject, uri(property), nullptr);
    std::string text = value != nullptr ? lilv_node_as_string(value) : "";
    lilv_node_free(value);
    return text;
}

float Lv2World::floatOf(const LilvNode* subject, const char* property, float fallback)
{
    // Turtle reads 1 as an integer and 0.5 as a decimal, so both node types are tested; a value of
    // another type gives the fallback.
    LilvNode* value = lilv_world_get(world, subject, uri(property), nullptr);
    const float number = value != nullptr && lilv_node_is_float(value) ? lilv_node_as_float(value)
                         : value != nullptr && lilv_node_is_int(value) ? (float) lilv_node_as_int(value)
                                                                       : fallback;
    lilv_node_free(value);
    return number;
}

//==============================================================================
Lv2Instance::Lv2Instance(Lv2World& world) : lv2(world)
{
    auto& urids = lv2.urids;
    const auto intType = urids.map(LV2_ATOM__Int);
    // Each option holds a pointer to a member, not a value, so the members must live as long as
    // the instance. The zeroed entry ends the list.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t), intType, &sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_PARAMETERS__sampleRate), sizeof(float), urids.map(LV2_ATOM__Float),
          &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    mapFeature = { LV2_URID__map, &urids.mapFeature };
    unmapFeature = { LV2_URID__unmap, &urids.unmapFeature };
    optionsFeature = { LV2_OPTIONS__options, options.data() };
    boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // lilv expects a null-terminated array of pointers. It is kept as a member because saving and
    // restoring state pass it again.
    features = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

    // Leaves instance null, which is what isValid() reports.
    if (lv2.plugin == nullptr)
        return;

    const auto* plugin = lv2.plugin;
    const auto numPorts = lilv_plugin_get_num_ports(plugin);
    // Sized once, before pointers are taken: controlIn, controlOut and the plug-in's port
    // connections all point into these elements, and a later resize would break them.
    ports.resize(numPorts);
    for (uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* lilvPort = lilv_plugin_get_port_by_index(plugin, i);
        auto& port = ports[i];
        port.index = i;
        port.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, lilvPort));
        port.isInput = lilv_port_is_a(plugin, lilvPort, lv2.uri(LV2_CORE__InputPort));
        port.isAudio = lilv_port_is_a(plugin, lilvPort, lv2.uri(LV2_CORE__AudioPort));
        port.isControl = lilv_port_is_a(plugin, lilvPort, lv2.uri(LV2_CORE__ControlPort));
        port.isAtom = lilv_port_is_a(plugin, lilvPort, lv2.uri(LV2_ATOM__AtomPort));
        if (port.isAudio)
            port.audio.assign(blockSize, 0.0f);
        if (port.isAtom)
        {
            // 65536 bytes make 8192 words of 8 bytes, the same size the sequenceSize option
            // announces.
            port.atom.assign((size_t) sequenceSize / sizeof(uint64_t), 0);
            (port.isInput ? controlIn : controlOut) = &port;
        }
        if (port.isControl)
        {
            // lilv hands over a new node for the default, or null if the port declares none; the
            // control then starts at 0.
            LilvNode* fallback = nullptr;
            lilv_port_get_range(plugin, lilvPort, &fallback, nullptr, nullptr);
            port.control = fallback != nullptr ? lilv_node_as_float(fallback) : 0.0f;
            lilv_node_free(fallback);
        }
    }

    instance = lilv_plugin_instantiate(plugin, sampleRate, features.data());
    if (instance == nullptr)
        return;
    // Ports must be connected before the plug-in runs. One that is neither audio nor atom gets its
    // control float.
    for (auto& port : ports)
    {
        void* data = port.isAudio  ? (void*) port.audio.data()
                     : port.isAtom ? (void*) port.atom.data()
                                   : (void*) &port.control;
        lilv_instance_connect_port(instance, port.index, data);
    }
    lilv_instance_activate(instance);
}

Lv2Instance::~Lv2Instance()
{
    if (instance == nullptr)
        return;
    // A non-null instance has been activated by the constructor, so it is deactivated before it is
    // freed.
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
}

void Lv2Instance::sendPatchGet()
{
    pending.push_back({ Message::Kind::get, {}, 0.0f, {}, 0 });
}

// Takes the bare identifier, such as arpBpm; writeInputSequence() puts the plug-in's URI and a
// colon before it.
void Lv2Instance::sendPatchSet(const std::string& parameterId, float value)
{
    pending.push_back({ Message::Kind::set, parameterId, value, {}, 0 });
}

// The frame counts from the start of the next block, so it belongs between 0 and 511.
void Lv2Instance::sendMidi(std::vector<uint8_t> bytes, int64_t frame)
{
    pending.push_back({ Message::Kind::midi, {}, 0.0f, std::move(bytes), frame });
}

void Lv2Instance::run()
{
    writeInputSequence();
    auto* out = reinterpret_cast<LV2_Atom_Sequence*>(controlOut->atom.data());
    // An output sequence starts as an empty chunk whose size is the room the plug-in may fill.
    out->atom.type = lv2.urids.map(LV2_ATOM__Chunk);
    // The size leaves out the atom header: 65536 - 8 = 65528 bytes. It is set again for each block
    // because the plug-in writes its own sequence header over it.
    out->atom.size = (uint32_t) (controlOut->atom.size() * sizeof(uint64_t) - sizeof(LV2_Atom));
    lilv_instance_run(instance, blockSize);
    readOutputSequence();
}

void Lv2Instance::writeInputSequence()
{
    auto& urids = lv2.urids;
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &urids.mapFeature);
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(controlIn->atom.data()),
                              controlIn->atom.size() * sizeof(uint64_t));
    LV2_Atom_Forge_Frame sequence;
    // Unit 0 means that time stamps count audio frames. With nothing pending, this head alone is a
    // valid empty sequence.
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    // A sequence is in time order: the patch messages at frame 0 first, then the MIDI by frame.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Message& a, const Message& b) { return a.frame < b.frame; });
    // The sort is stable, so messages for the same frame arrive in the order they were sent: MIDI
    // queued for frame 0 ahead of a patch message stays ahead of it.
    for (const auto& message : pending)
    {
        if (message.kind == Message::Kind::midi)
        {
            lv2_atom_forge_frame_time(&forge, message.frame);
            lv2_atom_forge_atom(&forge, (uint32_t) message.midi.size(), urids.map(LV2_MIDI__MidiEvent));
            // Writes the bytes and pads them to 8: a 3-byte message takes 8 for the time stamp, 8
            // for the header and 3 + 5 for the body, 24 in all.
            lv2_atom_forge_write(&forge, message.midi.data(), (uint32_t) message.midi.size());
            continue;
        }
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&forge, 0);
        if (message.kind == Message::Kind::get)
        {
            // No subject: the request is for the plug-in instance itself, as Ardour sends it.
            lv2_atom_forge_object(&forge, &object, 0, urids.map(LV2_PATCH__Get));
        }
        else
        {
            lv2_atom_forge_object(&forge, &object, 0, urids.map(LV2_PATCH__Set));
            lv2_atom_forge_key(&forge, urids.map(LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, urids.map(lv2.pluginUri + ":" + message.parameterId));
            lv2_atom_forge_key(&forge, urids.map(LV2_PATCH__value));
            lv2_atom_forge_float(&forge, message.value);
        }
        // Closes the object; otherwise the following events would be counted in its size as well.
        lv2_atom_forge_pop(&forge, &object);
    }
    lv2_atom_forge_pop(&forge, &sequence);
    // Each message is delivered once.
    pending.clear();
}

void Lv2Instance::readOutputSequence()
{
    auto& urids = lv2.urids;
    const auto prefix = lv2.pluginUri + ":";
    const auto* out = reinterpret_cast<const LV2_Atom_Sequence*>(controlOut->atom.data());
    // Events last for one block, while reportedValues keeps the latest value of each parameter
    // across blocks.
    outputEvents.clear();
    LV2_ATOM_SEQUENCE_FOREACH(out, event)
    {
        const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&event->body));
        // Recorded before the filters below, so MIDI and other events show up too. The body is
        // copied because the next block reuses the buffer.
        outputEvents.push_back({ event->time.frames, urids.unmap(event->body.type),
                                 std::vector<uint8_t>(bytes, bytes + event->body.size) });
        if (event->body.type != urids.map(LV2_ATOM__Object) && event->body.type != urids.map(LV2_ATOM__Blank))
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
        if (object->body.otype != urids.map(LV2_PATCH__Set))
            continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // The 0 ends the list of keys; a key the object lacks leaves its pointer null.
        lv2_atom_object_get(object, urids.map(LV2_PATCH__property), &property, urids.map(LV2_PATCH__value), &value, 0);
        if (property == nullptr || value == nullptr || property->type != urids.map(LV2_ATOM__URID))
            continue;
        const auto uri = urids.unmap(reinterpret_cast<const LV2_Atom_URID*>(property)->body);
        if (uri.compare(0, prefix.size(), prefix) != 0)
            continue;
        // What follows the prefix is the identifier sendPatchSet() takes. Values of a type not
        // listed below leave the earlier report in place.
        const auto id = uri.substr(prefix.size());
        const auto* body = LV2_ATOM_BODY_CONST(value);
        if (value->type == urids.map(LV2_ATOM__Float))
            reportedValues[id] = *static_cast<const float*>(body);
        else if (value->type == urids.map(LV2_ATOM__Double))
            reportedValues[id] = (float) *static_cast<const double*>(body);
        else if (value->type == urids.map(LV2_ATOM__Int) || value->type == urids.map(LV2_ATOM__Bool))
            reportedValues[id] = (float) *static_cast<const int32_t*>(body);
    }
}

//==============================================================================
const void* Lv2Instance::portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type)
{
    // lilv calls this while saving to read a control input by symbol. An unknown symbol gets null
    // with size and type 0.
    auto& host = *static_cast<Lv2Instance*>(self);
    for (auto& port : host.ports)
    {
        if (port.isControl && port.isInput && port.symbol == symbol)
        {
            *size = sizeof(float);
            *type = host.lv2.urids.map(LV2_ATOM__Float);
            return &port.control;
        }
    }
    *size = 0;
    *type = 0;
    return nullptr;
}

void Lv2Instance::setPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type)
{
    auto& host = *static_cast<Lv2Instance*>(self);
    // Accepts just what portValue() hands out, a float; other types leave the port unchanged. The
    // plug-in sees the new value at its next run, through the connected pointer.
    if (size != sizeof(float) || type != host.lv2.urids.map(LV2_ATOM__Float))
        return;
    for (auto& port : host.ports)
        if (port.isControl && port.isInput && port.symbol == symbol)
            std::memcpy(&port.control, value, sizeof(float));
}

void Lv2Instance::saveState(const std::string& directory)
{
    auto& urids = lv2.urids;
    // Gathers the control inputs through portValue() and the plug-in's own state through its state
    // interface.
    LilvState* state = lilv_state_new_from_instance(lv2.plugin, instance, &urids.mapFeature, nullptr, nullptr, nullptr,
                                                    directory.c_str(), portValue, this,
                                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    lilv_state_save(lv2.world, &urids.mapFeature, &urids.unmapFeature, state, nullptr, directory.c_str(), "state.ttl");
    lilv_state_free(state);
}

void Lv2Instance::restoreState(const std::string& directory)
{
    LilvState* state =
        lilv_state_new_from_file(lv2.world, &lv2.urids.mapFeature, nullptr, (directory + "/state.ttl").c_str());
    if (state == nullptr)
        return;
    // Port values come back through setPortValue(). reportedValues does not change here, but when
    // a later run() reads new reports.
    lilv_state_restore(state, instance, setPortValue, this, 0, features.data());
    lilv_state_free(state);
}

std::vector<LilvNode*> Lv2Instance::presets()
{
    std::vector<LilvNode*> found;
    LilvNodes* related = lilv_plugin_get_related(lv2.plugin, lv2.uri(LV2_PRESETS__Preset));
    // Duplicated because the originals go with the collection; the caller must free each node
    // returned.
    LILV_FOREACH(nodes, i, related)
    found.push_back(lilv_node_duplicate(lilv_nodes_get(related, i)));
    lilv_nodes_free(related);
    return found;
}

std::vector<std::string> Lv2Instance::presetLabels()
{
    std::vector<std::string> labels;
    for (auto* preset : presets())
    {
        // A preset's label can sit in a file of its own that the bundle's manifest only points to,
        // so that file is loaded before the label is read.
        lilv_world_load_resource(lv2.world, preset);
        labels.push_back(lv2.stringOf(preset, LILV_NS_RDFS "label"));
        lilv_node_free(preset);
    }
    return labels;
}

bool Lv2Instance::loadPreset(const std::string& label)
{
    bool loaded = false;
    for (auto* preset : presets())
    {
        lilv_world_load_resource(lv2.world, preset);
        // The loop goes on after a match so that the remaining nodes are freed too; loaded keeps a
        // second preset with the same label from being applied.
        if (!loaded && lv2.stringOf(preset, LILV_NS_RDFS "label") == label)
        {
            if (LilvState* state = lilv_state_new_from_world(lv2.world, &lv2.urids.mapFeature, preset))
            {
                lilv_state_restore(state, instance, setPortValue, this, 0, features.data());
                lilv_state_free(state);
                loaded = true;
            }
        }
        lilv_node_free(preset);
    }
    return loaded;
}

} // namespace zotest

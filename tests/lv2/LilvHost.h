#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// A small LV2 host on lilv, the library DAWs such as Ardour host LV2 plug-ins with. The plug-in's
// parameters are patch properties: a host changes one with a patch:Set on the plug-in's control
// input, asks for them all with a patch:Get, and learns a value only from the patch:Set messages
// that the plug-in writes on its control output. Like a DAW, the host keeps the last value the
// plug-in reported for each property; that is what its controls show.
namespace zotest
{

class UridMap
{
public:
    UridMap();
    LV2_URID map(const std::string& uri);
    std::string unmap(LV2_URID urid) const;

    LV2_URID_Map mapFeature {};
    LV2_URID_Unmap unmapFeature {};

private:
    std::unordered_map<std::string, LV2_URID> ids;
    std::vector<std::string> uris { "" };
};

// The world with the built bundle loaded and the plug-in found in it.
class Lv2World
{
public:
    Lv2World(const std::string& bundleDirectory, const std::string& pluginUri);
    ~Lv2World();

    LilvNode* uri(const char* text) { return nodes.emplace_back(lilv_new_uri(world, text)); }
    // A single value of a property of a subject, as a string; empty when there is none.
    std::string stringOf(const LilvNode* subject, const char* property);
    // A property's numeric value, or the fallback when it has none.
    float floatOf(const LilvNode* subject, const char* property, float fallback);

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    std::string pluginUri;
    UridMap urids;

private:
    std::vector<LilvNode*> nodes;
};

class Lv2Instance
{
public:
    static constexpr int blockSize = 512;
    static constexpr double sampleRate = 48000.0;

    explicit Lv2Instance(Lv2World& world);
    ~Lv2Instance();

    bool isValid() const { return instance != nullptr; }

    // Messages for the plug-in's control input, delivered with the next block.
    void sendPatchGet();
    void sendPatchSet(const std::string& parameterId, float value);
    // A raw MIDI message for the plug-in's input, at a frame of the next block.
    void sendMidi(std::vector<uint8_t> bytes, int64_t frame);

    // Every event of the last block's output sequence: its frame, its atom type's URI and its body.
    struct OutputEvent
    {
        int64_t frame = 0;
        std::string type;
        std::vector<uint8_t> body;
    };
    const std::vector<OutputEvent>& lastOutput() const { return outputEvents; }

    // One block of audio; collects what the plug-in reports.
    void run();

    // Every value the plug-in has reported so far, by parameter identifier.
    const std::map<std::string, float>& reported() const { return reportedValues; }

    // The host's project: the plug-in's state saved to and read back from a folder.
    void saveState(const std::string& directory);
    void restoreState(const std::string& directory);
    // A preset of the bundle, chosen by its label; false if there is none of that name.
    bool loadPreset(const std::string& label);

    std::vector<std::string> presetLabels();

private:
    struct Port
    {
        uint32_t index = 0;
        std::string symbol;
        bool isInput = false, isAudio = false, isControl = false, isAtom = false;
        float control = 0.0f;
        std::vector<float> audio;
        std::vector<uint64_t> atom; // 8-byte aligned, as atoms must be
    };

    void writeInputSequence();
    void readOutputSequence();
    std::vector<LilvNode*> presets();

    static const void* portValue(const char* symbol, void* self, uint32_t* size, uint32_t* type);
    static void setPortValue(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);

    Lv2World& lv2;
    std::vector<Port> ports;
    Port* controlIn = nullptr;
    Port* controlOut = nullptr;

    struct Message
    {
        enum class Kind
        {
            get,
            set,
            midi
        } kind = Kind::get;
        std::string parameterId;
        float value = 0.0f;
        std::vector<uint8_t> midi;
        int64_t frame = 0;
    };
    std::vector<Message> pending;
    std::map<std::string, float> reportedValues;
    std::vector<OutputEvent> outputEvents;

    int32_t maxBlock = blockSize, minBlock = 1, sequenceSize = 65536;
    float rate = (float) sampleRate;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;

    LilvInstance* instance = nullptr;
};

} // namespace zotest

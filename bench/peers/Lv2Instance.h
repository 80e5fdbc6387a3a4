#pragma once

// One LV2 instrument loaded through lilv and driven offline: what JUCE-made and other LV2s ask of
// a host (URID map and unmap, options with the block lengths and the sample rate, bounded block
// length, a worker, a log), MIDI through the first atom input, stereo (or mono) audio out, and
// `run` timed alone with the thread's CPU clock.

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace peerbench
{

// The host side every instance shares: the lilv world and the URID table.
class Host
{
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    LilvWorld* world() const noexcept { return lilvWorld; }
    const LilvPlugin* plugin(const std::string& uri) const;
    std::uint32_t map(const char* uri);
    const char* unmap(std::uint32_t urid) const;

private:
    LilvWorld* lilvWorld = nullptr;
    std::map<std::string, std::uint32_t> ids;
    std::vector<std::string> names; // names[urid - 1]
};

struct RunCost
{
    double cpuSeconds = 0.0;
    float peak = 0.0f;
    bool finite = true;
};

class Instance
{
public:
    // Control inputs start at their defaults; `controls` overrides some by port symbol, and sets
    // parameters that are not ports by parameter messages.
    Instance(Host& host, const std::string& uri, double sampleRate, int blockSize,
             const std::map<std::string, float>& controls);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Note-ons (velocity 100) or note-offs at the start of the next block.
    void queueNotes(const std::vector<int>& notes, bool on);
    // Runs whole blocks for about `seconds`; `recorded`, when given, receives the left channel.
    RunCost run(double seconds, std::vector<float>* recorded = nullptr);

private:
    struct Worker;
    struct Features;
    void runBlock(RunCost& cost, std::vector<float>* recorded);

    Host& host;
    double rate;
    int block;
    LilvInstance* instance = nullptr;
    std::unique_ptr<Worker> worker;
    std::unique_ptr<Features> features;

    std::vector<std::vector<float>> audioOut, audioIn, cvPorts;
    std::vector<float> controlValues;
    std::vector<std::vector<std::uint64_t>> atomIn, atomOut; // 8-byte aligned sequences
    std::vector<std::pair<int, bool>> pendingNotes;
    std::vector<std::pair<std::uint32_t, float>> pendingParameters; // property, value
    LV2_Atom_Forge forge {};
    std::uint32_t midiEvent = 0, chunkType = 0, patchSet = 0, patchProperty = 0, patchValue = 0;
};

} // namespace peerbench

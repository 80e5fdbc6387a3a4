#pragma once

#include "JuceCompat.h"

#include "params/SettingsFeed.h"

#include <atomic>
#include <vector>

// What the audio thread reads of the parameter tree each block: for every row of the parameter
// table, its raw value and the settings field it writes, found once when the processor is made.
// A block then fills each settings record by one loop, with no identifier looked up.
//
// Everything is set in the constructor and never changes, so the audio thread and the message
// thread may read through it at once (the values themselves are the parameter tree's atomics).
class BlockParameters
{
public:
    using Raw = const std::atomic<float>*;

    // Throws std::out_of_range if the tree lacks one of the table's parameters.
    explicit BlockParameters(juce::AudioProcessorValueTreeState& tree);

    // How a raw value is read: as it is, rounded to the nearest integer (halves away from zero,
    // for choices and integer parameters), or as a switch that is on above one half.
    static float value(Raw raw) noexcept { return raw->load(std::memory_order_relaxed); }
    static int rounded(Raw raw) noexcept { return zt::params::rounded(value(raw)); }
    static bool isOn(Raw raw) noexcept { return zt::params::isOn(value(raw)); }

    // Every engine setting a parameter drives, but hold, which the processor combines with the
    // pedal; the mod wheel and pitch-bend come from MIDI and are left as they are.
    void readEngine(zt::EngineSettings& s) const noexcept { feed(engineLanes, s); }
    bool holdOn() const noexcept { return isOn(hold); }
    zt::ArpSettings arpSettings() const noexcept;
    // The effect settings; the host tempo is the caller's to fill in.
    zt::FxSettings fxSettings() const noexcept;

private:
    template <class Record>
    struct Lane
    {
        Raw raw;
        void (*write)(Record&, float raw) noexcept;
    };

    template <class Record>
    static void feed(const std::vector<Lane<Record>>& lanes, Record& record) noexcept
    {
        for (const auto& lane : lanes)
            lane.write(record, value(lane.raw));
    }

    std::vector<Lane<zt::EngineSettings>> engineLanes;
    std::vector<Lane<zt::ArpSettings>> arpLanes;
    std::vector<Lane<zt::FxSettings>> fxLanes;
    Raw hold = nullptr;
};

#include "BlockParameters.h"

#include "params/ParameterTable.h"

#include <stdexcept>
#include <string>

BlockParameters::BlockParameters(juce::AudioProcessorValueTreeState& tree)
{
    for (const auto& row : zt::params::table())
    {
        Raw raw = tree.getRawParameterValue(row.id);
        if (raw == nullptr)
            throw std::out_of_range(std::string("no parameter \"") + row.id + "\"");
        if (row.feed.engine != nullptr)
            engineLanes.push_back({ raw, row.feed.engine });
        if (row.feed.arp != nullptr)
            arpLanes.push_back({ raw, row.feed.arp });
        if (row.feed.fx != nullptr)
            fxLanes.push_back({ raw, row.feed.fx });
        if (std::string_view(row.id) == "hold")
            hold = raw;
    }
}

zt::ArpSettings BlockParameters::arpSettings() const noexcept
{
    zt::ArpSettings settings;
    feed(arpLanes, settings);
    return settings;
}

zt::FxSettings BlockParameters::fxSettings() const noexcept
{
    zt::FxSettings fx;
    feed(fxLanes, fx);
    return fx;
}

/*
 * Checks which parameters a random sound may change, and that draws stay inside the span the
 * factory bank uses for them. The first test pins the choice by id. The second works out the span
 * of fc by hand, sets some player settings to unusual values, then draws 40 sounds on one
 * processor and collects the distinct values per parameter; afterwards those settings must be
 * untouched and the collected values varied enough.
 */
#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"
#include "presets/RandomSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

namespace
{

TEST(RandomSound, LeavesThePlayersSettingsAlone)
{
    const std::pair<const char*, bool> cases[] = {
        { "fc", true },        { "wave", true },     { "tune", true },    { "revMix", true }, { "pm1s", true },
        { "fxEqBass", false }, { "fxRevOn", false }, { "vol", false },    { "t0", false },    { "t11", false },
        { "arpOn", false },    { "arpBpm", false },  { "arpOct", false }, { "hold", false },
    };
    for (const auto& [id, drawn] : cases)
        EXPECT_EQ(zt::takesPartInRandomSound(id), drawn) << id;
}

TEST(RandomSound, DrawsEveryInstrumentParameterWithinTheFactoryBanksSpan)
{
    ZTProcessor proc;
    // The span is the bank's: taken here from the presets and the defaults independently.
    auto* cutoff = proc.apvts.getParameter("fc");
    float lowest = 1.0f, highest = 0.0f;
    for (const auto& preset : zt::presets())
    {
        // A preset that does not name fc counts with 0.5, standing for the default, so Init takes
        // part in the span too.
        float value = 0.5f;
        for (const auto& [id, v] : preset.values)
            if (juce::String(id) == "fc")
                value = v;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    EXPECT_EQ(zt::factorySpan(*cutoff), juce::Range<float>(lowest, highest));

    // Settings that belong to the player, at values no draw would give.
    const std::pair<const char*, float> kept[] = { { "vol", 0.13f },  { "t3", 0.4f },   { "fxEqBass", 5.0f },
                                                   { "arpOn", 1.0f }, { "hold", 1.0f }, { "arpBpm", 77.0f } };
    for (const auto& [id, value] : kept)
        proc.apvts.getParameter(id)->setValueNotifyingHost(proc.apvts.getParameter(id)->convertTo0to1(value));

    // The fixed seed makes the 40 draws the same on each run, so the counts below do not vary by
    // chance.
    juce::Random random(3100);
    std::map<juce::String, std::set<float>> seen;
    for (int draw = 0; draw < 40; ++draw)
    {
        zt::drawRandomSound(proc, random);
        for (auto* p : proc.getParameters())
        {
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(p);
            const auto id = parameter->getParameterID();
            const float value = proc.v(id.toStdString());
            if (!zt::takesPartInRandomSound(id))
                continue;
            const auto span = zt::factorySpan(*parameter);
            // The margin allows for rounding when a value passes through the 0 to 1 form and back.
            EXPECT_GE(value, span.getStart() - 1e-5f) << id;
            EXPECT_LE(value, span.getEnd() + 1e-5f) << id;
            if (parameter->isDiscrete())
            {
                EXPECT_EQ(value, std::round(value)) << id;
            }
            seen[id].insert(value);
        }
    }
    for (const auto& [id, value] : kept)
        EXPECT_NEAR(proc.v(id), value, 1e-5f) << id;
    EXPECT_GT(seen["fc"].size(), 30u) << "a continuous control takes new values";
    // Whole values from start to end number one more than the length: a span of 1 to 4 has length
    // 3 and four waveforms.
    EXPECT_EQ(seen["wave"].size(), (size_t) zt::factorySpan(*proc.apvts.getParameter("wave")).getLength() + 1)
        << "every waveform the bank uses comes up";
}

} // namespace

// A host may move any continuous parameter from one end of its range to the other between two
// blocks (stepped automation, a controller moved fast, a program change while echoes ring). No
// such jump may make a burst that the settings on either side of it do not explain: the peak after
// the jump stays within four times (+12 dB) the louder of the steady levels before and after it.
//
// One case per continuous parameter and direction, run through the whole processor with a held
// four-note chord, with the parameter's own stage switched on alone (an engine parameter plays
// with no effect on).

#include "plugin/PluginProcessor.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double allowedBurst = 4.0; // +12 dB over the louder steady level

// Seconds of the held chord before the jump, of the window searched for a burst after it, and of
// the window after that in which the new setting is taken as steady.
constexpr double settleSeconds = 1.5, steadyBeforeSeconds = 0.5;
constexpr double burstSeconds = 1.5, steadyAfterSeconds = 0.5;

struct Setting
{
    const char* id;
    float value;
};

// What a parameter needs around it to be heard: its stage's switch and the settings that make
// the stage do something a jump could upset. Matched by identifier prefix, the first match wins.
struct StageContext
{
    const char* prefix;
    std::vector<Setting> settings;
};

const std::vector<StageContext>& stageContexts()
{
    // Three quarters of a +-12 dB range is +6 dB.
    static const std::vector<StageContext> contexts {
        { "fxEq", { { "fxEqOn", 1 }, { "fxEqBass", 6 }, { "fxEqTreb", 6 }, { "fxEqLmG", 6 }, { "fxEqHmG", 6 } } },
        { "fxCmp", { { "fxCmpOn", 1 } } },
        { "fxDlyTime", { { "fxDlyOn", 1 }, { "fxDlySync", 0 }, { "fxDlyReso", 0.5f }, { "fxDlyMix", 0.5f } } },
        { "fxDly", { { "fxDlyOn", 1 }, { "fxDlyReso", 0.5f }, { "fxDlyMix", 0.5f } } },
        { "fxRev", { { "fxRevOn", 1 } } },
        { "arp", { { "arpOn", 1 } } },
        { "r1f", { { "r1l", 1 } } },
        { "r2f", { { "r2l", 1 } } },
        { "r3f", { { "r3l", 1 } } },
        // A modulation amount acts through its slot's source: the triangle of MG1.
        { "pm1a", { { "pm1s", 1 } } },
        { "pm2a", { { "pm2s", 1 } } },
        { "pwma", { { "pwms", 1 }, { "wave", 5 } } },
        { "cm1a", { { "cm1s", 1 } } },
        { "cm2a", { { "cm2s", 1 } } },
        { "rm1a", { { "rm1s", 1 }, { "r1l", 1 }, { "r2l", 1 }, { "r3l", 1 } } },
        { "rm2a", { { "rm2s", 1 }, { "r1l", 1 }, { "r2l", 1 }, { "r3l", 1 } } },
        { "v1a", { { "v1s", 1 } } },
    };
    return contexts;
}

std::vector<Setting> contextOf(const std::string& id)
{
    for (const auto& context : stageContexts())
        if (id.rfind(context.prefix, 0) == 0)
            return context.settings;
    return {};
}

struct Jump
{
    std::string id;
    float from, to;
};

// How a case shows in gtest's listings and failure reports.
void PrintTo(const Jump& jump, std::ostream* os)
{
    *os << jump.id << " from " << jump.from << " to " << jump.to;
}

std::vector<Jump> everyJump()
{
    std::vector<Jump> jumps;
    for (const auto& row : zotest::expectedRows())
        if (row.kind == zotest::Kind::Float)
        {
            jumps.push_back({ row.id, row.start, row.end });
            jumps.push_back({ row.id, row.end, row.start });
        }
    return jumps;
}

std::string caseName(const testing::TestParamInfo<Jump>& info)
{
    return info.param.id + (info.param.from < info.param.to ? "_up" : "_down");
}

class ParameterJump : public testing::TestWithParam<Jump>
{
protected:
    ZTProcessor proc;

    void set(const std::string& id, float rawValue)
    {
        auto* p = proc.apvts.getParameter(id);
        ASSERT_NE(p, nullptr) << id;
        p->setValueNotifyingHost(p->convertTo0to1(rawValue));
    }

    // Runs whole blocks for the given time and returns the peak of both channels.
    float runFor(double seconds, juce::MidiBuffer midi = {})
    {
        const int blocks = (int) std::ceil(seconds * sampleRate / blockSize);
        float peak = 0.0f;
        for (int b = 0; b < blocks; ++b)
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            buffer.clear();
            proc.processBlock(buffer, midi);
            midi.clear();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float x = buffer.getSample(ch, i);
                    peak = std::isfinite(x) ? std::max(peak, std::fabs(x)) : INFINITY;
                }
        }
        return peak;
    }
};

TEST_P(ParameterJump, PeakStaysWithinFourTimesTheSteadyLevel)
{
    const Jump& jump = GetParam();
    for (const auto& setting : contextOf(jump.id))
        set(setting.id, setting.value);
    set(jump.id, jump.from);
    proc.prepareToPlay(sampleRate, blockSize);

    juce::MidiBuffer chord;
    for (int note : { 48, 52, 55, 59 })
        chord.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);

    runFor(settleSeconds - steadyBeforeSeconds, chord);
    const float before = runFor(steadyBeforeSeconds);
    set(jump.id, jump.to);
    const float burst = runFor(burstSeconds);
    const float after = runFor(steadyAfterSeconds);

    const float steady = std::max(before, after);
    // The figures go into the test report (--gtest_output=xml), to follow the margins over time.
    RecordProperty("steadyBefore", std::to_string(before));
    RecordProperty("peakAfterJump", std::to_string(burst));
    RecordProperty("steadyAfter", std::to_string(after));
    EXPECT_GT(steady, 1e-3f) << "the chord must sound for the jump to be judged";
    EXPECT_LE(burst, allowedBurst * steady) << jump.id << " from " << jump.from << " to " << jump.to << ": steady "
                                            << before << " before, " << after << " after";
}

INSTANTIATE_TEST_SUITE_P(EveryContinuousParameter, ParameterJump, testing::ValuesIn(everyJump()), caseName);

} // namespace

// With settings held still, no effect stage may make a sound grow beyond what its settings ask
// for: fed with the loudest thing the instrument plays (all 48 keys, the engine near its full
// scale), each stage at its extreme settings stays within its largest static boost (+1 dB), and
// 6 dB less input gives about 6 dB less output. A stage whose gain grows with the level it is
// fed runs away with hot input; this is what catches it.
#include "engine/Engine.h"
#include "fx/EffectChain.h"

#include "FxTestSignals.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace
{

struct Stereo
{
    std::vector<float> left, right;
};

// All 48 keys held at full volume for `seconds`, ensemble off: the engine's loudest static sound.
Stereo allKeys(double sampleRate, double seconds)
{
    zt::Engine engine;
    engine.settings.drift = 0.0f;
    engine.settings.ensOn = false;
    engine.settings.vol = 1.0f;
    engine.prepare(sampleRate);
    for (int key = 0; key < zt::Engine::numKeys; ++key)
        engine.keyOn(key);
    const int n = (int) (seconds * sampleRate);
    Stereo out { std::vector<float>((size_t) n), std::vector<float>((size_t) n) };
    for (int done = 0; done < n; done += 512)
        engine.render(out.left.data() + done, out.right.data() + done, std::min(512, n - done));
    return out;
}

double peakOf(const Stereo& s)
{
    double peak = 0.0;
    for (const auto* ch : { &s.left, &s.right })
        for (float x : *ch)
            peak = std::max(peak, (double) std::fabs(x));
    return peak;
}

Stereo scaled(Stereo s, float gain)
{
    for (auto* ch : { &s.left, &s.right })
        for (float& x : *ch)
            x *= gain;
    return s;
}

Stereo throughChain(const zt::FxSettings& settings, double sampleRate, Stereo s)
{
    auto chain = std::make_unique<zt::EffectChain>();
    chain->prepare(sampleRate);
    const int n = (int) s.left.size();
    for (int done = 0; done < n; done += 512)
        chain->process(s.left.data() + done, s.right.data() + done, std::min(512, n - done), settings);
    return s;
}

struct Case
{
    const char* name;
    zt::FxSettings settings;
    double largestBoostDb; // the most the stage's settings can add to a static sound
};

zt::FxSettings compressor()
{
    zt::FxSettings s;
    s.cmpOn = true;
    s.cmpAmt = 1.0f;
    s.cmpOut = 12.0f;
    s.cmpMix = 1.0f;
    return s;
}

// At full amount the compressor drives its input by +14 dB and divides by (gain - 1) / 1.5 + 1;
// its output stage adds +12 dB. With its controls at rest (unity) that is its largest gain.
double compressorLargestBoostDb()
{
    const double inputGain = std::pow(10.0, 14.0 / 20.0);
    const double divisor = (inputGain - 1.0) / 1.5 + 1.0;
    return fxtest::decibels(inputGain / divisor) + 12.0;
}

std::vector<Case> cases()
{
    return {
        // Two bands of +12 dB each, where the keys have most of their energy.
        { "bass and low mid", fxtest::equaliser(12.0f, 0.0f, 12.0f, 0.342f, 0.0f, 0.5f), 24.0 },
        { "bass and low mid at its bottom", fxtest::equaliser(12.0f, 0.0f, 12.0f, 0.0f, 0.0f, 0.5f), 24.0 },
        { "treble and high mid", fxtest::equaliser(0.0f, 12.0f, 0.0f, 0.5f, 12.0f, 0.0f), 24.0 },
        { "all four bands", fxtest::equaliser(12.0f, 12.0f, 12.0f, 0.342f, 12.0f, 0.3f), 48.0 },
        { "compressor", compressor(), compressorLargestBoostDb() },
    };
}

TEST(StaticExpansion, NoStageGrowsASoundBeyondItsSettings)
{
    for (double rate : { 22050.0, 48000.0, 192000.0 })
    {
        const Stereo input = allKeys(rate, 1.5);
        const Stereo quieter = scaled(input, 0.5f);
        const double inPeak = peakOf(input);
        ASSERT_GT(inPeak, 0.7) << "the keys play near full scale";
        for (const auto& c : cases())
        {
            const std::string where = std::string(c.name) + " at " + std::to_string((int) rate) + " Hz";
            const double outPeak = peakOf(throughChain(c.settings, rate, input));
            const double quieterPeak = peakOf(throughChain(c.settings, rate, quieter));
            const double boostDb = fxtest::decibels(outPeak / inPeak);
            const double dropDb = fxtest::decibels(outPeak / quieterPeak);
            EXPECT_LE(boostDb, c.largestBoostDb + 1.0) << where;
            EXPECT_GE(dropDb, 5.0) << where;
            EXPECT_LE(dropDb, 7.0) << where;
        }
    }
}

} // namespace

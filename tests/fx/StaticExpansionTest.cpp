// With settings held still, no effect stage may make a sound grow beyond what its settings ask
// for: fed with the loudest thing the instrument plays (all 48 keys, the engine near its full
// scale), each stage at its extreme settings stays within its largest static boost (+1 dB), and
// 6 dB less input gives about 6 dB less output. A stage whose gain grows with the level it is
// fed runs away with hot input; this is what catches it. The echo stages feed themselves back:
// for them the static bound is that a held sound settles, below what their loop gain allows.
#include "engine/Engine.h"
#include "fx/EffectChain.h"
#include "fx/TapeDelay.h"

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

double rmsOf(const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt(sum / (double) (to - from));
}

// A hot sine on both channels.
Stereo tone(double frequency, double sampleRate, double seconds)
{
    const int n = (int) (seconds * sampleRate);
    return { fxtest::sine(n, frequency, sampleRate, 0.9f), fxtest::sine(n, frequency, sampleRate, 0.9f) };
}

zt::FxSettings tapeDelay(float time, float freq, float reso, float flutter, float mix)
{
    zt::FxSettings s;
    s.dlyOn = true;
    s.dlySync = false;
    s.dlyTime = time;
    s.dlyRegen = 1.0f;
    s.dlyFreq = freq;
    s.dlyReso = reso;
    s.dlyFlut = flutter;
    s.dlyMix = mix;
    return s;
}

// The loop feeds at most largestFeedbackGain of the tape back, through a band-pass whose gain is
// at most 1, and the read is another such band-pass: at any one frequency the echoes add up to at
// most 1 / (1 - gain) times the input, on top of the dry part.
double tapeDelayLoopBound(const zt::FxSettings& s)
{
    const double dry = std::max(0.0, std::min(1.0, 2.0 - 2.0 * s.dlyMix));
    const double wet = std::max(0.0, std::min(1.0, 2.0 * s.dlyMix));
    return dry + wet / (1.0 - zt::TapeDelay::largestFeedbackGain);
}

zt::FxSettings reverb(float replace, float bigness)
{
    zt::FxSettings s;
    s.revOn = true;
    s.revRepl = replace;
    s.revBright = 1.0f;
    s.revDet = 1.0f;
    s.revBig = bigness;
    s.revMix = 1.0f;
    return s;
}

// The network's three mixing layers and its feedback mix each scale the four lines by exactly 2
// (each line minus the other three is twice an orthogonal mix), and the delays keep every
// frequency's size: one trip round the loop multiplies it by at most 8 x regen < 1. The input
// enters all four lines of both channels' first layers, so the lines' vector is at most
// 2 x attenuate / (1 - 8 x regen) times the two channels' input, and the output, an eighth of
// the sum of four lines two layers on, is no larger than that vector. Attenuate makes this 2.666
// whatever the replace. The two one-pole low-passes pass up to a / (2 - a) at the top of the band
// when their coefficient a is above 1 (bright, low rates), else at most 1.
double reverbLoopBound(const zt::FxSettings& s, double sampleRate)
{
    const double regen = 0.0625 + (1.0 - s.revRepl) * 0.0625;
    const double attenuate = (1.0 - 8.0 * regen) * 1.333;
    const double brightness = s.revBright - 1.0 + 1.00001;
    const double a = brightness * brightness / std::sqrt(sampleRate / 44100.0);
    const double lowPass = a > 1.0 ? a / (2.0 - a) : 1.0;
    return 2.0 * attenuate / (1.0 - 8.0 * regen) * lowPass * lowPass;
}

struct FeedbackCase
{
    const char* name;
    zt::FxSettings settings;
    bool tone; // a hot 1 kHz sine, a whole number of periods per echo, instead of the keys
};

std::vector<FeedbackCase> feedbackCases()
{
    return {
        // Resonance 0: the band-passes are nearly flat, every key partial goes round and round.
        { "tape delay flat, echo only", tapeDelay(0.1f, 0.55f, 0.0f, 0.0f, 1.0f), false },
        { "tape delay flat, dry and echo", tapeDelay(0.1f, 0.55f, 0.0f, 0.0f, 0.5f), false },
        { "tape delay resonant with flutter", tapeDelay(0.1f, 0.2f, 1.0f, 1.0f, 1.0f), false },
        { "tape delay at its shortest", tapeDelay(0.02f, 0.55f, 0.0f, 0.0f, 1.0f), false },
        // The worst case for an echo: a tone on one of the loop's resonances, 100 periods per echo.
        { "tape delay, tone on a resonance", tapeDelay(0.1f, 0.55f, 0.0f, 0.0f, 0.5f), true },
        { "reverb, shortest tail", reverb(1.0f, 1.0f), false },
        { "reverb, long tail", reverb(0.5f, 1.0f), false },
        { "reverb, small", reverb(0.5f, 0.0f), false },
    };
}

TEST(StaticExpansion, EchoStagesSettleBelowTheirLoopGain)
{
    constexpr double seconds = 6.0;
    for (double rate : { 22050.0, 48000.0, 192000.0 })
    {
        const Stereo keys = allKeys(rate, seconds);
        const Stereo hotTone = tone(1000.0, rate, seconds);
        const size_t span = 2 * (size_t) rate, end = keys.left.size();
        for (const auto& c : feedbackCases())
        {
            const std::string where = std::string(c.name) + " at " + std::to_string((int) rate) + " Hz";
            const Stereo& input = c.tone ? hotTone : keys;
            const Stereo out = throughChain(c.settings, rate, input);

            // Held still, the sound stops growing: over its last two seconds each channel is no
            // louder, against the input, than over the two before (a loop that keeps adding the
            // sound onto itself grows 4.4 dB from the fourth second to the sixth).
            auto gainOver = [&](const std::vector<float>& in, const std::vector<float>& o, size_t from)
            { return rmsOf(o, from, from + span) / rmsOf(in, from, from + span); };
            for (const auto* ch : { &out.left, &out.right })
            {
                const auto& in = ch == &out.left ? input.left : input.right;
                const double growthDb =
                    fxtest::decibels(gainOver(in, *ch, end - span) / gainOver(in, *ch, end - 2 * span));
                EXPECT_LE(growthDb, 1.0) << where;
            }

            // And it stays within the loop's law, for each channel over the last two seconds.
            const double inLeft = rmsOf(input.left, end - span, end);
            const double inRight = rmsOf(input.right, end - span, end);
            for (const auto* ch : { &out.left, &out.right })
            {
                const bool isLeft = ch == &out.left;
                const double outRms = rmsOf(*ch, end - span, end);
                const double bound = c.settings.dlyOn ? tapeDelayLoopBound(c.settings) * (isLeft ? inLeft : inRight)
                                                      : reverbLoopBound(c.settings, rate) * std::hypot(inLeft, inRight);
                EXPECT_LE(fxtest::decibels(outRms / bound), 1.0) << where << (isLeft ? ", left" : ", right");
            }

            // Its gain does not depend on how hot it is fed: 6 dB less in, about 6 dB less out.
            const Stereo quieter = throughChain(c.settings, rate, scaled(input, 0.5f));
            for (const auto* ch : { &out.left, &out.right })
            {
                const auto& quieterCh = ch == &out.left ? quieter.left : quieter.right;
                const double dropDb = fxtest::decibels(rmsOf(*ch, end - span, end) / rmsOf(quieterCh, end - span, end));
                EXPECT_GE(dropDb, 5.0) << where;
                EXPECT_LE(dropDb, 7.0) << where;
            }
        }
    }
}

} // namespace

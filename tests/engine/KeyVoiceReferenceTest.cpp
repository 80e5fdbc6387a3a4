// Two keys through their envelopes, KORG-35 filters and the lower/upper mix, against a slow,
// literal evaluation of the same laws written out sample by sample here. The waveform itself is
// taken from the engine (its divider arithmetic has a reference of its own), so any difference
// lies in the envelope, the filter coefficients, the filter step or the bus mix.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace zt::test
{
namespace
{

struct RefKey
{
    int key = 0;
    int stage = 0;
    double level = 0.0;
    double s1 = 0.0, s2 = 0.0, s3 = 0.0;
    double G = 0.0, alpha0 = 0.0, beta2 = 0.0, beta3 = 0.0;
};

double coefficientFor(double seconds, double constants, double sr)
{
    return 1.0 - std::exp(-1.0 / (seconds / constants * sr));
}

TEST(KeyVoiceReference, EnvelopeFilterAndMixFollowTheirLaws)
{
    auto engine = makeEngine();
    auto& s = engine->settings;
    s.wave = waveSawtooth;
    s.fc = 0.3f;
    s.peak = 0.85f;
    s.egInt = 0.5f;
    s.atk = 0.1f;
    s.dec = 0.15f;
    s.sus = 0.6f;
    s.rel = 0.12f;
    s.fbal = 0.4f;
    s.kbal = 0.3f;
    s.mg1f = 0.9f;
    s.cm1s = srcMg1Tri;
    s.cm1a = 0.3f;
    s.cm2s = srcWheel;
    s.cm2a = -0.2f;
    s.wheel = 0.5f;
    const double sr = engine->sampleRate;

    const double atkCoef = coefficientFor(0.002 * std::pow(5000.0, (double) s.atk), 1.609, sr);
    const double decCoef = coefficientFor(0.002 * std::pow(5000.0, (double) s.dec), 3.0, sr);
    const double relCoef = coefficientFor(0.002 * std::pow(5000.0, (double) s.rel), 3.0, sr);
    const double K = 1.85 * (double) s.peak + 0.1;

    std::array<RefKey, 2> keys {};
    keys[0].key = 5;  // lower half, octave 0
    keys[1].key = 31; // upper half, octave 2

    auto keyOn = [&](RefKey& k)
    {
        if (k.stage == 0)
            k.s1 = k.s2 = k.s3 = 0.0;
        k.stage = 1;
        engine->keyOn(k.key);
    };
    auto keyOff = [&](RefKey& k)
    {
        if (k.stage == 1 || k.stage == 2)
            k.stage = 3;
        engine->keyOff(k.key);
    };

    keyOn(keys[0]);
    keyOn(keys[1]);
    double worst = 0.0;
    int sounding = 0;
    bool lowerFellIdle = false;
    for (int n = 0; n < 9000; ++n)
    {
        if (n == 2500)
            keyOff(keys[1]);
        if (n == 2900)
            keyOn(keys[1]); // re-struck while releasing: keeps its filter states
        if (n == 4000)
            keyOff(keys[0]); // short release: the key falls idle and stops sounding
        if (n == 7000)
            keyOn(keys[0]); // from idle: filter states cleared

        render(*engine, 1);
        const auto& m = [&](int source) { return engine->modulationValue(source); };

        // Sub-rate update, on the first sample and every 16th after it, with the levels the keys
        // had before this sample's envelope step.
        if (n % 16 == 0)
        {
            const double base = std::log2(30.0) + 9.5 * (double) s.fc + 4.0 * (double) s.cm1a * m(s.cm1s)
                                + 4.0 * (double) s.cm2a * m(s.cm2s);
            for (auto& k : keys)
            {
                if (k.stage == 0)
                    continue;
                const double b = k.key >= 24 ? (double) s.fbal : -(double) s.fbal;
                double f = std::pow(2.0, base + k.key / 12 + b + 5.0 * (double) s.egInt * k.level);
                if (f < 20.0)
                    f = 20.0;
                else if (f > 0.45 * sr)
                    f = 0.45 * sr;
                const double g = std::tan(pi * f / sr);
                k.G = g / (1.0 + g);
                k.alpha0 = 1.0 / (1.0 - K * k.G + K * k.G * k.G);
                k.beta2 = (K - K * k.G) / (1.0 + g);
                k.beta3 = -1.0 / (1.0 + g);
            }
        }

        double lower = 0.0, upper = 0.0;
        for (auto& k : keys)
        {
            if (k.stage == 0)
                continue;
            if (k.stage == 1)
            {
                k.level += (1.25 - k.level) * atkCoef;
                if (k.level >= 1.0)
                {
                    k.level = 1.0;
                    k.stage = 2;
                }
            }
            else if (k.stage == 2)
            {
                k.level += ((double) s.sus - k.level) * decCoef;
            }
            else
            {
                k.level -= relCoef * k.level;
                if (k.level < 0.0001)
                {
                    k.level = 0.0;
                    k.stage = 0;
                    continue;
                }
            }
            const int p = k.key % 12, o = k.key / 12;
            const double x = rawKeyWaveform(s.wave, engine->masterOscillators().phase[(size_t) p],
                                            engine->masterOscillators().incEff[(size_t) p], o,
                                            dividerStages(o, s.dividerOffset), 0.5);
            const double d1 = (x - k.s1) * k.G;
            const double y1 = k.s1 + d1;
            k.s1 = y1 + d1;
            const double u = k.alpha0 * (y1 + k.beta2 * k.s2 + k.beta3 * k.s3);
            const double su = u > 3.0 ? 1.0 : u < -3.0 ? -1.0 : u * (u * u + 27.0) / (9.0 * u * u + 27.0);
            const double d2 = (su - k.s2) * k.G;
            const double y2 = k.s2 + d2;
            k.s2 = y2 + d2;
            const double d3 = (K * y2 - k.s3) * k.G;
            k.s3 = k.s3 + 2.0 * d3;
            (k.key < 24 ? lower : upper) += y2 * k.level;
        }
        const double expected =
            (lower * std::min(1.0 - (double) s.kbal, 1.0) + upper * std::min(1.0 + (double) s.kbal, 1.0)) * 0.2;

        for (const auto& k : keys)
        {
            ASSERT_EQ(engine->envStage[(size_t) k.key], k.stage) << "key " << k.key << " sample " << n;
            ASSERT_NEAR(engine->envLevel[(size_t) k.key], k.level, 1e-12) << "key " << k.key << " sample " << n;
        }
        worst = std::max(worst, std::abs(engine->lastKeyMix() - expected));
        if (std::abs(expected) > 0.01)
            ++sounding;
        if (n < 7000 && keys[0].stage == 0)
            lowerFellIdle = true;
    }
    EXPECT_LT(worst, 1e-9);
    EXPECT_GT(sounding, 4000) << "the comparison ran on a sounding signal";
    EXPECT_TRUE(lowerFellIdle) << "the lower key was struck again from idle";
}

} // namespace
} // namespace zt::test

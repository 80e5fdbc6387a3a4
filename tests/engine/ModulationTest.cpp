#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace zt::test
{
namespace
{

// Source values of `samples` consecutive samples.
std::vector<double> trace(Engine& engine, int source, int samples)
{
    std::vector<double> values;
    float l = 0.0f, r = 0.0f;
    for (int n = 0; n < samples; ++n)
    {
        engine.render(&l, &r, 1);
        values.push_back(engine.modulationValue(source));
    }
    return values;
}

TEST(ModulationSources, Mg1ShapesAgreeAtEveryPhase)
{
    EXPECT_EQ(mg1Triangle(0.0), -1.0);
    EXPECT_EQ(mg1Triangle(0.25), 0.0);
    EXPECT_EQ(mg1Triangle(0.5), 1.0);
    EXPECT_EQ(mg1Triangle(0.75), 0.0);

    auto engine = makeEngine();
    engine->settings.mg1f = 0.8f;
    float l, r;
    for (int n = 0; n < 20000; ++n)
    {
        engine->render(&l, &r, 1);
        const double phase = (engine->modulationValue(srcMg1Saw) + 1.0) / 2.0;
        ASSERT_NEAR(engine->modulationValue(srcMg1Tri), mg1Triangle(phase), 1e-12);
        ASSERT_EQ(engine->modulationValue(srcMg1Ramp), -engine->modulationValue(srcMg1Saw));
        ASSERT_EQ(engine->modulationValue(srcMg1Square), phase < 0.5 ? 1.0 : -1.0);
        ASSERT_EQ(engine->modulationValue(srcOff), 0.0);
    }
}

// Period in samples of a rising ramp from its wraps.
double rampPeriod(const std::vector<double>& x)
{
    std::vector<size_t> wraps;
    for (size_t n = 1; n < x.size(); ++n)
        if (x[n] < x[n - 1] - 0.5)
            wraps.push_back(n);
    if (wraps.size() < 2)
        return 0.0;
    return (double) (wraps.back() - wraps.front()) / (double) (wraps.size() - 1);
}

TEST(ModulationSources, ClockRatesFollowTheTenOctaveLaw)
{
    struct Case
    {
        float knob;
        double hz;
    };
    for (const Case c : { Case { 0.4f, 0.8 }, Case { 0.7f, 6.4 }, Case { 1.0f, 51.2 } })
    {
        auto engine = makeEngine();
        engine->settings.mg1f = c.knob;
        const int samples = (int) (2.5 * 48000.0 / c.hz);
        EXPECT_NEAR(rampPeriod(trace(*engine, srcMg1Saw, samples)), 48000.0 / c.hz, 1.0) << "MG1 at " << c.knob;

        // MG2: a sine at the same law (no fade delay), measured by its zero crossings.
        auto mg2 = makeEngine();
        mg2->settings.mg2f = c.knob;
        const auto sine = trace(*mg2, srcMg2, samples);
        std::vector<float> asFloat(sine.begin(), sine.end());
        EXPECT_NEAR(measureFrequency(asFloat, 48000.0, 0), c.hz, 1e-3 * c.hz) << "MG2 at " << c.knob;
    }
    EXPECT_NEAR(modulationRateHz(0.0), 0.05, 1e-15);
}

TEST(ModulationSources, Mg2FadesInOverFiveTimesItsDelay)
{
    auto engine = makeEngine();
    render(*engine, 1);
    ASSERT_EQ(engine->mg2Fade, 1.0);
    engine->settings.mg2d = 1.0f;
    engine->keyOn(10);
    EXPECT_EQ(engine->mg2Fade, 0.0);
    render(*engine, secondsToSamples(*engine, 2.5));
    EXPECT_NEAR(engine->mg2Fade, 0.5, 1e-6);
    // A legato key-on keeps the fade going.
    engine->keyOn(11);
    EXPECT_NEAR(engine->mg2Fade, 0.5, 1e-6);
    const int rest = renderUntil(
        *engine, [&] { return engine->mg2Fade >= 1.0; }, secondsToSamples(*engine, 3.0));
    EXPECT_NEAR(rest, secondsToSamples(*engine, 2.5), 2);
    EXPECT_LE(std::abs(engine->modulationValue(srcMg2)), 1.0);

    // After all keys are released the next key-on fades in again.
    engine->releaseAll();
    engine->keyOn(12);
    EXPECT_EQ(engine->mg2Fade, 0.0);

    // At the minimum delay the fade is immediate.
    engine->settings.mg2d = 0.001f;
    render(*engine, 1);
    EXPECT_EQ(engine->mg2Fade, 1.0);
}

TEST(ModulationSources, SampleAndHoldFollowsMg1InSmallSmoothedSteps)
{
    auto engine = makeEngine();
    engine->settings.shSrc = 1;
    engine->settings.shf = 1.0f;  // 51.2 Hz clock
    engine->settings.mg1f = 0.0f; // 0.05 Hz triangle
    render(*engine, 4800);
    double widest = 0.0;
    float l, r;
    for (int n = 0; n < 48000; ++n)
    {
        engine->render(&l, &r, 1);
        widest =
            std::max(widest, std::abs(engine->modulationValue(srcSampleHold) - engine->modulationValue(srcMg1Tri)));
    }
    EXPECT_LT(widest, 0.01);
}

TEST(ModulationSources, SampleAndHoldOfNoiseHoldsTheWhiteDrawOfEachClockTick)
{
    auto engine = makeEngine();
    engine->settings.shf = 0.5f; // 1.6 Hz: a tick every 30000 samples
    const int samples = 66000;
    const auto x = trace(*engine, srcSampleHold, samples);

    // The noise of every sample, and the clock's ticks with it.
    GeneratorReplay generator;
    const double clockStep = 0.05 * std::exp2(10.0 * 0.5) / 48000.0;
    double clock = 0.0;
    std::vector<std::pair<int, double>> ticks; // sample, white value sampled
    for (int n = 0; n < samples; ++n)
    {
        const double white = generator.nextSample();
        clock += clockStep;
        if (clock >= 1.0)
        {
            clock -= 1.0;
            ticks.emplace_back(n, white);
        }
    }
    ASSERT_EQ(ticks.size(), 2u);

    // Nothing is sampled before the first tick; the value moves from the tick on and settles on
    // the white draw of that sample, where it holds until the next tick.
    const auto first = (size_t) ticks[0].first, second = (size_t) ticks[1].first;
    EXPECT_EQ(x[first - 1], 0.0);
    EXPECT_NE(x[first], 0.0);
    EXPECT_NEAR(x[first], 0.02 * ticks[0].second, 1e-12);
    EXPECT_NEAR(x[second - 1], ticks[0].second, 1e-9);
    EXPECT_NEAR(x[second - 1], x[second - 1000], 1e-9);
    EXPECT_NEAR(x[x.size() - 1], ticks[1].second, 1e-6);
    EXPECT_GT(std::abs(ticks[0].second - ticks[1].second), 1e-3) << "two different draws were held";
}

// A slot that reads the noise (here the cutoff's, at no depth) keeps its filter running through
// silence, as a player hears it.
std::unique_ptr<Engine> makeNoiseReadingEngine()
{
    auto engine = makeEngine();
    engine->settings.cm1s = srcNoise;
    return engine;
}

TEST(ModulationSources, PinkNoiseIsBoundedAndDarkerThanWhite)
{
    auto engine = makeNoiseReadingEngine();
    const auto x = trace(*engine, srcNoise, 48000);
    double power = 0.0, diffPower = 0.0, widest = 0.0;
    for (size_t n = 1; n < x.size(); ++n)
    {
        power += x[n] * x[n];
        diffPower += (x[n] - x[n - 1]) * (x[n] - x[n - 1]);
        widest = std::max(widest, std::abs(x[n]));
    }
    const double rmsLevel = std::sqrt(power / (double) x.size());
    EXPECT_GT(rmsLevel, 0.05);
    EXPECT_LT(rmsLevel, 0.4);
    EXPECT_LT(widest, 1.0);
    // White noise would have twice its power in its first difference.
    EXPECT_LT(diffPower / power, 1.0);
}

TEST(ModulationSources, NoiseAndDriftShareTheGeneratorInTheirOrder)
{
    // After the twelve phase draws, each sample draws its noise first; every 16th sample the
    // drift then draws once per master (twice when it picks a new target).
    GeneratorReplay generator;
    const double white1 = generator.nextSample();
    const double white2 = generator.nextSample();

    // The pink filter from rest, by hand for two samples.
    const std::array<double, 6> pole { 0.99886, 0.99332, 0.969, 0.8665, 0.55, -0.7616 };
    const std::array<double, 6> gain { 0.0555179, 0.0750759, 0.153852, 0.3104856, 0.5329522, -0.016898 };
    std::array<double, 6> b {};
    double b6 = 0.0;
    auto pink = [&](double w)
    {
        double sum = 0.0;
        for (size_t i = 0; i < 6; ++i)
        {
            b[i] = pole[i] * b[i] + gain[i] * w;
            sum += b[i];
        }
        const double out = 0.11 * (sum + b6 + 0.5362 * w);
        b6 = 0.115926 * w;
        return out;
    };

    auto engine = makeNoiseReadingEngine();
    render(*engine, 1);
    EXPECT_NEAR(engine->modulationValue(srcNoise), pink(white1), 1e-15);
    render(*engine, 1);
    EXPECT_NEAR(engine->modulationValue(srcNoise), pink(white2), 1e-15);
}

TEST(ModulationSources, WheelSaturatesAtFullScale)
{
    struct Case
    {
        float wheel, modWheel;
        double expected;
    };
    const Case cases[] {
        { 0.8f, 0.5f, 1.0 }, { 0.3f, 0.5f, 0.8 }, { -1.0f, 0.0f, -1.0 }, { -0.9f, 0.4f, -0.5 }, { 1.0f, 1.0f, 1.0 }
    };
    for (const auto& c : cases)
    {
        auto engine = makeEngine();
        engine->settings.wheel = c.wheel;
        engine->settings.modWheel = c.modWheel;
        render(*engine, 1);
        EXPECT_NEAR(engine->modulationValue(srcWheel), c.expected, 1e-7) << c.wheel << " + " << c.modWheel;
    }
}

TEST(ModulationSources, PrepareKeepsTheGeneratorPhasesRunning)
{
    auto engine = makeEngine();
    engine->settings.mg1f = 0.6f;
    engine->settings.shf = 1.0f; // a tick every 938 samples
    render(*engine, 7000);
    const double before = engine->modulationValue(srcMg1Saw);
    const double smoothed = engine->modulationValue(srcSampleHold);
    engine->prepare(44100.0);
    render(*engine, 1);
    // The saw is 2 phi - 1: one step of the new rate further on, not back at the start.
    EXPECT_NEAR(engine->modulationValue(srcMg1Saw), before + 2.0 * modulationRateHz(0.6f) / 44100.0, 1e-12);
    // The sample-and-hold keeps its value too: one smoothing step moves it by 2 % of a jump at most.
    ASSERT_GT(std::abs(smoothed), 0.1);
    EXPECT_NEAR(engine->modulationValue(srcSampleHold), smoothed, 0.045);
}

// ---- GEG ----

TEST(Geg, DelayAttackAndReleaseTakeTheirKnobTimes)
{
    struct Case
    {
        float d, a, r;
    };
    for (const Case c : { Case { 0.0f, 0.0f, 0.0f }, Case { 0.5f, 0.5f, 0.3f }, Case { 0.3f, 0.2f, 0.6f } })
    {
        auto engine = makeEngine();
        auto& s = engine->settings;
        s.gegD = c.d;
        s.gegA = c.a;
        s.gegR = c.r;
        engine->keyOn(0);
        const double sr = engine->sampleRate;
        const int delay = renderUntil(
            *engine, [&] { return engine->gegStage == Engine::gegAttack; }, secondsToSamples(*engine, 12.0));
        EXPECT_NEAR(delay, (envelopeSeconds(c.d) - 0.002) * sr, 1.5) << "delay at " << c.d;
        const int attack = renderUntil(
            *engine, [&] { return engine->gegStage == Engine::gegSustain; }, secondsToSamples(*engine, 12.0));
        EXPECT_NEAR(attack, envelopeSeconds(c.a) * sr, 2.0 + 0.002 * envelopeSeconds(c.a) * sr) << "attack at " << c.a;
        EXPECT_EQ(engine->gegLevel, 1.0);

        // Sustain holds while the key is held; the last key-off releases.
        render(*engine, 2000);
        EXPECT_EQ(engine->gegStage, Engine::gegSustain);
        engine->keyOff(0);
        render(*engine, 1);
        EXPECT_EQ(engine->gegStage, Engine::gegRelease);
        // Release to -60 dB: ln 1000 of its three-per-knob-time constants.
        const int release = renderUntil(
            *engine, [&] { return engine->gegStage == Engine::gegIdle; }, secondsToSamples(*engine, 30.0));
        const double expected = envelopeSeconds(c.r) / 3.0 * std::log(1000.0) * sr;
        EXPECT_NEAR(release, expected, 2.0 + 0.002 * expected) << "release at " << c.r;
        EXPECT_EQ(engine->gegLevel, 0.0);
    }
}

TEST(Geg, KeyOffDuringTheAttackReleasesAndAutoRepeatCycles)
{
    auto engine = makeEngine();
    engine->settings.gegA = 0.5f;
    engine->keyOn(3);
    render(*engine, 100);
    ASSERT_EQ(engine->gegStage, Engine::gegAttack);
    engine->keyOff(3);
    EXPECT_EQ(engine->gegStage, Engine::gegRelease);

    // Auto-repeat: delay, attack, release over and over, long after the key is gone.
    auto cycling = makeEngine();
    auto& s = cycling->settings;
    s.gegAuto = true;
    s.gegD = 0.2f;
    s.gegA = 0.1f;
    s.gegR = 0.1f;
    cycling->keyOn(3);
    cycling->keyOff(3);
    EXPECT_EQ(cycling->gegStage, Engine::gegDelay);
    int attacks = 0, previous = cycling->gegStage;
    float l, r;
    for (int n = 0; n < 48000; ++n)
    {
        cycling->render(&l, &r, 1);
        ASSERT_NE(cycling->gegStage, Engine::gegSustain);
        if (cycling->gegStage == Engine::gegAttack && previous != Engine::gegAttack)
            ++attacks;
        previous = cycling->gegStage;
    }
    const double cycle =
        (envelopeSeconds(0.2) - 0.002) + envelopeSeconds(0.1) + envelopeSeconds(0.1) / 3.0 * std::log(1000.0);
    EXPECT_NEAR(attacks, 1.0 / cycle, 1.0);
    EXPECT_GE(attacks, 3);
}

TEST(Geg, HoldKeepsItInSustainUntilLetGo)
{
    auto engine = makeEngine();
    engine->settings.gegA = 0.0f;
    engine->settings.hold = true;
    engine->keyOn(8);
    render(*engine, 480);
    ASSERT_EQ(engine->gegStage, Engine::gegSustain);
    engine->keyOff(8);
    render(*engine, secondsToSamples(*engine, 0.5));
    EXPECT_EQ(engine->gegStage, Engine::gegSustain);
    EXPECT_EQ(engine->gegLevel, 1.0);
    engine->settings.hold = false;
    render(*engine, 1);
    EXPECT_EQ(engine->gegStage, Engine::gegRelease);
}

// ---- VCA slot and amplitude modulation ----

// Two engines that differ only in `set`, playing the same key; for each sample, the ratio of
// their levels before the final clip, together with the GEG level of that sample.
struct GainRun
{
    std::vector<double> ratio, geg;
};

GainRun gainAgainstPlain(const std::function<void(EngineSettings&)>& set)
{
    auto plain = makeEngine();
    auto modulated = makeEngine();
    for (auto* e : { plain.get(), modulated.get() })
    {
        e->settings.gegA = 0.5f;
        e->settings.gegR = 0.4f;
        e->settings.vol = 0.3f; // stays well inside the clip
        e->keyOn(14);
        e->keyOn(26);
    }
    set(modulated->settings);
    GainRun run;
    float pl, pr, ml, mr;
    for (int n = 0; n < 24000; ++n)
    {
        if (n == 12000)
        {
            plain->releaseAll();
            modulated->releaseAll();
        }
        plain->render(&pl, &pr, 1);
        modulated->render(&ml, &mr, 1);
        if (std::abs(pl) > 0.01f)
        {
            run.ratio.push_back(unclip(ml) / unclip(pl));
            run.geg.push_back(plain->gegLevel);
        }
    }
    return run;
}

TEST(GainModulation, VcaSlotFollowsOrInvertsTheGegAndAmOffHalves)
{
    struct Case
    {
        const char* name;
        std::function<void(EngineSettings&)> set;
        std::function<double(double)> expected; // of the GEG level
    };
    const Case cases[] {
        { "VCA1 follows the GEG",
          [](EngineSettings& s)
          {
              s.v1s = srcGeg;
              s.v1a = 1.0f;
          },
          [](double g) { return g; } },
        { "VCA1 inverts the GEG",
          [](EngineSettings& s)
          {
              s.v1s = srcGeg;
              s.v1a = -1.0f;
          },
          [](double g) { return 1.0 - g; } },
        { "half a VCA slot mixes in half",
          [](EngineSettings& s)
          {
              s.v1s = srcGeg;
              s.v1a = 0.5f;
          },
          [](double g) { return 0.5 * g + 0.5; } },
        { "a bipolar source is mapped onto 0..1",
          [](EngineSettings& s)
          {
              s.v1s = srcWheel;
              s.wheel = 0.0f;
              s.v1a = 1.0f;
          },
          [](double) { return 0.5; } },
        { "AM with source Off halves the output",
          [](EngineSettings& s)
          {
              s.amSrc = srcOff;
              s.amD = 1.0f;
          },
          [](double) { return 0.5; } },
        { "AM with a source at +1 leaves it",
          [](EngineSettings& s)
          {
              s.amSrc = srcWheel;
              s.wheel = 1.0f;
              s.amD = 1.0f;
          },
          [](double) { return 1.0; } },
        { "AM with a source at -1 and half depth",
          [](EngineSettings& s)
          {
              s.amSrc = srcWheel;
              s.wheel = -1.0f;
              s.amD = 0.5f;
          },
          [](double) { return 0.5; } },
    };
    for (const auto& c : cases)
    {
        const auto run = gainAgainstPlain(c.set);
        ASSERT_GT(run.ratio.size(), 1000u) << c.name;
        double worst = 0.0;
        for (size_t i = 0; i < run.ratio.size(); ++i)
            worst = std::max(worst, std::abs(run.ratio[i] - c.expected(run.geg[i])));
        EXPECT_LT(worst, 1e-4) << c.name;
    }
}

} // namespace
} // namespace zt::test

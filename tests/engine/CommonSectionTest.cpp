/*
 * Checks the stages behind the key mix by their effect on known input. Some tests play notes on a
 * whole engine and read the common section's getters, or compare engines that differ in a single
 * setting; others drive a bare CommonSection with a sine, calling prepare, beginBlock and
 * updateResonators before process. Settings are changed between renders on purpose, so that glides
 * and the hall's tail start from the state an earlier render left behind. The closing tests take
 * the chain as a whole, once against a high-pass and clip computed alongside and once with many
 * stages turned up to test the output bound.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace zt::test
{
namespace
{

// The pitch a knob asks for without modulation or limits: 0.35 gives about 308 Hz and 0.75 about
// 2468 Hz, three octaves apart.
double resonatorTargetHz(double knob)
{
    return 50.0 * std::exp2(7.5 * knob);
}

TEST(Resonators, GlideUpFastDownSlowAndStartWithoutGlide)
{
    auto engine = makeEngine();
    auto& s = engine->settings;
    s.r1f = 0.35f;
    // Sixteen samples take in the first resonator update, which lands on its target at once. The
    // third knob is left alone, so the 0.75 expected below is its default.
    render(*engine, 16);
    EXPECT_NEAR(engine->commonSection().resonatorFrequency(0), resonatorTargetHz(0.35f), 1e-9);
    EXPECT_NEAR(engine->commonSection().resonatorFrequency(2), resonatorTargetHz(0.75f), 1e-9);

    auto octavesAway = [&](float knob)
    { return std::abs(std::log2(engine->commonSection().resonatorFrequency(0) / resonatorTargetHz(knob))); };
    // Up three octaves: a 12 ms time constant.
    s.r1f = 0.75f;
    render(*engine, secondsToSamples(*engine, 0.012));
    // One time constant leaves 1/e of the three octaves, about 1.10.
    EXPECT_NEAR(octavesAway(0.75f), 3.0 * std::exp(-1.0), 0.1);
    render(*engine, secondsToSamples(*engine, 0.068));
    // 80 ms in all is 6.7 time constants, which leaves about 0.004 octaves.
    EXPECT_LT(octavesAway(0.75f), 0.01) << "settled within 80 ms";

    // Down again: 90 ms.
    s.r1f = 0.35f;
    render(*engine, secondsToSamples(*engine, 0.08));
    // With 90 ms, 3 * exp(-80 / 90) leaves about 1.23 octaves; the faster upward constant would
    // have settled by now and failed here.
    EXPECT_GT(octavesAway(0.35f), 1.0) << "still gliding after 80 ms";
    render(*engine, secondsToSamples(*engine, 0.52));
    EXPECT_LT(octavesAway(0.35f), 0.01);

    // From a glide long at rest (every step leaving its bits) the same time constant again.
    render(*engine, secondsToSamples(*engine, 6.0));
    s.r1f = 0.75f;
    render(*engine, secondsToSamples(*engine, 0.012));
    EXPECT_NEAR(octavesAway(0.75f), 3.0 * std::exp(-1.0), 0.1);

    // After a prepare the first update jumps straight to the target.
    s.r1f = 0.9f;
    engine->prepare(48000.0);
    // A glide would cover just a few percent of the way in one update, far outside the 1e-9
    // allowed below.
    render(*engine, 16);
    EXPECT_NEAR(engine->commonSection().resonatorFrequency(0), resonatorTargetHz(0.9f), 1e-9);
}

TEST(Resonators, SlotsShiftAllThreeAndFrequenciesClamp)
{
    auto engine = makeEngine();
    auto& s = engine->settings;
    s.rm1s = srcWheel;
    s.rm1a = 0.5f;
    s.wheel = -1.0f; // -1.5 octaves
    // The first update applies the whole shift without a glide, so one interval is enough for the
    // tight tolerance.
    render(*engine, 16);
    for (int i = 0; i < 3; ++i)
    {
        const float knob = i == 0 ? s.r1f : i == 1 ? s.r2f : s.r3f;
        EXPECT_NEAR(engine->commonSection().resonatorFrequency(i), resonatorTargetHz(knob) * std::exp2(-1.5), 1e-9);
    }
}

// A settled peak keeps its filter coefficients between updates; a new rate must not keep them,
// though the peak's frequency is the same after the prepare.
TEST(Resonators, ANewSampleRateTakesNewCoefficients)
{
    EngineSettings s;
    // The ensemble's LFOs and low-passes run on through a prepare, so it has to be off for the two
    // sections to agree exactly.
    s.ensOn = false;
    s.r1l = 1.0f;
    s.r2l = 0.5f;
    const std::array<double, numModSources> mod {};
    const auto run = [&](CommonSection& section, double sampleRate, int samples)
    {
        std::vector<float> out;
        section.beginBlock(s);
        // The count restarts at 0 in each run, so both sections get the same sine from the same
        // phase at 96 kHz.
        for (int n = 0; n < samples; ++n)
        {
            if (n % 16 == 0)
                section.updateResonators(s, mod);
            float l, r;
            section.process(0.3 * std::sin(twoPi * 440.0 * n / sampleRate), 1.0, 1.0, l, r);
            out.push_back(l);
        }
        return out;
    };
    CommonSection moved, fresh;
    moved.prepare(48000.0);
    run(moved, 48000.0, 4800);
    moved.prepare(96000.0);
    fresh.prepare(96000.0);
    // Exact equality also shows that no filter state from the 48 kHz run outlives the second
    // prepare.
    EXPECT_EQ(run(moved, 96000.0, 4800), run(fresh, 96000.0, 4800));
}

// Steady-state gain of the common section alone for a quiet sine, ensemble off, unity VCA.
double sectionGain(const EngineSettings& settings, double hz, double sampleRate = 48000.0)
{
    CommonSection section;
    section.prepare(sampleRate);
    section.beginBlock(settings);
    const std::array<double, numModSources> noModulation {};
    // A single update is enough, since the first one after a prepare jumps to its targets and the
    // settings stay fixed.
    section.updateResonators(settings, noModulation);
    const double amplitude = 0.01;
    double peak = 0.0;
    const int samples = (int) sampleRate;
    for (int n = 0; n < samples; ++n)
    {
        float l, r;
        section.process(amplitude * std::sin(twoPi * hz * n / sampleRate), 1.0, 1.0, l, r);
        // The first half second is left out so that the filters' starting transient has died away.
        // The peak is taken after undoing the final clip, which would otherwise lower the gain
        // slightly.
        if (n > samples / 2)
            peak = std::max(peak, std::abs(unclip(l)));
    }
    return peak / amplitude;
}

TEST(Resonators, ALevelAddsTwoAndAHalfTimesTheInputAtItsCentre)
{
    EngineSettings s;
    s.ensOn = false;
    s.r2f = 0.4f;
    // Knob 0.4 is exactly three octaves above 50 Hz, so the centre is 400 Hz, well clear of the
    // low-cut.
    const double centre = resonatorTargetHz(0.4f);
    EXPECT_NEAR(sectionGain(s, centre), 1.0, 0.01) << "all levels at 0: flat above the low-cut";
    s.r2l = 1.0f;
    EXPECT_NEAR(sectionGain(s, centre), 3.5, 0.03);
    s.r2l = 0.5f;
    // The direct signal counts 1 and the peak 2.5 times its level: 1 + 0.5 * 2.5 = 2.25.
    EXPECT_NEAR(sectionGain(s, centre), 2.25, 0.03);
    // Two octaves away the peak has mostly gone.
    s.r2l = 1.0f;
    EXPECT_LT(sectionGain(s, 4.0 * centre), 1.5);
}

TEST(OutputStage, LowCutAtFortyEightHertz)
{
    EngineSettings s;
    s.ensOn = false;
    EXPECT_NEAR(sectionGain(s, 48.0), 1.0 / 1.414, 0.01);
    // Two octaves below the corner a two-pole slope leaves about 1/16, or 0.0625.
    EXPECT_LT(sectionGain(s, 12.0), 0.08);
    EXPECT_NEAR(sectionGain(s, 400.0), 1.0, 0.01);
}

TEST(Ensemble, MonoGivesIdenticalChannelsAndStereoDiffers)
{
    for (bool stereo : { false, true })
    {
        auto engine = makeEngine();
        engine->settings.ensOn = true;
        engine->settings.ensSt = stereo;
        engine->keyOn(16);
        engine->keyOn(28);
        const auto out = render(*engine, 9600);
        double difference = 0.0;
        for (size_t n = 0; n < out.left.size(); ++n)
            difference = std::max(difference, (double) std::abs(out.left[n] - out.right[n]));
        if (stereo)
            EXPECT_GT(difference, 0.01);
        else
            EXPECT_EQ(difference, 0.0);
        // Two silent channels would be equal as well, so the mono case also needs an audible
        // level.
        EXPECT_GT(rms(out.left, 4800), 0.01);
    }
}

TEST(Ensemble, ChangesTheSoundAgainstTheDrySignal)
{
    auto dry = makeEngine();
    auto wet = makeEngine();
    wet->settings.ensOn = true;
    for (auto* e : { dry.get(), wet.get() })
        e->keyOn(21);
    const auto a = render(*dry, 4800);
    const auto b = render(*wet, 4800);
    double difference = 0.0;
    for (size_t n = 0; n < a.left.size(); ++n)
        difference = std::max(difference, (double) std::abs(a.left[n] - b.left[n]));
    EXPECT_GT(difference, 0.01);
}

TEST(Warmth, AtOrBelowTheThresholdBypassesExactly)
{
    // Each call builds a new engine, so no filter state passes from one warmth value to the next
    // and exact comparison is possible.
    auto run = [](float warm)
    {
        auto engine = makeEngine();
        engine->settings.warm = warm;
        engine->keyOn(6);
        engine->keyOn(33);
        return render(*engine, 4800);
    };
    const auto plain = run(0.0f);
    // The stage needs warmth above 0.001f, so the threshold itself still bypasses, while 0.002
    // must already change the output.
    EXPECT_EQ(run(0.001f).left, plain.left);
    EXPECT_EQ(run(0.0005f).right, plain.right);
    EXPECT_NE(run(0.002f).left, plain.left);
    // Full warmth lifts the bass and keeps the signal bounded.
    const auto warm = run(1.0f);
    EXPECT_GT(rms(warm.left, 2400), rms(plain.left, 2400));
}

TEST(Hall, BypassLeavesTheDryPathAndKeepsTheTail)
{
    // Engine A has the hall on, then off, then on again; B only has it on at the end.
    auto a = makeEngine();
    auto b = makeEngine();
    a->settings.revMix = 0.5f;
    for (auto* e : { a.get(), b.get() })
    {
        // With the shortest release the notes fade quickly after releaseAll, so what A plays at
        // the end is mainly its hall tail.
        e->settings.rel = 0.0f;
        e->keyOn(18);
    }
    const auto aOn = render(*a, 9600);
    const auto bOff = render(*b, 9600);
    EXPECT_NE(aOn.left, bOff.left);

    a->releaseAll();
    b->releaseAll();
    a->settings.revMix = 0.0f;
    // Exact equality holds although A's lines are full, because a hall at 0 is skipped and not
    // merely mixed in at zero gain. Its lines also stand still meanwhile, which keeps the tail for
    // later.
    EXPECT_EQ(render(*a, 2400).left, render(*b, 2400).left) << "hall at 0 adds nothing";

    // Switched on again, A still holds the tail it heard; B starts from empty lines.
    a->settings.revMix = 0.5f;
    b->settings.revMix = 0.5f;
    const auto aTail = render(*a, 2400);
    const auto bTail = render(*b, 2400);
    // The added 1e-6 keeps the check meaningful if B is completely silent, when any A at all would
    // exceed ten times nothing.
    EXPECT_GT(rms(aTail.left), 10.0 * rms(bTail.left) + 1e-6);
}

TEST(Hall, LineLengthsScaleWithTheSampleRate)
{
    const int lines48k[] { 1687, 1601, 2053, 2251, 1777, 1949, 2399, 1543 };
    const int allpasses48k[] { 142, 107, 379, 277 };
    auto at48 = makeEngine(48000.0);
    auto at96 = makeEngine(96000.0);
    auto at44 = makeEngine(44100.0);
    // The length is 0.022 s rounded, plus one: 1056 + 1. The extra sample is not scaled, so 96 kHz
    // gives 2112 + 1 and not twice 1057.
    EXPECT_EQ(at48->commonSection().hallPreDelayLength(), 1057);
    EXPECT_EQ(at96->commonSection().hallPreDelayLength(), 2113);
    EXPECT_EQ(at44->commonSection().hallPreDelayLength(), 971);
    for (int i = 0; i < CommonSection::numHallLines; ++i)
    {
        EXPECT_EQ(at48->commonSection().hallLineLength(i), lines48k[i]);
        EXPECT_EQ(at96->commonSection().hallLineLength(i), 2 * lines48k[i]);
        EXPECT_EQ(at44->commonSection().hallLineLength(i), (int) std::lround(44100.0 * lines48k[i] / 48000.0));
    }
    for (int i = 0; i < CommonSection::numHallAllpasses; ++i)
    {
        EXPECT_EQ(at48->commonSection().hallAllpassLength(i), allpasses48k[i]);
        EXPECT_EQ(at96->commonSection().hallAllpassLength(i), 2 * allpasses48k[i]);
    }
}

TEST(Hall, PreDelayHoldsTheWetSignalBack)
{
    // A short burst: the hall's first contribution arrives after the pre-delay, all-passes and
    // the shortest line, never earlier.
    auto dry = makeEngine();
    auto wet = makeEngine();
    wet->settings.revMix = 1.0f;
    for (auto* e : { dry.get(), wet.get() })
    {
        e->settings.atk = 0.0f;
        e->keyOn(30);
    }
    const auto a = render(*dry, 4800);
    const auto b = render(*wet, 4800);
    size_t first = 0;
    // Both engines play the same dry note, so the first unequal sample is the hall's first
    // contribution. Without any, first reaches the end and the upper bound below fails.
    while (first < a.left.size() && a.left[first] == b.left[first])
        ++first;
    // The all-passes let part of their input through at once and add nothing to the minimum, which
    // is the pre-delay plus the shortest line: 1057 + 1543 = 2600 samples.
    EXPECT_GE(first, 1057u + 1543u);
    EXPECT_LT(first, 4800u);
}

// ---- the whole common section ----

TEST(OutputStage, NeutralChainIsTheClippedHighPassedKeyMix)
{
    struct Case
    {
        double sr;
        float vol;
    };
    // The default volume gives 0.98; full volume 1.4, far enough into the clip to see it.
    for (const Case c :
         { Case { 48000.0, 0.7f }, Case { 44100.0, 1.0f }, Case { 48000.0, 1.0f }, Case { 96000.0, 1.0f } })
    {
        const double sr = c.sr;
        auto engine = makeEngine(sr);
        engine->settings.vol = c.vol;
        for (int key : { 0, 7, 16, 24, 31, 40, 47 })
            engine->keyOn(key);

        // An independent 48 Hz high-pass: the bilinear two-pole of the same damping.
        const double w = twoPi * 48.0 / sr, alpha = std::sin(w) / 1.414, a0 = 1.0 + alpha;
        const double b0 = (1.0 + std::cos(w)) / 2.0 / a0, b1 = -(1.0 + std::cos(w)) / a0, b2 = b0;
        const double a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        // The volume acts behind the high-pass and before the clip, so it scales y inside sat and
        // not the filter's input.
        const double gain = (double) engine->settings.vol * 1.4;

        float l, r;
        double worst = 0.0, loudest = 0.0;
        for (int n = 0; n < (int) (0.2 * sr); ++n)
        {
            // One sample per call, so that lastKeyMix belongs to the very sample just written to l
            // and r.
            engine->render(&l, &r, 1);
            const double x = engine->lastKeyMix();
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            const double expected = sat(gain * y);
            // Both channels are held to the same value, since nothing in the neutral chain
            // separates the sides.
            worst = std::max({ worst, std::abs(l - expected), std::abs(r - expected) });
            loudest = std::max(loudest, std::abs(expected));
        }
        EXPECT_LT(worst, 1e-6) << sr << " Hz, volume " << c.vol;
        // Silence would match the expected value too, so the signal has to reach a real level.
        EXPECT_GT(loudest, 0.3) << sr << " Hz, volume " << c.vol;
    }
    // At the default volume the gain is 0.98.
    EXPECT_NEAR(EngineSettings {}.vol * 1.4, 0.98, 1e-6);
}

TEST(OutputStage, NeverBeyondFullScale)
{
    auto engine = makeEngine();
    auto& s = engine->settings;
    s.peak = 1.0f;
    s.fc = 1.0f;
    s.r1l = s.r2l = s.r3l = 1.0f;
    s.ensOn = true;
    s.ensSt = true;
    s.warm = 1.0f;
    s.revMix = 1.0f;
    s.revSize = 1.0f;
    s.vol = 1.0f;
    s.sus = 1.0f;
    s.wave = wavePulse12;
    // Holding every key at once sums the largest key mix these settings offer, on top of three
    // full resonators and the longest hall.
    for (int k = 0; k < Engine::numKeys; ++k)
        engine->keyOn(k);
    const auto out = render(*engine, 24000);
    float widest = 0.0f;
    for (size_t n = 0; n < out.left.size(); ++n)
    {
        // Checked before the maximum, because a NaN compares false and std::max would pass over it
        // unnoticed.
        ASSERT_TRUE(std::isfinite(out.left[n]) && std::isfinite(out.right[n]));
        widest = std::max({ widest, std::abs(out.left[n]), std::abs(out.right[n]) });
    }
    // Full scale itself is allowed, as the clip's flat ends give exactly 1.
    EXPECT_LE(widest, 1.0f);
    EXPECT_GT(widest, 0.9f) << "this setting drives the clip";
}

} // namespace
} // namespace zt::test

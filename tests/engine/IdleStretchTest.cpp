// An idle engine runs the samples between two sub-rate updates as one stretch, its running state
// in registers. Whatever it computes must be what the plain step, one sample at a time, computes:
// the same output, the same masters, the same modulation values and the same random draws, which
// the notes played after the silence would reveal. Random patches and slicings, both lane widths.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

namespace zt::test
{
namespace
{

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A patch with what runs on while silent drawn at random: clocks, fade, sample and hold, the GEG
// (auto-repeating or releasing), drift, and pitch slots that either cannot move the pitch (zero
// depth on any source, or the off or wheel source at any depth) or do.
void randomPatch(EngineSettings& s, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), bipolar(-1.0f, 1.0f);
    std::uniform_int_distribution<int> source(srcOff, srcWheel);
    const auto chance = [&](float p) { return unit(random) < p; };

    s.wave = std::uniform_int_distribution<int>(0, 5)(random);
    s.drift = chance(0.3f) ? 0.0f : unit(random);
    s.tune = chance(0.5f) ? 0.0f : bipolar(random);
    for (auto& t : s.temper)
        t = chance(0.7f) ? 0.0f : bipolar(random);
    s.mg1f = unit(random);
    s.mg2f = unit(random);
    s.shf = unit(random);
    s.mg2d = chance(0.5f) ? 0.0f : unit(random);
    s.shSrc = chance(0.5f) ? 1 : 0;
    s.gegAuto = chance(0.5f);
    s.gegD = 0.3f * unit(random);
    s.gegA = 0.3f * unit(random);
    s.gegR = 0.4f * unit(random);
    s.rel = 0.15f * unit(random);
    s.ensOn = chance(0.6f);
    s.revMix = chance(0.1f) ? 0.3f : 0.0f; // the hall takes seconds to fall silent
    s.wheel = chance(0.5f) ? 0.0f : bipolar(random);
    s.pitchBend = chance(0.6f) ? 0.0f : 2.0f * bipolar(random);
    for (auto [slot, amount] : { std::pair { &s.pm1s, &s.pm1a }, std::pair { &s.pm2s, &s.pm2a } })
    {
        // Zero depths of either sign on any source, some depth on a source that stays put, and
        // now and then a slot that moves the pitch.
        *slot = source(random);
        const int kind = std::uniform_int_distribution<int>(0, 6)(random);
        *amount = kind <= 1 ? 0.0f : kind <= 3 ? -0.0f : bipolar(random);
        if (kind == 4 || kind == 5)
            *slot = kind == 4 ? srcOff : srcWheel;
    }
    s.rm1s = source(random);
    s.rm1a = bipolar(random);
    s.cm1s = source(random);
    s.cm1a = 0.3f * bipolar(random);
}

struct IdleRun
{
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<float> left, right;
    bool reachedSilence = false;
    // What runs on while idle, after each idle slice: the masters and every modulation value.
    std::vector<double> snapshots;

    void snapshot()
    {
        const auto& m = engine->masterOscillators();
        for (const auto* row : { &m.phase, &m.inc, &m.incEff, &m.driftSmooth, &m.driftTarget })
            snapshots.insert(snapshots.end(), row->begin(), row->end());
        for (int source = srcOff; source < numModSources; ++source)
            snapshots.push_back(engine->modulationValue(source));
    }

    void render(int samples, int slice)
    {
        std::vector<float> l((size_t) samples), r((size_t) samples);
        for (int done = 0; done < samples; done += slice)
            engine->render(l.data() + done, r.data() + done, std::min(slice, samples - done));
        left.insert(left.end(), l.begin(), l.end());
        right.insert(right.end(), r.begin(), r.end());
    }
};

// How an idle engine runs its samples: the plain per-sample step, the bit-exact stretches, or
// the closed form (which runs wherever it can and hands over to the stretches elsewhere).
enum class Idle
{
    plainSteps,
    stretches,
    closedForm
};

// Plays a note, lets everything fall silent, stays idle over slices of every length, then plays
// again; `idle` picks how the idle samples run.
IdleRun play(std::uint32_t seed, Idle idle, bool wide)
{
    std::mt19937 random(seed);
    IdleRun run;
    Engine& e = *run.engine;
    randomPatch(e.settings, random);
    e.setWideLanes(wide);
    e.setIdleStretches(idle != Idle::plainSteps);
    e.setClosedFormSilence(idle == Idle::closedForm);
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    e.prepare(rates[std::uniform_int_distribution<int>(0, 2)(random)]);

    std::uniform_int_distribution<int> slice(1, 700);
    const int key = std::uniform_int_distribution<int>(0, Engine::numKeys - 1)(random);
    e.keyOn(key);
    run.render(4000, slice(random));
    e.keyOff(key);
    // The longest tail: the hall's lines, the ensemble's line, the key's release.
    run.render(secondsToSamples(e, 1.2), 512);
    run.reachedSilence = e.commonSection().silent() && e.lastKeyMix() == 0.0;
    for (int n = 0; n < 12; ++n)
    {
        run.render(slice(random), slice(random));
        run.snapshot();
    }
    e.keyOn((key + 7) % Engine::numKeys);
    run.render(3000, slice(random));
    return run;
}

void expectSameState(const Engine& a, const Engine& b, std::uint32_t seed)
{
    const auto& ma = a.masterOscillators();
    const auto& mb = b.masterOscillators();
    for (size_t p = 0; p < (size_t) MasterOscillators::count; ++p)
    {
        EXPECT_TRUE(sameBits(ma.phase[p], mb.phase[p])) << "seed " << seed << " master " << p;
        EXPECT_TRUE(sameBits(ma.inc[p], mb.inc[p])) << "seed " << seed << " master " << p;
        EXPECT_TRUE(sameBits(ma.incEff[p], mb.incEff[p])) << "seed " << seed << " master " << p;
        EXPECT_TRUE(sameBits(ma.driftSmooth[p], mb.driftSmooth[p])) << "seed " << seed << " master " << p;
    }
    for (int source = srcOff; source < numModSources; ++source)
        EXPECT_TRUE(sameBits(a.modulationValue(source), b.modulationValue(source)))
            << "seed " << seed << " source " << source;
}

TEST(IdleStretches, GiveThePlainStepsBitsOverRandomPatches)
{
    for (bool wide : { false, true })
    {
        if (wide && !cpuHasAvx2())
            continue;
        int silences = 0;
        for (std::uint32_t seed = 1; seed <= 32; ++seed)
        {
            const IdleRun stretched = play(seed, Idle::stretches, wide);
            const IdleRun plain = play(seed, Idle::plainSteps, wide);
            silences += stretched.reachedSilence ? 1 : 0;
            ASSERT_EQ(stretched.left.size(), plain.left.size());
            EXPECT_EQ(0, std::memcmp(stretched.left.data(), plain.left.data(), plain.left.size() * sizeof(float)))
                << "seed " << seed << (wide ? " (four lanes)" : " (two lanes)");
            EXPECT_EQ(0, std::memcmp(stretched.right.data(), plain.right.data(), plain.right.size() * sizeof(float)))
                << "seed " << seed << (wide ? " (four lanes)" : " (two lanes)");
            ASSERT_EQ(stretched.snapshots.size(), plain.snapshots.size());
            EXPECT_EQ(0, std::memcmp(stretched.snapshots.data(), plain.snapshots.data(),
                                     plain.snapshots.size() * sizeof(double)))
                << "seed " << seed << (wide ? " (four lanes)" : " (two lanes)");
            expectSameState(*stretched.engine, *plain.engine, seed);
        }
        // The comparison means something only where the engine did go idle.
        EXPECT_GE(silences, 24) << (wide ? "four lanes" : "two lanes");
    }
}

// The closed form over the same random patches and slicings: the random generator's draws stay
// exactly where they were (every drift target the same bits), the smoothed drift, the increments,
// the phases and the generators differ by rounding alone, and the note played after the silence
// is the plain one within -120 dB, sample by sample.
TEST(ClosedFormSilence, KeepsTheDrawsAndThePitchOverRandomPatches)
{
    int silences = 0;
    double worstOutput = 0.0, worstState = 0.0, worstSmooth = 0.0, worstInc = 0.0;
    for (std::uint32_t seed = 1; seed <= 32; ++seed)
    {
        const IdleRun closed = play(seed, Idle::closedForm, true);
        const IdleRun plain = play(seed, Idle::plainSteps, true);
        silences += closed.reachedSilence ? 1 : 0;
        const auto& mc = closed.engine->masterOscillators();
        const auto& mp = plain.engine->masterOscillators();
        for (size_t p = 0; p < (size_t) MasterOscillators::count; ++p)
        {
            EXPECT_TRUE(sameBits(mc.driftTarget[p], mp.driftTarget[p])) << "seed " << seed << " master " << p;
            worstSmooth = std::max(worstSmooth, std::abs(mc.driftSmooth[p] - mp.driftSmooth[p]));
            worstInc = std::max(worstInc, std::abs(mc.inc[p] / mp.inc[p] - 1.0));
            const double phase = std::abs(mc.phase[p] - mp.phase[p]);
            worstState = std::max(worstState, std::min(phase, 1.0 - phase));
        }
        ASSERT_EQ(closed.snapshots.size(), plain.snapshots.size());
        // A snapshot is five rows of the masters, then the sources. The noise is left out: where no
        // slot reads it, the closed form does not run its filter.
        constexpr size_t stride = 5 * MasterOscillators::count + numModSources;
        for (size_t i = 0; i < plain.snapshots.size(); ++i)
        {
            if (i % stride == 5 * MasterOscillators::count + srcNoise)
                continue;
            const double d = std::abs(closed.snapshots[i] - plain.snapshots[i]);
            // A phase may sit just below 1 in one and just past its wrap in the other.
            worstState = std::max(worstState, std::min(d, std::abs(d - 1.0)));
        }
        for (size_t i = 0; i < plain.left.size(); ++i)
            worstOutput = std::max({ worstOutput, std::abs((double) closed.left[i] - plain.left[i]),
                                     std::abs((double) closed.right[i] - plain.right[i]) });
    }
    EXPECT_GE(silences, 24);
    EXPECT_LT(worstSmooth, 1e-13);
    EXPECT_LT(worstInc, 1e-13);
    EXPECT_LT(worstState, 1e-9);
    EXPECT_LT(worstOutput, 1e-6);
    RecordProperty("worstSmooth", (std::ostringstream {} << worstSmooth).str());
    RecordProperty("worstInc", (std::ostringstream {} << worstInc).str());
}

// The pitch slots and the GEG in every kind of idle the stretches tell apart, compared after
// slices of every length (crossing the sub-rate updates at every offset): a GEG started by a key
// struck and let go at once, which leaves the engine idle with the GEG cycling on its own.
TEST(IdleStretches, AgreeSliceBySliceForEveryKindOfPitchSlot)
{
    struct Slots
    {
        int pm1s;
        float pm1a;
        int pm2s;
        float pm2a;
        float pitchBend;
    };
    const Slots cases[] = {
        { srcOff, 0.0f, srcOff, 0.0f, 0.0f },       // no pitch modulation: the factor is 1
        { srcGeg, 0.0f, srcMg2, -0.0f, 0.0f },      // zero depths on moving sources
        { srcNoise, -0.0f, srcMg1Saw, 0.0f, 1.3f }, // the same, under a held bend
        { srcOff, 0.6f, srcWheel, -0.4f, 0.0f },    // depths on sources that stay put
        { srcWheel, 0.5f, srcSampleHold, 0.0f, -0.7f },
        { srcGeg, 0.3f, srcOff, 0.0f, 0.0f }, // slots that move the pitch
        { srcMg1Tri, 0.2f, srcNoise, -0.1f, 0.4f },
    };
    for (bool wide : { false, true })
    {
        if (wide && !cpuHasAvx2())
            continue;
        for (const Slots& c : cases)
        {
            IdleRun stretched, plain;
            for (IdleRun* run : { &stretched, &plain })
            {
                std::mt19937 random(7);
                auto& s = run->engine->settings;
                randomPatch(s, random);
                s.revMix = 0.0f;
                s.gegAuto = true;
                s.pm1s = c.pm1s;
                s.pm1a = c.pm1a;
                s.pm2s = c.pm2s;
                s.pm2a = c.pm2a;
                s.pitchBend = c.pitchBend;
                s.wheel = 0.3f;
                run->engine->setWideLanes(wide);
                run->engine->setIdleStretches(run == &stretched);
                run->engine->setClosedFormSilence(false);
                run->engine->prepare(48000.0);
                run->engine->keyOn(30);
                run->engine->keyOff(30);
            }
            for (int n = 0; n < 400; ++n)
            {
                const int samples = n % 37 + 1;
                stretched.render(samples, samples);
                plain.render(samples, samples);
                stretched.snapshot();
                plain.snapshot();
            }
            EXPECT_EQ(0, std::memcmp(stretched.snapshots.data(), plain.snapshots.data(),
                                     plain.snapshots.size() * sizeof(double)))
                << "slots " << c.pm1s << " " << c.pm1a << " " << c.pm2s << " " << c.pm2a << " bend " << c.pitchBend
                << (wide ? " (four lanes)" : " (two lanes)");
            // The key struck at level zero never sounded: every sample was an idle one.
            EXPECT_TRUE(stretched.engine->commonSection().silent());
            for (float x : stretched.left)
                ASSERT_EQ(x, 0.0f);
        }
    }
}

} // namespace
} // namespace zt::test

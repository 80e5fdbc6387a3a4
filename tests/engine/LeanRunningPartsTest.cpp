// The lean running parts (Engine::setLeanRunningParts) take the masters' sub-rate update in one
// pass of vectors and step a quiet few-key stretch's generators and masters in one loop. Both
// must give exactly the bits of the plain steps: the masters' whole state after every update,
// and the engine's output and running state over patches that reach every branch of them.

#include "EngineTestSupport.h"
#include "OutputHashCases.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>

namespace zt::test
{
namespace
{

template <typename T, std::size_t n>
bool sameBits(const std::array<T, n>& a, const std::array<T, n>& b)
{
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

void expectSameMasters(const MasterOscillators& plain, const MasterOscillators& lean, const ::testing::Message& where)
{
    EXPECT_TRUE(sameBits(plain.inc, lean.inc)) << where;
    EXPECT_TRUE(sameBits(plain.incCents, lean.incCents)) << where;
    EXPECT_TRUE(sameBits(plain.driftSmooth, lean.driftSmooth)) << where;
    EXPECT_TRUE(sameBits(plain.driftTarget, lean.driftTarget)) << where;
    EXPECT_TRUE(sameBits(plain.anchorExponent, lean.anchorExponent)) << where;
    EXPECT_TRUE(sameBits(plain.anchorInc, lean.anchorInc)) << where;
    EXPECT_TRUE(sameBits(plain.phase, lean.phase)) << where;
    EXPECT_TRUE(sameBits(plain.incEff, lean.incEff)) << where;
}

// Thousands of updates with the knobs moving now and then (drift, tune, octave, temperament, a
// new rate), with and without the anchors, at both widths: a redraw, a master that keeps its
// pitch, one that leaves its anchor's reach and one without an anchor all come up.
TEST(LeanRunningParts, UpdateTheMastersAsTheThreeSteps)
{
    for (bool anchored : { true, false })
        for (bool wide : { false, cpuHasAvx2() })
        {
            MasterOscillators plain, lean;
            plain.onePass = false;
            lean.wideLanes = wide;
            plain.anchoredIncrements = lean.anchoredIncrements = anchored;
            Random plainDraws, leanDraws;
            plain.seedPhases(plainDraws);
            lean.seedPhases(leanDraws);
            EngineSettings s;
            std::mt19937 knobs(7);
            std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
            double rate = 48000.0;
            int redraws = 0;
            for (int update = 0; update < 20000; ++update)
            {
                if (update % 1500 == 0)
                {
                    s.drift = update % 4500 == 0 ? 0.0f : 0.5f + 0.5f * unit(knobs);
                    s.tune = update % 3000 == 0 ? s.tune : 0.5f * unit(knobs);
                    s.octave = (update / 1500) % 3 - 1;
                    s.temper[(std::size_t)(update / 1500) % 12] = unit(knobs);
                }
                if (update == 12000)
                    rate = 96000.0;
                const auto targets = lean.driftTarget;
                plain.updateIncrements(s, plainDraws, rate);
                lean.updateIncrements(s, leanDraws, rate);
                redraws += sameBits(targets, lean.driftTarget) ? 0 : 1;
                ASSERT_EQ(plainDraws.state, leanDraws.state) << update;
                expectSameMasters(plain, lean,
                                  ::testing::Message()
                                      << "update " << update << " anchored " << anchored << " wide " << wide);
                if (::testing::Test::HasFailure())
                    return;
            }
            EXPECT_GT(redraws, 10);
        }
}

// The redraw check from the generator's state, side by side, against the draws taken one by
// one, over states and rates where a redraw is likely and where it is rare.
TEST(LeanRunningParts, FindTheRedrawsTheDrawsTake)
{
    int due = 0;
    for (double rate : { 8000.0, 48000.0, 192000.0 })
    {
        MasterOscillators plain, lean;
        plain.onePass = false;
        Random r;
        plain.stepDrift(r, rate); // sets the chance for the rate
        lean.stepDrift(r, rate);
        std::mt19937 states(3);
        for (int i = 0; i < 200000; ++i)
        {
            Random at;
            at.state = (std::uint32_t) states();
            const bool expected = plain.redrawDue(at);
            ASSERT_EQ(expected, lean.redrawDue(at)) << rate << " " << at.state;
            // What the check stands for: some uniform() of the twelve draws falls below the chance.
            bool drawn = false;
            for (int p = 0; p < MasterOscillators::count; ++p)
                drawn |= at.uniform() < plain.redrawChance;
            ASSERT_EQ(expected, drawn);
            due += expected ? 1 : 0;
        }
    }
    EXPECT_GT(due, 100);
}

struct Run
{
    Stereo out;
    std::array<double, numModSources> sources {};
    std::unique_ptr<Engine> engine;
};

// One key, then three (a key of each of two pitch classes and an octave), a slot turned on to
// read what ran unread until then, then one key again: in blocks of `blockSize`.
Run play(const std::function<void(EngineSettings&)>& patch, bool lean, int blockSize, double rate)
{
    Run run;
    run.engine = std::make_unique<Engine>();
    Engine& e = *run.engine;
    e.setLeanRunningParts(lean);
    // The folded key filters restart their fold where a stretch starts, so their last bits follow
    // how the samples fall into stretches; they are bounded on their own (KeyFilterFolding.*).
    e.setFoldedKeyFilters(false);
    patch(e.settings);
    e.prepare(rate);
    const auto append = [&](double seconds)
    {
        const auto part = render(e, secondsToSamples(e, seconds), blockSize);
        run.out.left.insert(run.out.left.end(), part.left.begin(), part.left.end());
        run.out.right.insert(run.out.right.end(), part.right.begin(), part.right.end());
    };
    e.keyOn(24);
    append(0.6);
    e.keyOn(31);
    e.keyOn(36);
    append(0.4);
    e.settings.cm2s = srcNoise;
    e.settings.cm2a = 0.25f;
    e.settings.rm2s = srcSampleHold;
    e.settings.rm2a = 0.5f;
    append(0.3);
    for (int key : { 24, 31, 36 })
        e.keyOff(key);
    e.keyOn(17);
    append(0.5);
    for (int source = 0; source < numModSources; ++source)
        run.sources[(std::size_t) source] = e.modulationValue(source);
    return run;
}

// Patches for each branch of the lean stretches: the default sound (a standing GEG, nothing read
// at the update); the sample and hold running fast on the noise or on MG1 and read at the update;
// the noise read at the update; the GEG repeating unread, and moving the VCA; MG2 fading in and
// read by a resonator; a bent pitch; other rates, tunings and a strong drift.
TEST(LeanRunningParts, QuietStretchesGiveThePlainBits)
{
    struct Case
    {
        const char* name;
        std::function<void(EngineSettings&)> patch;
        double rate = 48000.0;
    };
    const Case cases[] = {
        { "default", [](EngineSettings&) {} },
        { "sample and hold on the noise at the cutoff",
          [](EngineSettings& s)
          {
              s.shf = 1.0f;
              s.cm1s = srcSampleHold;
              s.cm1a = 0.3f;
          } },
        { "sample and hold on MG1 at a resonator",
          [](EngineSettings& s)
          {
              s.shf = 0.9f;
              s.shSrc = 1;
              s.rm1s = srcSampleHold;
              s.rm1a = 0.5f;
              s.r1l = 0.6f;
          } },
        { "noise at the cutoff",
          [](EngineSettings& s)
          {
              s.cm1s = srcNoise;
              s.cm1a = 0.2f;
          } },
        { "GEG repeating unread",
          [](EngineSettings& s)
          {
              s.gegAuto = true;
              s.gegA = s.gegR = 0.05f;
              s.shf = 0.8f;
          } },
        { "GEG at the VCA",
          [](EngineSettings& s)
          {
              s.v1s = srcGeg;
              s.v1a = 0.7f;
              s.gegD = 0.2f;
              s.gegA = 0.2f;
          } },
        { "MG2 fading in at a resonator",
          [](EngineSettings& s)
          {
              s.mg2d = 0.1f;
              s.mg2f = 0.9f;
              s.rm1s = srcMg2;
              s.rm1a = -0.4f;
              s.r2l = 0.5f;
          } },
        { "bent, tuned and tempered, drifting hard",
          [](EngineSettings& s)
          {
              s.pitchBend = -1.25f;
              s.tune = 0.3f;
              s.octave = 1;
              s.drift = 1.0f;
              s.temper[3] = 0.4f;
              s.temper[7] = -0.6f;
          } },
        { "44.1 kHz", [](EngineSettings& s) { s.drift = 0.8f; }, 44100.0 },
        { "96 kHz, coarse triangle",
          [](EngineSettings& s)
          {
              s.wave = 0;
              s.dividerOffset = -1;
          },
          96000.0 },
    };
    for (const auto& c : cases)
    {
        const auto plain = play(c.patch, false, 512, c.rate);
        EXPECT_EQ(plain.engine->leanStretchCount(), 0) << c.name;
        for (int blockSize : { 512, 100, 7, 1 })
        {
            const auto lean = play(c.patch, true, blockSize, c.rate);
            const ::testing::Message where = ::testing::Message() << c.name << ", blocks of " << blockSize;
            ASSERT_EQ(plain.out.left.size(), lean.out.left.size());
            EXPECT_EQ(0,
                      std::memcmp(plain.out.left.data(), lean.out.left.data(), plain.out.left.size() * sizeof(float)))
                << where;
            EXPECT_EQ(
                0, std::memcmp(plain.out.right.data(), lean.out.right.data(), plain.out.right.size() * sizeof(float)))
                << where;
            EXPECT_TRUE(sameBits(plain.sources, lean.sources)) << where;
            expectSameMasters(plain.engine->masterOscillators(), lean.engine->masterOscillators(), where);
            EXPECT_GT(lean.engine->leanStretchCount(), 100) << where;
        }
    }
}

// Every output-hash case, lean against plain, bit for bit: with the anchors and without, the
// silent stages skipped and the silence in closed form (where the redraw check runs most) or
// neither.
TEST(LeanRunningParts, GiveThePlainBits)
{
    for (const auto& c : hashCases())
        for (bool anchored : { false, true })
        {
            const bool skipping = anchored;
            const auto plain = play(c, skipping, true, false, true, skipping, anchored,
                                    [](Engine& e) { e.setLeanRunningParts(false); });
            const auto lean = play(c, skipping, true, false, true, skipping, anchored,
                                   [](Engine& e) { e.setLeanRunningParts(true); });
            EXPECT_EQ(plain.hash, lean.hash) << c.name << (anchored ? ", anchored, closed-form silence" : "");
            EXPECT_EQ(largestDifference(plain, lean), 0.0) << c.name;
        }
}

} // namespace
} // namespace zt::test

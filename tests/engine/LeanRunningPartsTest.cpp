// The lean running parts (Engine::setLeanRunningParts) take the masters' sub-rate update in one
// pass of vectors and step a quiet few-key stretch's generators and masters in one loop. Both
// must give exactly the bits of the plain steps: the masters' whole state after every update,
// and the engine's output and running state over patches that reach every branch of them.

#include "EngineTestSupport.h"
#include "OutputHashCases.h"

#include <gtest/gtest.h>

#include <cstring>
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

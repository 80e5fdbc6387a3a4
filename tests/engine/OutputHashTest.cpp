// The whole instrument's output (engine and effect chain, driven the way the processor drives
// them) over a set of patches, sample rates and block sizes, hashed bit for bit. The recorded
// hashes lock the sound: work on speed must leave every one of them unchanged.
//
// The one allowed difference is the silence rule: a stage whose input and state stayed below
// -160 dB for as long as its memory reaches is zeroed and skipped. With that switched off the
// hashes must match exactly; with it on, the output may differ only far below anything audible.
//
// Each script plays, leaves a long silence, then plays again, so whatever runs while nothing
// sounds (the masters, the modulation generators, the random generator's draws) is checked by
// the notes that follow it.

#include "OutputHashCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace zt::test
{
namespace
{

// Both vector widths (the wide one where the processor has it), the ensemble's sines from libm
// and by polynomial (which the test below bounds; here it also keeps every recorded hash).
TEST(OutputHash, EveryCaseRendersTheRecordedBits)
{
    for (bool fastSines : { false, true })
        for (bool wide : { false, true })
            for (const auto& c : hashCases())
            {
                const auto out = play(c, false, wide, fastSines);
                EXPECT_EQ(out.hash, c.expected)
                    << c.name << (wide ? ", wide lanes" : "") << (fastSines ? ", polynomial sines" : "") << ": 0x"
                    << std::hex << out.hash << "ull";
            }
}

// Skipping silent stages moves no sample of the engine by more than -120 dB, and only where it
// acted: the music before the first silence is untouched, engine and chain alike. (After a skip
// the chain may differ by more: the tape delay's flutter follows the signal's energy, so the
// smallest difference in what it was fed moves its heads by a hair and, now and then, a write
// lands on the neighbouring tape position.)
TEST(OutputHash, SkippingSilenceChangesNothingAudible)
{
    for (const auto& c : hashCases())
    {
        const auto full = play(c, false);
        const auto skipping = play(c, true);
        double worst = 0.0;
        size_t first = full.left.size();
        for (size_t i = 0; i < full.left.size(); ++i)
        {
            const double d = std::max(std::abs((double) full.left[i] - skipping.left[i]),
                                      std::abs((double) full.right[i] - skipping.right[i]));
            if (d > 0.0)
                first = std::min(first, i);
            worst = std::max(worst, d);
        }
        EXPECT_LT(worst, 1e-6) << c.name;
        EXPECT_GT((double) first / c.sampleRate, 0.6) << c.name << ": a difference while the first notes sound";

        const auto firstChained = std::mismatch(full.chained.begin(), full.chained.end(), skipping.chained.begin());
        const double chainedAt = (double) (firstChained.first - full.chained.begin()) / 2.0 / c.sampleRate;
        EXPECT_GT(chainedAt, 0.6) << c.name << ": the chain's output differs while the first notes sound";
    }
}

// The common section once a sample instead of in chunks: the recorded bits again, with silent
// stages skipped too (where the chunks must stop at the very sample the engine falls silent).
TEST(OutputHash, PerSampleCommonSectionGivesTheChunksBits)
{
    for (bool skipSilence : { false, true })
        for (const auto& c : hashCases())
        {
            const auto chunked = play(c, skipSilence, true, true, true);
            const auto perSample = play(c, skipSilence, true, true, false);
            EXPECT_EQ(chunked.hash, perSample.hash) << c.name << (skipSilence ? ", skipping silence" : "");
            if (!skipSilence)
            {
                EXPECT_EQ(perSample.hash, c.expected) << c.name;
            }
        }
}

// The ensemble's polynomial sines (what the instrument runs) against the plain libm ones: no
// sample of the engine moves by as much as -120 dB.
TEST(OutputHash, FastSinesChangeNothingAudible)
{
    for (const auto& c : hashCases())
    {
        const auto plain = play(c, false, true, false);
        const auto fast = play(c, false, true, true);
        const double worst = largestDifference(plain, fast);
        EXPECT_LT(worst, 1e-6) << c.name;
    }
}

// Closed-form silence (what the instrument runs) against the stepped silence, both skipping
// silent stages: the notes after each silence, and the tails before, move by less than -120 dB
// in every case. (The recorded hashes are of the plain path, which never goes silent, so they
// stay as they are.)
TEST(OutputHash, ClosedFormSilenceChangesNothingAudible)
{
    double worstOfAll = 0.0;
    for (const auto& c : hashCases())
    {
        const auto stepped = play(c, true, true, false, true, false);
        const auto closed = play(c, true, true, false, true, true);
        const double worst = largestDifference(stepped, closed);
        EXPECT_LT(worst, 1e-6) << c.name;
        worstOfAll = std::max(worstOfAll, worst);
    }
    RecordProperty("worstDifference", (std::ostringstream {} << worstOfAll).str());
}

// The masters' increments anchored to their last exponentials (what the instrument runs) against
// an exponential at every update: no sample of the engine moves by as much as -120 dB.
TEST(OutputHash, AnchoredIncrementsChangeNothingAudible)
{
    double worstOfAll = 0.0;
    int changed = 0;
    for (const auto& c : hashCases())
    {
        const auto plain = play(c, false);
        const auto anchored = play(c, false, true, false, true, false, true);
        const double worst = largestDifference(plain, anchored);
        EXPECT_LT(worst, 1e-6) << c.name;
        changed += plain.hash != anchored.hash ? 1 : 0;
        worstOfAll = std::max(worstOfAll, worst);
    }
    // Where the masters drift the anchors act (a case without drift never needs an exponential).
    EXPECT_GE(changed, 3);
    RecordProperty("worstDifference", (std::ostringstream {} << worstOfAll).str());
    RecordProperty("casesChanged", changed);
}

// What the instrument runs, every fast path at its default (silence skipped, closed-form
// silence, anchored increments and sweeps, folded key filters, the tone stage in block form,
// the polynomial sines) against the plain path the recorded hashes are of: their differences
// together stay below -120 dB in every case.
TEST(OutputHash, EveryFastPathTogetherChangesNothingAudible)
{
    double worstOfAll = 0.0;
    for (const auto& c : hashCases())
    {
        const auto plain = play(c, false);
        const auto instrument = play(c, true, true, true, true, true, true,
                                     [](Engine& e)
                                     {
                                         e.setFoldedKeyFilters(true);
                                         e.setBlockTone(true);
                                         e.setAnchoredSweeps(true);
                                         e.setDirectLowPasses(true);
                                     });
        const double worst = largestDifference(plain, instrument);
        EXPECT_LT(worst, 1e-6) << c.name;
        worstOfAll = std::max(worstOfAll, worst);
    }
    RecordProperty("worstDifference", (std::ostringstream {} << worstOfAll).str());
}

} // namespace
} // namespace zt::test

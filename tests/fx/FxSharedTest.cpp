#include "fx/FxShared.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{

TEST (FxShared, CycleCountFollowsTheSampleRate)
{
    struct Case { double sampleRate; int cycles; };
    for (const auto& c : { Case { 22050, 1 }, { 44100, 1 }, { 48000, 1 }, { 88199, 1 }, { 88200, 2 },
                           { 96000, 2 }, { 132300, 3 }, { 176400, 4 }, { 192000, 4 }, { 384000, 4 } })
        EXPECT_EQ (zt::cycleCount (c.sampleRate), c.cycles) << c.sampleRate;

    EXPECT_DOUBLE_EQ (zt::rateFactor (96000.0), 96000.0 / 44100.0);
}

TEST (FxShared, CycleCounterIsClampedAfterARateChange)
{
    EXPECT_EQ (zt::clampCycleCounter (3, 4), 3);
    EXPECT_EQ (zt::clampCycleCounter (3, 2), 1);   // was at 192 kHz, now 96 kHz
    EXPECT_EQ (zt::clampCycleCounter (1, 1), 0);
}

TEST (FxShared, Xorshift32MatchesTheKnownSequence)
{
    // From seed 1 the generator yields 270369, then 67634689 (x ^= x<<13, >>17, <<5).
    EXPECT_EQ (zt::xorshift32 (1u), 270369u);
    EXPECT_EQ (zt::xorshift32 (270369u), 67634689u);
    // Top bit set: the shifts must be unsigned and wrap at 32 bits.
    const std::uint32_t high = 0x80000001u;
    std::uint32_t x = high;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    EXPECT_EQ (zt::xorshift32 (high), x);
}

TEST (FxShared, NoisePairReplacesOnlyNearSilence)
{
    zt::NoisePair noise { 2502281u, 7012871u };
    EXPECT_DOUBLE_EQ (noise.guardLeft (0.0), 2502281.0 * 1.18e-17);
    EXPECT_DOUBLE_EQ (noise.guardRight (-1.0e-24), 7012871.0 * 1.18e-17);
    EXPECT_EQ (noise.guardLeft (1.18e-23), 1.18e-23);
    EXPECT_EQ (noise.guardLeft (-0.25), -0.25);

    noise.advance();
    EXPECT_EQ (noise.left, zt::xorshift32 (2502281u));
    EXPECT_EQ (noise.right, zt::xorshift32 (7012871u));
}

// A core producing 1, 2, 3 ... once per cycle: what each host sample reads between core steps.
TEST (FxShared, HeldSamplesInterpolateOneCorePeriodBehind)
{
    struct Case { int cycles; std::vector<double> afterCoreStep; };   // reads at counter 0 .. c-1
    const Case cases[] = {
        { 1, { 3.0 } },
        { 2, { 2.0, 2.5 } },
        { 3, { 2.0, 3.0 - 1.0 / 3.0, 3.0 - 2.0 / 3.0 } },   // two thirds new first, then one third
        { 4, { 2.0, 2.25, 2.5, 2.75 } },
    };
    for (const auto& c : cases)
    {
        zt::HeldSamples held;
        for (int step = 1; step <= 3; ++step)
            held.push ((double) step, c.cycles);
        for (size_t counter = 0; counter < c.afterCoreStep.size(); ++counter)
            EXPECT_NEAR (held.at[counter], c.afterCoreStep[counter], 1e-12)
                << "cycles " << c.cycles << " counter " << counter;
    }
}

TEST (FxShared, DelayTimeFollowsTheSyncRules)
{
    struct Case { const char* name; bool sync; int rate; float time; float arpBpm; double hostBpm; double sampleRate; double seconds; };
    const Case cases[] = {
        { "dotted eighth at 120", true, 7, 0.4f, 120.0f, 0.0, 48000, 0.375 },
        { "bar at 40 halved twice", true, 9, 0.4f, 40.0f, 0.0, 48000, 1.5 },
        { "half at 60 halved once", true, 8, 0.4f, 60.0f, 0.0, 48000, 1.0 },
        { "half at 60 fits at 44.1", true, 8, 0.4f, 60.0f, 0.0, 44100, 2.0 },
        { "host tempo wins", true, 0, 0.4f, 60.0f, 120.0, 48000, 0.5 },
        { "host tempo of 1 is ignored", true, 0, 0.4f, 60.0f, 1.0, 48000, 1.0 },
        { "rate index clamps", true, 42, 0.4f, 120.0f, 0.0, 48000, 1.0 },
        { "free time", false, 7, 0.4f, 120.0f, 0.0, 48000, (double) 0.4f },
        { "free maximum fits", false, 7, 1.8f, 120.0f, 0.0, 48000, (double) 1.8f },
        { "free time beyond the tape is capped", false, 7, 3.0f, 120.0f, 0.0, 48000, 1.8375 },
    };
    for (const auto& c : cases)
    {
        zt::FxSettings s;
        s.dlySync = c.sync;
        s.dlyRate = c.rate;
        s.dlyTime = c.time;
        s.arpBpm = c.arpBpm;
        s.hostBpm = c.hostBpm;
        EXPECT_DOUBLE_EQ (zt::delayTimeSeconds (s, c.sampleRate), c.seconds) << c.name;
    }
    EXPECT_DOUBLE_EQ (zt::maxDelaySeconds (48000.0), 1.8375);
    EXPECT_DOUBLE_EQ (zt::maxDelaySeconds (88200.0), 2.0);
    EXPECT_DOUBLE_EQ (zt::maxDelaySeconds (192000.0), 1.8375);
}

} // namespace

namespace
{

// A jumped filter setting glides, by equal ratios for a frequency and equal steps otherwise, and
// ends on its target bit for bit, so that a setting held still afterwards designs the very
// coefficients it would have had without the jump.
TEST (FxShared, GlideReachesItsTargetExactlyAfterTheGlideTime)
{
    const int samples = zt::glideSamples (48000.0);
    EXPECT_EQ (samples, 1440) << "30 ms";

    zt::Glide frequency (zt::Glide::Law::geometric), gain (zt::Glide::Law::linear);
    frequency.jumpTo (0.4);
    gain.jumpTo (-12.0);
    EXPECT_FALSE (frequency.gliding());

    const double bottom = 0.1 * 0.1 * 0.1 * 0.4 + 0.0001;   // not a round number
    frequency.setTarget (bottom, samples);
    gain.setTarget (12.0, samples);
    frequency.advance (samples / 2);
    gain.advance (samples / 2);
    EXPECT_NEAR (frequency.value(), std::sqrt (0.4 * bottom), 1e-12) << "half way in octaves";
    EXPECT_NEAR (gain.value(), 0.0, 1e-12) << "half way in decibels";

    frequency.advance (samples / 2 - 1);
    EXPECT_TRUE (frequency.gliding());
    EXPECT_NE (frequency.value(), bottom);
    frequency.advance (zt::glideSpan);   // past the end: stops on the target
    gain.advance (samples);
    EXPECT_FALSE (frequency.gliding());
    EXPECT_EQ (frequency.value(), bottom);
    EXPECT_EQ (gain.value(), 12.0);

    // Re-aimed half way, a glide starts again from where it stands.
    gain.setTarget (0.0, samples);
    gain.advance (samples / 2);
    gain.setTarget (12.0, samples);
    EXPECT_EQ (gain.value(), 6.0);
    gain.advance (samples / 2);
    EXPECT_NEAR (gain.value(), 9.0, 1e-12);
}

} // namespace

#include "fx/FxShared.h"
#include "fx/Compressor.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

TEST(FxShared, CycleCountFollowsTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        int cycles;
    };
    for (const auto& c : { Case { 22050, 1 },
                           { 44100, 1 },
                           { 48000, 1 },
                           { 88199, 1 },
                           { 88200, 2 },
                           { 96000, 2 },
                           { 132300, 3 },
                           { 176400, 4 },
                           { 192000, 4 },
                           { 384000, 4 } })
        EXPECT_EQ(zt::cycleCount(c.sampleRate), c.cycles) << c.sampleRate;

    EXPECT_DOUBLE_EQ(zt::rateFactor(96000.0), 96000.0 / 44100.0);
}

TEST(FxShared, CycleCounterIsClampedAfterARateChange)
{
    EXPECT_EQ(zt::clampCycleCounter(3, 4), 3);
    EXPECT_EQ(zt::clampCycleCounter(3, 2), 1); // was at 192 kHz, now 96 kHz
    EXPECT_EQ(zt::clampCycleCounter(1, 1), 0);
}

TEST(FxShared, Xorshift32MatchesTheKnownSequence)
{
    // From seed 1 the generator yields 270369, then 67634689 (x ^= x<<13, >>17, <<5).
    EXPECT_EQ(zt::xorshift32(1u), 270369u);
    EXPECT_EQ(zt::xorshift32(270369u), 67634689u);
    // Top bit set: the shifts must be unsigned and wrap at 32 bits.
    const std::uint32_t high = 0x80000001u;
    std::uint32_t x = high;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    EXPECT_EQ(zt::xorshift32(high), x);
}

TEST(FxShared, NoisePairReplacesOnlyNearSilence)
{
    zt::NoisePair noise { 2502281u, 7012871u };
    EXPECT_DOUBLE_EQ(noise.guardLeft(0.0), 2502281.0 * 1.18e-17);
    EXPECT_DOUBLE_EQ(noise.guardRight(-1.0e-24), 7012871.0 * 1.18e-17);
    EXPECT_EQ(noise.guardLeft(1.18e-23), 1.18e-23);
    EXPECT_EQ(noise.guardLeft(-0.25), -0.25);

    noise.advance();
    EXPECT_EQ(noise.left, zt::xorshift32(2502281u));
    EXPECT_EQ(noise.right, zt::xorshift32(7012871u));
}

// Jumping ahead must land exactly where stepping does: every count up to a few chunks from many
// states, then long jumps against stepping, and jumps far beyond stepping against each other.
TEST(FxShared, NoiseJumpsAheadExactlyAsItSteps)
{
    std::vector<std::uint32_t> states { 1u, 0x80000000u, 0xffffffffu, 1557133u, 4400089u };
    std::uint32_t seed = 0x9e3779b9u;
    for (int i = 0; i < 40; ++i)
        states.push_back(seed = seed * 1664525u + 1013904223u);

    for (const std::uint32_t start : states)
    {
        std::uint32_t stepped = start;
        for (long count = 0; count <= 1100; ++count)
        {
            ASSERT_EQ(zt::xorshift32Ahead(start, count), stepped) << start << " by " << count;
            stepped = zt::xorshift32(stepped);
        }
    }

    std::uint32_t pick = 12345u;
    for (int trial = 0; trial < 20; ++trial)
    {
        pick = zt::xorshift32(pick);
        const long count = 1100 + (long) (pick % 400000u);
        std::uint32_t stepped = states[(size_t) trial];
        for (long n = 0; n < count; ++n)
            stepped = zt::xorshift32(stepped);
        EXPECT_EQ(zt::xorshift32Ahead(states[(size_t) trial], count), stepped) << count;
    }

    // The generator's full period brings every non-zero state back; zero stays zero.
    const long period = 4294967295L;
    for (const std::uint32_t start : states)
        EXPECT_EQ(zt::xorshift32Ahead(start, period), start);
    EXPECT_EQ(zt::xorshift32Ahead(0u, 1000), 0u);
    const long far = 1L << 45, further = (1L << 52) + 977;
    EXPECT_EQ(zt::xorshift32Ahead(zt::xorshift32Ahead(states[5], far), further),
              zt::xorshift32Ahead(states[5], far + further));

    // No step for a count of zero or below; the pair moves both channels by the same count.
    EXPECT_EQ(zt::xorshift32Ahead(states[6], -5), states[6]);
    zt::NoisePair pair { states[7], states[8] };
    pair.advance(777L);
    EXPECT_EQ(pair.left, zt::xorshift32Ahead(states[7], 777));
    EXPECT_EQ(pair.right, zt::xorshift32Ahead(states[8], 777));
}

// The bulk sums must round exactly as the plain loop does: values of both signs, at and around
// the edges of binades and zero, steps from far below a spacing to far above, steps exactly
// halfway between two multiples, limits above, inside and below the range.
TEST(FxShared, RepeatedAdditionInBulkMatchesThePlainLoop)
{
    auto plain = [](double& value, double step, double limit, int count)
    {
        int done = 0;
        for (; done < count; ++done)
        {
            const double next = value + step;
            if (next > limit)
                break;
            value = next;
        }
        return done;
    };

    std::uint32_t seed = 2024u;
    auto uniform = [&seed]
    {
        seed = zt::xorshift32(seed);
        return (double) seed / 4294967296.0;
    };

    int bulkWasFaster = 0;
    for (int trial = 0; trial < 20000; ++trial)
    {
        // A value: random, or exactly at, just above or just below a power of two, of either sign.
        const int exponent = (int) (uniform() * 40.0) - 20;
        double value = std::ldexp(1.0 + uniform(), exponent);
        const int shape = trial % 5;
        if (shape == 1)
            value = std::ldexp(1.0, exponent);
        if (shape == 2)
            value = std::nextafter(std::ldexp(1.0, exponent), 0.0);
        if (trial % 3 == 0)
            value = -value;

        // A step relative to the value's spacing: far below it, near it, far above it, or a tie.
        const double spacing = std::ldexp(1.0, std::ilogb(value) - 52);
        double step = spacing * std::ldexp(uniform(), (int) (uniform() * 70.0) - 10);
        if (trial % 7 == 0)
            step = spacing * (std::floor(uniform() * 1000.0) + 0.5);
        if (trial % 11 == 0)
            step = spacing * 0.5;
        if (trial % 13 == 0)
            step = 0.0;
        if (trial % 17 == 0)
            step = -step; // taken plainly, but taken as the plain loop takes it

        const int count = (int) (uniform() * 3000.0);
        double limit = std::numeric_limits<double>::infinity();
        if (trial % 4 == 1)
            limit = value + step * (double) count * uniform();
        if (trial % 4 == 2)
            limit = 0.0;
        if (trial % 4 == 3)
            limit = value - std::fabs(value) * 0.25; // below the start: not a single sum

        double expected = value, bulk = value;
        const int expectedDone = plain(expected, step, limit, count);
        const int done = zt::addWhileAtMost(bulk, step, limit, count);
        ASSERT_EQ(done, expectedDone) << value << " + " << step << " up to " << limit << ", " << count << " times";
        ASSERT_EQ(bulk, expected) << value << " + " << step << " up to " << limit << ", " << count << " times";
        ASSERT_EQ(std::signbit(bulk), std::signbit(expected));
        bulkWasFaster += done > 100 ? 1 : 0;
    }
    EXPECT_GT(bulkWasFaster, 1000); // the table reaches long runs, not only short ones

    // Zero and the smallest magnitudes are left to the plain loop.
    for (const double start : { 0.0, -0.0, 4.9e-324, -1e-310 })
    {
        double expected = start, bulk = start;
        EXPECT_EQ(zt::addWhileAtMost(bulk, 1e-300, 1.0, 500), plain(expected, 1e-300, 1.0, 500));
        EXPECT_EQ(bulk, expected);
    }
}

// A core producing 1, 2, 3 ... once per cycle: what each host sample reads between core steps.
TEST(FxShared, HeldSamplesInterpolateOneCorePeriodBehind)
{
    struct Case
    {
        int cycles;
        std::vector<double> afterCoreStep;
    }; // reads at counter 0 .. c-1
    const Case cases[] = {
        { 1, { 3.0 } },
        { 2, { 2.0, 2.5 } },
        { 3, { 2.0, 3.0 - 1.0 / 3.0, 3.0 - 2.0 / 3.0 } }, // two thirds new first, then one third
        { 4, { 2.0, 2.25, 2.5, 2.75 } },
    };
    for (const auto& c : cases)
    {
        zt::HeldSamples held;
        for (int step = 1; step <= 3; ++step)
            held.push((double) step, c.cycles);
        for (size_t counter = 0; counter < c.afterCoreStep.size(); ++counter)
            EXPECT_NEAR(held.at[counter], c.afterCoreStep[counter], 1e-12)
                << "cycles " << c.cycles << " counter " << counter;
    }
}

TEST(FxShared, DelayTimeFollowsTheSyncRules)
{
    struct Case
    {
        const char* name;
        bool sync;
        int rate;
        float time;
        float arpBpm;
        double hostBpm;
        double sampleRate;
        double seconds;
    };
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
        EXPECT_DOUBLE_EQ(zt::delayTimeSeconds(s, c.sampleRate), c.seconds) << c.name;
    }
    EXPECT_DOUBLE_EQ(zt::maxDelaySeconds(48000.0), 1.8375);
    EXPECT_DOUBLE_EQ(zt::maxDelaySeconds(88200.0), 2.0);
    EXPECT_DOUBLE_EQ(zt::maxDelaySeconds(192000.0), 1.8375);
}

} // namespace

namespace
{

// A jumped filter setting glides, by equal ratios for a frequency and equal steps otherwise, and
// ends on its target bit for bit, so that a setting held still afterwards designs the very
// coefficients it would have had without the jump.
TEST(FxShared, GlideReachesItsTargetExactlyAfterTheGlideTime)
{
    const int samples = zt::glideSamples(48000.0);
    EXPECT_EQ(samples, 1440) << "30 ms";

    zt::Glide frequency(zt::Glide::Law::geometric), gain(zt::Glide::Law::linear);
    frequency.jumpTo(0.4);
    gain.jumpTo(-12.0);
    EXPECT_FALSE(frequency.gliding());

    const double bottom = 0.1 * 0.1 * 0.1 * 0.4 + 0.0001; // not a round number
    frequency.setTarget(bottom, samples);
    gain.setTarget(12.0, samples);
    frequency.advance(samples / 2);
    gain.advance(samples / 2);
    EXPECT_NEAR(frequency.value(), std::sqrt(0.4 * bottom), 1e-12) << "half way in octaves";
    EXPECT_NEAR(gain.value(), 0.0, 1e-12) << "half way in decibels";

    frequency.advance(samples / 2 - 1);
    EXPECT_TRUE(frequency.gliding());
    EXPECT_NE(frequency.value(), bottom);
    frequency.advance(zt::glideSpan); // past the end: stops on the target
    gain.advance(samples);
    EXPECT_FALSE(frequency.gliding());
    EXPECT_EQ(frequency.value(), bottom);
    EXPECT_EQ(gain.value(), 12.0);

    // Re-aimed half way, a glide starts again from where it stands.
    gain.setTarget(0.0, samples);
    gain.advance(samples / 2);
    gain.setTarget(12.0, samples);
    EXPECT_EQ(gain.value(), 6.0);
    gain.advance(samples / 2);
    EXPECT_NEAR(gain.value(), 9.0, 1e-12);
}

} // namespace

// The compile-time contract check tells a stage from a class that is not one.
static_assert(zt::isEffectStage<zt::Compressor>);
static_assert(!zt::isEffectStage<zt::Biquad>);
static_assert(!zt::isEffectStage<zt::FxSettings>);

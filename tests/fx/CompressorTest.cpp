/*
 * Checks the compressor from its smallest parts up to rendered audio. The residue generator and
 * the constants worked out per block are tested by themselves, then the rendered signal, the mix
 * and the two alternating sets of gain controls. Audio tests pass their settings through
 * fxtest::runStage, while those that look inside call beginBlock themselves and read the stage's
 * state. The residue counter starts at 0 on the left and 850010 on the right, which makes the
 * expected output predictable.
 */
#include "fx/Compressor.h"

#include "FxTestSignals.h"

#include <gtest/gtest.h>

namespace
{

zt::FxSettings compressorSettings(float amount, float outputDb = 0.0f, float mix = 1.0f)
{
    zt::FxSettings s;
    s.cmpOn = true;
    s.cmpAmt = amount;
    s.cmpOut = outputDb;
    s.cmpMix = mix;
    return s;
}

// The residue noise a channel adds, sample by sample, from its seed.
std::vector<double> residueSequence(std::int32_t seed, size_t count)
{
    std::vector<double> out(count);
    for (auto& n : out)
        n = zt::Compressor::residueNoise(seed);
    return out;
}

TEST(Compressor, ResidueNoiseIsTinyAndWrapsLikeUnsigned32Bit)
{
    // Counter 1: every remainder stays 1, so the first residue is 1e-16.
    std::int32_t counter = 0;
    EXPECT_DOUBLE_EQ(zt::Compressor::residueNoise(counter), 1e-16);
    EXPECT_EQ(counter, 1);

    // Near the counter's wrap point the square overflows 32 bits: 1700000^2 mod 2^32 first.
    counter = 1699999;
    // Worked through: 1700000^2 leaves 3781977088 after the 32-bit wrap, and the remainders then
    // run 90350, 6903, 1071, 51 and 0. In wider arithmetic the last one would be 13, so a missing
    // wrap shows up here.
    std::uint64_t r = (1700000ull * 1700000ull) % (1ull << 32) % 170003u;
    for (std::uint64_t m : { 17011u, 1709u, 173u, 17u })
        r = (r * r) % (1ull << 32) % m;
    EXPECT_DOUBLE_EQ(zt::Compressor::residueNoise(counter), (double) r * 1e-8 * 1e-8);

    counter = 1700021; // wraps back to 1
    zt::Compressor::residueNoise(counter);
    EXPECT_EQ(counter, 1);

    for (double n : residueSequence(850010, 5000))
    {
        EXPECT_GE(n, 0.0);
        EXPECT_LE(n, 16.0 * 1e-8 * 1e-8); // the largest remainder mod 17 is 16
    }
}

TEST(Compressor, BlockConstants)
{
    struct Case
    {
        double sampleRate;
        float amount, outputDb, mix;
        double inputGain, divisor, factor, outputGain, rateFactor;
    };
    // In these rows the input gain is 14 dB times the amount and the divisor is 1 + (inputGain -
    // 1) * 2 / 3. Amount 1 gives 10^(14/20) = 5.011872 and 1 + 4.011872 * 2 / 3 = 3.674582.
    const Case cases[] = {
        { 44100, 0.0f, 0.0f, 1.0f, 1.0, 1.0, 0.0, 1.0, 1.0 },
        { 48000, 1.0f, 12.0f, 1.0f, 5.011872, 3.674582, 8.8889e-5, 3.981072, 48000.0 / 44100.0 },
        { 96000, 0.5f, -12.0f, 1.0f, 2.238721, 1.825814, 4.4444e-5, 0.251189, 96000.0 / 44100.0 },
    };
    for (const auto& c : cases)
    {
        zt::Compressor comp;
        comp.prepare(c.sampleRate);
        comp.beginBlock(compressorSettings(c.amount, c.outputDb, c.mix));
        const auto& k = comp.blockConstants();
        EXPECT_NEAR(k.inputGain, c.inputGain, 1e-6);
        EXPECT_NEAR(k.divisor, c.divisor, 1e-6);
        EXPECT_NEAR(k.compressionFactor, c.factor, 1e-9);
        EXPECT_NEAR(k.outputGain, c.outputGain, 1e-6);
        EXPECT_DOUBLE_EQ(k.rateFactor, c.rateFactor);
    }

    // 0 dB goes through a 32-bit rounding of one half: the gain is exactly 1, so never applied.
    zt::Compressor comp;
    comp.beginBlock(compressorSettings(0.7f, 0.0f, 0.3f));
    EXPECT_EQ(comp.blockConstants().outputGain, 1.0);
    // 0.3f widened to double is not 0.3, so the expected values start from the float too; an exact
    // comparison with 0.3 would fail.
    EXPECT_EQ(comp.blockConstants().wet, (double) 0.3f);
    EXPECT_EQ(comp.blockConstants().dry, 1.0 - (double) 0.3f);
}

TEST(Compressor, AmountZeroIsTransparentApartFromTheResidue)
{
    const int n = 4000;
    auto in = fxtest::noise(n, 3.0f); // reaches past the bias of 1, where one side clips
    zt::Compressor comp;
    const auto out = fxtest::runStage(comp, 48000, compressorSettings(0.0f), in, in);
    const auto residueLeft = residueSequence(0, (size_t) n), residueRight = residueSequence(850010, (size_t) n);
    for (size_t i = 0; i < (size_t) n; ++i)
    {
        EXPECT_NEAR(out.left[i], (double) in[i] + residueLeft[i], 1e-15 * (1.0 + std::fabs(in[i]))) << i;
        EXPECT_NEAR(out.right[i], (double) in[i] + residueRight[i], 1e-15 * (1.0 + std::fabs(in[i]))) << i;
    }
}

TEST(Compressor, MixZeroReturnsTheInputPlusResidue)
{
    const int n = 2000;
    const auto in = fxtest::noise(n, 0.9f);
    zt::Compressor comp;
    // With amount 1 and +6 dB set, any leak of the compressed signal or of the output gain into
    // the dry path would break the exact comparison below.
    const auto out = fxtest::runStage(comp, 48000, compressorSettings(1.0f, 6.0f, 0.0f), in, in);
    const auto residue = residueSequence(0, (size_t) n);
    for (size_t i = 0; i < (size_t) n; ++i)
        ASSERT_EQ(out.left[i], (double) in[i] + residue[i]) << i;
}

TEST(Compressor, MixBlendsTheCompressedAndTheDrySample)
{
    // The first sample of a fresh stage starts from the same state whatever the mix.
    const std::vector<float> in { 0.8f }, inRight { -0.6f };
    auto first = [&](float mix)
    {
        // A new compressor per call keeps the mixes comparable; a reused one would carry its gain
        // controls into the next mix.
        zt::Compressor comp;
        const auto out = fxtest::runStage(comp, 48000, compressorSettings(1.0f, 3.0f, mix), in, inRight);
        return std::make_pair(out.left[0], out.right[0]);
    };
    const auto wet = first(1.0f), dry = first(0.0f);
    std::int32_t leftSeed = 0;
    EXPECT_EQ(dry.first, (double) 0.8f + zt::Compressor::residueNoise(leftSeed));
    EXPECT_GT(std::fabs(wet.first - dry.first), 0.1); // amount 1 and +3 dB really change it
    for (float mix : { 0.25f, 0.5f, 0.9f })
    {
        const auto blended = first(mix);
        EXPECT_NEAR(blended.first, wet.first * mix + dry.first * (1.0 - mix), 1e-12) << mix;
        EXPECT_NEAR(blended.second, wet.second * mix + dry.second * (1.0 - mix), 1e-12) << mix;
    }
}

TEST(Compressor, LouderInputIsTurnedDownMore)
{
    const double rate = 48000;
    const int n = (int) rate;
    auto level = [&](float amplitude)
    {
        const auto in = fxtest::sine(n, 220.0, rate, amplitude);
        zt::Compressor comp;
        const auto out = fxtest::runStage(comp, rate, compressorSettings(1.0f), in, in);
        // Dividing by the input amplitude turns the level into a gain, so the runs compare
        // although one sine is 25 times the other. The 3 dB asked for below is a gain ratio of
        // about 1.41.
        return fxtest::amplitudeAt(out.left, 220.0, rate, (size_t) n * 3 / 4) / amplitude;
    };
    const double quietGain = level(0.02f), loudGain = level(0.5f);
    EXPECT_GT(fxtest::decibels(quietGain / loudGain), 3.0);
}

TEST(Compressor, PositiveSignalMovesOnlyPositiveControlsInTurn)
{
    zt::Compressor comp;
    comp.prepare(48000);
    comp.beginBlock(compressorSettings(1.0f));
    std::vector<double> l { 0.5, 0.3, 0.7, 0.2 }, r = l;

    comp.process(l.data(), r.data(), 1); // first sample: set B
    const auto& ch = comp.channel(0);
    // Index 0 is set A and index 1 is set B. Controls start at exactly 1.0, so one that still
    // equals 1.0 has not been moved.
    EXPECT_EQ(ch.positiveControl[0], 1.0);
    EXPECT_NE(ch.positiveControl[1], 1.0);

    comp.process(l.data() + 1, r.data() + 1, 3); // then A, B, A
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto& c = comp.channel(channel);
        EXPECT_NE(c.positiveControl[0], 1.0);
        EXPECT_NE(c.positiveControl[1], 1.0);
        // None of the four samples is below zero, so the negative controls keep their starting
        // value exactly, in both channels.
        EXPECT_EQ(c.negativeControl[0], 1.0);
        EXPECT_EQ(c.negativeControl[1], 1.0);
    }
}

} // namespace

/*
 * Renders test signals through the effect chain and compares the result with one rebuilt from
 * single stages, or with a second chain run another way. The helpers choose settings, prepare a
 * chain and feed it block by block, while fullEffect runs one stage alone to give the unfaded
 * signal. A chain keeps its fade levels and stage state between renders, so the order and length
 * of the renders in a test matter. At 48 kHz a full fade takes 960 samples, the number many
 * expected values rest on.
 */
#include "fx/EffectChain.h"

#include "FxTestSignals.h"

#include <gtest/gtest.h>
#include <memory>

namespace zt
{
// Readable test names in failure messages.
inline void PrintTo(FxStage stage, std::ostream* os)
{
    *os << fxStages[(size_t) stage].name;
}
} // namespace zt

namespace
{

struct Stereo
{
    std::vector<float> left, right;
};

Stereo noiseStereo(int count, float amplitude = 0.5f)
{
    return { fxtest::noise(count, amplitude, 1u), fxtest::noise(count, amplitude, 2u) };
}

std::unique_ptr<zt::EffectChain> preparedChain(double sampleRate)
{
    auto chain = std::make_unique<zt::EffectChain>();
    chain->prepare(sampleRate);
    return chain;
}

// Runs the signal through the chain in blocks of blockSize samples, all with the same settings.
Stereo render(zt::EffectChain& chain, const zt::FxSettings& settings, Stereo signal, int blockSize)
{
    const int n = (int) signal.left.size();
    // The last block may be shorter: 3000 samples in blocks of 513 make five full blocks and one
    // of 435.
    for (int done = 0; done < n; done += blockSize)
        chain.process(signal.left.data() + done, signal.right.data() + done, std::min(blockSize, n - done), settings);
    // The signal was passed by value and processed in place, so the caller's input survives as the
    // dry reference.
    return signal;
}

// Settings that make each of this file's stages do something clearly audible.
zt::FxSettings audible(zt::FxStage stage)
{
    zt::FxSettings s;
    s.eqBass = 12.0f;
    s.eqTreb = -9.0f;
    s.eqHmG = 6.0f;
    s.cmpAmt = 1.0f;
    s.cmpOut = 3.0f;
    s.cmpMix = 0.8f;
    // fxStages is indexed by the enum's value, so the table must stay in the enum's order. Both
    // stages get their values above, but only this one is switched on.
    s.*zt::fxStages[(size_t) stage].onSwitch = true;
    return s;
}

// The equaliser and the compressor; the delay and the reverb have their own files.
class FrameStages : public ::testing::TestWithParam<zt::FxStage>
{
};
// GoogleTest needs these names to be unique, not empty and made of letters, digits or underscores,
// so the stage names in fxStages must be too.
INSTANTIATE_TEST_SUITE_P(Fx, FrameStages, ::testing::Values(zt::FxStage::equaliser, zt::FxStage::compressor),
                         [](const auto& info) { return std::string(zt::fxStages[(size_t) info.param].name); });

// The stage alone at full strength on the same input, as the chain would run it.
fxtest::StereoOut fullEffect(zt::FxStage stage, double rate, const zt::FxSettings& s, const Stereo& in)
{
    // Anything but the equaliser runs as the compressor, so a further stage in FrameStages needs
    // its own branch here.
    if (stage == zt::FxStage::equaliser)
    {
        zt::Equaliser eq;
        return fxtest::runStage(eq, rate, s, in.left, in.right);
    }
    zt::Compressor comp;
    return fxtest::runStage(comp, rate, s, in.left, in.right);
}

TEST(EffectChain, AllStagesOffIsBitExact)
{
    zt::FxSettings s = audible(zt::FxStage::equaliser);
    s.eqOn = false;
    for (double rate : { 44100.0, 96000.0 })
        for (int blockSize : { 1, 64, 513 })
        {
            auto chain = preparedChain(rate);
            const auto in = noiseStereo(3000, 1.5f);
            const auto out = render(*chain, s, in, blockSize);
            EXPECT_EQ(out.left, in.left) << rate << " / " << blockSize;
            EXPECT_EQ(out.right, in.right) << rate << " / " << blockSize;
        }
}

TEST_P(FrameStages, SwitchingOnFadesInLinearlyOver20ms)
{
    const double rate = 48000;
    const int fadeSamples = 960;
    const auto settings = audible(GetParam());
    const auto in = noiseStereo(3000, 0.8f);
    const auto full = fullEffect(GetParam(), rate, settings, in);

    for (int blockSize : { 1, 100, 960, 4096 })
    {
        auto chain = preparedChain(rate);
        const auto out = render(*chain, settings, in, blockSize);
        for (size_t i = 0; i < in.left.size(); ++i)
        {
            // The level steps before the sample is mixed: sample 0 is already at 1/960 and sample
            // 479 at 0.5.
            const double level = std::min(1.0, (double) (i + 1) / fadeSamples);
            const double dry = in.left[i];
            // From sample 960 on, the output must be the processed sample itself, rounded to
            // float. Sample 959 is left to the tolerance, since 960 added steps may round to just
            // below 1.
            if (i >= (size_t) fadeSamples)
                ASSERT_EQ(out.left[i], (float) full.left[i]) << "block " << blockSize << " sample " << i;
            else
                ASSERT_NEAR(out.left[i], dry + (full.left[i] - dry) * level, 1e-6)
                    << "block " << blockSize << " sample " << i;
        }
        EXPECT_EQ(chain->fadeLevel(GetParam()), 1.0);
        EXPECT_FALSE(chain->resetDone(GetParam()));
    }
}

TEST(EffectChain, EachStageFadesAgainstItsOwnInput)
{
    // Equaliser and compressor switched on together: the compressor's dry signal is the
    // equaliser's faded output, not the chain's input.
    const double rate = 48000;
    auto settings = audible(zt::FxStage::equaliser);
    settings.cmpOn = true;
    const auto in = noiseStereo(1500, 0.8f);

    auto fadedIn = [](const std::vector<double>& dry, const std::vector<double>& wet)
    {
        std::vector<double> out(dry.size());
        for (size_t i = 0; i < dry.size(); ++i)
            out[i] = dry[i] + (wet[i] - dry[i]) * std::min(1.0, (double) (i + 1) / 960.0);
        return out;
    };
    zt::Equaliser eq;
    const auto equalised = fxtest::runStage(eq, rate, settings, in.left, in.right);
    const std::vector<double> dryLeft(in.left.begin(), in.left.end()), dryRight(in.right.begin(), in.right.end());
    const auto afterEqLeft = fadedIn(dryLeft, equalised.left), afterEqRight = fadedIn(dryRight, equalised.right);
    zt::Compressor comp;
    // The equaliser's faded output goes in as double, without rounding to float between the
    // stages. The right channel is rebuilt only to give the compressor its second input.
    const auto compressed = fxtest::runStage(comp, rate, settings, afterEqLeft, afterEqRight);
    const auto expected = fadedIn(afterEqLeft, compressed.left);

    auto chain = preparedChain(rate);
    const auto out = render(*chain, settings, in, 512);
    for (size_t i = 0; i < in.left.size(); ++i)
        ASSERT_NEAR(out.left[i], expected[i], 1e-6) << i;
}

TEST(EffectChain, OutputDoesNotDependOnBlockOrChunkBoundaries)
{
    zt::FxSettings s = audible(zt::FxStage::equaliser);
    for (const auto& info : zt::fxStages)
        s.*info.onSwitch = true;
    s.dlySync = false;
    s.dlyTime = 0.02f; // echoes well inside the signal
    const auto in = noiseStereo(3000);

    auto reference = preparedChain(48000);
    const auto whole = render(*reference, s, in, 3000);
    // Sizes around the 256-sample chunk shift both kinds of boundary: a block of 300 splits into
    // 256 and 44. Size 1 hands over the settings 3000 times, so taking the same ones again must
    // change nothing.
    for (int blockSize : { 1, 7, 255, 256, 300, 1024 })
    {
        auto chain = preparedChain(48000);
        const auto out = render(*chain, s, in, blockSize);
        EXPECT_EQ(out.left, whole.left) << blockSize;
        EXPECT_EQ(out.right, whole.right) << blockSize;
    }
}

TEST_P(FrameStages, OffPastTheFadeResetsOnceAndStartsClean)
{
    const zt::FxStage stage = GetParam();
    const auto on = audible(stage);
    auto off = on;
    off.*zt::fxStages[(size_t) stage].onSwitch = false;

    auto chain = preparedChain(48000);
    render(*chain, on, noiseStereo(2000, 0.9f), 512);
    // The length matters. Whether a stage still runs is decided at the start of a chunk, and the
    // last chunk here, samples 768 to 959, starts with the level above 0. A block longer than 1024
    // would begin another chunk at level 0 and already have done the reset.
    render(*chain, off, noiseStereo(960), 960); // fades out to exactly 0 ...
    EXPECT_EQ(chain->fadeLevel(stage), 0.0);
    EXPECT_FALSE(chain->resetDone(stage));  // ... and has run all of it
    render(*chain, off, noiseStereo(1), 1); // the next chunk clears the stage
    EXPECT_TRUE(chain->resetDone(stage));

    const auto in = noiseStereo(1500);
    auto fresh = preparedChain(48000);
    const auto expected = render(*fresh, on, in, 1500);
    const auto again = render(*chain, on, in, 1500);
    EXPECT_EQ(again.left, expected.left);
    EXPECT_EQ(again.right, expected.right);
}

TEST_P(FrameStages, OffAndOnWithinTheFadeKeepsTheStateAndFadesBackUp)
{
    const zt::FxStage stage = GetParam();
    const auto on = audible(stage);
    auto off = on;
    off.*zt::fxStages[(size_t) stage].onSwitch = false;
    const auto before = noiseStereo(2000, 0.9f), during = noiseStereo(480, 0.7f), after = noiseStereo(960, 0.6f);

    // Left on throughout, the stage's full effect on the same input.
    auto steady = preparedChain(48000);
    // The first two results are dropped; these renders only bring the stage to the state the other
    // chain's stage should have.
    render(*steady, on, before, 256);
    render(*steady, on, during, 256);
    const auto full = render(*steady, on, after, 256);

    auto chain = preparedChain(48000);
    render(*chain, on, before, 256);
    render(*chain, off, during, 256);
    // 480 of the 960 steps down from 1 have been taken. The stage kept running through them, so
    // its state has seen the same input as the steady chain's.
    EXPECT_NEAR(chain->fadeLevel(stage), 0.5, 1e-9);
    const auto out = render(*chain, on, after, 256);
    EXPECT_FALSE(chain->resetDone(stage));
    EXPECT_EQ(chain->fadeLevel(stage), 1.0);

    // Not reset: the processed signal is the steady chain's, only mixed at the rising level.
    for (size_t i = 0; i < after.left.size(); ++i)
    {
        const double level = std::min(1.0, 0.5 + (double) (i + 1) / 960.0);
        const double dry = after.left[i];
        ASSERT_NEAR(out.left[i], dry + (full.left[i] - dry) * level, 1e-6) << i;
    }
}

TEST(EffectChain, EmptyBlockTakesTheSettingsButTouchesNoAudio)
{
    auto chain = preparedChain(48000);
    zt::FxSettings s;
    s.eqOn = true;
    s.dlySync = false;
    s.dlyTime = 1.25f;
    chain->process(nullptr, nullptr, 0, s);
    EXPECT_DOUBLE_EQ(chain->delaySeconds(), (double) 1.25f);
    // The switch is on, but the level moves per sample, so an empty block leaves it at 0.
    EXPECT_EQ(chain->fadeLevel(zt::FxStage::equaliser), 0.0);
    s.dlyTime = 0.5f;
    // A negative length counts as empty too: the new delay time is taken and no audio is read.
    chain->process(nullptr, nullptr, -4, s);
    EXPECT_DOUBLE_EQ(chain->delaySeconds(), 0.5);
}

TEST(EffectChain, ValidBeforePrepareAndPrepareClearsEverything)
{
    auto chain = std::make_unique<zt::EffectChain>();
    EXPECT_EQ(chain->sampleRate(), 48000.0);
    const auto s = audible(zt::FxStage::compressor);
    const auto in = noiseStereo(600);
    render(*chain, s, in, 600);
    // 600 steps of 0.001 give 0.6. Once prepared for 48000 Hz the step is 1/960, and the same
    // render would reach 0.625.
    EXPECT_NEAR(chain->fadeLevel(zt::FxStage::compressor), 0.6, 1e-9); // 0.001 per sample until prepared

    chain->prepare(48000);
    EXPECT_EQ(chain->fadeLevel(zt::FxStage::compressor), 0.0);
    EXPECT_TRUE(chain->resetDone(zt::FxStage::compressor));
    auto fresh = preparedChain(48000);
    EXPECT_EQ(render(*chain, s, in, 600).left, render(*fresh, s, in, 600).left);
}

// Loud input, then a long silence: every sample stays finite and clear of subnormal numbers,
// which would slow the processor down by orders of magnitude.
TEST_P(FrameStages, LongSilenceAfterLoudInputStaysNormalAtEveryRate)
{
    auto s = audible(GetParam());
    s.eqHmG = -12.0f;
    s.eqHmF = 0.0f; // 600 Hz: without the denormal guard the tails reach subnormal in 0.2 s
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 132300.0, 176400.0, 192000.0 })
    {
        // At 48000 Hz this makes 2400 loud samples followed by 24000 exact zeros.
        const int loud = (int) (rate * 0.05), quiet = (int) (rate * 0.5);
        Stereo in { fxtest::noise(loud + quiet, 4.0f, 7u), fxtest::sine(loud + quiet, 50.0, rate, 1.0f) };
        std::fill(in.left.begin() + loud, in.left.end(), 0.0f);
        std::fill(in.right.begin() + loud, in.right.end(), 0.0f);

        const auto out = fullEffect(GetParam(), rate, s, in);
        // Bad samples are counted, so a failing rate reports once and not per sample. The float is
        // checked as well because 1e-40, say, is normal as a double but subnormal as a float. An
        // exact zero passes.
        size_t bad = 0;
        for (const auto* channel : { &out.left, &out.right })
            for (double x : *channel)
                bad += !std::isfinite(x) || std::fpclassify(x) == FP_SUBNORMAL
                       || std::fpclassify((float) x) == FP_SUBNORMAL;
        EXPECT_EQ(bad, 0u) << rate;
    }
}

} // namespace

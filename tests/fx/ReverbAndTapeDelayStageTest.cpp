// Checks every sub-rate stage must pass whatever its sound: a reset is a fresh start, a rate
// change between blocks keeps the core running, long silence after loud input stays clear of
// denormal and non-finite numbers at every sample rate, and inside the chain the stage fades in
// to exactly what it computes alone.

#include "fx/EffectChain.h"
#include "fx/Reverb.h"
#include "fx/TapeDelay.h"

#include "FxTestSignals.h"

#include <cfloat>
#include <gtest/gtest.h>
#include <memory>

namespace
{

// Settings that stress each stage: fastest decays (where an unguarded recursion would sink into
// denormals first) and the most feedback.
template <typename Stage>
std::vector<zt::FxSettings> stressSettings();

template <>
std::vector<zt::FxSettings> stressSettings<zt::TapeDelay>()
{
    zt::FxSettings quickDecay;
    quickDecay.dlySync = false;
    quickDecay.dlyTime = 0.05f;
    quickDecay.dlyRegen = 0.0f;
    quickDecay.dlyFreq = 1.0f; // well damped poles, far from 1
    quickDecay.dlyReso = 0.8f;
    quickDecay.dlyMix = 1.0f;

    zt::FxSettings ringing = quickDecay;
    ringing.dlyRegen = 1.0f;
    ringing.dlyFreq = 0.2f;
    ringing.dlyReso = 1.0f;
    ringing.dlyFlut = 1.0f;
    ringing.dlyMix = 0.5f;
    return { quickDecay, ringing };
}

template <>
std::vector<zt::FxSettings> stressSettings<zt::Reverb>()
{
    zt::FxSettings quickDecay;
    quickDecay.revRepl = 1.0f;
    quickDecay.revBig = 0.0f;
    quickDecay.revBright = 1.0f;
    quickDecay.revMix = 1.0f;

    zt::FxSettings dark = quickDecay;
    dark.revBright = 0.0f;
    dark.revDet = 1.0f;

    zt::FxSettings still = quickDecay; // detune 0: the vibrato phase stays where it is
    still.revDet = 0.0f;
    still.revBig = 0.6f;

    zt::FxSettings frozen = quickDecay;
    frozen.revRepl = 0.05f;
    frozen.revBig = 1.0f;
    frozen.revMix = 0.5f;
    return { quickDecay, dark, still, frozen };
}

template <typename Stage>
constexpr zt::FxStage chainSlot();
template <>
constexpr zt::FxStage chainSlot<zt::TapeDelay>()
{
    return zt::FxStage::tapeDelay;
}
template <>
constexpr zt::FxStage chainSlot<zt::Reverb>()
{
    return zt::FxStage::reverb;
}

template <typename Stage>
class SubRateStage : public ::testing::Test
{
};

using SubRateStages = ::testing::Types<zt::TapeDelay, zt::Reverb>;
TYPED_TEST_SUITE(SubRateStage, SubRateStages);

// The stage is driven with one setting, reset, then probed with another (so that nothing a
// setting leaves behind, such as a vibrato phase held still, can hide a field the reset missed).
TYPED_TEST(SubRateStage, ResetIsAFreshStart)
{
    const auto loud = fxtest::noise(30000, 0.9f, 777u);
    const auto probe = fxtest::noise(12000, 0.5f, 4242u);
    const auto all = stressSettings<TypeParam>();
    for (double rate : { 48000.0, 192000.0 })
        for (size_t i = 0; i < all.size(); ++i)
        {
            const auto& probeSettings = all[(i + 1) % all.size()];
            auto used = std::make_unique<TypeParam>();
            fxtest::runStage(*used, rate, all[i], loud, loud);
            used->reset();
            used->beginBlock(probeSettings);
            auto fresh = std::make_unique<TypeParam>();
            fresh->prepare(rate);
            fresh->beginBlock(probeSettings);

            std::vector<double> a(probe.begin(), probe.end()), b = a, c = a, d = a;
            for (size_t done = 0; done < a.size(); done += (size_t) zt::maxChunk)
            {
                const int count = (int) std::min((size_t) zt::maxChunk, a.size() - done);
                used->process(a.data() + done, b.data() + done, count);
                fresh->process(c.data() + done, d.data() + done, count);
            }
            ASSERT_EQ(a, c) << rate << " Hz, settings " << i;
            ASSERT_EQ(b, d) << rate << " Hz, settings " << i;
        }
}

// A host may switch rate between blocks; the core must run on the very next sample.
TYPED_TEST(SubRateStage, RateChangeKeepsTheCoreRunning)
{
    struct Step
    {
        double rate;
        int samples;
        int counterAfter;
    };
    const Step steps[] = {
        { 192000, 3, 3 },                  // c = 4: three samples in, the core has not run yet
        { 96000, 1, 0 },                   // c = 2: clamped to 1, so the first sample runs the core
        { 192000, 2, 2 }, { 48000, 1, 0 }, // c = 1: runs on every sample
        { 48000, 5, 0 },
    };
    auto stage = std::make_unique<TypeParam>();
    stage->prepare(192000);
    const auto settings = stressSettings<TypeParam>().front();
    std::vector<double> left(8, 0.25), right(8, -0.25);
    for (const auto& step : steps)
    {
        stage->setSampleRate(step.rate);
        stage->beginBlock(settings);
        stage->process(left.data(), right.data(), step.samples);
        EXPECT_EQ(stage->cycleCounter(), step.counterAfter) << step.rate;
        for (int i = 0; i < step.samples; ++i)
            ASSERT_TRUE(std::isfinite(left[(size_t) i]) && std::isfinite(right[(size_t) i])) << step.rate;
    }
}

TYPED_TEST(SubRateStage, FadesInWithinTheChain)
{
    constexpr double rate = 48000;
    constexpr int fadeSamples = 960;
    auto settings = stressSettings<TypeParam>().back();
    settings.*zt::fxStages[(size_t) chainSlot<TypeParam>()].onSwitch = true;

    const auto left = fxtest::noise(3000, 0.8f, 1u), right = fxtest::noise(3000, 0.8f, 2u);
    auto alone = std::make_unique<TypeParam>();
    const auto full = fxtest::runStage(*alone, rate, settings, left, right);

    for (int blockSize : { 1, 300, 4096 })
    {
        auto chain = std::make_unique<zt::EffectChain>();
        chain->prepare(rate);
        auto outLeft = left, outRight = right;
        for (int done = 0; done < (int) left.size(); done += blockSize)
            chain->process(outLeft.data() + done, outRight.data() + done, std::min(blockSize, (int) left.size() - done),
                           settings);

        for (size_t i = 0; i < left.size(); ++i)
        {
            const double level = std::min(1.0, (double) (i + 1) / fadeSamples);
            const double expected = left[i] + (full.left[i] - left[i]) * level;
            if (i >= (size_t) fadeSamples)
                ASSERT_EQ(outLeft[i], (float) full.left[i]) << "block " << blockSize << " sample " << i;
            else
                ASSERT_NEAR(outLeft[i], expected, 1e-6) << "block " << blockSize << " sample " << i;
        }
    }
}

bool clearOfDenormals(double x)
{
    const float f = (float) x;
    return std::isfinite(x) && (x == 0.0 || std::fabs(x) >= DBL_MIN) && (f == 0.0f || std::fabs(f) >= FLT_MIN);
}

TYPED_TEST(SubRateStage, SilenceAfterLoudInputStaysClearOfDenormals)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (const auto& settings : stressSettings<TypeParam>())
        {
            auto input = fxtest::noise((int) (2.6 * rate), 1.0f);
            std::fill(input.begin() + (std::ptrdiff_t)(0.05 * rate), input.end(), 0.0f);
            auto stage = std::make_unique<TypeParam>();
            const auto out = fxtest::runStage(*stage, rate, settings, input, input);
            for (size_t i = 0; i < out.left.size(); ++i)
            {
                ASSERT_TRUE(clearOfDenormals(out.left[i])) << rate << " Hz, sample " << i << ": " << out.left[i];
                ASSERT_TRUE(clearOfDenormals(out.right[i])) << rate << " Hz, sample " << i << ": " << out.right[i];
                ASSERT_LT(std::fabs(out.left[i]), 100.0) << rate << " Hz, sample " << i;
            }
        }
}

} // namespace

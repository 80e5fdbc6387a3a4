// Silent stages of the chain are set to rest and skipped; what runs on regardless (noise
// generators, the tape transport, the reverb's vibrato) runs on exactly, so music after a
// silence comes out as it would have without the skip, give or take what lay below the floor.

#include "FxTestSignals.h"
#include "fx/EffectChain.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

struct Played
{
    std::vector<float> left, right;
    bool skippedInSilence = false;
};

// Noise for half a second, `silenceSeconds` of nothing, then noise again for a second. Halfway
// through the silence the filter settings jump, so their glides run while the stages are skipped.
Played play(zt::FxStage stage, bool skipSilence, double sampleRate, double silenceSeconds)
{
    auto chain = std::make_unique<zt::EffectChain>();
    chain->setSilenceSkipping(skipSilence);
    chain->prepare(sampleRate);
    zt::FxSettings settings;
    settings.dlySync = false;
    settings.dlyTime = 0.3f;
    settings.dlyFlut = 0.7f;
    settings.eqBass = 6.0f;
    settings.eqLmG = -4.0f;
    settings.*zt::fxStages[(size_t) stage].onSwitch = true;

    const int before = (int) (0.5 * sampleRate), quiet = (int) (silenceSeconds * sampleRate), after = (int) sampleRate;
    const auto noise = fxtest::noise(before + after, 0.4f);
    Played out;
    out.left.assign((size_t) (before + quiet + after), 0.0f);
    std::copy(noise.begin(), noise.begin() + before, out.left.begin());
    std::copy(noise.begin() + before, noise.end(), out.left.begin() + before + quiet);
    out.right = out.left;

    constexpr int block = 480;
    for (size_t done = 0; done < out.left.size(); done += block)
    {
        const int count = (int) std::min<size_t>(block, out.left.size() - done);
        if (done == (size_t) (before + quiet / 2) / block * block)
        {
            settings.eqLmF = 0.9f;
            settings.eqBass = -3.0f;
            settings.dlyFreq = 0.2f;
            settings.dlyReso = 0.5f;
        }
        chain->process(out.left.data() + done, out.right.data() + done, count, settings);
        if (done + (size_t) count == (size_t) (before + quiet))
            out.skippedInSilence = chain->stageSkipped(stage);
    }
    return out;
}

TEST(SilenceSkip, EveryStageGoesQuietAndComesBackAsItWouldHave)
{
    for (double sampleRate : { 48000.0, 96000.0 })
        for (const auto& info : zt::fxStages)
        {
            // Long enough for the reverb's tail to fall below the floor; the compressor's gain
            // controls settle more slowly, and it is only skipped once they have.
            const double silence = info.stage == zt::FxStage::compressor ? 2.0 : 30.0;
            const auto full = play(info.stage, false, sampleRate, silence);
            const auto skipping = play(info.stage, true, sampleRate, silence);

            if (info.stage != zt::FxStage::compressor)
            {
                EXPECT_TRUE(skipping.skippedInSilence) << info.name << " at " << sampleRate;
            }

            const size_t silenceStart = (size_t) (0.5 * sampleRate);
            const size_t resumed = (size_t) ((0.5 + silence) * sampleRate);
            double worstBefore = 0.0, worstAfter = 0.0, loudest = 0.0;
            for (size_t i = 0; i < full.left.size(); ++i)
            {
                const double d = std::max(std::abs((double) full.left[i] - skipping.left[i]),
                                          std::abs((double) full.right[i] - skipping.right[i]));
                double& worst = i < silenceStart ? worstBefore : worstAfter;
                worst = std::max(worst, d);
                if (i >= resumed)
                    loudest = std::max(loudest, (double) std::abs(full.left[i]));
            }
            EXPECT_EQ(worstBefore, 0.0) << info.name << " at " << sampleRate << ": the music before the silence";
            EXPECT_LT(worstAfter, 1e-6) << info.name << " at " << sampleRate << ": the silence and the music after it";
            EXPECT_GT(loudest, 0.05) << info.name << " at " << sampleRate << ": the stage plays after the silence";
        }
}

// One sample at or above the floor, anywhere in a block and on either channel, brings a skipped
// stage back; below it, or exactly zero, the stage stays skipped.
TEST(SilenceSkip, ASingleSampleAboveTheFloorAnywhereWakesTheStage)
{
    auto chain = std::make_unique<zt::EffectChain>();
    chain->prepare(48000.0);
    zt::FxSettings settings;
    settings.eqOn = true;
    constexpr int block = 250; // not a multiple of the scan's groups
    std::vector<float> left(block), right(block);
    auto quieten = [&]
    {
        for (int n = 0; n < 60; ++n) // past the fade-in and the stage's memory
        {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            chain->process(left.data(), right.data(), block, settings);
        }
        return chain->stageSkipped(zt::FxStage::equaliser);
    };

    struct Case
    {
        float value;
        bool wakes;
    };
    const Case cases[] = { { 2e-8f, true }, { -2e-8f, true }, { std::nanf(""), true }, { 5e-9f, false } };
    for (const auto& c : cases)
        for (int channel = 0; channel < 2; ++channel)
            for (int at : { 0, 1, 15, 16, 17, 127, 239, 240, 241, 248, 249 })
            {
                chain->reset(); // a NaN stays in the filters
                ASSERT_TRUE(quieten());
                std::fill(left.begin(), left.end(), 0.0f);
                std::fill(right.begin(), right.end(), 0.0f);
                (channel == 0 ? left : right)[(size_t) at] = c.value;
                chain->process(left.data(), right.data(), block, settings);
                EXPECT_EQ(!chain->stageSkipped(zt::FxStage::equaliser), c.wakes)
                    << c.value << " on channel " << channel << " at " << at;
            }
}

} // namespace

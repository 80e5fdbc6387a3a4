#include "fx/Reverb.h"

#include "FxTestSignals.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

zt::FxSettings reverbSettings(float replace, float bigness, float mix = 1.0f)
{
    zt::FxSettings s;
    s.revOn = true;
    s.revRepl = replace;
    s.revBig = bigness;
    s.revMix = mix;
    return s;
}

fxtest::StereoOut render(double sampleRate, const zt::FxSettings& settings, const std::vector<float>& input)
{
    auto reverb = std::make_unique<zt::Reverb>(); // about 1 MB of lines
    return fxtest::runStage(*reverb, sampleRate, settings, input, input);
}

double rms(const std::vector<double>& signal, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += signal[i] * signal[i];
    return std::sqrt(sum / (double) (to - from));
}

TEST(Reverb, LineLengthsFollowBigness)
{
    struct Case
    {
        float bigness;
        std::array<int, zt::Reverb::lineCount> lengths;
    }; // I J K L, A B C D, E F G H
    const Case cases[] = {
        { 0.0f, { 340, 182, 85, 33, 480, 290, 115, 46, 760, 421, 226, 159 } },
        { 1.0f, { 6371, 3409, 1606, 618, 8977, 5439, 2156, 862, 14225, 7885, 4243, 2986 } },
    };
    auto reverb = std::make_unique<zt::Reverb>();
    for (const auto& c : cases)
    {
        reverb->beginBlock(reverbSettings(0.5f, c.bigness));
        const auto& block = reverb->blockConstants();
        for (size_t i = 0; i < c.lengths.size(); ++i)
        {
            EXPECT_EQ(block.lengths[i], c.lengths[i]) << "bigness " << c.bigness << " line " << i;
            EXPECT_LT(block.lengths[i], zt::Reverb::lineCapacity[i]) << "line " << i << " fits";
        }
    }
}

TEST(Reverb, BlockConstants)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        float replace, brightness, detune, mix;
        double regen, attenuate, lowPass, drift, wet, dry;
    };
    const Case cases[] = {
        { "replace 0 freezes", 44100, 0, 0.5f, 0, 1, 0.125, 0.0, 0.50001 * 0.50001, 0, 1, 0 },
        { "replace 1", 44100, 1, 0.5f, 0, 0, 0.0625, 0.6665, 0.50001 * 0.50001, 0, 0, 1 },
        { "mix 0.5", 44100, 0.5f, 1, 1, 0.5f, 0.09375, 0.333250, 1.00001 * 1.00001, 0.001, 0.875, 0.125 },
        { "bright at 176.4 kHz is halved", 176400, 0.5f, 1, 0.5f, 0.3f, 0.09375, 0.333250, 1.00001 * 1.00001 / 2.0,
          0.000125, 1 - 0.343, 0.343 },
    };
    for (const auto& c : cases)
    {
        auto reverb = std::make_unique<zt::Reverb>();
        reverb->prepare(c.sampleRate);
        auto s = reverbSettings(c.replace, 1.0f, c.mix);
        s.revBright = c.brightness;
        s.revDet = c.detune;
        reverb->beginBlock(s);
        const auto& block = reverb->blockConstants();
        EXPECT_DOUBLE_EQ(block.regen, c.regen) << c.name;
        EXPECT_NEAR(block.attenuate, c.attenuate, 1e-6) << c.name;
        EXPECT_NEAR(block.lowPass, c.lowPass, 1e-7) << c.name;
        EXPECT_NEAR(block.drift, c.drift, 1e-9) << c.name;
        EXPECT_NEAR(block.wet, c.wet, 1e-7) << c.name;
        EXPECT_NEAR(block.dry, c.dry, 1e-7) << c.name;
    }
}

// With replace at 0 the network feeds back fully and takes no new input: the tail freezes, and a
// reverb that was silent stays exactly silent.
TEST(Reverb, ReplaceZeroTakesNoInput)
{
    const auto input = fxtest::noise(20000, 0.8f);
    const auto out = render(48000, reverbSettings(0.0f, 0.5f), input);
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_EQ(out.left[i], 0.0) << i;
        ASSERT_EQ(out.right[i], 0.0) << i;
    }
}

// Detune 0 holds the vibrato at its starting phase, a fixed 111-sample read offset. A click then
// first arrives through the shortest line of each layer (L, D, H) after that many network steps;
// above 88.2 kHz the network steps once every c samples and its output lags one step.
// Turned to replace 0 after a sound, the network neither takes input nor loses any: the tail holds.
TEST(Reverb, ReplaceZeroHoldsWhatIsRinging)
{
    constexpr double rate = 48000;
    constexpr int length = (int) (3.5 * rate), fill = (int) (0.2 * rate);
    const auto burst = fxtest::noise(length, 0.8f);
    auto levels = [&](float replaceAfterwards)
    {
        auto reverb = std::make_unique<zt::Reverb>();
        reverb->prepare(rate);
        std::vector<double> left(burst.begin(), burst.end()), right = left;
        std::fill(left.begin() + fill, left.end(), 0.0);
        std::fill(right.begin() + fill, right.end(), 0.0);
        for (int done = 0; done < length; done += zt::maxChunk)
        {
            reverb->beginBlock(reverbSettings(done < fill ? 0.5f : replaceAfterwards, 1.0f));
            reverb->process(left.data() + done, right.data() + done, std::min(zt::maxChunk, length - done));
        }
        return std::pair { rms(left, (size_t) rate, (size_t) (1.5 * rate)),
                           rms(left, (size_t) (3.0 * rate), (size_t) length) };
    };

    const auto [heldEarly, heldLate] = levels(0.0f);
    EXPECT_GT(heldEarly, 0.01);
    EXPECT_NEAR(heldLate / heldEarly, 1.0, 0.1);

    const auto [fadingEarly, fadingLate] = levels(0.5f);
    EXPECT_LT(fadingLate, 0.3 * fadingEarly) << "while replace 0.5 lets it fade";
}

TEST(Reverb, FirstArrivalFollowsTheLineLengths)
{
    struct Case
    {
        double sampleRate;
        float bigness;
        int sample;
    };
    const Case cases[] = {
        { 44100, 0.0f, 111 + 33 + 46 + 159 },
        { 44100, 1.0f, 111 + 618 + 862 + 2986 },
        { 96000, 0.0f, 2 * (55 + 238) + 1 + 1 },  // the vibrato's sample 111 is network step 55
        { 192000, 0.0f, 4 * (27 + 238) + 3 + 1 }, // and step 27 at c = 4
    };
    for (const auto& c : cases)
    {
        auto s = reverbSettings(1.0f, c.bigness);
        s.revDet = 0.0f;
        s.revBright = 1.0f;
        std::vector<float> input((size_t) c.sample + 100, 0.0f);
        input[0] = 1.0f;
        const auto out = render(c.sampleRate, s, input);

        int first = -1;
        for (size_t i = 0; i < out.left.size() && first < 0; ++i)
            if (std::fabs(out.left[i]) > 1e-4)
                first = (int) i;
        EXPECT_EQ(first, c.sample) << c.sampleRate << " Hz, bigness " << c.bigness;
    }
}

TEST(Reverb, MixWeighsTheTailAgainstTheDrySignal)
{
    const auto input = fxtest::noise(6000, 0.5f);
    auto s = reverbSettings(0.3f, 0.2f);
    s.revMix = 0.0f;
    const auto dryOnly = render(48000, s, input);
    s.revMix = 1.0f;
    const auto wetOnly = render(48000, s, input);

    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(dryOnly.left[i], (double) input[i]) << "mix 0 returns the input, sample " << i;
    EXPECT_GT(rms(wetOnly.left, 3000, 6000), 0.01) << "the tail is there at mix 1";

    for (float mix : { 0.25f, 0.5f, 0.9f })
    {
        s.revMix = mix;
        const auto mixed = render(48000, s, input);
        const double dryPart = 1.0 - mix, wet = 1.0 - dryPart * dryPart * dryPart;
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(mixed.left[i], wet * wetOnly.left[i] + (1.0 - wet) * dryOnly.left[i], 1e-12)
                << "mix " << mix << " sample " << i;
    }
}

// At replace 1 each trip round the network halves the level: the tail falls steadily away.
TEST(Reverb, LongTailDecays)
{
    constexpr double rate = 48000;
    constexpr size_t window = 24000;
    auto input = fxtest::noise((int) (4.0 * rate), 0.8f);
    std::fill(input.begin() + 4800, input.end(), 0.0f);
    const auto out = render(rate, reverbSettings(1.0f, 1.0f), input);

    double previous = rms(out.left, window / 2, window / 2 + window);
    const double start = previous;
    ASSERT_GT(start, 0.01);
    for (size_t from = window / 2 + window; from + window <= out.left.size(); from += window)
    {
        const double level = std::max(rms(out.left, from, from + window), rms(out.right, from, from + window));
        EXPECT_LT(level, previous) << "window from " << from;
        previous = level;
    }
    EXPECT_LT(previous, start * 1e-2);
}

TEST(Reverb, ChannelsStayApartAndCrossFeed)
{
    // A click in the left channel only: the vibrato reads the channels a quarter cycle apart and the
    // network feeds each channel's tail into the other, so the right channel rings too.
    std::vector<float> leftIn(30000, 0.0f), rightIn(30000, 0.0f);
    leftIn[0] = 1.0f;
    auto reverb = std::make_unique<zt::Reverb>();
    const auto out = fxtest::runStage(*reverb, 44100, reverbSettings(0.5f, 0.3f), leftIn, rightIn);
    const double leftLevel = rms(out.left, 0, 30000), rightLevel = rms(out.right, 0, 30000);
    EXPECT_GT(leftLevel, 1e-4);
    EXPECT_GT(rightLevel, 0.2 * leftLevel);
    EXPECT_LT(rms(out.right, 0, 3000), 1e-6) << "the right channel only hears the left through the feedback";
}

} // namespace

// What a skipped stage must keep running (noise generators, the tape transport and its flutter,
// the reverb's vibrato, glides, alternating sets) is exactly what processing silence moves: a
// stage set to rest and skipped for a while has to be, bit for bit, the stage that processed
// those zeros and was set to rest afterwards. Both then play the same music, which reads every
// such part: where the heads stand, the vibrato's phase and speed, the guards' noise (the music
// has gaps of exact zeros).

#include "FxTestSignals.h"
#include "fx/Compressor.h"
#include "fx/Equaliser.h"
#include "fx/Reverb.h"
#include "fx/TapeDelay.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using TapeProbe = zt::TapeDelay::Probe;
using ReverbProbe = zt::Reverb::Probe;

template <typename Stage>
class StageSkip : public ::testing::Test
{
};
using Stages = ::testing::Types<zt::Equaliser, zt::Compressor, zt::TapeDelay, zt::Reverb>;
TYPED_TEST_SUITE(StageSkip, Stages);

// Music for both stages alike, cut into chunks of at most maxChunk.
template <typename Stage>
void playBoth(Stage& a, Stage& b, const zt::FxSettings& settings, std::vector<double>& left, std::vector<double>& right,
              std::vector<double>& otherLeft, std::vector<double>& otherRight)
{
    a.beginBlock(settings);
    b.beginBlock(settings);
    for (size_t done = 0; done < left.size(); done += zt::maxChunk)
    {
        const int count = (int) std::min<size_t>(zt::maxChunk, left.size() - done);
        a.process(left.data() + done, right.data() + done, count);
        b.process(otherLeft.data() + done, otherRight.data() + done, count);
    }
}

std::vector<double> music(int count, std::uint32_t seed)
{
    const auto n = fxtest::noise(count, 0.5f, seed);
    std::vector<double> out(n.begin(), n.end());
    for (size_t i = 0; i < out.size(); i += 97)
        std::fill(out.begin() + (long) i, out.begin() + (long) std::min(out.size(), i + 31), 0.0);
    return out;
}

// The running parts that the music after the silence may not show to the last bit (a flutter
// phase one rounding apart moves the head by far less than its own rounding).
// Nor the write positions of lines that hold nothing but zeros.
std::vector<double> runningParts(const zt::TapeDelay& d)
{
    return { TapeProbe::headPosition(d, 0), TapeProbe::headPosition(d, 1),     TapeProbe::flutterPhase(d, 0),
             TapeProbe::flutterPhase(d, 1), TapeProbe::flutterSinePhase(d, 0), TapeProbe::flutterSinePhase(d, 1),
             (double) d.cycleCounter() };
}
std::vector<double> runningParts(const zt::Reverb& r)
{
    std::vector<double> parts { ReverbProbe::vibratoPhase(r), ReverbProbe::vibratoSpeed(r),
                                (double) ReverbProbe::vibratoWritePosition(r), (double) r.cycleCounter() };
    for (int line = 0; line < zt::Reverb::lineCount; ++line)
        parts.push_back((double) ReverbProbe::lineWritePosition(r, line));
    return parts;
}
template <typename Stage>
std::vector<double> runningParts(const Stage&)
{
    return {};
}

TYPED_TEST(StageSkip, SkippingIsProcessingSilenceBitForBit)
{
    struct Variant
    {
        const char* name;
        float detune, flutter;
        bool jumpFilters; // settings that glide while the stage is skipped
        int musicBefore;  // samples; the music leaves the flutter and the vibrato anywhere
    };
    const Variant variants[] = { { "defaults", 0.5f, 0.25f, false, 3000 },
                                 { "fast vibrato, strong flutter, gliding filters", 1.0f, 0.9f, true, 2411 },
                                 { "no vibrato, no flutter", 0.0f, 0.0f, false, 1777 },
                                 { "defaults after other music", 0.5f, 0.25f, false, 1234 } };

    for (double sampleRate : { 44100.0, 48000.0, 96000.0, 132300.0, 192000.0 })
        for (const auto& v : variants)
        {
            zt::FxSettings settings;
            settings.revDet = v.detune;
            settings.dlyFlut = v.flutter;
            settings.dlySync = false;
            settings.dlyTime = 0.05f;
            settings.eqBass = 6.0f;
            settings.eqHmG = 5.0f;
            settings.cmpAmt = 0.8f;

            auto processed = std::make_unique<TypeParam>();
            auto skipped = std::make_unique<TypeParam>();
            processed->prepare(sampleRate);
            skipped->prepare(sampleRate);

            auto left = music(v.musicBefore, 11u), right = music(v.musicBefore, 12u);
            auto otherLeft = left, otherRight = right;
            playBoth(*processed, *skipped, settings, left, right, otherLeft, otherRight);
            processed->silence();
            skipped->silence();

            // Silence in blocks and chunks of every length: zeros processed on one side, skipped
            // on the other.
            std::uint32_t pick = 777u;
            std::vector<double> zerosLeft((size_t) zt::maxChunk), zerosRight((size_t) zt::maxChunk);
            for (int block = 0; block < 120; ++block)
            {
                if (v.jumpFilters && block % 40 == 20)
                {
                    settings.dlyFreq = settings.dlyFreq < 0.5f ? 0.9f : 0.1f;
                    settings.dlyReso = 0.6f;
                    settings.eqLmF = settings.eqLmF < 0.5f ? 0.8f : 0.2f;
                    settings.eqTreb = -5.0f;
                }
                processed->beginBlock(settings);
                skipped->beginBlock(settings);
                pick = zt::xorshift32(pick);
                int remaining = 1 + (int) (pick % 700u);
                while (remaining > 0)
                {
                    pick = zt::xorshift32(pick);
                    const int count = std::min(remaining, 1 + (int) (pick % (unsigned) zt::maxChunk));
                    std::fill(zerosLeft.begin(), zerosLeft.end(), 0.0);
                    std::fill(zerosRight.begin(), zerosRight.end(), 0.0);
                    processed->process(zerosLeft.data(), zerosRight.data(), count);
                    skipped->skip(count);
                    remaining -= count;
                    ASSERT_EQ(runningParts(*skipped), runningParts(*processed))
                        << v.name << " at " << sampleRate << ", block " << block;
                }
            }
            processed->silence();

            left = music(6000, 21u), right = music(6000, 22u);
            otherLeft = left, otherRight = right;
            playBoth(*processed, *skipped, settings, left, right, otherLeft, otherRight);
            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_EQ(left[i], otherLeft[i]) << v.name << " at " << sampleRate << ", left sample " << i;
                ASSERT_EQ(right[i], otherRight[i]) << v.name << " at " << sampleRate << ", right sample " << i;
            }
        }
}

// A stage keeps its filter coefficients while the settings they come from stand still; a reset
// (here the prepare of a second run at the same settings) clears them and must design them
// again: the second run plays the first one's bits.
TYPED_TEST(StageSkip, KeptCoefficientsAreDesignedAgainAfterAReset)
{
    zt::FxSettings settings;
    settings.dlySync = false;
    settings.dlyTime = 0.02f;
    settings.dlyFreq = 0.6f;
    settings.eqBass = 6.0f;
    settings.eqHmG = 5.0f;
    settings.eqLmG = -4.0f;
    settings.cmpAmt = 0.8f;
    const auto input = music(4000, 21u);
    auto stage = std::make_unique<TypeParam>();
    const auto first = fxtest::runStage(*stage, 48000.0, settings, input, input);
    const auto second = fxtest::runStage(*stage, 48000.0, settings, input, input);
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.right, second.right);
    EXPECT_NE(first.left, input) << "the stage did act on the music";
}

} // namespace

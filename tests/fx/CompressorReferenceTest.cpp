// The compressor against a plain, slow model written step by step from its description: the
// residue's whole chain of remainders on every sample, the flip read once per sample for both
// channels. The stage tabulates the residue and takes its sets in pairs; none of that may change
// a single bit of the output.

#include "fx/Compressor.h"

#include "FxTestSignals.h"
#include "ReverbAndTapeDelayPlainModel.h"

#include <gtest/gtest.h>
#include <cstring>
#include <iterator>
#include <string>

namespace
{

class PlainCompressor
{
public:
    explicit PlainCompressor(double sampleRate) : rate(sampleRate) {}

    void block(const zt::FxSettings& s)
    {
        const double A = s.cmpAmt;
        factor = 0.012 * (A / 135.0);
        inputGain = std::pow(10.0, A * 14.0 / 20.0);
        divisor = (inputGain - 1.0) / 1.5 + 1.0;
        const float h = (float) (0.5 * std::pow(10.0, (double) s.cmpOut / 20.0));
        outputGain = 2.0 * h;
        wet = s.cmpMix;
        dry = 1.0 - wet;
    }

    void chunk(double* left, double* right, int count)
    {
        const double rateFactor = rate * (1.0 / 44100.0);
        for (int i = 0; i < count; ++i)
        {
            const bool useA = flip;
            left[i] = sample(channel[0], left[i], useA, rateFactor);
            right[i] = sample(channel[1], right[i], useA, rateFactor);
            flip = !flip;
        }
    }

    struct Channel
    {
        double controls[4] { 1.0, 1.0, 1.0, 1.0 }; // positive A, negative A, positive B, negative B
        double targets[2] { 1.0, 1.0 };            // positive, negative
        double lastOutput = 0.0;
        std::int32_t n = 0;
    };
    const Channel& state(int index) const { return channel[index]; }

private:
    double sample(Channel& ch, double input, bool useA, double rateFactor)
    {
        ch.n = (ch.n % 1700021) + 1;
        std::uint32_t r = (std::uint32_t) ch.n * (std::uint32_t) ch.n % 170003u;
        r = r * r % 17011u;
        r = r * r % 1709u;
        r = r * r % 173u;
        r = r * r % 17u;
        const double noise = (double) r * 1e-8 * 1e-8;

        double x = input + noise;
        if (std::fabs(x) < 1.2e-38)
            x = x - noise;
        const double s = x * inputGain;
        const double k = factor / (1.0 + std::fabs(ch.lastOutput)) / rateFactor;
        const double pos = std::max(0.0, 1.0 + s), neg = std::max(0.0, 1.0 - s);
        const double outpos = std::min(1.0, pos / 2.0), outneg = std::min(1.0, neg / 2.0);
        ch.targets[0] = k * (pos * pos) + (1.0 - k) * ch.targets[0];
        ch.targets[1] = k * (neg * neg) + (1.0 - k) * ch.targets[1];

        double& positive = ch.controls[useA ? 0 : 2];
        double& negative = ch.controls[useA ? 1 : 3];
        if (s > 0.0)
            positive = (1.0 - k) * positive + k * ((1.0 / ch.targets[0]) * (1.0 / ch.targets[0]));
        else
            negative = (1.0 - k) * negative + k * ((1.0 / ch.targets[1]) * (1.0 / ch.targets[1]));

        const double multiplier = positive * outpos + negative * outneg;
        double y = s * multiplier / divisor;
        if (outputGain != 1.0)
            y = y * outputGain;
        if (wet != 1.0)
            y = y * wet + x * dry;
        ch.lastOutput = y;
        return y;
    }

    double rate;
    double factor = 0, inputGain = 1, divisor = 1, outputGain = 1, wet = 1, dry = 0;
    Channel channel[2] { {}, { { 1.0, 1.0, 1.0, 1.0 }, { 1.0, 1.0 }, 0.0, 850010 } };
    bool flip = false;
};

TEST(Compressor, MatchesThePlainModelBitForBit)
{
    // Amount, output and mix move from block to block, 0 dB and mix 1 (no multiplication) among
    // them; the left channel crosses the bias of 1 where one side clips and has a stretch of silence.
    struct Step
    {
        float amount, outputDb, mix;
    };
    const Step steps[] = { { 0.3f, 0.0f, 1.0f },
                           { 1.0f, 12.0f, 0.8f },
                           { 0.0f, -12.0f, 0.0f },
                           { 0.75f, 0.0f, 0.35f },
                           { 0.55f, -4.5f, 1.0f } };
    auto settingsOf = [&steps](int block)
    {
        const auto& step = steps[(size_t) block % std::size(steps)];
        zt::FxSettings s;
        s.cmpOn = true;
        s.cmpAmt = step.amount;
        s.cmpOut = step.outputDb;
        s.cmpMix = step.mix;
        return s;
    };

    auto left = fxtest::noise(12000, 2.5f, 21u), right = fxtest::noise(12000, 0.4f, 22u);
    std::fill(left.begin() + 7000, left.begin() + 8000, 0.0f);
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int blockLength : { 1001, 77 })
        {
            zt::Compressor stage;
            stage.prepare(rate);
            PlainCompressor model(rate);
            plainmodel::expectSameBits(
                stage, model, { left.begin(), left.end() }, { right.begin(), right.end() }, blockLength, settingsOf,
                (std::to_string(rate) + " Hz, blocks of " + std::to_string(blockLength)).c_str());
        }
}

// The stage's state, field by field, against the model's.
void expectSameState(const zt::Compressor& stage, const PlainCompressor& model, const std::string& what)
{
    for (int c = 0; c < 2; ++c)
    {
        const auto& a = stage.channel(c);
        const auto& b = model.state(c);
        const std::string where = what + ", channel " + std::to_string(c);
        EXPECT_EQ(a.positiveControl[0], b.controls[0]) << where;
        EXPECT_EQ(a.negativeControl[0], b.controls[1]) << where;
        EXPECT_EQ(a.positiveControl[1], b.controls[2]) << where;
        EXPECT_EQ(a.negativeControl[1], b.controls[3]) << where;
        EXPECT_EQ(a.positiveTarget, b.targets[0]) << where;
        EXPECT_EQ(a.negativeTarget, b.targets[1]) << where;
        EXPECT_EQ(std::memcmp(&a.lastOutput, &b.lastOutput, sizeof(double)), 0) << where;
        EXPECT_EQ(a.residueCounter, b.n) << where;
    }
}

// Work carried along in the compressor's loop sees each output sample once, in order.
struct AlongsideRecorder final : zt::AlongsideWork
{
    std::vector<double> seen;
    void nextSample(double left, double right) noexcept override
    {
        seen.push_back(left);
        seen.push_back(right);
    }
};

// After loud input the compressor's output is tiny for minutes, and runs a faster path that must
// agree with the plain model bit for bit: through silence, through tiny inputs whose output lands
// near the roundings the faster path has to guess (so that it guesses wrong and hands spans back),
// through tiny inputs grown beyond what it covers, and back to loud; with and without the output
// gain and the mix, in chunks of odd lengths, with and without work carried along; in both of its encodings (SSE2, and AVX2 where the
// processor has it).
class CompressorQuiet : public ::testing::TestWithParam<bool>
{
};

TEST_P(CompressorQuiet, MatchesThePlainModelBitForBit)
{
    const bool wide = GetParam();
    struct Setting
    {
        float amount, outputDb, mix;
    };
    const Setting settings[] = {
        { 0.6f, 0.0f, 1.0f }, { 1.0f, 12.0f, 1.0f }, { 0.3f, 0.0f, 0.45f }, { 0.85f, -6.0f, 0.7f }
    };
    const int chunkLengths[] = { 64, 1, 63, 65, 129, 37, 256, 2, 191 };

    // Each phase takes the paths it was written for: loud ones the plain loop, quiet ones the
    // quiet path, and some of those hand spans back (retries) because a guess missed or a j grew
    // beyond the table (at single samples far louder than the rest); retries are asked of a phase
    // under some setting at least. Silent phases are exact zeros, or negative zeros.
    struct Phase
    {
        const char* name;
        int length;
        double amplitude;
        bool negativeZeros, spikes, retries;
    };
    const Phase phases[] = {
        { "loud", 9000, 0.9, false, false, false },
        { "silence after loud", 20000, 0.0, false, false, true }, // the controls still move fast: guesses miss
        { "tiny after loud", 30000, 2e-16, false, false, true },
        { "silence", 40000, 0.0, false, false, false },
        { "negative zeros", 5000, 0.0, true, false, false },
        { "tiny", 20000, 4e-16, false, false, false },
        { "beyond the table", 20000, 4e-16, false, true, true },
        { "silence again", 5000, 0.0, false, false, false },
        { "loud again", 3000, 0.5, false, false, false },
        { "silence at last", 6000, 0.0, true, false, false },
    };
    std::int64_t retriedIn[std::size(phases)] {};

    for (size_t settingIndex = 0; settingIndex < std::size(settings); ++settingIndex)
    {
        const auto& setting = settings[settingIndex];
        AlongsideRecorder recorder;
        AlongsideRecorder* const alongside = settingIndex % 2 == 0 ? &recorder : nullptr;
        zt::FxSettings s;
        s.cmpOn = true;
        s.cmpAmt = setting.amount;
        s.cmpOut = setting.outputDb;
        s.cmpMix = setting.mix;
        const std::string what = "amount " + std::to_string(setting.amount) + ", output "
                                 + std::to_string(setting.outputDb) + " dB, mix " + std::to_string(setting.mix);

        zt::Compressor stage;
        stage.setWideLanes(wide);
        if (stage.wideLanes() != wide)
            GTEST_SKIP() << "no AVX2 on this processor";
        stage.prepare(48000.0);
        PlainCompressor model(48000.0);
        stage.beginBlock(s);
        model.block(s);

        std::uint32_t seed = 99u;
        size_t chunk = 0;
        for (size_t phaseIndex = 0; phaseIndex < std::size(phases); ++phaseIndex)
        {
            const auto& phase = phases[phaseIndex];
            // Tiny inputs of both signs and many sizes, so that outputs spread over many roundings.
            std::vector<double> left((size_t) phase.length), right((size_t) phase.length);
            for (size_t i = 0; i < left.size(); ++i)
            {
                seed = zt::xorshift32(seed);
                left[i] = phase.amplitude * ((double) (seed >> 8) / 8388608.0 - 1.0);
                right[i] = -0.5 * left[i] + (i % 5 == 0 ? 0.0 : phase.amplitude * 0.25);
                if (phase.negativeZeros)
                    left[i] = right[i] = -0.0;
                if (phase.spikes && i % 331 == 17)
                    left[i] = 5e-14;
            }
            auto modelLeft = left, modelRight = right;
            const auto before = stage.spanCounts();
            for (int done = 0; done < phase.length;)
            {
                const int count = std::min(chunkLengths[chunk++ % std::size(chunkLengths)], phase.length - done);
                stage.process(left.data() + done, right.data() + done, count, alongside);
                model.chunk(modelLeft.data() + done, modelRight.data() + done, count);
                done += count;
            }
            const std::string where = what + ", " + phase.name;
            if (alongside != nullptr)
            {
                ASSERT_EQ(recorder.seen.size(), 2 * left.size()) << where;
                for (size_t i = 0; i < left.size(); ++i)
                {
                    ASSERT_EQ(std::memcmp(&recorder.seen[2 * i], &left[i], sizeof(double)), 0)
                        << where << ", carried " << i;
                    ASSERT_EQ(std::memcmp(&recorder.seen[2 * i + 1], &right[i], sizeof(double)), 0)
                        << where << ", carried " << i;
                }
                recorder.seen.clear();
            }
            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_EQ(std::memcmp(&left[i], &modelLeft[i], sizeof(double)), 0) << where << ", left sample " << i;
                ASSERT_EQ(std::memcmp(&right[i], &modelRight[i], sizeof(double)), 0) << where << ", right sample " << i;
            }
            expectSameState(stage, model, where);

            const auto after = stage.spanCounts();
            const auto quiet = after.quiet - before.quiet, retried = after.retried - before.retried;
            if (phase.amplitude < 1e-15)
            {
                EXPECT_GT(quiet, 0) << where;
            }
            retriedIn[phaseIndex] += retried;
            if (phase.amplitude > 0.1)
            {
                EXPECT_GT(after.plain - before.plain, 0) << where;
            }
        }
    }
    for (size_t phaseIndex = 0; phaseIndex < std::size(phases); ++phaseIndex)
        if (phases[phaseIndex].retries)
        {
            EXPECT_GT(retriedIn[phaseIndex], 0) << phases[phaseIndex].name;
        }
}

INSTANTIATE_TEST_SUITE_P(Fx, CompressorQuiet, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Avx2" : "Sse2"; });

// The quiet path's switch: off, every sample runs the plain loop, and the output is the same
// bits as with it on, through a loud passage and the long decay after it.
TEST(Compressor, QuietPathGivesThePlainLoopsBits)
{
    zt::FxSettings s;
    s.cmpOn = true;
    s.cmpAmt = 0.6f;
    zt::Compressor fast, plain;
    plain.setQuietPath(false);
    for (auto* stage : { &fast, &plain })
    {
        stage->prepare(48000.0);
        stage->beginBlock(s);
    }
    std::uint32_t seed = 5u;
    for (int block = 0; block < 400; ++block)
    {
        std::vector<double> left(256), right(256);
        for (size_t i = 0; i < left.size(); ++i)
        {
            seed = zt::xorshift32(seed);
            left[i] = block < 20 ? (double) seed * 2.3e-10 - 0.5 : 0.0;
            right[i] = -0.25 * left[i];
        }
        auto plainLeft = left, plainRight = right;
        fast.process(left.data(), right.data(), (int) left.size());
        plain.process(plainLeft.data(), plainRight.data(), (int) left.size());
        ASSERT_EQ(std::memcmp(left.data(), plainLeft.data(), left.size() * sizeof(double)), 0) << "block " << block;
        ASSERT_EQ(std::memcmp(right.data(), plainRight.data(), right.size() * sizeof(double)), 0) << "block " << block;
    }
    EXPECT_GT(fast.spanCounts().quiet, 0);
    EXPECT_EQ(plain.spanCounts().quiet, 0);
    EXPECT_EQ(plain.spanCounts().retried, 0);
}

} // namespace

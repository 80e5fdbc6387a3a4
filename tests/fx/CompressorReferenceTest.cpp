// The compressor against a plain, slow model written step by step from its description: the
// residue's whole chain of remainders on every sample, the flip read once per sample for both
// channels. The stage tabulates the residue and takes its sets in pairs; none of that may change
// a single bit of the output.

#include "fx/Compressor.h"

#include "FxTestSignals.h"
#include "ReverbAndTapeDelayPlainModel.h"

#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace
{

class PlainCompressor
{
public:
    explicit PlainCompressor (double sampleRate) : rate (sampleRate) {}

    void block (const zt::FxSettings& s)
    {
        const double A = s.cmpAmt;
        factor = 0.012 * (A / 135.0);
        inputGain = std::pow (10.0, A * 14.0 / 20.0);
        divisor = (inputGain - 1.0) / 1.5 + 1.0;
        const float h = (float) (0.5 * std::pow (10.0, (double) s.cmpOut / 20.0));
        outputGain = 2.0 * h;
        wet = s.cmpMix;
        dry = 1.0 - wet;
    }

    void chunk (double* left, double* right, int count)
    {
        const double rateFactor = rate * (1.0 / 44100.0);
        for (int i = 0; i < count; ++i)
        {
            const bool useA = flip;
            left[i] = sample (channel[0], left[i], useA, rateFactor);
            right[i] = sample (channel[1], right[i], useA, rateFactor);
            flip = ! flip;
        }
    }

private:
    struct Channel
    {
        double controls[4] { 1.0, 1.0, 1.0, 1.0 };   // positive A, negative A, positive B, negative B
        double targets[2] { 1.0, 1.0 };              // positive, negative
        double lastOutput = 0.0;
        std::int32_t n = 0;
    };

    double sample (Channel& ch, double input, bool useA, double rateFactor)
    {
        ch.n = (ch.n % 1700021) + 1;
        std::uint32_t r = (std::uint32_t) ch.n * (std::uint32_t) ch.n % 170003u;
        r = r * r % 17011u;
        r = r * r % 1709u;
        r = r * r % 173u;
        r = r * r % 17u;
        const double noise = (double) r * 1e-8 * 1e-8;

        double x = input + noise;
        if (std::fabs (x) < 1.2e-38)
            x = x - noise;
        const double s = x * inputGain;
        const double k = factor / (1.0 + std::fabs (ch.lastOutput)) / rateFactor;
        const double pos = std::max (0.0, 1.0 + s), neg = std::max (0.0, 1.0 - s);
        const double outpos = std::min (1.0, pos / 2.0), outneg = std::min (1.0, neg / 2.0);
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

TEST (Compressor, MatchesThePlainModelBitForBit)
{
    // Amount, output and mix move from block to block, 0 dB and mix 1 (no multiplication) among
    // them; the left channel crosses the bias of 1 where one side clips and has a stretch of silence.
    struct Step { float amount, outputDb, mix; };
    const Step steps[] = { { 0.3f, 0.0f, 1.0f }, { 1.0f, 12.0f, 0.8f }, { 0.0f, -12.0f, 0.0f },
                           { 0.75f, 0.0f, 0.35f }, { 0.55f, -4.5f, 1.0f } };
    auto settingsOf = [&steps] (int block)
    {
        const auto& step = steps[(size_t) block % std::size (steps)];
        zt::FxSettings s;
        s.cmpOn = true;
        s.cmpAmt = step.amount;
        s.cmpOut = step.outputDb;
        s.cmpMix = step.mix;
        return s;
    };

    auto left = fxtest::noise (12000, 2.5f, 21u), right = fxtest::noise (12000, 0.4f, 22u);
    std::fill (left.begin() + 7000, left.begin() + 8000, 0.0f);
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int blockLength : { 1001, 77 })
        {
            zt::Compressor stage;
            stage.prepare (rate);
            PlainCompressor model (rate);
            plainmodel::expectSameBits (stage, model, { left.begin(), left.end() }, { right.begin(), right.end() },
                                        blockLength, settingsOf,
                                        (std::to_string (rate) + " Hz, blocks of " + std::to_string (blockLength)).c_str());
        }
}

} // namespace

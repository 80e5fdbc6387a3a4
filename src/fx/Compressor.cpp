#include "fx/Compressor.h"

namespace zt
{

namespace
{
Compressor::Channel freshChannel (std::int32_t residueSeed) noexcept
{
    return { { 1.0, 1.0 }, { 1.0, 1.0 }, 1.0, 1.0, 0.0, residueSeed };
}
} // namespace

void Compressor::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void Compressor::reset() noexcept
{
    left = freshChannel (0);
    right = freshChannel (850010);
    flip = false;
}

void Compressor::beginBlock (const FxSettings& settings) noexcept
{
    const double amount = settings.cmpAmt;
    block.compressionFactor = 0.012 * (amount / 135.0);
    block.inputGain = std::pow (10.0, amount * 14.0 / 20.0);
    block.divisor = (block.inputGain - 1.0) / 1.5 + 1.0;
    // Rounded through a 32-bit float, so that 0 dB gives exactly 1 and never multiplies.
    const float halfGain = (float) (0.5 * std::pow (10.0, (double) settings.cmpOut / 20.0));
    block.outputGain = 2.0 * (double) halfGain;
    block.wet = settings.cmpMix;
    block.dry = 1.0 - block.wet;
    block.rateFactor = zt::rateFactor (sampleRate);
}

double Compressor::residueNoise (std::int32_t& counter) noexcept
{
    counter = (counter % 1700021) + 1;
    // Each product wraps as an unsigned 32-bit number.
    std::uint32_t r = (std::uint32_t) counter * (std::uint32_t) counter % 170003u;
    r = r * r % 17011u;
    r = r * r % 1709u;
    r = r * r % 173u;
    r = r * r % 17u;
    return (double) r * 1e-8 * 1e-8;
}

double Compressor::processSample (Channel& ch, double input, int set) const noexcept
{
    const double noise = residueNoise (ch.residueCounter);
    double x = input + noise;
    if (std::fabs (x) < 1.2e-38)
        x -= noise;

    const double s = x * block.inputGain;
    // Slower while the output is loud; the same settling time in seconds at every rate.
    const double k = block.compressionFactor / (1.0 + std::fabs (ch.lastOutput)) / block.rateFactor;
    const double pos = std::max (0.0, 1.0 + s);
    const double neg = std::max (0.0, 1.0 - s);
    const double outPos = std::min (1.0, pos / 2.0);
    const double outNeg = std::min (1.0, neg / 2.0);

    ch.positiveTarget = k * (pos * pos) + (1.0 - k) * ch.positiveTarget;
    ch.negativeTarget = k * (neg * neg) + (1.0 - k) * ch.negativeTarget;

    auto& positive = ch.positiveControl[(size_t) set];
    auto& negative = ch.negativeControl[(size_t) set];
    if (s > 0.0)
    {
        const double inverse = 1.0 / ch.positiveTarget;
        positive = (1.0 - k) * positive + k * (inverse * inverse);
    }
    else
    {
        const double inverse = 1.0 / ch.negativeTarget;
        negative = (1.0 - k) * negative + k * (inverse * inverse);
    }

    const double multiplier = positive * outPos + negative * outNeg;
    double y = s * multiplier / block.divisor;
    if (block.outputGain != 1.0)
        y *= block.outputGain;
    if (block.wet != 1.0)
        y = y * block.wet + x * block.dry;
    ch.lastOutput = y;
    return y;
}

void Compressor::process (double* leftSamples, double* rightSamples, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const int set = flip ? 0 : 1;
        leftSamples[i] = processSample (left, leftSamples[i], set);
        rightSamples[i] = processSample (right, rightSamples[i], set);
        flip = ! flip;
    }
}

} // namespace zt

#include "fx/Compressor.h"

namespace zt
{

namespace
{
// The residue's squaring chain after its first remainder depends only on that remainder, so it
// is tabulated once, at compile time: r -> ((((r^2 mod 17011)^2 mod 1709)^2 mod 173)^2 mod 17),
// every square wrapping as an unsigned 32-bit product.
constexpr std::uint32_t firstResidueModulus = 170003u;

constexpr std::array<std::uint8_t, firstResidueModulus> makeResidueTail() noexcept
{
    std::array<std::uint8_t, firstResidueModulus> table {};
    for (std::uint32_t first = 0; first < firstResidueModulus; ++first)
    {
        std::uint32_t r = first * first % 17011u;
        r = r * r % 1709u;
        r = r * r % 173u;
        r = r * r % 17u;
        table[first] = (std::uint8_t) r;
    }
    return table;
}
constexpr auto residueTail = makeResidueTail();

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
    // The square wraps as an unsigned 32-bit product.
    const std::uint32_t first = (std::uint32_t) counter * (std::uint32_t) counter % firstResidueModulus;
    return (double) residueTail[first] * 1e-8 * 1e-8;
}

template <size_t set>
double Compressor::processSample (Channel& ch, double input) const noexcept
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

    auto& positive = ch.positiveControl[set];
    auto& negative = ch.negativeControl[set];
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
    // Local copies keep the controls in registers (they cannot alias the buffers), and the sets
    // are taken in pairs so that each sample's set is known at compile time.
    Channel l = left, r = right;
    auto run = [&] (auto firstSet, auto secondSet) noexcept
    {
        int i = 0;
        for (; i + 1 < count; i += 2)
        {
            leftSamples[i] = processSample<firstSet> (l, leftSamples[i]);
            rightSamples[i] = processSample<firstSet> (r, rightSamples[i]);
            leftSamples[i + 1] = processSample<secondSet> (l, leftSamples[i + 1]);
            rightSamples[i + 1] = processSample<secondSet> (r, rightSamples[i + 1]);
        }
        if (i < count)
        {
            leftSamples[i] = processSample<firstSet> (l, leftSamples[i]);
            rightSamples[i] = processSample<firstSet> (r, rightSamples[i]);
        }
    };
    // Set A runs when flip is true.
    if (flip)
        run (std::integral_constant<size_t, 0> {}, std::integral_constant<size_t, 1> {});
    else
        run (std::integral_constant<size_t, 1> {}, std::integral_constant<size_t, 0> {});

    if (count % 2 != 0)
        flip = ! flip;
    left = l;
    right = r;
}

} // namespace zt

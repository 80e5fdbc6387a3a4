#include "fx/Compressor.h"

#include "fx/CompressorResidue.h"

#include <algorithm>
#include <cmath>

namespace zt
{

using compressorResidue::nextResidue;

namespace
{
// Where the quiet path is worth trying: well inside its table (quietSteps ulps of 1 is 1.4e-14).
constexpr double quietOutputLimit = 1e-14;

Compressor::Channel freshChannel(std::int32_t residueSeed) noexcept
{
    return { { 1.0, 1.0 }, { 1.0, 1.0 }, 1.0, 1.0, 0.0, residueSeed };
}
} // namespace

void Compressor::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void Compressor::reset() noexcept
{
    left = freshChannel(0);
    right = freshChannel(850010);
    flip = false;
}

void Compressor::beginBlock(const FxSettings& settings) noexcept
{
    const double amount = settings.cmpAmt;
    block.compressionFactor = 0.012 * (amount / 135.0);
    block.inputGain = std::pow(10.0, amount * 14.0 / 20.0);
    block.divisor = (block.inputGain - 1.0) / 1.5 + 1.0;
    // Rounded through a 32-bit float, so that 0 dB gives exactly 1 and never multiplies.
    const float halfGain = (float) (0.5 * std::pow(10.0, (double) settings.cmpOut / 20.0));
    block.outputGain = 2.0 * (double) halfGain;
    block.wet = settings.cmpMix;
    block.dry = 1.0 - block.wet;
    block.rateFactor = zt::rateFactor(sampleRate);
}

double Compressor::residueNoise(std::int32_t& counter) noexcept
{
    return nextResidue(counter);
}

void Compressor::process(double* leftSamples, double* rightSamples, int count, AlongsideWork* alongside) noexcept
{
    // The quiet path is tried only where it can hold: the output and the first input of a span
    // well inside the tabulated steps. Loud input goes straight to the plain loop.
    const auto quietAt = [this](double input)
    {
        return quietPath && std::fabs(left.lastOutput) < quietOutputLimit
               && std::fabs(right.lastOutput) < quietOutputLimit && std::fabs(input) < quietOutputLimit;
    };
    for (int done = 0; done < count;)
    {
        const int span = std::min(quietSpan, count - done);
        double* const spanLeft = leftSamples + done;
        double* const spanRight = rightSamples + done;
        if (quietAt(std::max(std::fabs(spanLeft[0]), std::fabs(spanRight[0]))))
        {
            if (processQuiet(spanLeft, spanRight, span))
            {
                ++counts.quiet;
                if (alongside != nullptr)
                    for (int i = 0; i < span; ++i)
                        alongside->nextSample(spanLeft[i], spanRight[i]);
            }
            else
            {
                ++counts.retried;
                processPlain(spanLeft, spanRight, span, alongside);
            }
            done += span;
        }
        else
        {
            // Loud: the rest of the chunk in one plain run.
            ++counts.plain;
            processPlain(spanLeft, spanRight, count - done, alongside);
            done = count;
        }
    }
}

// The law itself, one sample after another; the quiet path (CompressorQuiet.cpp) must agree with
// it bit for bit.
void Compressor::processPlain(double* leftSamples, double* rightSamples, int count, AlongsideWork* alongside) noexcept
{
    // The two channels never meet, so they run side by side, one lane each. The state lives in
    // locals for the loop: the sample buffers cannot alias it.
    const StereoLanes one = bothLanes(1.0), zero = bothLanes(0.0), half = bothLanes(0.5);
    const StereoLanes inputGain = bothLanes(block.inputGain);
    const StereoLanes compression = bothLanes(block.compressionFactor), rate = bothLanes(block.rateFactor);
    const OutputLanes output = outputLanes();
    const bool applyOutputGain = block.outputGain != 1.0, applyMix = block.wet != 1.0;

    StereoLanes positiveControl[2] = { lanes(left.positiveControl[0], right.positiveControl[0]),
                                       lanes(left.positiveControl[1], right.positiveControl[1]) };
    StereoLanes negativeControl[2] = { lanes(left.negativeControl[0], right.negativeControl[0]),
                                       lanes(left.negativeControl[1], right.negativeControl[1]) };
    StereoLanes positiveTarget = lanes(left.positiveTarget, right.positiveTarget);
    StereoLanes negativeTarget = lanes(left.negativeTarget, right.negativeTarget);
    StereoLanes lastOutput = lanes(left.lastOutput, right.lastOutput);
    std::int32_t residueLeft = left.residueCounter, residueRight = right.residueCounter;

    auto processSample = [&](size_t set, int i) noexcept
    {
        const StereoLanes noise = lanes(nextResidue(residueLeft), nextResidue(residueRight));
        StereoLanes x = lanes(leftSamples[i], rightSamples[i]) + noise;
        x = lanesAbs(x) < bothLanes(1.2e-38) ? x - noise : x;

        const StereoLanes s = x * inputGain;
        // Slower while the output is loud; the same settling time in seconds at every rate.
        const StereoLanes k = compression / (one + lanesAbs(lastOutput)) / rate;
        const StereoLanes pos = lanesMax(zero, one + s);
        const StereoLanes neg = lanesMax(zero, one - s);
        // Halving by multiplication: exactly the division's result, without its latency.
        const StereoLanes outPos = lanesMin(one, pos * half);
        const StereoLanes outNeg = lanesMin(one, neg * half);

        positiveTarget = k * (pos * pos) + (one - k) * positiveTarget;
        negativeTarget = k * (neg * neg) + (one - k) * negativeTarget;

        // Only the control of the side the sample is on moves: positive when s > 0.
        const auto up = s > zero;
        const StereoLanes inverse = one / (up ? positiveTarget : negativeTarget);
        const StereoLanes control = up ? positiveControl[set] : negativeControl[set];
        const StereoLanes moved = (one - k) * control + k * (inverse * inverse);
        positiveControl[set] = up ? moved : positiveControl[set];
        negativeControl[set] = up ? negativeControl[set] : moved;

        const StereoLanes multiplier = positiveControl[set] * outPos + negativeControl[set] * outNeg;
        const StereoLanes y = outputOf(s, multiplier, x, output, applyOutputGain, applyMix);
        lastOutput = y;
        leftSamples[i] = y[0];
        rightSamples[i] = y[1];
        if (alongside != nullptr)
            alongside->nextSample(y[0], y[1]);
    };

    // Set A runs when flip is true; the sets alternate sample by sample.
    const size_t firstSet = flip ? 0 : 1, secondSet = 1 - firstSet;
    int i = 0;
    for (; i + 1 < count; i += 2)
    {
        processSample(firstSet, i);
        processSample(secondSet, i + 1);
    }
    if (i < count)
    {
        processSample(firstSet, i);
        flip = !flip; // an odd count leaves the other set next
    }

    for (size_t set = 0; set < 2; ++set)
    {
        left.positiveControl[set] = positiveControl[set][0];
        right.positiveControl[set] = positiveControl[set][1];
        left.negativeControl[set] = negativeControl[set][0];
        right.negativeControl[set] = negativeControl[set][1];
    }
    left.positiveTarget = positiveTarget[0];
    right.positiveTarget = positiveTarget[1];
    left.negativeTarget = negativeTarget[0];
    right.negativeTarget = negativeTarget[1];
    left.lastOutput = lastOutput[0];
    right.lastOutput = lastOutput[1];
    left.residueCounter = residueLeft;
    right.residueCounter = residueRight;
}

// Silence: the gain controls have no audio memory of their own; they are at rest once back
// within the silence floor of their starting value 1.
int Compressor::memorySamples() const noexcept
{
    return 0;
}

bool Compressor::atRest() const noexcept
{
    const auto settled = [](double x) { return std::fabs(x - 1.0) < fxSilenceFloor; };
    for (const auto* ch : { &left, &right })
        if (!(settled(ch->positiveControl[0]) && settled(ch->positiveControl[1]) && settled(ch->negativeControl[0])
              && settled(ch->negativeControl[1]) && settled(ch->positiveTarget) && settled(ch->negativeTarget)
              && std::fabs(ch->lastOutput) < fxSilenceFloor))
            return false;
    return true;
}

void Compressor::silence() noexcept
{
    left = freshChannel(left.residueCounter);
    right = freshChannel(right.residueCounter);
}

// The residue counters run on (each step is counter mod 1700021 plus one) and the sets alternate.
void Compressor::skip(int count) noexcept
{
    constexpr std::int32_t period = compressorResidue::residuePeriod;
    for (auto* ch : { &left, &right })
        if (count > 0)
            ch->residueCounter = (ch->residueCounter % period + count - 1) % period + 1;
    if (count % 2 != 0)
        flip = !flip;
}

} // namespace zt

#include "fx/Compressor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// Where the quiet path is worth trying: well inside its table (quietSteps ulps of 1 is 1.4e-14).
constexpr double quietOutputLimit = 1e-14;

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

namespace
{
// Kept inline in the sample loop, where a call would cost more than the residue itself.
inline double nextResidue (std::int32_t& counter) noexcept
{
    counter = (counter % 1700021) + 1;
    // The square wraps as an unsigned 32-bit product.
    const std::uint32_t first = (std::uint32_t) counter * (std::uint32_t) counter % firstResidueModulus;
    return (double) residueTail[first] * 1e-8 * 1e-8;
}
} // namespace

double Compressor::residueNoise (std::int32_t& counter) noexcept
{
    return nextResidue (counter);
}

void Compressor::process (double* leftSamples, double* rightSamples, int count, AlongsideWork* alongside) noexcept
{
    // The quiet path is tried only where it can hold: the output and the first input of a span
    // well inside the tabulated steps. Loud input goes straight to the plain loop.
    const auto quietAt = [this] (double input) {
        return std::fabs (left.lastOutput) < quietOutputLimit && std::fabs (right.lastOutput) < quietOutputLimit
               && std::fabs (input) < quietOutputLimit;
    };
    for (int done = 0; done < count;)
    {
        const int span = std::min (quietSpan, count - done);
        double* const spanLeft = leftSamples + done;
        double* const spanRight = rightSamples + done;
        if (quietAt (std::max (std::fabs (spanLeft[0]), std::fabs (spanRight[0]))))
        {
            if (processQuiet (spanLeft, spanRight, span))
            {
                ++counts.quiet;
                if (alongside != nullptr)
                    for (int i = 0; i < span; ++i)
                        alongside->nextSample (spanLeft[i], spanRight[i]);
            }
            else
            {
                ++counts.retried;
                processPlain (spanLeft, spanRight, span, alongside);
            }
            done += span;
        }
        else
        {
            // Loud: the rest of the chunk in one plain run.
            ++counts.plain;
            processPlain (spanLeft, spanRight, count - done, alongside);
            done = count;
        }
    }
}

// The law itself, one sample after another; the quiet path below must agree with it bit for bit.
void Compressor::processPlain (double* leftSamples, double* rightSamples, int count, AlongsideWork* alongside) noexcept
{
    // The two channels never meet, so they run side by side, one lane each. The state lives in
    // locals for the loop: the sample buffers cannot alias it.
    const StereoLanes one = bothLanes (1.0), zero = bothLanes (0.0), half = bothLanes (0.5);
    const StereoLanes inputGain = bothLanes (block.inputGain), divisor = bothLanes (block.divisor);
    const StereoLanes compression = bothLanes (block.compressionFactor), rate = bothLanes (block.rateFactor);
    const StereoLanes outputGain = bothLanes (block.outputGain), wet = bothLanes (block.wet), dry = bothLanes (block.dry);
    const bool applyOutputGain = block.outputGain != 1.0, applyMix = block.wet != 1.0;

    StereoLanes positiveControl[2] = { lanes (left.positiveControl[0], right.positiveControl[0]),
                                       lanes (left.positiveControl[1], right.positiveControl[1]) };
    StereoLanes negativeControl[2] = { lanes (left.negativeControl[0], right.negativeControl[0]),
                                       lanes (left.negativeControl[1], right.negativeControl[1]) };
    StereoLanes positiveTarget = lanes (left.positiveTarget, right.positiveTarget);
    StereoLanes negativeTarget = lanes (left.negativeTarget, right.negativeTarget);
    StereoLanes lastOutput = lanes (left.lastOutput, right.lastOutput);
    std::int32_t residueLeft = left.residueCounter, residueRight = right.residueCounter;

    auto processSample = [&] (size_t set, int i) noexcept
    {
        const StereoLanes noise = lanes (nextResidue (residueLeft), nextResidue (residueRight));
        StereoLanes x = lanes (leftSamples[i], rightSamples[i]) + noise;
        x = lanesAbs (x) < bothLanes (1.2e-38) ? x - noise : x;

        const StereoLanes s = x * inputGain;
        // Slower while the output is loud; the same settling time in seconds at every rate.
        const StereoLanes k = compression / (one + lanesAbs (lastOutput)) / rate;
        const StereoLanes pos = lanesMax (zero, one + s);
        const StereoLanes neg = lanesMax (zero, one - s);
        // Halving by multiplication: exactly the division's result, without its latency.
        const StereoLanes outPos = lanesMin (one, pos * half);
        const StereoLanes outNeg = lanesMin (one, neg * half);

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
        StereoLanes y = s * multiplier / divisor;
        if (applyOutputGain)
            y = y * outputGain;
        if (applyMix)
            y = y * wet + x * dry;
        lastOutput = y;
        leftSamples[i] = y[0];
        rightSamples[i] = y[1];
        if (alongside != nullptr)
            alongside->nextSample (y[0], y[1]);
    };

    // Set A runs when flip is true; the sets alternate sample by sample.
    const size_t firstSet = flip ? 0 : 1, secondSet = 1 - firstSet;
    int i = 0;
    for (; i + 1 < count; i += 2)
    {
        processSample (firstSet, i);
        processSample (secondSet, i + 1);
    }
    if (i < count)
    {
        processSample (firstSet, i);
        flip = ! flip;   // an odd count leaves the other set next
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

// The quiet path. The loop above is one long dependent recursion: each sample's settling step k
// waits for the previous output through two divisions, and everything after waits for k. But
// the output reaches k only through fl(1 + |output|), and while the output is tiny that is 1 plus
// a small whole number j of ulps, so k takes one of a few values, tabulated with the very same
// operations. A span is then run speculatively: first every sample's j is guessed from an output
// computed with the controls as they stood at the span's start (a guess, off the recursion, so
// the processor overlaps it with everything else); then the exact recursion runs with k read from
// the table at the guessed j, the output is computed exactly as above, and each sample's true j
// is checked against the guess the next sample used. Any mismatch, or a j beyond the table, and
// the span is given back to the plain loop from its starting state: the result is always the
// plain loop's, bit for bit. What remains on the recursion are the targets' and the controls'
// multiply-adds; the divisions no longer wait on each other.
namespace
{
constexpr std::int64_t oneBits = 0x3FF0000000000000;

// j per lane: how many ulps fl(1 + |y|) lies above 1 (a NaN gives a j far outside any table).
inline StereoLaneBits stepsAboveOne (StereoLanes y) noexcept
{
    return (StereoLaneBits) (bothLanes (1.0) + lanesAbs (y)) - oneBits;
}
} // namespace

void Compressor::tabulateQuietSteps() noexcept
{
    for (std::int64_t j = 0; j < quietSteps; ++j)
    {
        double above;
        const std::int64_t bits = oneBits + j;
        std::memcpy (&above, &bits, sizeof above);
        quietStepFactor[(size_t) j] = block.compressionFactor / above / block.rateFactor;
    }
    quietStepsCompression = block.compressionFactor;
    quietStepsRate = block.rateFactor;
}

bool Compressor::processQuiet (double* leftSamples, double* rightSamples, int count) noexcept
{
    // Within the span the residue counters must not wrap: they then simply count up.
    constexpr std::int32_t residuePeriod = 1700021;
    for (const auto* ch : { &left, &right })
        if (! (ch->residueCounter >= 0 && ch->residueCounter <= residuePeriod - count))
            return false;
    if (block.compressionFactor != quietStepsCompression || block.rateFactor != quietStepsRate)
        tabulateQuietSteps();

    const bool applyOutputGain = block.outputGain != 1.0, applyMix = block.wet != 1.0;
    if (applyOutputGain)
        return applyMix ? processQuietAs<true, true> (leftSamples, rightSamples, count)
                        : processQuietAs<true, false> (leftSamples, rightSamples, count);
    return applyMix ? processQuietAs<false, true> (leftSamples, rightSamples, count)
                    : processQuietAs<false, false> (leftSamples, rightSamples, count);
}

template <bool applyOutputGain, bool applyMix>
bool Compressor::processQuietAs (double* leftSamples, double* rightSamples, int count) noexcept
{
    const StereoLanes one = bothLanes (1.0), zero = bothLanes (0.0), half = bothLanes (0.5);
    const StereoLanes inputGain = bothLanes (block.inputGain), divisor = bothLanes (block.divisor);
    const StereoLanes compression = bothLanes (block.compressionFactor), rate = bothLanes (block.rateFactor);
    const StereoLanes outputGain = bothLanes (block.outputGain), wet = bothLanes (block.wet), dry = bothLanes (block.dry);

    // The set that runs first is held as "first", so that both sets stay in registers.
    const size_t firstSet = flip ? 0 : 1, secondSet = 1 - firstSet;
    StereoLanes positiveFirst = lanes (left.positiveControl[firstSet], right.positiveControl[firstSet]);
    StereoLanes negativeFirst = lanes (left.negativeControl[firstSet], right.negativeControl[firstSet]);
    StereoLanes positiveSecond = lanes (left.positiveControl[secondSet], right.positiveControl[secondSet]);
    StereoLanes negativeSecond = lanes (left.negativeControl[secondSet], right.negativeControl[secondSet]);
    StereoLanes positiveTarget = lanes (left.positiveTarget, right.positiveTarget);
    StereoLanes negativeTarget = lanes (left.negativeTarget, right.negativeTarget);
    StereoLanes lastOutput = lanes (left.lastOutput, right.lastOutput);
    const std::uint32_t residueLeft = (std::uint32_t) left.residueCounter, residueRight = (std::uint32_t) right.residueCounter;

    // The guess: the output with the controls as they stand now, the division as a product.
    StereoLanes guessScale = one / divisor;
    if (applyOutputGain)
        guessScale = guessScale * outputGain;
    if (applyMix)
        guessScale = guessScale * wet;
    const StereoLanes guessPositive[2] = { positiveFirst * guessScale, positiveSecond * guessScale };
    const StereoLanes guessNegative[2] = { negativeFirst * guessScale, negativeSecond * guessScale };

    constexpr std::int64_t tableMask = quietSteps - 1;
    static_assert ((quietSteps & tableMask) == 0, "the table is indexed through a mask");
    StereoLanes input[quietSpan];
    StereoLaneBits wrong {};
    StereoLanes k = compression / (one + lanesAbs (lastOutput)) / rate;

    auto sample = [&] (StereoLanes& positiveControl, StereoLanes& negativeControl, size_t set, int i) noexcept
    {
        input[i] = lanes (leftSamples[i], rightSamples[i]);
        const std::uint32_t counterLeft = residueLeft + (std::uint32_t) i + 1, counterRight = residueRight + (std::uint32_t) i + 1;
        const StereoLanes noise = lanes ((double) residueTail[counterLeft * counterLeft % firstResidueModulus],
                                         (double) residueTail[counterRight * counterRight % firstResidueModulus])
                                  * bothLanes (1e-8) * bothLanes (1e-8);
        StereoLanes x = input[i] + noise;
        x = lanesAbs (x) < bothLanes (1.2e-38) ? x - noise : x;

        const StereoLanes s = x * inputGain;
        const StereoLanes pos = lanesMax (zero, one + s);
        const StereoLanes neg = lanesMax (zero, one - s);
        const StereoLanes outPos = lanesMin (one, pos * half);
        const StereoLanes outNeg = lanesMin (one, neg * half);

        // The next sample's k, from this sample's guessed j.
        StereoLanes guess = s * (guessPositive[set] * outPos + guessNegative[set] * outNeg);
        if (applyMix)
            guess = guess + x * dry;
        const StereoLaneBits guessed = stepsAboveOne (guess);
        wrong |= guessed & ~tableMask;
        const StereoLanes nextK = lanes (quietStepFactor[(size_t) (guessed[0] & tableMask)],
                                         quietStepFactor[(size_t) (guessed[1] & tableMask)]);

        // The exact step, operation for operation the plain loop's.
        positiveTarget = k * (pos * pos) + (one - k) * positiveTarget;
        negativeTarget = k * (neg * neg) + (one - k) * negativeTarget;

        const auto up = s > zero;
        const StereoLanes inverse = one / (up ? positiveTarget : negativeTarget);
        const StereoLanes control = up ? positiveControl : negativeControl;
        const StereoLanes moved = (one - k) * control + k * (inverse * inverse);
        positiveControl = up ? moved : positiveControl;
        negativeControl = up ? negativeControl : moved;

        const StereoLanes multiplier = positiveControl * outPos + negativeControl * outNeg;
        StereoLanes y = s * multiplier / divisor;
        if (applyOutputGain)
            y = y * outputGain;
        if (applyMix)
            y = y * wet + x * dry;
        lastOutput = y;
        leftSamples[i] = y[0];
        rightSamples[i] = y[1];

        // The guess holds if the true output gives the same j (the last sample's is checked too:
        // it costs less than a branch).
        wrong |= stepsAboveOne (y) ^ guessed;
        k = nextK;
    };
    int i = 0;
    for (; i + 1 < count; i += 2)
    {
        sample (positiveFirst, negativeFirst, 0, i);
        sample (positiveSecond, negativeSecond, 1, i + 1);
    }
    if (i < count)
        sample (positiveFirst, negativeFirst, 0, i);

    if ((wrong[0] | wrong[1]) != 0)
    {
        for (int n = 0; n < count; ++n)
        {
            leftSamples[n] = input[n][0];
            rightSamples[n] = input[n][1];
        }
        return false;
    }

    left.positiveControl[firstSet] = positiveFirst[0];
    right.positiveControl[firstSet] = positiveFirst[1];
    left.negativeControl[firstSet] = negativeFirst[0];
    right.negativeControl[firstSet] = negativeFirst[1];
    left.positiveControl[secondSet] = positiveSecond[0];
    right.positiveControl[secondSet] = positiveSecond[1];
    left.negativeControl[secondSet] = negativeSecond[0];
    right.negativeControl[secondSet] = negativeSecond[1];
    left.positiveTarget = positiveTarget[0];
    right.positiveTarget = positiveTarget[1];
    left.negativeTarget = negativeTarget[0];
    right.negativeTarget = negativeTarget[1];
    left.lastOutput = lastOutput[0];
    right.lastOutput = lastOutput[1];
    left.residueCounter += count;
    right.residueCounter += count;
    if (count % 2 != 0)
        flip = ! flip;
    return true;
}

// Silence: the gain controls have no audio memory of their own; they are at rest once back
// within the silence floor of their starting value 1.
int Compressor::memorySamples() const noexcept
{
    return 0;
}

bool Compressor::atRest() const noexcept
{
    const auto settled = [] (double x) { return std::fabs (x - 1.0) < fxSilenceFloor; };
    for (const auto* ch : { &left, &right })
        if (! (settled (ch->positiveControl[0]) && settled (ch->positiveControl[1]) && settled (ch->negativeControl[0])
               && settled (ch->negativeControl[1]) && settled (ch->positiveTarget) && settled (ch->negativeTarget)
               && std::fabs (ch->lastOutput) < fxSilenceFloor))
            return false;
    return true;
}

void Compressor::silence() noexcept
{
    left = freshChannel (left.residueCounter);
    right = freshChannel (right.residueCounter);
}

// The residue counters run on (each step is counter mod 1700021 plus one) and the sets alternate.
void Compressor::skip (int count) noexcept
{
    constexpr std::int32_t period = 1700021;
    for (auto* ch : { &left, &right })
        if (count > 0)
            ch->residueCounter = (ch->residueCounter % period + count - 1) % period + 1;
    if (count % 2 != 0)
        flip = ! flip;
}

} // namespace zt

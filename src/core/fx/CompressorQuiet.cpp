#include "fx/Compressor.h"

#include "common/Lanes.h"
#include "fx/CompressorResidue.h"

#include <cstring>

namespace zt
{

using compressorResidue::firstResidueModulus;
using compressorResidue::residueLevel;
using compressorResidue::residuePeriod;
using compressorResidue::residueTail;

// The quiet path. The plain loop (Compressor.cpp) is one long dependent recursion: each
// sample's settling step k waits for the previous output through two divisions, and everything
// after waits for k. But the output reaches k only through fl(1 + |output|), and while the output
// is tiny that is 1 plus a small whole number j of ulps, so k takes one of a few values, tabulated
// with the very same operations. A span then runs on a guess: each sample's j is guessed from
// an output computed with the controls as they stood at the span's start (the guess needs only
// the input, so it is off the recursion and the processor overlaps it with everything else); the
// next sample's exact step takes k from the table at that guess; the output is computed exactly
// as in the plain loop, and its true j is checked against the guess. Any mismatch, or a j beyond
// the table, and the span is given back to the plain loop from its starting state: the result is
// always the plain loop's, bit for bit. What remains on the recursion are the targets' and the
// controls' multiply-adds; the divisions no longer wait on each other.
namespace
{
constexpr std::int64_t oneBits = 0x3FF0000000000000;

// j per lane: how many ulps fl(1 + |y|) lies above 1 (a NaN gives a j far outside any table).
inline StereoLaneBits stepsAboveOne(StereoLanes y) noexcept
{
    return (StereoLaneBits) (bothLanes(1.0) + lanesAbs(y)) - oneBits;
}
} // namespace

void Compressor::tabulateQuietSteps() noexcept
{
    for (std::int64_t j = 0; j < quietSteps; ++j)
    {
        double above;
        const std::int64_t bits = oneBits + j;
        std::memcpy(&above, &bits, sizeof above);
        quietStepFactor[(size_t) j] = block.compressionFactor / above / block.rateFactor;
    }
    quietStepsCompression = block.compressionFactor;
    quietStepsRate = block.rateFactor;
}

// Silent input leaves x the residue itself (0 + level; the select then subtracts 0 or +0), so
// everything the step takes from x alone is a function of the residue's tail.
void Compressor::tabulateQuietInputs() noexcept
{
    const StereoLanes one = bothLanes(1.0), zero = bothLanes(0.0), half = bothLanes(0.5);
    for (size_t tail = 0; tail < residueLevel.size(); ++tail)
    {
        const StereoLanes s = bothLanes(residueLevel[tail]) * bothLanes(block.inputGain);
        const StereoLanes pos = lanesMax(zero, one + s);
        const StereoLanes neg = lanesMax(zero, one - s);
        auto& row = quietInputs[tail];
        row.s = s[0];
        row.positiveSquare = (pos * pos)[0];
        row.negativeSquare = (neg * neg)[0];
        row.outPos = lanesMin(one, pos * half)[0];
        row.outNeg = lanesMin(one, neg * half)[0];
    }
    quietInputsGain = block.inputGain;
}

bool Compressor::processQuiet(double* leftSamples, double* rightSamples, int count) noexcept
{
    // Within the span the residue counters must not wrap: they then simply count up.
    for (const auto* ch : { &left, &right })
        if (!(ch->residueCounter >= 0 && ch->residueCounter <= residuePeriod - count))
            return false;
    if (block.compressionFactor != quietStepsCompression || block.rateFactor != quietStepsRate)
        tabulateQuietSteps();
    if (block.inputGain != quietInputsGain)
        tabulateQuietInputs();

    return useWideLanes ? processQuietWide(leftSamples, rightSamples, count)
                        : processQuietNarrow(leftSamples, rightSamples, count);
}

bool Compressor::wideLanesAvailable() noexcept
{
    return cpuHasAvx2();
}

// The kernel's four forms are inlined into each entry point and so compiled for its instruction
// set: SSE2, or AVX2's three-operand encoding with its one-instruction selects (no FMA: the same
// operations, the same bits).
bool Compressor::processQuietNarrow(double* leftSamples, double* rightSamples, int count) noexcept
{
    return processQuietForm(leftSamples, rightSamples, count);
}

ZT_LANES_AVX2 bool Compressor::processQuietWide(double* leftSamples, double* rightSamples, int count) noexcept
{
    return processQuietForm(leftSamples, rightSamples, count);
}

ZT_LANES_INLINE bool Compressor::processQuietForm(double* leftSamples, double* rightSamples, int count) noexcept
{
    // Silent input (+0 or -0 throughout) takes what it needs of x from the table.
    StereoLaneBits any {};
    for (int i = 0; i < count; ++i)
        any |= (StereoLaneBits) lanes(leftSamples[i], rightSamples[i]);
    const bool silent = ((any[0] | any[1]) & INT64_MAX) == 0;
    const bool applyOutputGain = block.outputGain != 1.0, applyMix = block.wet != 1.0;
    if (silent)
    {
        if (applyOutputGain)
            return applyMix ? processQuietAs<true, true, true>(leftSamples, rightSamples, count)
                            : processQuietAs<true, false, true>(leftSamples, rightSamples, count);
        return applyMix ? processQuietAs<false, true, true>(leftSamples, rightSamples, count)
                        : processQuietAs<false, false, true>(leftSamples, rightSamples, count);
    }
    if (applyOutputGain)
        return applyMix ? processQuietAs<true, true, false>(leftSamples, rightSamples, count)
                        : processQuietAs<true, false, false>(leftSamples, rightSamples, count);
    return applyMix ? processQuietAs<false, true, false>(leftSamples, rightSamples, count)
                    : processQuietAs<false, false, false>(leftSamples, rightSamples, count);
}

template <bool applyOutputGain, bool applyMix, bool silentInput>
ZT_LANES_INLINE bool Compressor::processQuietAs(double* leftSamples, double* rightSamples, int count) noexcept
{
    const StereoLanes one = bothLanes(1.0), zero = bothLanes(0.0), half = bothLanes(0.5);
    const StereoLanes inputGain = bothLanes(block.inputGain);
    const StereoLanes compression = bothLanes(block.compressionFactor), rate = bothLanes(block.rateFactor);
    const OutputLanes output = outputLanes();

    // The set that runs first is held as "first", so that both sets stay in registers.
    const size_t firstSet = flip ? 0 : 1, secondSet = 1 - firstSet;
    StereoLanes positiveFirst = lanes(left.positiveControl[firstSet], right.positiveControl[firstSet]);
    StereoLanes negativeFirst = lanes(left.negativeControl[firstSet], right.negativeControl[firstSet]);
    StereoLanes positiveSecond = lanes(left.positiveControl[secondSet], right.positiveControl[secondSet]);
    StereoLanes negativeSecond = lanes(left.negativeControl[secondSet], right.negativeControl[secondSet]);
    StereoLanes positiveTarget = lanes(left.positiveTarget, right.positiveTarget);
    StereoLanes negativeTarget = lanes(left.negativeTarget, right.negativeTarget);
    StereoLanes lastOutput = lanes(left.lastOutput, right.lastOutput);
    const std::uint32_t residueLeft = (std::uint32_t) left.residueCounter,
                        residueRight = (std::uint32_t) right.residueCounter;

    // The guess: the output with the controls as they stand now, as one factor on x. The sides'
    // weights outPos and outNeg differ from one half by s / 2, far too little to matter here.
    const auto guessFactor = [&](StereoLanes positiveControl, StereoLanes negativeControl) noexcept
    {
        StereoLanes factor = inputGain * ((positiveControl + negativeControl) * half) / output.divisor;
        if (applyOutputGain)
            factor = factor * output.outputGain;
        if (applyMix)
            factor = factor * output.wet + output.dry;
        return factor;
    };
    const StereoLanes guessFirst = guessFactor(positiveFirst, negativeFirst);
    const StereoLanes guessSecond = guessFactor(positiveSecond, negativeSecond);

    constexpr std::int64_t tableMask = quietSteps - 1;
    static_assert((quietSteps & tableMask) == 0, "the table is indexed through a mask");
    StereoLanes input[quietSpan];
    StereoLaneBits wrong {};
    StereoLanes k = compression / (one + lanesAbs(lastOutput)) / rate;
    StereoLanes dividedTarget = one, dividedInverse = one;

    // Forced inline: the loop is worth nothing as a call. (Both compilers take the attribute only
    // in this place, before any noexcept; the enclosing function is noexcept anyway.)
    auto sample = [&](StereoLanes & positiveControl, StereoLanes & negativeControl, StereoLanes guessAs, int i)
        __attribute__((always_inline))
    {
        const std::uint32_t counterLeft = residueLeft + (std::uint32_t) i + 1,
                            counterRight = residueRight + (std::uint32_t) i + 1;
        const std::uint8_t tailLeft = residueTail[counterLeft * counterLeft % firstResidueModulus];
        const std::uint8_t tailRight = residueTail[counterRight * counterRight % firstResidueModulus];
        const StereoLanes noise = lanes(residueLevel[tailLeft], residueLevel[tailRight]);
        StereoLanes x, s, positiveSquare, negativeSquare, outPos, outNeg;
        if constexpr (silentInput)
        {
            const auto& rowLeft = quietInputs[tailLeft];
            const auto& rowRight = quietInputs[tailRight];
            x = noise;
            s = lanes(rowLeft.s, rowRight.s);
            positiveSquare = lanes(rowLeft.positiveSquare, rowRight.positiveSquare);
            negativeSquare = lanes(rowLeft.negativeSquare, rowRight.negativeSquare);
            outPos = lanes(rowLeft.outPos, rowRight.outPos);
            outNeg = lanes(rowLeft.outNeg, rowRight.outNeg);
        }
        else
        {
            input[i] = lanes(leftSamples[i], rightSamples[i]);
            x = input[i] + noise;
            // The plain loop's select, as a subtraction of the noise or of +0 (which leaves x as it is).
            x = x - (StereoLanes) ((StereoLaneBits) noise & (StereoLaneBits) (lanesAbs(x) < bothLanes(1.2e-38)));

            s = x * inputGain;
            const StereoLanes pos = lanesMax(zero, one + s);
            const StereoLanes neg = lanesMax(zero, one - s);
            positiveSquare = pos * pos;
            negativeSquare = neg * neg;
            outPos = lanesMin(one, pos * half);
            outNeg = lanesMin(one, neg * half);
        }

        // The next sample's k, from this sample's guessed j.
        const StereoLaneBits guessed = stepsAboveOne(x * guessAs);
        wrong |= guessed & ~tableMask;
        const StereoLanes nextK = lanes(quietStepFactor[(size_t) (guessed[0] & tableMask)],
                                        quietStepFactor[(size_t) (guessed[1] & tableMask)]);

        // The exact step, operation for operation the plain loop's.
        positiveTarget = k * positiveSquare + (one - k) * positiveTarget;
        negativeTarget = k * negativeSquare + (one - k) * negativeTarget;

        const auto up = s > zero;
        // The targets stand still for long stretches of near-silence (their steps round away), and
        // the same bits divide to the same bits: the last division is reused until they move.
        const StereoLanes target = up ? positiveTarget : negativeTarget;
        const StereoLaneBits moves = (StereoLaneBits) target ^ (StereoLaneBits) dividedTarget;
        if ((moves[0] | moves[1]) != 0)
        {
            dividedTarget = target;
            dividedInverse = one / target;
        }
        const StereoLanes inverse = dividedInverse;
        const StereoLanes control = up ? positiveControl : negativeControl;
        const StereoLanes moved = (one - k) * control + k * (inverse * inverse);
        positiveControl = up ? moved : positiveControl;
        negativeControl = up ? negativeControl : moved;

        const StereoLanes multiplier = positiveControl * outPos + negativeControl * outNeg;
        const StereoLanes y = outputOf(s, multiplier, x, output, applyOutputGain, applyMix);
        lastOutput = y;
        leftSamples[i] = y[0];
        rightSamples[i] = y[1];

        // The guess holds if the true output gives the same j (the last sample's is checked too:
        // it costs less than a branch).
        wrong |= stepsAboveOne(y) ^ guessed;
        k = nextK;
    };
    int i = 0;
    for (; i + 1 < count; i += 2)
    {
        sample(positiveFirst, negativeFirst, guessFirst, i);
        sample(positiveSecond, negativeSecond, guessSecond, i + 1);
    }
    if (i < count)
        sample(positiveFirst, negativeFirst, guessFirst, i);

    if ((wrong[0] | wrong[1]) != 0)
    {
        for (int n = 0; n < count; ++n)
        {
            // Silent input comes back as +0, which gives the plain loop the same x as -0.
            leftSamples[n] = silentInput ? 0.0 : input[n][0];
            rightSamples[n] = silentInput ? 0.0 : input[n][1];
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
        flip = !flip;
    return true;
}

} // namespace zt

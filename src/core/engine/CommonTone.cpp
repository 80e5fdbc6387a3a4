#include "common/Lanes.h"

ZT_LANES_KERNELS

#include "CommonSection.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// The tone stage (the 48 Hz low-cut, then the three resonators and their mix) in block form. Run
// sample by sample, both filters are chains: each sample's step waits on the one before, so they
// cost the chains' latency however little else there is to do. The stage is linear with
// coefficients that stay put between sub-rate updates, so a sub-rate interval's 16 outputs and the
// state it leaves are sums of products of the state at its start and its inputs with fixed
// matrices; those sums have no chain longer than a few additions, and run four lanes to a vector.

namespace zt
{

namespace
{
// A whole interval's sums (toneBlockPiece), `V` four or two lanes of doubles. `from` is the state
// at the interval's start (x1, x2, y1, y2, ic1, ic2), `x` its inputs, `gains` the AM gains;
// `outputs` receives the stage's output times the gains, `carried` the state after it (y1, y2,
// ic1, ic2).
template <typename V, typename Block>
ZT_LANES_INLINE void toneBlockSums(const Block& block, const double* from, const double* x, const double* gains,
                                   double* outputs, double* carried) noexcept
{
    constexpr int width = (int) (sizeof(V) / sizeof(double));
    constexpr int chunk = CommonSection::maxChunk, states = Block::states;
    constexpr int outVectors = chunk / width, stateVectors = Block::carried / width;

    V out[outVectors], fromStart[stateVectors], fromInputs[stateVectors];
    for (int g = 0; g < outVectors; ++g)
        out[g] = splatLanes<V>(0.0);
    for (int g = 0; g < stateVectors; ++g)
        fromStart[g] = fromInputs[g] = splatLanes<V>(0.0);

    for (int j = 0; j < states; ++j)
    {
        const V s = splatLanes<V>(from[j]);
        for (int g = 0; g < outVectors; ++g)
            out[g] += s * loadLanes<V>(block.output[(std::size_t) j].data() + g * width);
        for (int g = 0; g < stateVectors; ++g)
            fromStart[g] += s * loadLanes<V>(block.state[(std::size_t) j].data() + g * width);
    }
    // The inputs a vector of outputs at a time: those of vector m reach the outputs of vectors m and
    // after. Each run of inputs is a loop of its own with a fixed body, unrolled by two at most
    // (unrolled further, GCC hoists every input's broadcast and keeps them all in more registers
    // than there are).
#pragma GCC unroll 8
    for (int m = 0; m < outVectors; ++m)
    {
#pragma GCC unroll 2
        for (int k = m * width; k < (m + 1) * width; ++k)
        {
            const V input = splatLanes<V>(x[k]);
            // Input k reaches no output before its own sample.
            const double* response = block.impulse.data() + (chunk - k);
#pragma GCC unroll 8
            for (int g = m; g < outVectors; ++g)
                out[g] += input * loadLanes<V>(response + g * width);
#pragma GCC unroll 8
            for (int g = 0; g < stateVectors; ++g)
                fromInputs[g] += input * loadLanes<V>(block.stateFromInput[(std::size_t) k].data() + g * width);
        }
    }
    // The amplitude modulation after the stage, as toneChunk's plain loop applies it.
    for (int g = 0; g < outVectors; ++g)
        storeLanes(outputs + g * width, out[g] * loadLanes<V>(gains + g * width));
    // The start's part and the inputs' part summed apart: the next interval waits on the first only.
    for (int g = 0; g < stateVectors; ++g)
        storeLanes(carried + g * width, fromStart[g] + fromInputs[g]);
}
} // namespace

// The matrices are for the coefficients of this interval; they are built once these have stood
// still since the interval before, so a gliding resonator (new coefficients every update) never
// pays for them and takes the plain steps.
bool CommonSection::toneBlockReady() noexcept
{
    const unsigned now = toneBlock.coefficientsVersion;
    if (toneBlock.built && now == toneBlock.builtFor)
        return true;
    if (now != toneBlock.seen)
    {
        toneBlock.seen = now;
        return false;
    }
    buildToneBlock();
    toneBlock.builtFor = now;
    toneBlock.built = true;
    return true;
}

// Each column by the plain steps themselves: the stage run over an interval from one unit state
// and no input, and from rest with one unit input sample.
void CommonSection::buildToneBlock() noexcept
{
    const auto carried = [](const ToneFilters& f)
    {
        return std::array<double, ToneBlock::carried> { f.y1,     f.y2,     f.ic1[0], f.ic1[1],
                                                        f.ic1[2], f.ic2[0], f.ic2[1], f.ic2[2] };
    };
    for (int j = 0; j < ToneBlock::states; ++j)
    {
        std::array<double, ToneBlock::states> unit {};
        unit[(std::size_t) j] = 1.0;
        ToneFilters f;
        f.x1 = unit[0];
        f.x2 = unit[1];
        f.y1 = unit[2];
        f.y2 = unit[3];
        for (std::size_t i = 0; i < (std::size_t) numResonators; ++i)
        {
            f.ic1[i] = unit[4 + i];
            f.ic2[i] = unit[7 + i];
        }
        for (std::size_t n = 0; n < (std::size_t) maxChunk; ++n)
            toneBlock.output[(std::size_t) j][n] = plainToneStep(f, 0.0);
        toneBlock.state[(std::size_t) j] = carried(f);
    }
    ToneFilters f;
    for (std::size_t n = 0; n < (std::size_t) maxChunk; ++n)
    {
        toneBlock.impulse[n] = 0.0;
        toneBlock.impulse[maxChunk + n] = plainToneStep(f, n == 0 ? 1.0 : 0.0);
        // After n + 1 samples: what the interval's input maxChunk - 1 - n leaves at its end.
        toneBlock.stateFromInput[(std::size_t) maxChunk - 1 - n] = carried(f);
    }
}

// At an interval's start the form is chosen for the whole of it: the block form while the stage
// is not quiet and the matrices are ready. A chunk of unknown position (or one that would run past
// its interval) takes the plain steps; so does the rest of an interval in which the resonator
// levels moved (a new block's settings).
bool CommonSection::toneBlockStarts(int position, int samples) noexcept
{
    if (position < 0 || position + samples > maxChunk)
        toneInterval.block = false;
    else if (position == 0)
    {
        toneInterval.block = blockTone && !toneQuiet && toneBlockReady();
        toneInterval.start = toneState;
    }
    else if (toneInterval.block && toneBlock.coefficientsVersion != toneBlock.builtFor)
        leaveToneInterval(position);
    return toneInterval.block;
}

// A chunk of an interval in block form, starting `position` samples into it. A whole interval
// runs the vector kernel; a part of one takes each output by the same sums in the same order as
// that output's lane of the kernel (the inputs after it, whose terms there are products with
// zero, left out), and the end state likewise once the interval is complete.
void CommonSection::toneBlockPiece(const double* keyMix, const double* amGain, double* out, int samples,
                                   int position) noexcept
{
    auto& t = toneInterval;
    std::copy(keyMix, keyMix + samples, t.inputs.begin() + position);
    const ToneFilters& f = t.start;
    const std::array<double, ToneBlock::states> from { f.x1,     f.x2,     f.y1,     f.y2,     f.ic1[0],
                                                       f.ic1[1], f.ic1[2], f.ic2[0], f.ic2[1], f.ic2[2] };
    alignas(32) std::array<double, ToneBlock::carried> carried {};
    if (position == 0 && samples == maxChunk)
    {
        if (wideLanes)
            toneBlockSumsWide(from.data(), t.inputs.data(), amGain, out, carried.data());
        else
            toneBlockSums<Lanes<2>::Value>(toneBlock, from.data(), t.inputs.data(), amGain, out, carried.data());
        endToneInterval(carried);
        return;
    }
    for (int n = position; n < position + samples; ++n)
    {
        const auto at = (std::size_t) n;
        double sum = 0.0;
        for (std::size_t j = 0; j < (std::size_t) ToneBlock::states; ++j)
            sum += from[j] * toneBlock.output[j][at];
        for (std::size_t k = 0; k <= at; ++k)
            sum += t.inputs[k] * toneBlock.impulse[maxChunk - k + at];
        out[n - position] = sum * amGain[n - position];
    }
    if (position + samples < maxChunk)
        return;
    for (std::size_t i = 0; i < carried.size(); ++i)
    {
        double fromStart = 0.0, fromInputs = 0.0;
        for (std::size_t j = 0; j < (std::size_t) ToneBlock::states; ++j)
            fromStart += from[j] * toneBlock.state[j][i];
        for (std::size_t k = 0; k < (std::size_t) maxChunk; ++k)
            fromInputs += t.inputs[k] * toneBlock.stateFromInput[k][i];
        carried[i] = fromStart + fromInputs;
    }
    endToneInterval(carried);
}

// The interval's end state. The stage falls quiet here, at the end of an interval whose last input
// and end state lie below the silence floor, instead of at the first such sample.
void CommonSection::endToneInterval(const std::array<double, ToneBlock::carried>& carried) noexcept
{
    ToneFilters& f = toneState;
    f.x1 = toneInterval.inputs[maxChunk - 1];
    f.x2 = toneInterval.inputs[maxChunk - 2];
    f.y1 = carried[0];
    f.y2 = carried[1];
    for (std::size_t i = 0; i < (std::size_t) numResonators; ++i)
    {
        f.ic1[i] = carried[2 + i];
        f.ic2[i] = carried[5 + i];
    }
    toneInterval.block = false;
    const auto quiet = [](double x) { return std::abs(x) < silenceFloor; };
    if (skipSilence && quiet(f.x1) && quiet(f.x2) && std::all_of(carried.begin(), carried.end(), quiet))
    {
        f = {};
        toneQuiet = true;
    }
}

// The plain steps take over `position` samples into the interval, from the state they reach over
// its inputs so far (the levels, the one thing that can move within an interval, do not enter it).
void CommonSection::leaveToneInterval(int position) noexcept
{
    ToneFilters f = toneInterval.start;
    for (std::size_t k = 0; k < (std::size_t) position; ++k)
        plainToneStep(f, toneInterval.inputs[k]);
    toneState = f;
    toneInterval.block = false;
}

ZT_LANES_AVX2 void CommonSection::toneBlockSumsWide(const double* from, const double* x, const double* gains,
                                                    double* outputs, double* carried) const noexcept
{
    toneBlockSums<Lanes<4>::Value>(toneBlock, from, x, gains, outputs, carried);
}

} // namespace zt

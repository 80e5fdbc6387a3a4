#include "common/Lanes.h"

ZT_LANES_KERNELS

// The ensemble: two taps of a bucket-brigade line swept by two slow LFOs, which make the signal
// stereo. Its anchored sweeps are in CommonEnsembleSweeps.cpp.

#include "CommonSection.h"
#include "CommonSectionDetail.h"

#include "FastSine.h"
#include "MathConstants.h"
#include "SoftClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

namespace zt
{

using namespace sectionDetail;

namespace
{

// Whether any of `count` values lies below the silence floor: two at a time, without a branch each.
bool anyBelowFloor(const double* x, int count) noexcept
{
    using Pair = Lanes<2>::Value;
    const Pair floor = splatLanes<Pair>(CommonSection::silenceFloor);
    LaneMask2 below {};
    const auto look = [&](int from, int to)
    {
        for (int i = from; i + 2 <= to; i += 2)
            below |= lanesAbs(loadLanes<Pair>(x + i)) < floor;
    };
    if (count == CommonSection::maxChunk)
        look(0, CommonSection::maxChunk); // a whole chunk, the usual case: a loop of fixed length
    else
        look(0, count);
    return anyLane(below) || (count % 2 == 1 && belowFloor(x[count - 1]));
}

// One step of a one-pole low-pass towards `x` with coefficient `coef`: as y += (x - y) c, or with
// `direct` as (1 - c) y + c x, whose chain from one sample to the next is a multiply and an add
// instead of a subtraction, a multiply and an add (the same filter, rounded otherwise).
template <bool direct>
inline __attribute__((always_inline)) double lowPassStep(double y, double x, double coef) noexcept
{
    if constexpr (direct)
        return (1.0 - coef) * y + coef * x;
    else
        return y + (x - y) * coef;
}

} // namespace

void CommonSection::ensemble(double y, double& left, double& right) noexcept
{
    if (ensQuiet)
    {
        if (y == 0.0)
        {
            skipSilentSample();
            left = right = 0.0;
            return;
        }
        ensQuiet = false;
        ensFilters.quietRun = 0;
    }

    advanceEnsembleLfos();
    if (anchoredSweeps && fastSines)
    {
        ensembleVoice(ensFilters, y, anchoredTaps(ensFilters.write), left, right);
        return;
    }
    sweepGrid.write = -1;
    double sweep0, sweep1;
    if (fastSines)
    {
        const auto sweeps = sinTwoPiLanes(Lanes<2>::Value { ensLfo[0], ensLfo[1] });
        sweep0 = sweeps[0];
        sweep1 = sweeps[1];
    }
    else
    {
        sweep0 = std::sin(twoPi * ensLfo[0]);
        sweep1 = std::sin(twoPi * ensLfo[1]);
    }
    const double depth = block->ensI;
    const double delay0 = ensTap0Seconds * sampleRate + sweep0 * depth * ensSweepSeconds * sampleRate;
    const double delay1 = ensTap1Seconds * sampleRate - sweep1 * depth * ensSweepSeconds * sampleRate;
    const double position0 = (double) ensFilters.write - delay0, position1 = (double) ensFilters.write - delay1;
    const double whole0 = std::floor(position0), whole1 = std::floor(position1);
    ensembleVoice(ensFilters, y, { whole0, position0 - whole0, whole1, position1 - whole1 }, left, right);
}

// The ensemble's sample after its LFOs have moved on, its taps at `taps`.
inline __attribute__((always_inline)) void CommonSection::ensembleVoice(EnsembleFilters& e, double y,
                                                                        const TapPositions& taps, double& left,
                                                                        double& right) noexcept
{
    const auto step = [this](double state, double x, double coef)
    { return directLowPasses ? lowPassStep<true>(state, x, coef) : lowPassStep<false>(state, x, coef); };
    e.in[0] = step(e.in[0], y, ensInCoef);
    e.in[1] = step(e.in[1], e.in[0], ensInCoef);
    // The bucket-brigade line clips softly, like the analogue one.
    const float written = (float) (sat(0.8 * e.in[1]) / 0.8);
    ensLine[(std::size_t) e.write] = written;

    const double tap0 = tapAt(ensLine.data(), ensMask, taps.whole0, taps.fraction0);
    const double tap1 = tapAt(ensLine.data(), ensMask, taps.whole1, taps.fraction1);
    e.write = (e.write + 1) & ensMask;

    e.out[0] = step(e.out[0], tap0, ensOutCoef);
    e.out[1] = step(e.out[1], tap1, ensOutCoef);

    // Mono: both taps on both sides; stereo: one tap per side at double weight.
    left = 0.75 * (0.55 * y + 0.6 * (ensSideOwn * e.out[0] + ensSideOther * e.out[1]));
    right = 0.75 * (0.55 * y + 0.6 * (ensSideOwn * e.out[1] + ensSideOther * e.out[0]));

    if (!skipSilence)
        return;
    // Quiet once the whole line holds only silence and the low-passes have settled below it.
    if (!(belowFloor(y) && belowFloor(written)))
        e.quietRun = 0;
    else if (++e.quietRun >= ensLineSize && allBelowFloor(e.in) && allBelowFloor(e.out))
    {
        std::fill(ensLine.begin(), ensLine.end(), 0.0f);
        e.in.fill(0.0);
        e.out.fill(0.0);
        ensQuiet = true;
    }
}

namespace
{
// The ensemble taps' line positions for a chunk, both taps of two (or one) samples to a vector:
// the LFO sines (by polynomial, or given), the swept delays and the positions they read, split
// into whole samples and fraction. Each lane computes what the per-sample form does, in the same
// order; the floor is had by rounding to the nearest whole number (adding and taking away 1.5 ×
// 2^52, exact for line positions) and stepping down where that rounded up.
struct LfoSteps
{
    std::array<double, 2> lfo, inc;
    int write, mask;
    double *phases, *writes;
};

struct TapLanes
{
    LfoSteps* steps;      // where not null, the LFOs to step (four lanes, polynomial sines only)
    const double* phases; // or, without `polynomial`, the sines themselves
    const double* writes; // the write index of each lane's sample
    double *wholes, *fractions;
    double base0, base1, depth, sweepSeconds, sampleRate;
    bool polynomial;
};

template <typename V>
ZT_LANES_INLINE void tapRun(const TapLanes& in, int count) noexcept
{
    constexpr int width = (int) (sizeof(V) / sizeof(double));
    V base, sign;
    for (int i = 0; i < width; ++i)
    {
        base[i] = i % 2 == 0 ? in.base0 : in.base1;
        sign[i] = i % 2 == 0 ? 1.0 : -1.0;
    }
    const V rounder = splatLanes<V>(6755399441055744.0);
    // In locals: the stores below could otherwise overwrite them, as far as the compiler knows.
    const double depth = in.depth, sweepSeconds = in.sweepSeconds, sampleRate = in.sampleRate;
    const auto step = [&](int i, V sweep, V write)
    {
        const V delay = base + sign * (sweep * depth * sweepSeconds * sampleRate);
        const V position = write - delay;
        const V nearest = (position + rounder) - rounder;
        const V whole = selectLanes(nearest > position, nearest - 1.0, nearest);
        storeLanes(in.wholes + i, whole);
        storeLanes(in.fractions + i, position - whole);
    };
    if constexpr (width == 4)
        if (in.steps != nullptr)
        {
            // The LFOs stepped here, two samples to a vector: each lane moves on twice a pass, adding
            // and wrapping as stepLfos() does, so the phases and write indices are the same.
            LfoSteps& s = *in.steps;
            const V inc { s.inc[0], s.inc[1], s.inc[0], s.inc[1] };
            const double last = s.mask;
            const auto nextPhase = [&inc](V p)
            {
                p += inc;
                return selectLanes(p >= 1.0, p - 1.0, p);
            };
            const auto nextWrite = [last](V w) { return selectLanes(w == last, splatLanes<V>(0.0), w + 1.0); };
            V phase = nextPhase(V { s.lfo[0], s.lfo[1], s.lfo[0], s.lfo[1] });
            V write = splatLanes<V>((double) s.write);
            const V phaseAhead = nextPhase(phase), writeAhead = nextWrite(write);
            phase = V { phase[0], phase[1], phaseAhead[2], phaseAhead[3] };
            write = V { write[0], write[1], writeAhead[2], writeAhead[3] };
            V stepped = phase;
            for (int i = 0; i < count; i += width)
            {
                step(i, sinTwoPiLanes(phase), write);
                stepped = phase;
                phase = nextPhase(nextPhase(phase));
                write = nextWrite(nextWrite(write));
            }
            // The chunk's last sample is the first pair of the last vector for an odd chunk.
            s.lfo = count % width == 0 ? std::array<double, 2> { stepped[2], stepped[3] }
                                       : std::array<double, 2> { stepped[0], stepped[1] };
            return;
        }
    if (in.polynomial)
        for (int i = 0; i < count; i += width)
            step(i, sinTwoPiLanes(loadLanes<V>(in.phases + i)), loadLanes<V>(in.writes + i));
    else
        for (int i = 0; i < count; i += width)
            step(i, loadLanes<V>(in.phases + i), loadLanes<V>(in.writes + i));
}

void tapsNarrow(const TapLanes& in, int count) noexcept
{
    tapRun<Lanes<2>::Value>(in, count);
}

ZT_LANES_AVX2 void tapsWide(const TapLanes& in, int count) noexcept
{
    tapRun<Lanes<4>::Value>(in, count);
}
} // namespace

namespace
{
// advanceEnsembleLfos() for both LFOs in one vector, sample after sample, and each sample's write
// index counted in doubles: the tap schedule's inputs, side by side as its lanes take them.

ZT_LANES_INLINE void stepLfos(LfoSteps& s, int samples) noexcept
{
    using Pair = Lanes<2>::Value;
    Pair phase { s.lfo[0], s.lfo[1] };
    const Pair inc { s.inc[0], s.inc[1] };
    Pair write = splatLanes<Pair>((double) s.write);
    const double last = s.mask;
    for (int n = 0; n < samples; ++n)
    {
        phase += inc;
        phase = selectLanes(phase >= 1.0, phase - 1.0, phase);
        storeLanes(s.phases + 2 * n, phase);
        storeLanes(s.writes + 2 * n, write);
        write = selectLanes(write == last, splatLanes<Pair>(0.0), write + 1.0);
    }
    s.lfo = { phase[0], phase[1] };
}

ZT_LANES_AVX2 void stepLfosWide(LfoSteps& s, int samples) noexcept
{
    stepLfos(s, samples);
}
} // namespace

// Moves the LFOs on by `samples` and gives each sample's tap positions, tap 0 and tap 1 side by
// side in `wholes` and `fractions`.
void CommonSection::ensembleTapSchedule(double* wholes, double* fractions, int samples) noexcept
{
    alignas(32) std::array<double, 2 * maxChunk> phases, writes;
    const double tap0 = ensTap0Seconds * sampleRate, tap1 = ensTap1Seconds * sampleRate;
    LfoSteps steps { ensLfo, { ensLfoInc0, ensLfoInc1 }, ensFilters.write, ensMask, phases.data(), writes.data() };
    if (wideLanes && fastSines)
    {
        // The LFOs stepped within the tap kernel, without the round trip through memory.
        const TapLanes in { &steps, nullptr,     nullptr,         wholes,     fractions, tap0,
                            tap1,   block->ensI, ensSweepSeconds, sampleRate, true };
        tapsWide(in, 2 * samples);
        ensLfo = steps.lfo;
        return;
    }
    if (samples % 2 == 1)
    {
        // A four-lane kernel reads the two lanes after an odd chunk's last sample.
        const auto after = (std::size_t)(2 * samples);
        phases[after] = phases[after + 1] = writes[after] = writes[after + 1] = 0.0;
    }
    if (wideLanes)
        stepLfosWide(steps, samples);
    else
        stepLfos(steps, samples);
    ensLfo = steps.lfo;
    const int count = 2 * samples;
    if (!fastSines)
        for (int i = 0; i < count; ++i)
            phases[(std::size_t) i] = std::sin(twoPi * phases[(std::size_t) i]);
    const TapLanes in { nullptr, phases.data(), writes.data(),   wholes,     fractions, tap0,
                        tap1,    block->ensI,   ensSweepSeconds, sampleRate, fastSines };
    if (wideLanes)
        tapsWide(in, count);
    else
        tapsNarrow(in, count);
}

// The ensemble over a chunk: `left` holds its input and receives the left side. Sample by sample
// what ensemble() does, with the LFOs moved on for the whole chunk first.
void CommonSection::ensembleChunk(double* left, double* right, int samples) noexcept
{
    if (ensQuiet && std::all_of(left, left + samples, [](double y) { return y == 0.0; }))
    {
        skipSilentSamples(samples);
        for (int n = 0; n < samples; ++n)
            right[n] = 0.0;
        return;
    }
    const bool loud = ensTapsBehindChunk && !ensQuiet && (!skipSilence || !anyBelowFloor(left, samples));
    if (anchoredSweeps && fastSines)
    {
        if (loud && wideLanes)
            anchoredEnsemble(left, right, samples);
        else if (loud)
        {
            alignas(32) std::array<double, 2 * maxChunk> wholes, fractions;
            anchoredSchedule(wholes.data(), fractions.data(), samples);
            loudEnsemble(left, right, wholes.data(), fractions.data(), samples);
        }
        else
            for (int n = 0; n < samples; ++n)
                ensemble(left[n], left[n], right[n]);
        return;
    }
    sweepGrid.write = -1;
    alignas(32) std::array<double, 2 * maxChunk> wholes, fractions;
    ensembleTapSchedule(wholes.data(), fractions.data(), samples);
    if (loud)
    {
        loudEnsemble(left, right, wholes.data(), fractions.data(), samples);
        return;
    }
    EnsembleFilters e = ensFilters;
    for (int n = 0; n < samples; ++n)
    {
        const double y = left[n];
        if (ensQuiet)
        {
            if (y == 0.0)
            {
                e.write = (e.write + 1) & ensMask;
                right[n] = 0.0;
                continue;
            }
            ensQuiet = false;
            e.quietRun = 0;
        }
        const auto j = (std::size_t)(2 * n);
        ensembleVoice(e, y, { wholes[j], fractions[j], wholes[j + 1], fractions[j + 1] }, left[n], right[n]);
    }
    ensFilters = e;
}

namespace
{

// What the tap low-passes leave to do over a chunk, four (or two) samples to a vector: the sides
// from the dry signal in `left` and the taps' low-passes, and the bucket-brigade clip of the
// low-passed inputs for the line. Each lane does what ensembleVoice() does: the same bits.
struct TapMix
{
    double *left, *right;
    const double *tap0, *tap1, *lowPassed;
    float* written;
    double own, other;
    int count;
};

template <typename V, bool mono>
ZT_LANES_INLINE void mixTapsOf(const TapMix& m) noexcept
{
    constexpr int width = (int) (sizeof(V) / sizeof(double));
    // In locals: the stores below could otherwise overwrite them, as far as the compiler knows.
    double *const outLeft = m.left, *const outRight = m.right;
    const double *const tap0 = m.tap0, *const tap1 = m.tap1, *const lowPassed = m.lowPassed;
    float* const written = m.written;
    const double own = m.own, other = m.other;
    const int count = m.count;
    const auto sides = [=](auto y, auto t0, auto t1, auto& left, auto& right)
    {
        // Mono: both taps on both sides, where own * t0 + other * t1 is t0 + t1 (weights of one)
        // for both; stereo: one tap per side at double weight.
        if constexpr (mono)
            left = right = 0.75 * (0.55 * y + 0.6 * (t0 + t1));
        else
        {
            left = 0.75 * (0.55 * y + 0.6 * (own * t0 + other * t1));
            right = 0.75 * (0.55 * y + 0.6 * (own * t1 + other * t0));
        }
    };
    int i = 0;
    for (; i + width <= count; i += width)
    {
        V left, right;
        sides(loadLanes<V>(outLeft + i), loadLanes<V>(tap0 + i), loadLanes<V>(tap1 + i), left, right);
        storeLanes(outLeft + i, left);
        storeLanes(outRight + i, right);
        // The bucket-brigade line clips softly, like the analogue one.
        storeAsFloats(written + i, satLanes(0.8 * loadLanes<V>(lowPassed + i)) / 0.8);
    }
    for (; i < count; ++i)
    {
        sides(outLeft[i], tap0[i], tap1[i], outLeft[i], outRight[i]);
        written[i] = (float) (sat(0.8 * lowPassed[i]) / 0.8);
    }
}

template <typename V>
ZT_LANES_INLINE void mixTaps(const TapMix& m) noexcept
{
    if (m.own == 1.0 && m.other == 1.0)
        mixTapsOf<V, true>(m);
    else
        mixTapsOf<V, false>(m);
}

void mixTapsNarrow(const TapMix& m) noexcept
{
    mixTaps<Lanes<2>::Value>(m);
}

ZT_LANES_AVX2 void mixTapsWide(const TapMix& m) noexcept
{
    mixTaps<Lanes<4>::Value>(m);
}

void readTapsNarrow(const float* line, int mask, const double* wholes, const double* fractions, double* taps,
                    int count) noexcept
{
    for (int i = 0; i < count; ++i)
        taps[i] = tapAt(line, mask, wholes[i], fractions[i]);
}

// Four taps at a time, the line's samples gathered: the same operations lane by lane.
ZT_LANES_AVX2 void readTapsWide(const float* line, int mask, const double* wholes, const double* fractions,
                                double* taps, int count) noexcept
{
    // Intrinsics throughout (not the lane helpers): clang refuses to pass 32-byte vectors to the
    // helpers from a function compiled for AVX2 on its own.
    const __m128i lineMask = _mm_set1_epi32(mask), next = _mm_set1_epi32(1);
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const __m128i i0 = _mm256_cvttpd_epi32(_mm256_loadu_pd(wholes + i));
        const __m256d a = _mm256_cvtps_pd(_mm_i32gather_ps(line, _mm_and_si128(i0, lineMask), 4));
        const __m256d b = _mm256_cvtps_pd(_mm_i32gather_ps(line, _mm_and_si128(_mm_add_epi32(i0, next), lineMask), 4));
        const __m256d fraction = _mm256_loadu_pd(fractions + i);
        _mm256_storeu_pd(taps + i, _mm256_add_pd(a, _mm256_mul_pd(_mm256_sub_pd(b, a), fraction)));
    }
    for (; i < count; ++i)
        taps[i] = tapAt(line, mask, wholes[i], fractions[i]);
}
} // namespace

// ensembleChunk's samples while every input is above the silence floor, so that the stage cannot
// fall quiet within them: the steps of ensembleVoice() over the whole chunk. The taps read more
// than a chunk behind the sample written and less than the line's length minus a chunk
// (ensTapsBehindChunk), so reading them all before the chunk's samples are written leaves every
// tap reading what it reads sample by sample.
ZT_SCALAR_STATES void CommonSection::loudEnsemble(double* left, double* right, const double* wholes,
                                                  const double* fractions, int samples) noexcept
{
    // The taps first, from what the line held before the chunk.
    alignas(32) std::array<double, 2 * maxChunk> taps;
    if (wideLanes)
        readTapsWide(ensLine.data(), ensMask, wholes, fractions, taps.data(), 2 * samples);
    else
        readTapsNarrow(ensLine.data(), ensMask, wholes, fractions, taps.data(), 2 * samples);
    filterTaps(left, right, taps.data(), samples);
}

// The rest of a loud chunk once its taps are read (tap 0 and tap 1 of each sample side by side in
// `taps`): the input low-passes into the line and the taps' low-passes with the dry signal out.
ZT_SCALAR_STATES void CommonSection::filterTaps(double* left, double* right, const double* taps, int samples) noexcept
{
    // The input low-passes and the tap low-passes in one loop: each is a chain from sample to
    // sample, and side by side their latencies overlap instead of adding up.
    alignas(32) std::array<double, maxChunk> lowPassed, tap0, tap1;
    double in0 = ensFilters.in[0], in1 = ensFilters.in[1], out0 = ensFilters.out[0], out1 = ensFilters.out[1];
    const double inCoef = ensInCoef, outCoef = ensOutCoef;
    const auto run = [&](auto directForm)
    {
        constexpr bool direct = decltype(directForm)::value;
        for (int n = 0; n < samples; ++n)
        {
            const auto k = (std::size_t) n;
            in0 = lowPassStep<direct>(in0, left[n], inCoef);
            in1 = lowPassStep<direct>(in1, in0, inCoef);
            lowPassed[k] = in1;
            out0 = lowPassStep<direct>(out0, taps[2 * k], outCoef);
            out1 = lowPassStep<direct>(out1, taps[2 * k + 1], outCoef);
            tap0[k] = out0;
            tap1[k] = out1;
        }
    };
    if (directLowPasses)
        run(std::true_type {});
    else
        run(std::false_type {});
    ensFilters.in = { in0, in1 };
    ensFilters.out = { out0, out1 };

    alignas(32) std::array<float, maxChunk> written;
    const TapMix mix { left,           right,      tap0.data(),  tap1.data(), lowPassed.data(),
                       written.data(), ensSideOwn, ensSideOther, samples };
    if (wideLanes)
        mixTapsWide(mix);
    else
        mixTapsNarrow(mix);
    const int write = ensFilters.write;
    if (samples == maxChunk && write + maxChunk <= ensLineSize)
        std::memcpy(ensLine.data() + write, written.data(), sizeof written); // a whole chunk, the usual case
    else
    {
        const int first = std::min(samples, ensLineSize - write);
        std::copy(written.begin(), written.begin() + first, ensLine.begin() + write);
        std::copy(written.begin() + first, written.begin() + samples, ensLine.begin());
    }
    ensFilters.write = (write + samples) & ensMask;
    if (skipSilence)
        ensFilters.quietRun = 0;
}

} // namespace zt

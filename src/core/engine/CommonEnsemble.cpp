#include "common/Lanes.h"

ZT_LANES_KERNELS

// The ensemble: two taps of a bucket-brigade line swept by two slow LFOs, which make the signal
// stereo.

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

// The delay line read between two neighbouring samples: `whole` floored, `fraction` the way
// beyond it.
double tapAt(const float* line, int mask, double whole, double fraction) noexcept
{
    const int i0 = (int) whole;
    const double a = line[i0 & mask];
    const double b = line[(i0 + 1) & mask];
    return a + (b - a) * fraction;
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

namespace
{
constexpr int lineSize = 8192;

// A loud chunk's tap delays by the anchored sweeps, worked out for a whole chunk (lanes past a
// short chunk's end repeat its last delay).
struct SweptChunk
{
    alignas(32) std::array<std::array<double, CommonSection::maxChunk>, 2> delays, wholes; // per tap
    std::array<int, 2> most;                                                               // largest whole
    bool narrow;                                                                           // two values at most
};

// What sweepDelays() needs: per LFO the anchors before and from the chunk's grid position `grid`
// (its first lane at a line position that is a multiple of 16; past the chunk where none is),
// the steps' tables read from the chunk's first position `offset` within its 16, and per tap the
// rest delay and the signed depth in samples.
struct SweepLanes
{
    std::array<double, 2> sinesBefore, cosinesBefore, sinesFrom, cosinesFrom, base, depth;
    const std::array<std::array<double, 2 * CommonSection::maxChunk>, 4>* turns;
    int grid, offset, samples;
};

alignas(32) constexpr std::array<double, CommonSection::maxChunk> laneNumbers { 0, 1, 2,  3,  4,  5,  6,  7,
                                                                                8, 9, 10, 11, 12, 13, 14, 15 };

// Each lane's sine turned from its anchor, sin(a + b) = sin a cos b + cos a sin b, in the order
// CommonSection::anchoredTaps() computes it; the delays; their whole parts rounded up.
// Lanes past a short chunk's end repeat its last delay, so that they stay within its runs.
__attribute__((noinline)) void repeatLastDelay(SweptChunk& out, int samples) noexcept
{
    for (auto& delays : out.delays)
        std::fill(delays.begin() + samples, delays.end(), delays[(std::size_t)(samples - 1)]);
}

// `split`: the chunk holds a multiple of 16 after its first lane, with anchors of its own from there.
template <bool split>
ZT_LANES_AVX2 ZT_LANES_INLINE void sweepDelaysOf(const SweepLanes& in, SweptChunk& out) noexcept
{
    constexpr int chunk = CommonSection::maxChunk;
    for (std::size_t k = 0; k < 2; ++k)
    {
        const __m256d sinBefore = _mm256_set1_pd(in.sinesBefore[k]), cosBefore = _mm256_set1_pd(in.cosinesBefore[k]);
        const __m256d sinFrom = _mm256_set1_pd(in.sinesFrom[k]), cosFrom = _mm256_set1_pd(in.cosinesFrom[k]);
        const __m256d rest = _mm256_set1_pd(in.base[k]), sweepDepth = _mm256_set1_pd(in.depth[k]);
        const __m256d grid = _mm256_set1_pd((double) in.grid);
        const double* turnCos = (*in.turns)[2 * k].data() + in.offset;
        const double* turnSin = (*in.turns)[2 * k + 1].data() + in.offset;
        for (int n = 0; n < chunk; n += 4)
        {
            __m256d anchorSin = sinFrom, anchorCos = cosFrom;
            if constexpr (split)
            {
                const __m256d from = _mm256_cmp_pd(_mm256_load_pd(laneNumbers.data() + n), grid, _CMP_GE_OQ);
                anchorSin = _mm256_blendv_pd(sinBefore, sinFrom, from);
                anchorCos = _mm256_blendv_pd(cosBefore, cosFrom, from);
            }
            const __m256d sweep = _mm256_add_pd(_mm256_mul_pd(anchorSin, _mm256_loadu_pd(turnCos + n)),
                                                _mm256_mul_pd(anchorCos, _mm256_loadu_pd(turnSin + n)));
            _mm256_store_pd(out.delays[k].data() + n, _mm256_add_pd(rest, _mm256_mul_pd(sweepDepth, sweep)));
        }
    }
}

ZT_LANES_AVX2 void sweepDelays(const SweepLanes& in, SweptChunk& out) noexcept
{
    constexpr int chunk = CommonSection::maxChunk;
    // With no multiple of 16 in the chunk all its lanes take the anchors from before it (passed
    // as both), and with one at its first lane all take that one's.
    if (in.grid > 0 && in.grid < chunk)
        sweepDelaysOf<true>(in, out);
    else
        sweepDelaysOf<false>(in, out);
    if (in.samples < chunk)
        repeatLastDelay(out, in.samples);
    bool narrow = true;
    for (std::size_t k = 0; k < 2; ++k)
    {
        __m256d highest = _mm256_set1_pd(-1e300), lowest = _mm256_set1_pd(1e300);
        for (int n = 0; n < chunk; n += 4)
        {
            // The position read is write - delay: its floor is write - ceil(delay).
            const __m256d whole =
                _mm256_round_pd(_mm256_load_pd(out.delays[k].data() + n), _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
            highest = _mm256_max_pd(highest, whole);
            lowest = _mm256_min_pd(lowest, whole);
            _mm256_store_pd(out.wholes[k].data() + n, whole);
        }
        const __m128d high2 = _mm_max_pd(_mm256_castpd256_pd128(highest), _mm256_extractf128_pd(highest, 1));
        const __m128d low2 = _mm_min_pd(_mm256_castpd256_pd128(lowest), _mm256_extractf128_pd(lowest, 1));
        const double high = _mm_cvtsd_f64(_mm_max_sd(high2, _mm_unpackhi_pd(high2, high2)));
        const double low = _mm_cvtsd_f64(_mm_min_sd(low2, _mm_unpackhi_pd(low2, low2)));
        out.most[k] = (int) high;
        narrow = narrow && high - low <= 1.0;
    }
    out.narrow = narrow;
}

// The taps of a whole chunk by its delays, from the line as it stood before the chunk, both taps
// of each sample side by side: the same reads and interpolation as tapAt(). Within a chunk a tap's
// delay moves by less than a sample (at most about 0.05 of one a sample), so its whole part takes
// at most two neighbouring values: the line is read in runs of neighbouring samples from the
// earliest the tap reaches, each sample one further on where its delay rounds up to one less.
ZT_LANES_AVX2 void readRuns(const float* line, int write, const SweptChunk& sweep, double* taps) noexcept
{
    constexpr int chunk = CommonSection::maxChunk;
    if (!sweep.narrow)
    {
        // Not met by the instrument's settings; kept so that no setting can read past the runs.
        for (std::size_t k = 0; k < 2; ++k)
            for (std::size_t n = 0; n < (std::size_t) chunk; ++n)
                taps[2 * n + k] = tapAt(line, lineSize - 1, (double) (write + (int) n) - sweep.wholes[k][n],
                                        sweep.wholes[k][n] - sweep.delays[k][n]);
        return;
    }
    // Each tap's run: where it lies whole within the line, read there; else copied out of it.
    std::array<const float*, 2> runs;
    std::array<std::array<float, chunk + 2>, 2> copies;
    for (std::size_t k = 0; k < 2; ++k)
    {
        const int first = write - sweep.most[k];
        if (first >= 0 && first + chunk + 2 <= lineSize)
            runs[k] = line + first;
        else
        {
            for (int i = 0; i < chunk + 2; ++i)
                copies[k][(std::size_t) i] = line[(first + i) & (lineSize - 1)];
            runs[k] = copies[k].data();
        }
    }
    for (int n = 0; n < chunk; n += 4)
    {
        __m256d tap[2];
        for (std::size_t k = 0; k < 2; ++k)
        {
            const float* run = runs[k] + n;
            const __m256d at = _mm256_cvtps_pd(_mm_loadu_ps(run)), next = _mm256_cvtps_pd(_mm_loadu_ps(run + 1));
            const __m256d after = _mm256_cvtps_pd(_mm_loadu_ps(run + 2));
            const __m256d whole = _mm256_load_pd(sweep.wholes[k].data() + n);
            const __m256d later = _mm256_cmp_pd(whole, _mm256_set1_pd((double) sweep.most[k]), _CMP_LT_OQ);
            const __m256d a = _mm256_blendv_pd(at, next, later), b = _mm256_blendv_pd(next, after, later);
            const __m256d fraction = _mm256_sub_pd(whole, _mm256_load_pd(sweep.delays[k].data() + n));
            tap[k] = _mm256_add_pd(a, _mm256_mul_pd(_mm256_sub_pd(b, a), fraction));
        }
        // Side by side: tap 0 and tap 1 of each sample.
        const __m256d low = _mm256_unpacklo_pd(tap[0], tap[1]), high = _mm256_unpackhi_pd(tap[0], tap[1]);
        _mm256_storeu_pd(taps + 2 * n, _mm256_permute2f128_pd(low, high, 0x20));
        _mm256_storeu_pd(taps + 2 * n + 4, _mm256_permute2f128_pd(low, high, 0x31));
    }
}
} // namespace

void CommonSection::fillSweepSteps() noexcept
{
    using V = Lanes<2>::Value;
    for (std::size_t k = 0; k <= (std::size_t) sweepGridSpacing; ++k)
    {
        const V turn { (double) k * ensLfoInc0, (double) k * ensLfoInc1 };
        // cos(2π x) = sin(2π (x + 1/4)); 16 steps stay far below a whole cycle.
        const V sines = sinTwoPiLanes(turn), cosines = sinTwoPiLanes(turn + 0.25);
        const std::array<double, 4> turns { cosines[0], sines[0], cosines[1], sines[1] };
        for (std::size_t j = 0; j < turns.size(); ++j)
        {
            if (k == (std::size_t) sweepGridSpacing)
                sweepSteps.wholeGrid[j] = turns[j];
            else
                sweepSteps.turns[j][k] = sweepSteps.turns[j][k + (std::size_t) sweepGridSpacing] = turns[j];
        }
    }
    sweepSteps.inc = { ensLfoInc0, ensLfoInc1 };
}

// The anchors at line position `write` (a multiple of 16), the LFOs' phases there `phase`: the
// last position's turned on by 16 steps where they are of the position 16 before at this speed,
// except at every 1024th, where (as wherever they are not) they are taken afresh.
void CommonSection::passSweepGrid(int write, Lanes<2>::Value phase) noexcept
{
    using Pair = Lanes<2>::Value;
    SweepGrid& g = sweepGrid;
    const std::array<double, 2> inc { ensLfoInc0, ensLfoInc1 };
    if (g.write == ((write - sweepGridSpacing) & ensMask) && (write & (sweepRenewal - 1)) != 0 && g.inc == inc)
    {
        // sin(a + b) = sin a cos b + cos a sin b, cos(a + b) = cos a cos b - sin a sin b.
        const auto& t = sweepSteps.wholeGrid;
        const Pair turnCos { t[0], t[2] }, turnSin { t[1], t[3] };
        const Pair sines { g.sines[0], g.sines[1] }, cosines { g.cosines[0], g.cosines[1] };
        const Pair nextSines = sines * turnCos + cosines * turnSin, nextCosines = cosines * turnCos - sines * turnSin;
        g.sines = { nextSines[0], nextSines[1] };
        g.cosines = { nextCosines[0], nextCosines[1] };
    }
    else
    {
        // cos(2π φ) = sin(2π (φ + 1/4)).
        const Pair quarter = phase + 0.25;
        const Pair sines = sinTwoPiLanes(phase),
                   cosines = sinTwoPiLanes(selectLanes(quarter >= 1.0, quarter - 1.0, quarter));
        g.sines = { sines[0], sines[1] };
        g.cosines = { cosines[0], cosines[1] };
    }
    g.write = write;
    g.inc = inc;
}

// One sample's tap positions by the anchored sweeps, its LFOs stepped and its line position
// `write`: the sines turned from the anchors of the last multiple of 16 (where those are not known,
// from the polynomial), the delays, and the positions' whole parts and fractions had from the
// delays rounded up.
CommonSection::TapPositions CommonSection::anchoredTaps(int write) noexcept
{
    using Pair = Lanes<2>::Value;
    if (!(sweepSteps.inc == std::array<double, 2> { ensLfoInc0, ensLfoInc1 }))
        fillSweepSteps();
    const Pair phase { ensLfo[0], ensLfo[1] };
    const int step = write & (sweepGridSpacing - 1);
    if (step == 0)
        passSweepGrid(write, phase);
    const SweepGrid& g = sweepGrid;
    Pair sweep;
    if (g.write == write - step && g.inc == sweepSteps.inc)
    {
        const auto& t = sweepSteps.turns;
        const auto k = (std::size_t) step;
        sweep = Pair { g.sines[0] * t[0][k] + g.cosines[0] * t[1][k], g.sines[1] * t[2][k] + g.cosines[1] * t[3][k] };
    }
    else
        sweep = sinTwoPiLanes(phase);
    const double depth = block->ensI * ensSweepSeconds * sampleRate;
    const double delay0 = ensTap0Seconds * sampleRate + depth * sweep[0];
    const double delay1 = ensTap1Seconds * sampleRate + -depth * sweep[1];
    const double whole0 = std::ceil(delay0), whole1 = std::ceil(delay1);
    return { (double) write - whole0, whole0 - delay0, (double) write - whole1, whole1 - delay1 };
}

// ensembleTapSchedule() by the anchored sweeps, sample by sample.
void CommonSection::anchoredSchedule(double* wholes, double* fractions, int samples) noexcept
{
    for (int n = 0; n < samples; ++n)
    {
        advanceEnsembleLfos();
        const TapPositions t = anchoredTaps((ensFilters.write + n) & ensMask);
        wholes[2 * n] = t.whole0;
        fractions[2 * n] = t.fraction0;
        wholes[2 * n + 1] = t.whole1;
        fractions[2 * n + 1] = t.fraction1;
    }
}

// A loud chunk as loudEnsemble() runs it with the schedule of anchoredSchedule(), four lanes at a
// time: the LFOs stepped, the chunk's anchors (those from before it, and those of its multiple of
// 16 where it holds one), its delays by sweepDelays() and its taps by readRuns().
ZT_LANES_AVX2 void CommonSection::anchoredEnsemble(double* left, double* right, int samples) noexcept
{
    if (!(sweepSteps.inc == std::array<double, 2> { ensLfoInc0, ensLfoInc1 }))
        fillSweepSteps();
    const int write = ensFilters.write, offset = write & (sweepGridSpacing - 1);
    const int grid = (sweepGridSpacing - offset) & (sweepGridSpacing - 1);
    if (offset != 0 && !(sweepGrid.write == write - offset && sweepGrid.inc == sweepSteps.inc))
    {
        // The anchors from before the chunk are not known: the sample-by-sample schedule.
        alignas(32) std::array<double, 2 * maxChunk> wholes, fractions;
        anchoredSchedule(wholes.data(), fractions.data(), samples);
        loudEnsemble(left, right, wholes.data(), fractions.data(), samples);
        return;
    }

    // The phases step as advanceEnsembleLfos() steps them. Where neither wraps within the chunk
    // (almost always) the steps are plain additions, which only a wrap could tell apart.
    using Pair = Lanes<2>::Value;
    const Pair inc { ensLfoInc0, ensLfoInc1 };
    const auto stepped = [inc](Pair p)
    {
        p += inc;
        return selectLanes(p >= 1.0, p - 1.0, p);
    };
    const Pair first = stepped(Pair { ensLfo[0], ensLfo[1] });
    const int toGrid = std::min(grid, samples - 1);
    Pair phase = first;
    for (int n = 1; n <= toGrid; ++n)
        phase += inc;
    Pair atGrid = phase;
    for (int n = toGrid + 1; n < samples; ++n)
        phase += inc;
    if (anyLane(phase >= 1.0))
    {
        phase = first;
        for (int n = 1; n <= toGrid; ++n)
            phase = stepped(phase);
        atGrid = phase;
        for (int n = toGrid + 1; n < samples; ++n)
            phase = stepped(phase);
    }
    ensLfo = { phase[0], phase[1] };

    const SweepGrid before = sweepGrid;
    if (grid < samples)
        passSweepGrid((write + grid) & ensMask, atGrid);
    const double depth = block->ensI * ensSweepSeconds * sampleRate;
    const SweepLanes lanes { before.sines,
                             before.cosines,
                             sweepGrid.sines,
                             sweepGrid.cosines,
                             { ensTap0Seconds * sampleRate, ensTap1Seconds * sampleRate },
                             { depth, -depth },
                             &sweepSteps.turns,
                             grid < samples ? grid : maxChunk,
                             offset,
                             samples };
    SweptChunk sweep;
    sweepDelays(lanes, sweep);
    alignas(32) std::array<double, 2 * maxChunk> taps;
    readRuns(ensLine.data(), write, sweep, taps.data());
    filterTaps(left, right, taps.data(), samples);
}

} // namespace zt

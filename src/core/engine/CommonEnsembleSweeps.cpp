#include "common/Lanes.h"

ZT_LANES_KERNELS

// The ensemble's anchored sweeps (CommonSection::setAnchoredSweeps): the LFO sines turned on from
// an anchor at every sixteenth line position, and a loud chunk's taps read in runs by the delays
// they give. The ensemble itself is in CommonEnsemble.cpp.

#include "CommonSection.h"
#include "CommonSectionDetail.h"

#include "FastSine.h"
#include "MathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>

namespace zt
{

using namespace sectionDetail;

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

#include "common/Lanes.h"

ZT_LANES_KERNELS

#include "CommonSection.h"
#include "CommonSectionDetail.h"

#include "FastSine.h"
#include "SoftClip.h"
#include "MathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <type_traits>

namespace zt
{

using namespace sectionDetail;

namespace
{

constexpr double highPassHz = 48.0;
constexpr double highPassQ = 1.414; // a little under Butterworth damping

// Hall geometry in samples at 48 kHz, scaled to the running rate.
constexpr double hallPreDelaySeconds = 0.022;
constexpr std::array<int, 4> hallAllpassSamples48k { 142, 107, 379, 277 };
constexpr std::array<int, 8> hallLineSamples48k { 1687, 1601, 2053, 2251, 1777, 1949, 2399, 1543 };
constexpr double hallAllpassGain = 0.62;
} // namespace

void CommonSection::DelayLine::allocate(std::size_t length)
{
    samples.assign(length, 0.0f);
    index = 0;
}

void CommonSection::DelayLine::clear() noexcept
{
    std::fill(samples.begin(), samples.end(), 0.0f);
}

void CommonSection::clearHall() noexcept
{
    hallPre.clear();
    for (auto& line : hallAllpass)
        line.clear();
    for (auto& line : hallLines)
        line.clear();
    hallDamp.fill(0.0);
}

void CommonSection::clear() noexcept
{
    toneState = {};
    toneInterval.block = false;
    std::fill(ensLine.begin(), ensLine.end(), 0.0f);
    ensFilters.in.fill(0.0);
    ensFilters.out.fill(0.0);
    warmLow.fill(0.0);
    warmBass.fill(0.0);
    clearHall();
    // All zero, so every stage starts quiet.
    toneQuiet = warmQuiet = hallQuiet = ensQuiet = skipSilence;
    resCoefficientsStale = resCoefficientsStale || skipSilence;
    ensFilters.quietRun = 0;
    hallQuietRun = 0;
}

void CommonSection::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;

    const double w = twoPi * highPassHz / sampleRate;
    const double alpha = std::sin(w) / highPassQ;
    const double a0 = 1.0 + alpha;
    hpB0 = hpB2 = (1.0 + std::cos(w)) / 2.0 / a0;
    hpB1 = -(1.0 + std::cos(w)) / a0;
    hpA1 = -2.0 * std::cos(w) / a0;
    hpA2 = (1.0 - alpha) / a0;
    toneState = {};
    toneInterval.block = false;
    toneBlock.built = false;
    ++toneBlock.coefficientsVersion;

    resInit = false;
    resCoefficientsLogFreq.fill(std::numeric_limits<double>::quiet_NaN());
    // Per 16-sample step: 12 ms time constant rising, 90 ms falling.
    resRiseKeep = std::exp(-16.0 / (sampleRate * 0.012));
    resFallKeep = std::exp(-16.0 / (sampleRate * 0.09));

    ensLine.assign(ensLineSize, 0.0f);
    ensFilters.write = 0;
    ensInCoef = 1.0 - std::exp(-twoPi * 9000.0 / sampleRate);
    ensOutCoef = 1.0 - std::exp(-twoPi * 7500.0 / sampleRate);

    warmLow.fill(0.0);
    warmBass.fill(0.0);
    warmBassCoef = 1.0 - std::exp(-twoPi * 180.0 / sampleRate);

    hallPre.allocate((std::size_t) std::lround(hallPreDelaySeconds * sampleRate) + 1);
    for (std::size_t i = 0; i < hallAllpass.size(); ++i)
        hallAllpass[i].allocate((std::size_t) std::lround(sampleRate * hallAllpassSamples48k[i] / 48000.0));
    for (std::size_t i = 0; i < hallLines.size(); ++i)
        hallLines[i].allocate((std::size_t) std::lround(sampleRate * hallLineSamples48k[i] / 48000.0));
    hallDamp.fill(0.0);
    hallUnwrapped = 0;
    hallLongest = hallPre.samples.size();
    for (const auto& line : hallAllpass)
        hallLongest = std::max(hallLongest, line.samples.size());
    for (const auto& line : hallLines)
        hallLongest = std::max(hallLongest, line.samples.size());
    hallShortest = hallPre.samples.size();
    for (const auto& line : hallAllpass)
        hallShortest = std::min(hallShortest, line.samples.size());
    for (const auto& line : hallLines)
        hallShortest = std::min(hallShortest, line.samples.size());

    // Everything but the ensemble's low-passes starts from zero, so those stages start quiet.
    toneQuiet = warmQuiet = hallQuiet = skipSilence;
    resCoefficientsStale = skipSilence;
    ensQuiet = false;
    ensFilters.quietRun = 0;
    hallQuietRun = 0;
    if (skipSilence && allBelowFloor(ensFilters.in) && allBelowFloor(ensFilters.out))
    {
        ensFilters.in.fill(0.0);
        ensFilters.out.fill(0.0);
        ensQuiet = true;
    }
}

void CommonSection::updateResonators(const EngineSettings& s, const std::array<double, numModSources>& m) noexcept
{
    const double shift = 3.0 * (double) s.rm1a * m[(size_t) s.rm1s] + 3.0 * (double) s.rm2a * m[(size_t) s.rm2s];
    const std::array<double, numResonators> knobs { s.r1f, s.r2f, s.r3f };
    std::array<double, numResonators> targets;
    for (std::size_t i = 0; i < (std::size_t) numResonators; ++i)
        targets[i] = std::log2(50.0) + 7.5 * knobs[i] + shift;

    // A glide at rest stays there while its targets do: its steps would change no bit.
    if (!(resInit && resAtRest && targets == resRestTargets))
    {
        bool moved = !resInit;
        for (std::size_t i = 0; i < (std::size_t) numResonators; ++i)
        {
            const double was = resLogFreq[i];
            if (resInit)
            {
                const double keep = targets[i] > resLogFreq[i] ? resRiseKeep : resFallKeep;
                resLogFreq[i] += (targets[i] - resLogFreq[i]) * (1.0 - keep);
            }
            else
            {
                resLogFreq[i] = targets[i];
            }
            moved |= !(resLogFreq[i] == was);
        }
        resInit = true;
        resAtRest = !moved;
        resRestTargets = targets;
    }

    // The frequencies glide on while the stage is quiet; their filter coefficients are only
    // needed once it runs again.
    if (toneQuiet)
        resCoefficientsStale = true;
    else
        setResonatorCoefficients();
}

void CommonSection::setResonatorCoefficients() noexcept
{
    for (std::size_t i = 0; i < (std::size_t) numResonators; ++i)
    {
        // A peak that has settled (or never moved) keeps its coefficients: the sub-rate update
        // would otherwise take the same exponential and tangent again every 16 samples.
        if (resLogFreq[i] == resCoefficientsLogFreq[i])
            continue;
        resCoefficientsLogFreq[i] = resLogFreq[i];
        double f = std::exp2(resLogFreq[i]);
        f = f < 20.0 ? 20.0 : std::min(f, 0.45 * sampleRate);
        const double g = std::tan(pi * f / sampleRate);
        resA1[i] = 1.0 / (1.0 + g * (g + resK));
        resA2[i] = g * resA1[i];
        resA3[i] = g * resA2[i];
        ++toneBlock.coefficientsVersion;
    }
    resCoefficientsStale = false;
}

void CommonSection::beginBlock(const EngineSettings& s) noexcept
{
    block = &s;

    const double speed = ensSpeedCache(s.ensS, sampleRate, [&] { return std::exp2(((double) s.ensS - 0.5) * 3.0); });
    ensLfoInc0 = 2.1 * speed / sampleRate;
    ensLfoInc1 = 1.75 * speed / sampleRate;

    warmOn = s.warm > 0.001f;
    const double W = s.warm;
    warmAmount = W;
    warmBias = sat(0.15 * W);
    warmDrive = 2.0 * W + 1.0;
    warmNorm = 1.0 / ((1.0 - warmBias * warmBias) * warmDrive);
    // The warmth low-pass falls from 18 kHz at 0 to about 3 kHz at full warmth.
    warmLowCoef = warmLowCache(s.warm, sampleRate,
                               [&] { return 1.0 - std::exp(-twoPi * 18000.0 * std::exp2(-2.6 * W) / sampleRate); });

    const std::array<double, numResonators> levels { s.r1l, s.r2l, s.r3l };
    if (levels != resLevels)
    {
        resLevels = levels;
        ++toneBlock.coefficientsVersion;
    }
    ensSideOwn = s.ensSt ? 2.0 : 1.0;
    ensSideOther = s.ensSt ? 0.0 : 1.0;
    const double sweep = std::abs((double) s.ensI) * ensSweepSeconds;
    ensTapsBehindChunk = (ensTap0Seconds - sweep) * sampleRate >= maxChunk + 1.0
                         && (ensTap1Seconds + sweep) * sampleRate + maxChunk + 2 < ensLineSize;

    hallFeedback = 0.72 + 0.265 * (double) s.revSize;
    hallWet = 0.35 * (double) s.revMix;
}

bool CommonSection::silent() const noexcept
{
    return toneQuiet && (ensQuiet || !block->ensOn) && (warmQuiet || !warmOn) && (hallQuiet || !(block->revMix > 0.0f));
}

double CommonSection::resonatorFrequency(int index) const noexcept
{
    return std::exp2(resLogFreq[(size_t) index]);
}

inline __attribute__((always_inline)) double CommonSection::tone(double x) noexcept
{
    if (toneQuiet)
    {
        if (x == 0.0)
            return 0.0;
        toneQuiet = false;
        if (resCoefficientsStale)
            setResonatorCoefficients();
    }
    auto& f = toneState;
    const double y = resonate(f, highPass(f, x));
    if (skipSilence && belowFloor(x) && allBelowFloor(std::array<double, 4> { f.x1, f.x2, f.y1, f.y2 })
        && allBelowFloor(f.ic1) && allBelowFloor(f.ic2))
    {
        f = {};
        toneQuiet = true;
    }
    return y;
}

// The low-cut, resonators and amplitude modulation over a chunk: what tone() and the gain do
// sample by sample, the filters in registers while the input is too loud for the stage to fall
// quiet.
ZT_SCALAR_STATES void CommonSection::toneChunk(const double* keyMix, const double* amGain, double* out, int samples,
                                               int position) noexcept
{
    const auto mayFallQuiet = [this](double x) { return skipSilence && belowFloor(x); };
    if (toneBlockStarts(position, samples))
    {
        toneBlockPiece(keyMix, amGain, out, samples, position);
        return;
    }
    for (int n = 0; n < samples;)
    {
        if (toneQuiet || mayFallQuiet(keyMix[n]))
        {
            double y = tone(keyMix[n]);
            y *= amGain[n];
            out[n] = y;
            ++n;
            continue;
        }
        if (wideLanes)
        {
            n = loudToneWide(keyMix, amGain, out, n, samples);
            continue;
        }
        ToneFilters f = toneState;
        for (; n < samples && !mayFallQuiet(keyMix[n]); ++n)
        {
            double y = resonate(f, highPass(f, keyMix[n]));
            y *= amGain[n];
            out[n] = y;
        }
        toneState = f;
    }
}

// toneChunk's loud stretch from sample `n` with AVX2: the three resonators side by side in one
// vector (the fourth lane idle at zero), each lane computing what resonate() does for its peak,
// the peaks summed in the same order. Returns where the stretch ends.
ZT_LANES_AVX2 int CommonSection::loudToneWide(const double* keyMix, const double* amGain, double* out, int n,
                                              int samples) noexcept
{
    using V = Lanes<4>::Value;
    ToneFilters f = toneState;
    V ic1 { f.ic1[0], f.ic1[1], f.ic1[2], 0.0 }, ic2 { f.ic2[0], f.ic2[1], f.ic2[2], 0.0 };
    const V a1 { resA1[0], resA1[1], resA1[2], 0.0 }, a2 { resA2[0], resA2[1], resA2[2], 0.0 },
        a3 { resA3[0], resA3[1], resA3[2], 0.0 }, levels { resLevels[0], resLevels[1], resLevels[2], 0.0 };
    for (; n < samples && !(skipSilence && belowFloor(keyMix[n])); ++n)
    {
        const double x = highPass(f, keyMix[n]);
        const V hp = x - ic2;
        const V bp = a1 * ic1 + a2 * hp;
        const V lp = ic2 + a2 * ic1 + a3 * hp;
        ic1 = 2.0 * bp - ic1;
        ic2 = 2.0 * lp - ic2;
        const V peak = levels * bp;
        const double peaks = 0.0 + peak[0] + peak[1] + peak[2];
        // At level 1 a peak adds 2.5 times the input at its centre frequency.
        double y = x + 2.5 * resK * peaks;
        y *= amGain[n];
        out[n] = y;
    }
    for (std::size_t i = 0; i < (std::size_t) numResonators; ++i)
    {
        f.ic1[i] = ic1[i];
        f.ic2[i] = ic2[i];
    }
    toneState = f;
    return n;
}

inline __attribute__((always_inline)) double CommonSection::highPass(ToneFilters& f, double x) const noexcept
{
    const double y = hpB0 * x + hpB1 * f.x1 + hpB2 * f.x2 - hpA1 * f.y1 - hpA2 * f.y2;
    f.x2 = f.x1;
    f.x1 = x;
    f.y2 = f.y1;
    f.y1 = y;
    return y;
}

inline __attribute__((always_inline)) double CommonSection::resonate(ToneFilters& f, double x) const noexcept
{
    const auto& levels = resLevels;
    double peaks = 0.0;
    for (std::size_t i = 0; i < (std::size_t) numResonators; ++i)
    {
        const double hp = x - f.ic2[i];
        const double bp = resA1[i] * f.ic1[i] + resA2[i] * hp;
        const double lp = f.ic2[i] + resA2[i] * f.ic1[i] + resA3[i] * hp;
        f.ic1[i] = 2.0 * bp - f.ic1[i];
        f.ic2[i] = 2.0 * lp - f.ic2[i];
        peaks += levels[i] * bp;
    }
    // At level 1 a peak adds 2.5 times the input at its centre frequency.
    return x + 2.5 * resK * peaks;
}

double CommonSection::plainToneStep(ToneFilters& f, double x) const noexcept
{
    return resonate(f, highPass(f, x));
}

void CommonSection::warmth(double& left, double& right) noexcept
{
    if (warmQuiet)
    {
        if (left == 0.0 && right == 0.0)
            return;
        warmQuiet = false;
    }
    const bool silentInput = belowFloor(left) && belowFloor(right);
    const auto channel = [this](double x, double& low, double& bass)
    {
        const double q = (sat(warmDrive * x + 0.15 * warmAmount) - warmBias) * warmNorm;
        low += (q - low) * warmLowCoef;
        bass += (low - bass) * warmBassCoef;
        return low + 0.45 * warmAmount * bass;
    };
    left = channel(left, warmLow[0], warmBass[0]);
    right = channel(right, warmLow[1], warmBass[1]);
    if (skipSilence && silentInput && allBelowFloor(warmLow) && allBelowFloor(warmBass))
    {
        warmLow.fill(0.0);
        warmBass.fill(0.0);
        warmQuiet = true;
    }
}

void CommonSection::hall(double& left, double& right) noexcept
{
    hallUnwrapped = 0; // the lines move on here without loudHallFused() counting
    if (hallQuiet)
    {
        if (left == 0.0 && right == 0.0)
            return; // nothing in, nothing out: the dry signal passes as it is
        hallQuiet = false;
        hallQuietRun = 0;
    }
    if (skipSilence && belowFloor(left) && belowFloor(right))
        hallStep<true>(left, right);
    else
    {
        hallQuietRun = 0;
        hallStep<false>(left, right);
    }
}

template <bool watchSilence>
void CommonSection::hallStep(double& left, double& right) noexcept
{
    // While the input is silent, the loudest value written into any line this sample.
    double loudest = 0.0;
    const auto watch = [&](double x)
    {
        if constexpr (watchSilence)
            loudest = std::max(loudest, std::abs(x));
    };

    double x = hallPre.oldest();
    const double input = 0.3 * (left + right);
    hallPre.replaceOldest(input);
    watch(input);

    for (auto& stage : hallAllpass)
    {
        const double d = stage.oldest();
        const double w = x + hallAllpassGain * d;
        stage.replaceOldest(w);
        watch(w);
        x = d - hallAllpassGain * w;
    }
    const double diffused = x;

    std::array<double, numHallLines> o {};
    for (std::size_t i = 0; i < o.size(); ++i)
        o[i] = hallLines[i].oldest();
    const double mean = 0.25 * (o[0] + o[1] + o[2] + o[3] + o[4] + o[5] + o[6] + o[7]);

    // Householder-style mixing: each line loses the mean of all, and the diffused input enters
    // with alternating sign so the two output sides decorrelate.
    for (std::size_t i = 0; i < o.size(); ++i)
    {
        const double u = (i % 2 == 0) ? o[i] - mean + diffused : o[i] - mean - diffused;
        hallDamp[i] += (u - hallDamp[i]) * 0.5;
        hallLines[i].replaceOldest(hallDamp[i] * hallFeedback);
        watch(hallDamp[i] * hallFeedback);
    }

    left += hallWet * (o[0] + o[2] + o[4] + o[6]);
    right += hallWet * (o[1] + o[3] + o[5] + o[7]);

    if constexpr (watchSilence)
    {
        // Quiet once every line has been rewritten with nothing but silence.
        if (!belowFloor(loudest))
            hallQuietRun = 0;
        else if (++hallQuietRun >= hallLongest && allBelowFloor(hallDamp))
        {
            clearHall();
            hallQuiet = true;
        }
    }
}

void CommonSection::process(double keyMix, double amGain, double vcaGain, float& left, float& right) noexcept
{
    double y = tone(keyMix);
    y *= amGain;

    double l = y, r = y;
    if (block->ensOn)
        ensemble(y, l, r);

    l *= vcaGain;
    r *= vcaGain;

    if (warmOn)
        warmth(l, r);
    if (block->revMix > 0.0f)
        hall(l, r);

    left = (float) sat(l);
    right = (float) sat(r);
}

namespace
{
using HallRows = std::array<std::array<double, CommonSection::maxChunk>, CommonSection::numHallLines>;

// The hall lines' damping low-passes over samples [from, to) of a chunk, line after line: `u` what
// enters each line's low-pass, `fed` what goes back into the line.
void dampHallLines(const HallRows& u, HallRows& fed, std::array<double, CommonSection::numHallLines>& damp,
                   double feedback, int from, int to) noexcept
{
    for (std::size_t i = 0; i < u.size(); ++i)
    {
        double d = damp[i];
        for (auto k = (std::size_t) from; k < (std::size_t) to; ++k)
        {
            d += (u[i][k] - d) * 0.5;
            fed[i][k] = d * feedback;
        }
        damp[i] = d;
    }
}

ZT_LANES_AVX2 inline void transpose4(__m256d& r0, __m256d& r1, __m256d& r2, __m256d& r3) noexcept
{
    const __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
    const __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
    r0 = _mm256_permute2f128_pd(t0, t2, 0x20);
    r1 = _mm256_permute2f128_pd(t1, t3, 0x20);
    r2 = _mm256_permute2f128_pd(t0, t2, 0x31);
    r3 = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// dampHallLines() with four lines to a vector: each low-pass is a chain from sample to sample, so
// the lanes run across lines, four samples of four lines turned on their side at a time. Both
// groups of four lines step in the same loop, so their two chains overlap instead of the second
// waiting for the first to finish the chunk. Each lane does the scalar steps in their order: the
// same bits.
ZT_LANES_AVX2 void dampHallLinesWide(const HallRows& u, HallRows& fed,
                                     std::array<double, CommonSection::numHallLines>& damp, double feedback,
                                     int samples) noexcept
{
    static_assert(CommonSection::numHallLines == 8, "two groups of four lines");
    const int whole = samples & ~3;
    const __m256d half = _mm256_set1_pd(0.5), gain = _mm256_set1_pd(feedback);
    __m256d d[2] = { _mm256_loadu_pd(damp.data()), _mm256_loadu_pd(damp.data() + 4) };
    for (int k = 0; k < whole; k += 4)
    {
        __m256d x[2][4];
        for (std::size_t g = 0; g < 2; ++g)
        {
            for (std::size_t r = 0; r < 4; ++r)
                x[g][r] = _mm256_load_pd(u[4 * g + r].data() + k);
            transpose4(x[g][0], x[g][1], x[g][2], x[g][3]);
        }
        for (std::size_t s = 0; s < 4; ++s)
            for (std::size_t g = 0; g < 2; ++g)
            {
                d[g] = _mm256_add_pd(d[g], _mm256_mul_pd(_mm256_sub_pd(x[g][s], d[g]), half));
                x[g][s] = _mm256_mul_pd(d[g], gain);
            }
        for (std::size_t g = 0; g < 2; ++g)
        {
            transpose4(x[g][0], x[g][1], x[g][2], x[g][3]);
            for (std::size_t r = 0; r < 4; ++r)
                _mm256_store_pd(fed[4 * g + r].data() + k, x[g][r]);
        }
    }
    _mm256_storeu_pd(damp.data(), d[0]);
    _mm256_storeu_pd(damp.data() + 4, d[1]);
    dampHallLines(u, fed, damp, feedback, whole, samples);
}
} // namespace

// The hall over a chunk. While it runs and its input stays above the silence floor, stage by
// stage over the whole chunk: no line is shorter than a chunk, so each sample's oldest value was
// written before the chunk began and every stage can read and rewrite its line for all the
// chunk's samples before the next stage starts. Otherwise sample by sample, as hall() does.
inline __attribute__((always_inline)) void CommonSection::hallChunk(double* left, double* right, int samples) noexcept
{
    const auto mayFallQuiet = [this](double l, double r) { return skipSilence && belowFloor(l) && belowFloor(r); };
    bool loud = !hallQuiet && (std::size_t) samples <= hallShortest;
    for (int n = 0; loud && n < samples; ++n)
        loud = !mayFallQuiet(left[n], right[n]);
    if (!loud)
    {
        for (int n = 0; n < samples; ++n)
            hall(left[n], right[n]);
        return;
    }
    hallQuietRun = 0;
    if (wideLanes)
        loudHallWide(left, right, samples);
    else
        loudHallNarrow(left, right, samples);
}

template <int fixedCount>
inline __attribute__((always_inline)) void CommonSection::loudHall(double* left, double* right, int count) noexcept
{
    const int samples = fixedCount > 0 ? fixedCount : count;
    hallUnwrapped = 0; // the lines move on here without loudHallFused() counting
    // Each stage reads the chunk's oldest samples of its line, then writes the new ones back.
    alignas(32) std::array<double, maxChunk> x, w;
    hallPre.read(samples, x.data());
    for (int n = 0; n < samples; ++n)
        w[(std::size_t) n] = 0.3 * (left[n] + right[n]);
    hallPre.write(samples, w.data());
    for (auto& stage : hallAllpass)
    {
        alignas(32) std::array<double, maxChunk> d;
        stage.read(samples, d.data());
        for (std::size_t k = 0; k < (std::size_t) samples; ++k)
        {
            w[k] = x[k] + hallAllpassGain * d[k];
            x[k] = d[k] - hallAllpassGain * w[k];
        }
        stage.write(samples, w.data());
    }
    const auto& diffused = x;

    alignas(32) std::array<std::array<double, maxChunk>, numHallLines> o;
    for (std::size_t i = 0; i < o.size(); ++i)
        hallLines[i].read(samples, o[i].data());
    alignas(32) std::array<double, maxChunk> mean;
    for (std::size_t k = 0; k < (std::size_t) samples; ++k)
        mean[k] = 0.25 * (o[0][k] + o[1][k] + o[2][k] + o[3][k] + o[4][k] + o[5][k] + o[6][k] + o[7][k]);
    alignas(32) HallRows u, fed;
    for (std::size_t i = 0; i < o.size(); ++i)
    {
        if (i % 2 == 0)
            for (std::size_t k = 0; k < (std::size_t) samples; ++k)
                u[i][k] = o[i][k] - mean[k] + diffused[k];
        else
            for (std::size_t k = 0; k < (std::size_t) samples; ++k)
                u[i][k] = o[i][k] - mean[k] - diffused[k];
    }
    if (wideLanes)
        dampHallLinesWide(u, fed, hallDamp, hallFeedback, samples);
    else
        dampHallLines(u, fed, hallDamp, hallFeedback, 0, samples);
    for (std::size_t i = 0; i < o.size(); ++i)
        hallLines[i].write(samples, fed[i].data());
    for (int n = 0; n < samples; ++n)
    {
        const auto k = (std::size_t) n;
        left[n] += hallWet * (o[0][k] + o[2][k] + o[4][k] + o[6][k]);
        right[n] += hallWet * (o[1][k] + o[3][k] + o[5][k] + o[7][k]);
    }
}

// The compiler's own vectors along the chunk's samples, four to a register with AVX2: each lane
// does what one sample's step does, nothing reordered, so both give the same bits. A whole chunk,
// the usual case, has its length known to the compiler, which then leaves out the loops' tails.
ZT_LANES_AVX2 void CommonSection::loudHallWide(double* left, double* right, int samples) noexcept
{
    if (samples % 4 == 0)
        loudHallFused(left, right, samples);
    else if (samples == maxChunk)
        loudHall<maxChunk>(left, right, samples);
    else
        loudHall<0>(left, right, samples);
}

// Each sample reads a line's oldest value and rewrites the same place, so a chunk works on one
// window of each line. Where the window runs past the line's end it is copied out to `spare`
// first and back afterwards; otherwise the chunk works on the line itself.
ZT_LANES_AVX2 void CommonSection::loudHallFused(double* left, double* right, int samples) noexcept
{
    constexpr std::size_t numLines = 1 + numHallAllpasses + numHallLines;
    const auto forEachLine = [this](auto&& f)
    {
        f(hallPre, 0);
        for (std::size_t i = 0; i < hallAllpass.size(); ++i)
            f(hallAllpass[i], 1 + i);
        for (std::size_t i = 0; i < hallLines.size(); ++i)
            f(hallLines[i], 1 + numHallAllpasses + i);
    };

    alignas(32) float spare[numLines][maxChunk];
    std::array<float*, numLines> at;
    const auto count = (std::size_t) samples;
    // Mostly no line reaches its end within the chunk: then no line needs looking at one by one.
    const bool noneWraps = count < hallUnwrapped;
    if (noneWraps)
        forEachLine([&](DelayLine& line, std::size_t j) { at[j] = line.samples.data() + line.index; });
    else
        forEachLine(
            [&](DelayLine& line, std::size_t j)
            {
                const std::size_t size = line.samples.size();
                float* const from = line.samples.data() + line.index;
                if (line.index + count <= size)
                    at[j] = from;
                else
                {
                    const std::size_t first = size - line.index;
                    std::copy(from, from + first, spare[j]);
                    std::copy(line.samples.data(), line.samples.data() + (count - first), spare[j] + first);
                    at[j] = spare[j];
                }
            });

    const __m256d inputGain = _mm256_set1_pd(0.3), apGain = _mm256_set1_pd(hallAllpassGain);
    const __m256d quarter = _mm256_set1_pd(0.25), half = _mm256_set1_pd(0.5);
    const __m256d feedback = _mm256_set1_pd(hallFeedback), wet = _mm256_set1_pd(hallWet);
    __m256d damp[2] = { _mm256_loadu_pd(hallDamp.data()), _mm256_loadu_pd(hallDamp.data() + 4) };
    float* const* const allpass = at.data() + 1;
    float* const* const line = at.data() + 1 + numHallAllpasses;
    for (std::size_t k = 0; k < count; k += 4)
    {
        const __m256d l = _mm256_loadu_pd(left + k), r = _mm256_loadu_pd(right + k);
        __m256d x = _mm256_cvtps_pd(_mm_loadu_ps(at[0] + k));
        _mm_storeu_ps(at[0] + k, _mm256_cvtpd_ps(_mm256_mul_pd(inputGain, _mm256_add_pd(l, r))));
        for (std::size_t a = 0; a < (std::size_t) numHallAllpasses; ++a)
        {
            const __m256d d = _mm256_cvtps_pd(_mm_loadu_ps(allpass[a] + k));
            const __m256d w = _mm256_add_pd(x, _mm256_mul_pd(apGain, d));
            _mm_storeu_ps(allpass[a] + k, _mm256_cvtpd_ps(w));
            x = _mm256_sub_pd(d, _mm256_mul_pd(apGain, w));
        }

        __m256d o[numHallLines];
        for (std::size_t i = 0; i < (std::size_t) numHallLines; ++i)
            o[i] = _mm256_cvtps_pd(_mm_loadu_ps(line[i] + k));
        __m256d sum = o[0];
        for (std::size_t i = 1; i < (std::size_t) numHallLines; ++i)
            sum = _mm256_add_pd(sum, o[i]);
        const __m256d mean = _mm256_mul_pd(quarter, sum);

        for (std::size_t g = 0; g < 2; ++g)
        {
            __m256d u[4];
            for (std::size_t i = 0; i < 4; ++i)
            {
                const __m256d less = _mm256_sub_pd(o[4 * g + i], mean);
                u[i] = i % 2 == 0 ? _mm256_add_pd(less, x) : _mm256_sub_pd(less, x);
            }
            transpose4(u[0], u[1], u[2], u[3]);
            for (auto& sample : u)
            {
                damp[g] = _mm256_add_pd(damp[g], _mm256_mul_pd(_mm256_sub_pd(sample, damp[g]), half));
                sample = _mm256_mul_pd(damp[g], feedback);
            }
            transpose4(u[0], u[1], u[2], u[3]);
            for (std::size_t i = 0; i < 4; ++i)
                _mm_storeu_ps(line[4 * g + i] + k, _mm256_cvtpd_ps(u[i]));
        }

        const __m256d evens = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(o[0], o[2]), o[4]), o[6]);
        const __m256d odds = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(o[1], o[3]), o[5]), o[7]);
        _mm256_storeu_pd(left + k, _mm256_add_pd(l, _mm256_mul_pd(wet, evens)));
        _mm256_storeu_pd(right + k, _mm256_add_pd(r, _mm256_mul_pd(wet, odds)));
    }
    _mm256_storeu_pd(hallDamp.data(), damp[0]);
    _mm256_storeu_pd(hallDamp.data() + 4, damp[1]);

    if (noneWraps)
    {
        forEachLine([count](DelayLine& line, std::size_t) { line.index += count; });
        hallUnwrapped -= count;
        return;
    }
    hallUnwrapped = std::numeric_limits<std::size_t>::max();
    forEachLine(
        [&](DelayLine& line, std::size_t j)
        {
            const std::size_t size = line.samples.size();
            if (at[j] == spare[j])
            {
                const std::size_t first = size - line.index;
                std::copy(spare[j], spare[j] + first, line.samples.data() + line.index);
                std::copy(spare[j] + first, spare[j] + count, line.samples.data());
            }
            line.index += count;
            if (line.index >= size)
                line.index -= size;
            hallUnwrapped = std::min(hallUnwrapped, size - line.index);
        });
}

void CommonSection::loudHallNarrow(double* left, double* right, int samples) noexcept
{
    if (samples == maxChunk)
        loudHall<maxChunk>(left, right, samples);
    else
        loudHall<0>(left, right, samples);
}

namespace
{
// The final soft clip of a chunk's channel into the output: sat() four (or two) samples to a
// vector, the same bits. With `gains` (the VCA's, when neither warmth nor the hall comes between)
// each sample is scaled by its gain first, as processChunk's own loop would: the same bits without
// a pass of its own.
template <typename V>
ZT_LANES_INLINE void clipToOutput(const double* x, const double* gains, float* out, int count) noexcept
{
    constexpr int width = (int) (sizeof(V) / sizeof(double));
    int i = 0;
    for (; i + width <= count; i += width)
    {
        const V scaled = gains != nullptr ? loadLanes<V>(x + i) * loadLanes<V>(gains + i) : loadLanes<V>(x + i);
        storeAsFloats(out + i, satLanes(scaled));
    }
    for (; i < count; ++i)
        out[i] = (float) sat(gains != nullptr ? x[i] * gains[i] : x[i]);
}

void clipToOutputNarrow(const double* l, const double* r, const double* gains, float* left, float* right,
                        int count) noexcept
{
    clipToOutput<Lanes<2>::Value>(l, gains, left, count);
    clipToOutput<Lanes<2>::Value>(r, gains, right, count);
}

ZT_LANES_AVX2 void clipToOutputWide(const double* l, const double* r, const double* gains, float* left, float* right,
                                    int count) noexcept
{
    clipToOutput<Lanes<4>::Value>(l, gains, left, count);
    clipToOutput<Lanes<4>::Value>(r, gains, right, count);
}
} // namespace

void CommonSection::processChunk(const double* keyMix, const double* amGain, const double* vcaGain, float* left,
                                 float* right, int samples) noexcept
{
    processChunk(keyMix, amGain, vcaGain, left, right, samples, samples == maxChunk ? 0 : -1);
}

void CommonSection::processChunk(const double* keyMix, const double* amGain, const double* vcaGain, float* left,
                                 float* right, int samples, int position) noexcept
{
    alignas(32) std::array<double, maxChunk> l, r;
    toneChunk(keyMix, amGain, l.data(), samples, position);

    if (block->ensOn)
        ensembleChunk(l.data(), r.data(), samples);
    else
        r = l;

    // Without warmth and hall the VCA is applied within the final clip.
    const bool between = warmOn || block->revMix > 0.0f;
    if (between)
    {
        for (int n = 0; n < samples; ++n)
        {
            l[(std::size_t) n] *= vcaGain[n];
            r[(std::size_t) n] *= vcaGain[n];
        }
        if (warmOn)
            for (int n = 0; n < samples; ++n)
                warmth(l[(std::size_t) n], r[(std::size_t) n]);
        if (block->revMix > 0.0f)
            hallChunk(l.data(), r.data(), samples);
    }

    const double* gains = between ? nullptr : vcaGain;
    if (wideLanes)
        clipToOutputWide(l.data(), r.data(), gains, left, right, samples);
    else
        clipToOutputNarrow(l.data(), r.data(), gains, left, right, samples);
}

} // namespace zt

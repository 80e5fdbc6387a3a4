// The twelve master oscillators: their drift (targets drawn at random, smoothed), the cents each
// pitch class stands at and the increments those give, updated at the sub-rate. The dividers and
// the keys' waveforms they feed are in Oscillators.cpp.

#include "Oscillators.h"

#include "common/Lanes.h"

ZT_LANES_KERNELS

#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>

namespace zt
{

namespace
{
// On average a master picks a new drift target every 1.7 seconds.
constexpr double driftRedrawSeconds = 1.7;
constexpr int updateInterval = 16;
} // namespace

void MasterOscillators::seedPhases(Random& rng) noexcept
{
    for (auto& p : phase)
        p = rng.uniform();
}

void MasterOscillators::clearDrift() noexcept
{
    driftTarget.fill(0.0);
    driftSmooth.fill(0.0);
}

namespace
{
// (p - 33) / 12 for each pitch class, the octaves from A4 down to master p, as the division gives them.
constexpr std::array<double, MasterOscillators::count> semitonesFromA4 = []
{
    std::array<double, MasterOscillators::count> table {};
    for (int p = 0; p < MasterOscillators::count; ++p)
        table[(size_t) p] = (p - 33) / 12.0;
    return table;
}();
} // namespace

namespace
{
// smoothDrift, pitchCents and setIncrements in one pass, `L::count` masters at a time: each
// master's operations are theirs in their order, so the bits are theirs. The quartic is taken
// on every lane and kept where the anchor is near; the exponentials of the masters that moved
// too far from their anchors (a few updates a second) follow one by one.
template <typename L>
ZT_LANES_INLINE void followDrift(MasterOscillators& m, const EngineSettings& s, double sampleRate) noexcept
{
    using V = typename L::Value;
    constexpr std::size_t width = (std::size_t) L::count, count = (std::size_t) MasterOscillators::count;
    static_assert(count % width == 0, "the masters fill whole vectors");
    if (m.anchorRate != sampleRate)
    {
        m.anchorRate = sampleRate;
        m.anchorExponent.fill(std::numeric_limits<double>::quiet_NaN());
    }
    const double driftCents = 6.0 * (double) s.drift;
    const double tuneCents = 100.0 * (double) s.tune;
    const double octaveCents = 1200.0 * (double) s.octave;
    // As in setIncrements; without the anchors no master is near enough.
    constexpr double ln2 = 0.6931471805599453;
    const double reach = m.anchoredIncrements ? 0.25 / 1200.0 : -1.0;
    const V magnitude = (V) splatLanes<V>(-0.0);
    alignas(32) std::array<double, count> exponent;
    unsigned exact = 0;
    for (std::size_t p = 0; p < count; p += width)
    {
        V smooth = loadLanes<V>(&m.driftSmooth[p]);
        smooth = smooth + (loadLanes<V>(&m.driftTarget[p]) - smooth) * MasterOscillators::driftSmoothing;
        storeLanes(&m.driftSmooth[p], smooth);
        V temper;
        for (std::size_t i = 0; i < width; ++i)
            temper[i] = (double) s.temper[p + i];
        const V c = driftCents * smooth + 50.0 * temper + tuneCents + octaveCents;
        const V last = loadLanes<V>(&m.incCents[p]);
        const auto keeps = c == last;
        storeLanes(&m.incCents[p], selectLanes(keeps, last, c));
        const V e = c / 1200.0 + loadLanes<V>(&semitonesFromA4[p]);
        storeLanes(&exponent[p], e);
        const V away = e - loadLanes<V>(&m.anchorExponent[p]);
        const V d = away * ln2;
        const V quartic =
            loadLanes<V>(&m.anchorInc[p]) * (1.0 + d * (1.0 + d * (0.5 + d * (1.0 / 6.0 + d * (1.0 / 24.0)))));
        // |away| < reach, NaN (no anchor yet) not.
        const auto near = (V) ((decltype(keeps)) away & ~(decltype(keeps)) magnitude) < reach;
        storeLanes(&m.inc[p], selectLanes(keeps | ~near, loadLanes<V>(&m.inc[p]), quartic));
        exact |= (~laneBits(keeps | near) & ((1u << width) - 1u)) << p;
    }
    for (; exact != 0; exact &= exact - 1)
    {
        const auto p = (std::size_t) __builtin_ctz(exact);
        m.inc[p] = 440.0 * std::exp2(exponent[p]) / sampleRate;
        m.anchorExponent[p] = exponent[p];
        m.anchorInc[p] = m.inc[p];
    }
}
} // namespace

void MasterOscillators::updateIncrements(const EngineSettings& s, Random& rng, double sampleRate) noexcept
{
    if (onePass)
    {
        drawDrift(rng, sampleRate);
        if (wideLanes)
            followDriftWide(s, sampleRate);
        else
            followDrift<Lanes<2>>(*this, s, sampleRate);
        return;
    }
    std::array<double, count> cents;
    stepDrift(rng, sampleRate);
    pitchCents(s, cents);
    setIncrements(cents, sampleRate);
}

ZT_LANES_AVX2 void MasterOscillators::followDriftWide(const EngineSettings& s, double sampleRate) noexcept
{
    followDrift<Lanes<4>>(*this, s, sampleRate);
}

void MasterOscillators::stepDrift(Random& rng, double sampleRate) noexcept
{
    drawDrift(rng, sampleRate);
    smoothDrift();
}

void MasterOscillators::drawDrift(Random& rng, double sampleRate) noexcept
{
    // At a new rate no master keeps its increment.
    if (sampleRate != incRate)
    {
        incCents.fill(std::numeric_limits<double>::quiet_NaN());
        incRate = sampleRate;
        redrawChance = updateInterval / (driftRedrawSeconds * sampleRate);
        // uniform() < chance just when the draw's 24 bits are below chance × 2^24, rounded up.
        redrawBelow = (std::uint32_t) std::ceil(redrawChance * 16777216.0);
    }
    // The draws in pitch-class order (a redraw takes a second draw at once). Only when one of
    // them redraws (about one update in 400) are they taken one by one, since the redraw's own
    // draw moves those after it.
    if (!redrawDue(rng))
        rng.skip(count);
    else
        for (auto& target : driftTarget)
            if (rng.uniform() < redrawChance)
                target = rng.bipolar();
}

bool MasterOscillators::redrawDue(const Random& rng) const noexcept
{
    // The twelve draws come from the generator's state at once, by the powers of its step. A
    // draw's 24 bits fall below the bound just when its whole state falls below the bound's
    // 256-fold (compared in 64 bits, which hold it for every bound).
    const std::uint64_t below = (std::uint64_t) redrawBelow << 8;
    if (onePass && wideLanes && below <= UINT32_MAX)
        return redrawDueWide(rng.state, (std::uint32_t) below);
    std::uint32_t redraws = 0;
    for (size_t p = 0; p < (size_t) count; ++p)
    {
        const auto& step = Random::shortSkips[p + 1];
        redraws |=
            (std::uint32_t)((std::uint64_t)(std::uint32_t)(step.multiplier * rng.state + step.increment) < below);
    }
    return redraws != 0;
}

// The twelve draws of redrawDue side by side, sixteen lanes of 32 bits (the last four never
// below the bound), for a bound that fits in 32 bits.
ZT_LANES_AVX2 bool MasterOscillators::redrawDueWide(std::uint32_t state, std::uint32_t below) noexcept
{
    using Draws = std::uint32_t __attribute__((vector_size(32)));
    static constexpr auto tables = []
    {
        std::array<std::array<std::uint32_t, 16>, 2> t {};
        for (std::size_t p = 0; p < 16; ++p)
        {
            t[0][p] = p < (std::size_t) count ? Random::shortSkips[p + 1].multiplier : 0u;
            t[1][p] = p < (std::size_t) count ? Random::shortSkips[p + 1].increment : UINT32_MAX;
        }
        return t;
    }();
    Draws multipliers[2], increments[2];
    std::memcpy(multipliers, tables[0].data(), sizeof multipliers);
    std::memcpy(increments, tables[1].data(), sizeof increments);
    const auto redraw =
        (multipliers[0] * state + increments[0] < below) | (multipliers[1] * state + increments[1] < below);
    return _mm256_movemask_epi8((__m256i) redraw) != 0;
}

void MasterOscillators::smoothDrift() noexcept
{
    using V = Lanes<2>::Value;
    for (size_t p = 0; p < (size_t) count; p += 2)
    {
        V smooth = loadLanes<V>(&driftSmooth[p]);
        smooth = smooth + (loadLanes<V>(&driftTarget[p]) - smooth) * driftSmoothing;
        storeLanes(&driftSmooth[p], smooth);
    }
}

void MasterOscillators::pitchCents(const EngineSettings& s, std::array<double, count>& cents) const noexcept
{
    using V = Lanes<2>::Value;
    const double driftCents = 6.0 * (double) s.drift;
    const double tuneCents = 100.0 * (double) s.tune;
    const double octaveCents = 1200.0 * (double) s.octave;
    for (size_t p = 0; p < (size_t) count; p += 2)
    {
        const V temper { (double) s.temper[p], (double) s.temper[p + 1] };
        storeLanes(&cents[p], driftCents * loadLanes<V>(&driftSmooth[p]) + 50.0 * temper + tuneCents + octaveCents);
    }
}

void MasterOscillators::setIncrements(const std::array<double, count>& cents, double sampleRate) noexcept
{
    // The exponentials, of only the masters whose pitch moved, one call after the other with
    // nothing else to keep across them.
    using V = Lanes<2>::Value;
    std::array<double, count> exponent;
    unsigned moved = 0;
    for (size_t p = 0; p < (size_t) count; p += 2)
    {
        const V c = loadLanes<V>(&cents[p]);
        // A master whose pitch has not moved keeps its increment (no drift, steady knobs).
        const V last = loadLanes<V>(&incCents[p]);
        const auto keeps = c == last;
        storeLanes(&incCents[p], selectLanes(keeps, last, c));
        // Master p sits at the pitch of key p: C2 is 33 semitones below A4.
        storeLanes(&exponent[p], c / 1200.0 + loadLanes<V>(&semitonesFromA4[p]));
        moved |= (~laneBits(keeps) & 3u) << p;
    }
    if (anchorRate != sampleRate)
    {
        anchorRate = sampleRate;
        anchorExponent.fill(std::numeric_limits<double>::quiet_NaN());
    }
    // A quarter of a cent, in octaves: (ln 2 × reach)^5 / 120 is below 1e-17.
    constexpr double reach = 0.25 / 1200.0, ln2 = 0.6931471805599453;
    for (; moved != 0; moved &= moved - 1)
    {
        const auto p = (size_t) __builtin_ctz(moved);
        const double away = exponent[p] - anchorExponent[p];
        if (anchoredIncrements && std::abs(away) < reach)
        {
            const double d = away * ln2;
            inc[p] = anchorInc[p] * (1.0 + d * (1.0 + d * (0.5 + d * (1.0 / 6.0 + d * (1.0 / 24.0)))));
        }
        else
        {
            inc[p] = 440.0 * std::exp2(exponent[p]) / sampleRate;
            anchorExponent[p] = exponent[p];
            anchorInc[p] = inc[p];
        }
    }
}

MasterOscillators::DriftEstimate MasterOscillators::driftEstimate(const EngineSettings& s) const noexcept
{
    // Δ in the exponential's argument: the cents of pitchCents less those `inc` was computed
    // from, as a multiple of the smoothed drift plus what the knobs add.
    constexpr double perCent = 0.6931471805599453 / 1200.0;
    DriftEstimate e;
    e.slope = 6.0 * (double) s.drift * perCent;
    const double knobs = 100.0 * (double) s.tune + 1200.0 * (double) s.octave;
    for (size_t p = 0; p < (size_t) count; ++p)
        e.offset[p] = (50.0 * (double) s.temper[p] + knobs - incCents[p]) * perCent;
    return e;
}

void MasterOscillators::addEstimatedTravel(const DriftEstimate& e, double samples,
                                           std::array<double, count>& distance) const noexcept
{
    // inc × 2^(Δ/1200) by the cubic of the exponential: the drift moves a master by far less
    // than a cent between two exact updates, so the dropped terms stay below 1e-15 of the
    // increment.
    using V = Lanes<2>::Value;
    for (size_t p = 0; p < (size_t) count; p += 2)
    {
        const V d = e.slope * loadLanes<V>(&driftSmooth[p]) + loadLanes<V>(&e.offset[p]);
        const V growth = 1.0 + d * (1.0 + d * (0.5 + d * (1.0 / 6.0)));
        storeLanes(&distance[p], loadLanes<V>(&distance[p]) + loadLanes<V>(&inc[p]) * growth * samples);
    }
}

void MasterOscillators::finishDriftRun(const DriftEstimate& e, DriftRun& run, double interval,
                                       std::array<double, count>& distance) noexcept
{
    // At update k of the run the cubic's argument is d = a + b r^k, with a the one of the held
    // target and b that of the distance to it; the sums of d, d² and d³ over the run follow from
    // the sums of the powers of r^k.
    if (run.updates == 0)
        return; // (target + (smooth - target) need not give back the smooth's bits)
    using V = Lanes<2>::Value;
    const double k = run.updates;
    for (size_t p = 0; p < (size_t) count; p += 2)
    {
        const V target = loadLanes<V>(&driftTarget[p]);
        const V away = loadLanes<V>(&driftSmooth[p]) - target;
        const V a = e.slope * target + loadLanes<V>(&e.offset[p]);
        const V b = e.slope * away;
        const V ab = a * b, bb = b * b;
        const V d1 = k * a + b * run.sum1;
        const V d2 = k * a * a + 2.0 * ab * run.sum1 + bb * run.sum2;
        const V d3 = k * a * a * a + 3.0 * a * ab * run.sum1 + 3.0 * a * bb * run.sum2 + b * bb * run.sum3;
        const V growth = k + d1 + 0.5 * d2 + (1.0 / 6.0) * d3;
        storeLanes(&distance[p], loadLanes<V>(&distance[p]) + loadLanes<V>(&inc[p]) * growth * interval);
        storeLanes(&driftSmooth[p], target + away * run.decay);
    }
    run = DriftRun {};
}

void MasterOscillators::travel(const std::array<double, count>& distance, double pitchFactor) noexcept
{
    for (size_t p = 0; p < (size_t) count; ++p)
    {
        phase[p] = frac(phase[p] + distance[p] * pitchFactor);
        incEff[p] = inc[p] * pitchFactor;
    }
}

} // namespace zt

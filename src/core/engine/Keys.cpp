#include "common/Lanes.h"

ZT_LANES_KERNELS

#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace zt
{

namespace
{
// The coefficients of one envelope step, as the sub-rate update left them.
struct EnvelopeStep
{
    double attack, decay, release, sustain;
};

// The attack overshoots its target so it arrives at full level in finite time.
constexpr double attackTarget = 1.25;
// Below -80 dB a releasing key falls silent and stops costing anything.
constexpr double releaseFloor = 0.0001;
// Each half of the keyboard is scaled so a full chord stays well inside the common section.
constexpr double busGain = 0.2;
} // namespace

void Engine::updateKeyCoefficients() noexcept
{
    // Idle keys keep the coefficients they had; with none active there is nothing to compute.
    if (activeKeys == 0)
        return;
    const auto& s = settings;
    const auto& m = mod.values;
    // The cutoff knob spans 30 Hz to about 21.7 kHz; each cutoff slot moves it by up to ±4 octaves.
    const double base = std::log2(30.0) + cutoffOctaves * (double) s.fc
                        + 4.0 * (double) s.cm1a * m[(std::size_t) s.cm1s]
                        + 4.0 * (double) s.cm2a * m[(std::size_t) s.cm2s];
    const double nyquistGuard = 0.45 * sampleRate;

    for (std::uint64_t keys = activeKeys; keys != 0; keys &= keys - 1)
    {
        const int k = __builtin_ctzll(keys);
        const auto i = (std::size_t) k;
        const int octave = k / keysPerOctave;
        const double balance = k >= keysPerHalf ? (double) s.fbal : -(double) s.fbal;
        double shift = 0.0, egInt = (double) s.egInt;
        if ((expression.live >> k) & 1u)
            expressedCutoff(i, shift, egInt);
        // Keyboard following in whole octaves, plus up to ±5 octaves of envelope sweep.
        const double octaves = base + octave + balance + shift + 5.0 * egInt * envLevel[i];
        // A held key at a steady level keeps its cutoff: the exp2 and tan would give the same bits.
        if (octaves == coefOctaves[i] && feedbackGain == coefFeedback[i])
            continue;
        coefOctaves[i] = octaves;
        coefFeedback[i] = feedbackGain;
        double f = std::exp2(octaves);
        f = f < 20.0 ? 20.0 : std::min(f, nyquistGuard);
        KeyFilter filter;
        filter.setCutoff(f, feedbackGain, sampleRate);
        keyFilters.setCoefficients(k, filter);
    }
}

void Engine::expressedCutoff(std::size_t k, double& octaveShift, double& egInt) const noexcept
{
    const auto& s = settings;
    // The key's own cutoff knob: the panel's value shifted, clamped to the knob's range, plus
    // what its pressure asks for (±4 octaves at full depth, like a cutoff slot).
    const double fc = (double) s.fc;
    const double ownFc = std::clamp(fc + expression.cutoffNow[k], 0.0, 1.0);
    octaveShift = cutoffOctaves * (ownFc - fc) + 4.0 * (double) s.prsCut * expression.pressureNow[k];
    egInt = std::clamp(egInt + expression.egIntNow[k], -1.0, 1.0);
}

void Engine::forgetKeyCoefficients() noexcept
{
    coefOctaves.fill(std::numeric_limits<double>::quiet_NaN());
}

namespace
{
// The first key of each group of `width` keys that holds a key of `visit`, one after the other:
// the vector loops visit only those groups. With `every`, all groups in order, a loop of fixed
// length that the compiler unrolls as it did the plain one.
template <int width, bool every>
struct KeyGroups
{
    std::uint64_t left;
    static constexpr std::uint64_t group = (std::uint64_t { 1 } << width) - 1;
    bool next(std::size_t& k) noexcept
    {
        if (left == 0)
            return false;
        k = (std::size_t)(__builtin_ctzll(left) & ~(width - 1));
        left &= ~(group << k);
        return true;
    }
};

template <int width>
struct KeyGroups<width, true>
{
    std::uint64_t unused;
    std::size_t at = 0;
    bool next(std::size_t& k) noexcept
    {
        if (at >= (std::size_t) keyboardKeys)
            return false;
        k = at;
        at += width;
        return true;
    }
};

constexpr std::uint64_t everyKey = (std::uint64_t { 1 } << keyboardKeys) - 1;

// KeyFilter::process on `L::count` keys at a time, in the groups that hold a key of `visit`.
template <typename L, bool every>
ZT_LANES_INLINE void filterKeys(KeyFilterBank& bank, const KeyFilterBank::Column& wave,
                                const KeyFilterBank::Column& level, const KeyFilterBank::Column& sounding,
                                double feedback, KeyFilterBank::Column& out, std::uint64_t visit) noexcept
{
    using V = typename L::Value;
    const V K = splatLanes<V>(feedback);
    std::size_t k = 0;
    for (KeyGroups<L::count, every> groups { visit }; groups.next(k);)
    {
        const auto on = loadLanes<V>(&sounding[k]) != 0.0;
        if (!anyLane(on))
            continue;
        const V s1 = loadLanes<V>(&bank.s1[k]), s2 = loadLanes<V>(&bank.s2[k]), s3 = loadLanes<V>(&bank.s3[k]);
        const V G = loadLanes<V>(&bank.G[k]);
        const V d1 = (loadLanes<V>(&wave[k]) - s1) * G;
        const V y1 = s1 + d1;
        const V u = loadLanes<V>(&bank.alpha0[k])
                    * (y1 + loadLanes<V>(&bank.beta2[k]) * s2 + loadLanes<V>(&bank.beta3[k]) * s3);
        const V d2 = (satLanes(u) - s2) * G;
        const V y2 = s2 + d2;
        const V d3 = (K * y2 - s3) * G;
        storeLanes(&bank.s1[k], selectLanes(on, y1 + d1, s1));
        storeLanes(&bank.s2[k], selectLanes(on, y2 + d2, s2));
        storeLanes(&bank.s3[k], selectLanes(on, s3 + 2.0 * d3, s3));
        storeLanes(&out[k], selectLanes(on, y2 * loadLanes<V>(&level[k]), V {}));
    }
}

void filterKeysSse2(KeyFilterBank& bank, const KeyFilterBank::Column& wave, const KeyFilterBank::Column& level,
                    const KeyFilterBank::Column& sounding, double feedback, KeyFilterBank::Column& out,
                    std::uint64_t visit) noexcept
{
    if ((visit & everyKey) == everyKey)
        filterKeys<Lanes<2>, true>(bank, wave, level, sounding, feedback, out, visit);
    else
        filterKeys<Lanes<2>, false>(bank, wave, level, sounding, feedback, out, visit);
}

ZT_LANES_AVX2 void filterKeysAvx2(KeyFilterBank& bank, const KeyFilterBank::Column& wave,
                                  const KeyFilterBank::Column& level, const KeyFilterBank::Column& sounding,
                                  double feedback, KeyFilterBank::Column& out, std::uint64_t visit) noexcept
{
    if ((visit & everyKey) == everyKey)
        filterKeys<Lanes<4>, true>(bank, wave, level, sounding, feedback, out, visit);
    else
        filterKeys<Lanes<4>, false>(bank, wave, level, sounding, feedback, out, visit);
}
} // namespace

namespace
{
// The envelope law of every active key, its stage a lane value (0 idle, 1 attack, 2 decay and
// sustain, 3 release), in the groups that hold a key of `visit` (which holds every active key);
// returns the keys that sound this sample, adds those whose stage changed to `changed` and the
// decaying keys whose level stood still to `settled`.
template <typename L, bool every>
ZT_LANES_INLINE std::uint64_t stepEnvelopes(KeyFilterBank::Column& level, KeyFilterBank::Column& stage,
                                            const EnvelopeStep& step, std::uint64_t& changed, std::uint64_t& settled,
                                            std::uint64_t visit) noexcept
{
    using V = typename L::Value;
    const V one = splatLanes<V>(1.0), decay = splatLanes<V>(2.0);
    std::uint64_t sounding = 0;
    std::size_t k = 0;
    for (KeyGroups<L::count, every> groups { visit }; groups.next(k);)
    {
        const V st = loadLanes<V>(&stage[k]);
        const auto attacking = st == 1.0, decaying = st == 2.0, releasing = st == 3.0;
        if (!anyLane(attacking | decaying | releasing))
            continue;
        const V x = loadLanes<V>(&level[k]);
        const V attacked = x + (attackTarget - x) * step.attack;
        const V decayed = x + (step.sustain - x) * step.decay;
        const V released = x - step.release * x;
        const auto attackEnds = attacking & (attacked >= 1.0);
        const auto releaseEnds = releasing & (released < releaseFloor);
        V next = selectLanes(decaying, decayed, x);
        next = selectLanes(attacking, selectLanes(attackEnds, one, attacked), next);
        next = selectLanes(releasing, selectLanes(releaseEnds, V {}, released), next);
        storeLanes(&level[k], next);
        storeLanes(&stage[k], selectLanes(attackEnds, decay, selectLanes(releaseEnds, V {}, st)));
        const auto sounds = (attacking | decaying | releasing) & ~releaseEnds;
        const auto ends = attackEnds | releaseEnds;
        sounding |= (std::uint64_t) laneBits(sounds) << k;
        changed |= (std::uint64_t) laneBits(ends) << k;
        settled |= (std::uint64_t) laneBits(decaying & (decayed == x)) << k;
    }
    return sounding;
}

std::uint64_t stepEnvelopesSse2(KeyFilterBank::Column& level, KeyFilterBank::Column& stage, const EnvelopeStep& step,
                                std::uint64_t& changed, std::uint64_t& settled, std::uint64_t visit) noexcept
{
    return (visit & everyKey) == everyKey ? stepEnvelopes<Lanes<2>, true>(level, stage, step, changed, settled, visit)
                                          : stepEnvelopes<Lanes<2>, false>(level, stage, step, changed, settled, visit);
}

ZT_LANES_AVX2 std::uint64_t stepEnvelopesAvx2(KeyFilterBank::Column& level, KeyFilterBank::Column& stage,
                                              const EnvelopeStep& step, std::uint64_t& changed, std::uint64_t& settled,
                                              std::uint64_t visit) noexcept
{
    return (visit & everyKey) == everyKey ? stepEnvelopes<Lanes<4>, true>(level, stage, step, changed, settled, visit)
                                          : stepEnvelopes<Lanes<4>, false>(level, stage, step, changed, settled, visit);
}
} // namespace

namespace
{
// One active key's envelope step, exactly its lane of stepEnvelopes: returns whether the key
// sounds this sample, and sets `ends` when its stage changed (the attack reached its top, or the
// release its floor).
inline bool stepSoleEnvelope(double& level, double& stage, const EnvelopeStep& step, bool& ends) noexcept
{
    const double x = level;
    ends = false;
    if (stage == 1.0)
    {
        const double attacked = x + (attackTarget - x) * step.attack;
        ends = attacked >= 1.0;
        level = ends ? 1.0 : attacked;
        if (ends)
            stage = 2.0;
        return true;
    }
    if (stage == 2.0)
    {
        level = x + (step.sustain - x) * step.decay;
        return true;
    }
    if (stage == 3.0)
    {
        const double released = x - step.release * x;
        ends = released < releaseFloor;
        level = ends ? 0.0 : released;
        if (ends)
            stage = 0.0;
        return !ends;
    }
    return false;
}

// stepEnvelopes for a few active keys, or keys spread thin over their groups, each by itself,
// without the vector passes over the other keys of its group; it records the settled keys as
// stepEnvelopes does.
std::uint64_t stepSoleEnvelopes(KeyFilterBank::Column& level, KeyFilterBank::Column& stage, const EnvelopeStep& step,
                                std::uint64_t& changed, std::uint64_t& settled, std::uint64_t active) noexcept
{
    std::uint64_t sounding = 0;
    for (std::uint64_t keys = active; keys != 0; keys &= keys - 1)
    {
        const auto k = (std::size_t) __builtin_ctzll(keys);
        const std::uint64_t bit = std::uint64_t { 1 } << k;
        const double before = level[k];
        const bool decaying = stage[k] == 2.0;
        bool ends = false;
        if (stepSoleEnvelope(level[k], stage[k], step, ends))
            sounding |= bit;
        if (ends)
            changed |= bit;
        if (decaying && level[k] == before)
            settled |= bit;
    }
    return sounding;
}
} // namespace

void KeyFilterBank::processSole(const Column& wave, const Column& level, double feedback, Column& out,
                                std::uint64_t sounding) noexcept
{
    for (; sounding != 0; sounding &= sounding - 1)
    {
        const auto k = (std::size_t) __builtin_ctzll(sounding);
        KeyFilter filter = key((int) k);
        const double y = filter.process(wave[k], feedback);
        s1[k] = filter.s1;
        s2[k] = filter.s2;
        s3[k] = filter.s3;
        out[k] = y * level[k];
    }
}

void KeyFilterBank::process(const Column& wave, const Column& level, const Column& sounding, double feedback,
                            Column& out, bool wideLanes, std::uint64_t visit) noexcept
{
    if (wideLanes)
        filterKeysAvx2(*this, wave, level, sounding, feedback, out, visit);
    else
        filterKeysSse2(*this, wave, level, sounding, feedback, out, visit);
}

void Engine::applyKeyLevels(std::uint64_t keys) noexcept
{
    for (; keys != 0; keys &= keys - 1)
    {
        const auto k = (std::size_t) __builtin_ctzll(keys);
        keyOut[k] *= expression.levelNow[k];
    }
}

namespace
{
// KeyFilter::process with the feedback K held beside it (the plain step, same bits).
struct PlainKeyFilter
{
    KeyFilter filter;
    double feedback;

    PlainKeyFilter(const KeyFilter& f, double k) noexcept : filter(f), feedback(k) {}
    const KeyFilter& states() const noexcept { return filter; }
    double process(double x) noexcept { return filter.process(x, feedback); }
};

// The same filter with its recursion rearranged for speed. In the plain step a sample waits on
// the one before through the whole chain: sat(), both integrator updates, then the feedback sum
// u = alpha0 (y1 + beta2 s2 + beta3 s3). Both updates are linear in sat()'s value v, so the next
// sample's sum is (alpha0 y1' + pre) + q v, with `pre` taken from this sample's states before
// they move: a sample waits on the one before only through sat() and one multiply-add. The
// states move exactly as in the plain step; only u is rounded differently (a few units in the
// last place, far inside the bound KeyFilterFolding.StaysWithinBoundOfThePlainStep proves).
struct FoldedKeyFilter
{
    KeyFilter filter;
    double feedback;
    double p2, p3, q; // the next sum's weights of this sample's s2, s3 and v
    double pre;       // the coming sample's sum without its alpha0 y1 term and its q v term
    double v = 0.0;   // the last sat() value (none before the first sample: q 0 adds nothing)

    FoldedKeyFilter(const KeyFilter& f, double k) noexcept : filter(f), feedback(k)
    {
        const double G = f.G, a2 = f.alpha0 * f.beta2, a3 = f.alpha0 * f.beta3;
        // s2' = (1 - 2G) s2 + 2G v; s3' = (1 - 2G) s3 + 2GK (1 - G) s2 + 2G^2 K v.
        const double keep = 1.0 - 2.0 * G, cross = 2.0 * G * k * (1.0 - G), fed = 2.0 * G * G * k;
        p2 = a2 * keep + a3 * cross;
        p3 = a3 * keep;
        q = a2 * 2.0 * G + a3 * fed;
        pre = a2 * f.s2 + a3 * f.s3;
    }
    const KeyFilter& states() const noexcept { return filter; }
    double process(double x) noexcept
    {
        auto& f = filter;
        const double d1 = (x - f.s1) * f.G;
        const double y1 = f.s1 + d1;
        f.s1 = y1 + d1;
        v = sat((f.alpha0 * y1 + pre) + q * v);
        pre = p2 * f.s2 + p3 * f.s3;
        const double d2 = (v - f.s2) * f.G;
        const double y2 = f.s2 + d2;
        f.s2 = y2 + d2;
        const double d3 = (feedback * y2 - f.s3) * f.G;
        f.s3 = f.s3 + 2.0 * d3;
        return y2;
    }
};

// Samples [from, to) of `keys` filters side by side, so that their recursions, which do not
// wait on each other, overlap: each output is the filter's times the envelope level times the
// key's expression gain (1 when it has none, which changes no bit).
template <int keys, typename Filter, typename Samples>
ZT_LANES_INLINE void filterSoleKeys(Filter* filters, const Samples* wave, const Samples* level, const double* gain,
                                    Samples* out, int from, int to) noexcept
{
    for (int n = from; n < to; ++n)
        for (int i = 0; i < keys; ++i)
        {
            const auto at = (std::size_t) n;
            out[i][at] = filters[i].process(wave[i][at]) * level[i][at] * gain[i];
        }
}

// An array of f(0), f(1), ... built in place.
template <typename F, std::size_t... index>
ZT_LANES_INLINE auto arrayOf(F f, std::index_sequence<index...>) noexcept
{
    return std::array<decltype(f(0)), sizeof...(index)> { f(index)... };
}
} // namespace

// Each of a few keys through all the samples of a stretch: its waveform and envelope, then the
// filters of all of them in one loop, their states in registers; per sample, what renderKeys does
// for each, and the key bus summed in key order as there. Compiled for each count of keys, so
// every loop over them is unrolled and nothing is set up for keys that are not there.
void Engine::soleKeysStretch(SoleStretch& stretch, int samples) noexcept
{
    const auto& s = settings;
    const EnvelopeStep step { atkCoef, decCoef, relCoef, (double) s.sus };
    using Samples = SoleStretch::Samples;
    const auto run = [&](auto keysCount, auto filterOf)
    {
        constexpr int count = decltype(keysCount)::value;
        constexpr auto slots = std::make_index_sequence<(std::size_t) count> {};
        std::array<Samples, count> wave, level, out;
        std::array<int, count> sounds;
        std::array<double, count> gain;
        bool all = true; // every key sounds through the stretch
        for (int i = 0; i < count; ++i)
        {
            const auto slot = (std::size_t) i;
            const int key = stretch.keys[slot];
            const auto k = (std::size_t) key;
            soleKeyWaveforms(s.wave, key, s.dividerOffset, stretch.phase[slot].data(), stretch.inc[slot].data(),
                             stretch.pwmTarget.data(), samples, wave[slot].data(), useWideLanes);
            double x = envLevel[k], stage = envStageLanes[k];
            gain[slot] = ((expression.live >> k) & 1u) != 0 ? expression.levelNow[k] : 1.0;
            int n = 0;
            for (bool ends = false; n < samples && stepSoleEnvelope(x, stage, step, ends); ++n)
                level[slot][(std::size_t) n] = x;
            sounds[slot] = n;
            envLevel[k] = x;
            envStageLanes[k] = stage;
            envStage[k] = (std::uint8_t) stage;
            if (n < samples)
            {
                // Its release ended: the voice takes its expression with it.
                all = false;
                activeKeys &= ~(std::uint64_t { 1 } << k);
                expression.clear(key);
            }
        }

        auto filters = arrayOf([&](std::size_t slot) { return filterOf(stretch.keys[slot]); }, slots);
        if (all)
            filterSoleKeys<count>(filters.data(), wave.data(), level.data(), gain.data(), out.data(), 0, samples);
        else
        {
            // All of them together up to the first whose release ends, then each by itself.
            const int together = *std::min_element(sounds.begin(), sounds.end());
            filterSoleKeys<count>(filters.data(), wave.data(), level.data(), gain.data(), out.data(), 0, together);
            for (int i = 0; i < count; ++i)
                filterSoleKeys<1>(&filters[(std::size_t) i], &wave[(std::size_t) i], &level[(std::size_t) i],
                                  &gain[(std::size_t) i], &out[(std::size_t) i], together, sounds[(std::size_t) i]);
        }
        for (int i = 0; i < count; ++i)
        {
            const auto k = (std::size_t) stretch.keys[(std::size_t) i];
            const KeyFilter& f = filters[(std::size_t) i].states();
            keyFilters.s1[k] = f.s1;
            keyFilters.s2[k] = f.s2;
            keyFilters.s3[k] = f.s3;
        }

        const double lowerGain = std::min(1.0 - (double) s.kbal, 1.0), upperGain = std::min(1.0 + (double) s.kbal, 1.0);
        std::array<bool, count> lower;
        for (int i = 0; i < count; ++i)
            lower[(std::size_t) i] = stretch.keys[(std::size_t) i] < keysPerHalf;
        for (int n = 0; n < samples; ++n)
        {
            const auto at = (std::size_t) n;
            double low = 0.0, up = 0.0;
            for (int i = 0; i < count; ++i)
                if (all || n < sounds[(std::size_t) i])
                    (lower[(std::size_t) i] ? low : up) += out[(std::size_t) i][at];
            stretch.mix[at] = (low * lowerGain + up * upperGain) * busGain;
        }
    };
    const auto withFilter = [&](auto keysCount)
    {
        if (foldedKeyFilters)
            run(keysCount, [&](int key) { return FoldedKeyFilter { keyFilters.key(key), feedbackGain }; });
        else
            run(keysCount, [&](int key) { return PlainKeyFilter { keyFilters.key(key), feedbackGain }; });
    };
    if (stretch.count == 1)
        withFilter(std::integral_constant<int, 1> {});
    else if (stretch.count == 2)
        withFilter(std::integral_constant<int, 2> {});
    else
        withFilter(std::integral_constant<int, 3> {});
}

double Engine::renderKeys() noexcept
{
    const auto& s = settings;
    // No key sounds: nothing to step, filter or mix (the mix of nothing is +0).
    if (activeKeys == 0)
        return 0.0;

    // Envelopes first: a key whose release ends this sample produces nothing.
    const EnvelopeStep step { atkCoef, decCoef, relCoef, (double) s.sus };
    std::uint64_t changed = 0;
    // Sparse: only the groups of keys that can change; otherwise every group, as the plain loop.
    // A few keys: each by itself.
    if (activeKeys != scalarKeysFor)
    {
        scalarKeysFor = activeKeys;
        scalarKeys = scalarKeysPay(activeKeys);
    }
    const bool sole = sparseKeys && compactKeys && scalarKeys;
    // A decaying key whose level stood still stands still from then on (the step of a fixed
    // point gives the fixed point) until its stage or the step changes: the passes leave it out.
    if (step.decay != settledDecay || step.sustain != settledSustain)
    {
        settledKeys = 0;
        settledDecay = step.decay;
        settledSustain = step.sustain;
    }
    const std::uint64_t settled = sparseKeys && compactKeys ? activeKeys & settledKeys : 0;
    const std::uint64_t active = sparseKeys ? activeKeys & ~settled : everyKey;
    const std::uint64_t sounding =
        settled
        | (sole           ? stepSoleEnvelopes(envLevel, envStageLanes, step, changed, settledKeys, active)
           : useWideLanes ? stepEnvelopesAvx2(envLevel, envStageLanes, step, changed, settledKeys, active)
                          : stepEnvelopesSse2(envLevel, envStageLanes, step, changed, settledKeys, active));
    // A key that changed stage this sample: its byte follows its lane (rare, so key by key).
    for (; changed != 0; changed &= changed - 1)
    {
        const auto k = (std::size_t) __builtin_ctzll(changed);
        envStage[k] = (std::uint8_t) envStageLanes[k];
        // A voice that has ended takes its expression with it.
        if (envStage[k] == envIdle)
            expression.clear((int) k);
    }
    activeKeys = sounding;
    if (sounding != soundingKeys)
    {
        soundingKeys = sounding;
        for (std::size_t k = 0; k < (std::size_t) numKeys; ++k)
        {
            const bool on = ((sounding >> k) & 1u) != 0;
            soundingLanes[k] = on ? 1.0 : 0.0;
        }
    }

    const double pwmTarget = pwmTargetNow();
    renderKeyWaveforms(masters, dividers, s.wave, s.dividerOffset, pwmTarget, sounding, keyWave, useWideLanes,
                       sparseKeys && compactKeys);
    if (sole)
        keyFilters.processSole(keyWave, envLevel, feedbackGain, keyOut, sounding);
    else
        keyFilters.process(keyWave, envLevel, soundingLanes, feedbackGain, keyOut, useWideLanes,
                           sparseKeys ? sounding : everyKey);

    // Summed key by key in key order, as the buses always have been.
    constexpr std::uint64_t lowerHalf = (std::uint64_t { 1 } << keysPerHalf) - 1;
    double lower = 0.0, upper = 0.0;
    if ((sounding & expression.live) != 0)
        applyKeyLevels(sounding & expression.live);
    for (std::uint64_t keys = sounding & lowerHalf; keys != 0; keys &= keys - 1)
        lower += keyOut[(std::size_t) __builtin_ctzll(keys)];
    for (std::uint64_t keys = sounding & ~lowerHalf; keys != 0; keys &= keys - 1)
        upper += keyOut[(std::size_t) __builtin_ctzll(keys)];

    // Positive balance fades the lower half out, negative the upper half.
    return (lower * std::min(1.0 - (double) s.kbal, 1.0) + upper * std::min(1.0 + (double) s.kbal, 1.0)) * busGain;
}

} // namespace zt

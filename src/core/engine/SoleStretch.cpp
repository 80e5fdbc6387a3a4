// A few held keys, from one sub-rate update to the next: the engine's per-sample loop in three
// passes over the samples, so that each pass runs without calls in its loop and keeps its state in
// registers.

#include "common/Lanes.h"

ZT_LANES_KERNELS

#include "Engine.h"
#include "ModulationStep.h"

#include <cstring>

namespace zt
{

bool Engine::soleStretchFits() const noexcept
{
    if (!(sparseKeys && compactKeys) || activeKeys == 0 || !fewKeys(activeKeys))
        return false;
    // Keys only end in their release: while one is held, the stretch cannot fall silent midway.
    for (std::uint64_t keys = activeKeys; keys != 0; keys &= keys - 1)
        if (envStage[(std::size_t) __builtin_ctzll(keys)] != envRelease)
            return true;
    return false;
}

// The GEG stands still from one sample to the next: idle, or sustaining while the gate or the
// hold keeps it there.
inline __attribute__((always_inline)) bool Engine::gegSteady() const noexcept
{
    return gegStage == gegIdle || (gegStage == gegSustain && (settings.hold || gateHeld));
}

// Nothing the keys and the common section read of each sample moves within the stretch: the
// pitch, pulse-width and AM slots at zero depth, the VCA slot off, at zero depth or on a GEG that
// stands still. The sources those slots name are then not refilled (publishSources), so each
// sample's readings are the first sample's, bit for bit. The noise is the one source written
// every sample whether read or not: a zero-depth product with it could flip the sign of a zero,
// which only matters where it is added to the pulse width (the pitch factor of a zero offset is
// one whatever its sign), so a pulse-width slot naming it keeps the stretch on the full path.
inline __attribute__((always_inline)) bool Engine::soleRunningQuiet() const noexcept
{
    const auto& s = settings;
    const bool vcaStill = s.v1s == srcOff || !(std::abs(s.v1a) > 0.000001f) || (s.v1s == srcGeg && gegSteady());
    return pm1Depth == 0.0 && pm2Depth == 0.0 && s.pwma == 0.0f && s.pwms != srcNoise && !(s.amD > 0.0f) && vcaStill;
}

// The running parts of the stretch's first sample (the generators, then the sub-rate update if
// it falls there), then of every sample the rest of the per-sample loop's running parts.
template <typename L>
inline __attribute__((always_inline)) void Engine::soleRunningParts(SoleStretch& stretch, int samples) noexcept
{
    runModulation(true);
    if (coefCounter == 0)
        updateCoefficients();
    coefCounter = (coefCounter + 1) % coefficientInterval;
    if (!soleRunningQuiet())
        soleRunningSamples<L, false>(stretch, samples);
    else if (!leanRunning)
        soleRunningSamples<L, true>(stretch, samples);
    else if (gegSteady())
        soleLeanQuietSamples<L, false>(stretch, samples);
    else
        soleLeanQuietSamples<L, true>(stretch, samples);
}

namespace
{
// The white noise of the next 16 samples, bipolar() of each of the generator's next 16 draws,
// taken from its state at once by the powers of its step (whites[k] is the draw the (k + 1)-th
// step would take); the generator moves on by the first `used` of them.
template <int width>
ZT_LANES_INLINE void drawWhites(Random& rng, int used, double* whites) noexcept
{
    if constexpr (width == 4)
    {
        using Draws = std::uint32_t __attribute__((vector_size(32)));
        using Quarter = std::int32_t __attribute__((vector_size(16)));
        using Doubles = Lanes<4>::Value;
        static constexpr auto powers = []
        {
            std::array<std::array<std::uint32_t, 16>, 2> t {};
            for (std::size_t k = 0; k < 16; ++k)
            {
                t[0][k] = Random::shortSkips[k + 1].multiplier;
                t[1][k] = Random::shortSkips[k + 1].increment;
            }
            return t;
        }();
        Draws multipliers[2], increments[2];
        std::memcpy(multipliers, powers[0].data(), sizeof multipliers);
        std::memcpy(increments, powers[1].data(), sizeof increments);
        for (std::size_t half = 0; half < 2; ++half)
        {
            // The top 24 bits of each state, exact as doubles, scaled as bipolar() scales them.
            const Draws top = (multipliers[half] * rng.state + increments[half]) >> 8;
            const Quarter low = (Quarter) __builtin_shufflevector(top, top, 0, 1, 2, 3);
            const Quarter high = (Quarter) __builtin_shufflevector(top, top, 4, 5, 6, 7);
            storeLanes(&whites[half * 8], __builtin_convertvector(low, Doubles) * (1.0 / 8388608.0) - 1.0);
            storeLanes(&whites[half * 8 + 4], __builtin_convertvector(high, Doubles) * (1.0 / 8388608.0) - 1.0);
        }
        rng.skip((std::uint32_t) used);
    }
    else
    {
        for (int k = 0; k < used; ++k)
            whites[k] = rng.bipolar();
    }
}
// Whether any master's phase or any clock has reached one (and must wrap). Four lanes wide, the
// lanes' largest is compared at once (a > b ? a : b is the maximum instruction's own rule).
template <typename V, std::size_t vectors>
ZT_LANES_INLINE bool anyReachesOne(const V (&phase)[vectors], Lanes<4>::Value clocks) noexcept
{
    if constexpr (sizeof(V) == sizeof clocks)
    {
        V top = clocks;
        for (std::size_t v = 0; v < vectors; ++v)
            top = phase[v] > top ? phase[v] : top;
        return anyLane(top >= 1.0);
    }
    else
    {
        bool reached = anyLane(clocks >= 1.0);
        for (std::size_t v = 0; v < vectors; ++v)
            reached |= anyLane(phase[v] >= 1.0);
        return reached;
    }
}
} // namespace

// soleRunningSamples<L, true> in one loop: each sample steps the masters and, from the second
// on, the generators (and the GEG when `gegRuns`) on copies in registers, exactly as
// stepModulationUnread steps them: MG1, MG2 and the sample and hold's clock side by side in one
// vector, the pink filter's states in two, the white draws taken before the loop. Nothing of
// one depends on the other, so the masters' additions and the records they leave fill the time
// the pink filter's chain waits on its previous sample. The readings that stand still are
// recorded once for the whole stretch.
template <typename L, bool gegRuns>
inline __attribute__((always_inline)) void Engine::soleLeanQuietSamples(SoleStretch& stretch, int samples) noexcept
{
    using V = typename L::Value;
    using Four = Lanes<4>::Value;
    using Two = Lanes<2>::Value;
    constexpr std::size_t width = (std::size_t) L::count, vectors = (std::size_t) MasterOscillators::count / width;
    const auto& s = settings;
    ++leanStretches;

    const double factor = pitchFactorNow();
    V phase[vectors], step[vectors];
    for (std::size_t v = 0; v < vectors; ++v)
    {
        phase[v] = loadLanes<V>(&masters.phase[v * width]);
        step[v] = loadLanes<V>(&masters.inc[v * width]) * factor;
    }
    const double pwmNow = pwmTargetNow();
    const double vcaNow = vcaGainNow();
    const double amNow = amplitudeModulation();
    for (std::size_t n = 0; n < (std::size_t) coefficientInterval; ++n)
    {
        stretch.pwmTarget[n] = pwmNow;
        stretch.vcaGain[n] = vcaNow;
        stretch.amGain[n] = amNow;
    }
    const auto keys = (std::size_t) stretch.count;
    std::array<std::size_t, soleKeyLimit> pitchClass {};
    for (std::size_t i = 0; i < keys; ++i)
    {
        pitchClass[i] = (std::size_t)(stretch.keys[i] % keysPerOctave);
        const double incNow = masters.inc[pitchClass[i]] * factor;
        for (auto& inc : stretch.inc[i])
            inc = incNow;
    }

    // whites[n]: the noise draw of sample n (from the second on).
    alignas(32) std::array<double, coefficientInterval + 1> whites;
    drawWhites<L::count>(rng, samples - 1, &whites[1]);
    auto g = mod.running;
    Four clocks { g.mg1Phase, g.mg2Phase, g.shPhase, 0.0 };
    const Four rates { mod.mg1Inc, mod.mg2Inc, mod.shInc, 0.0 };
    // The pink filter's b0 .. b3 and b4, b5 (see stepGenerators).
    Four pinkLow { g.pink[0][0], g.pink[0][1], g.pink[1][0], g.pink[1][1] };
    Two pinkHigh = g.pink[2];
    constexpr Four keepLow { 0.99886, 0.99332, 0.969, 0.8665 }, gainLow { 0.0555179, 0.0750759, 0.153852, 0.3104856 };
    constexpr Two keepHigh { 0.55, -0.7616 }, gainHigh { 0.5329522, -0.016898 };
    const int shSrc = s.shSrc;
    double fade = mg2Fade, held = g.shHeld, smooth = g.shSmooth;
    int stage = gegStage;
    double level = gegLevel, timer = gegTimer;
    // The sample and hold's smoothing at its fixed point (reached a second or so after each new
    // value, and kept until the next) gives back its own bits at every step: it stands still
    // until a new value is held.
    const auto smoothStep = [&] { return smooth + (held - smooth) * modulation_step::sampleHoldSmoothing; };
    bool smoothing = true;
    {
        const double next = smoothStep();
        smoothing = std::memcmp(&next, &smooth, sizeof next) != 0;
    }

    // Every master's phase of every sample, handed to the keys after the loop.
    alignas(32) std::array<std::array<double, MasterOscillators::count>, coefficientInterval> phases;
    const auto record = [&](std::size_t n)
    {
        for (std::size_t v = 0; v < vectors; ++v)
            storeLanes(&phases[n][v * width], phase[v]);
    };
    // The clocks' wrap, once their step has been added.
    const auto wrapClocks = [&](std::size_t n)
    {
        const auto wrapped = clocks >= 1.0;
        clocks = selectLanes(wrapped, clocks - 1.0, clocks);
        // The sample and hold takes MG1's triangle after MG1's own step, or this draw.
        if (wrapped[2] != 0)
        {
            held = shSrc == 1 ? mg1Triangle(clocks[0]) : whites[n];
            smoothing = true;
        }
    };
    // The rest of the generators' step (and the GEG's), after the clocks'.
    const auto stepRest = [&](std::size_t n)
    {
        const double white = whites[n];
        if (fade < 1.0)
            fade = std::min(fade + mod.mg2FadeStep, 1.0);
        pinkLow = keepLow * pinkLow + gainLow * white;
        pinkHigh = keepHigh * pinkHigh + gainHigh * white;
        if (smoothing)
            smooth = smoothStep();
        if constexpr (gegRuns)
            stepGeg(stage, level, timer);
    };

    MasterOscillators::stepPhases(phase, step);
    record(0);
    for (std::size_t n = 1; n < (std::size_t) samples; ++n)
    {
        // The masters' and the three clocks' wraps are rare: one test for all of them.
        for (std::size_t v = 0; v < vectors; ++v)
            phase[v] = phase[v] + step[v];
        clocks = clocks + rates;
        if (anyReachesOne(phase, clocks))
        {
            for (std::size_t v = 0; v < vectors; ++v)
                phase[v] = selectLanes(phase[v] >= 1.0, phase[v] - 1.0, phase[v]);
            wrapClocks(n);
        }
        record(n);
        stepRest(n);
    }
    for (std::size_t v = 0; v < vectors; ++v)
    {
        storeLanes(&masters.phase[v * width], phase[v]);
        storeLanes(&masters.incEff[v * width], step[v]);
    }
    for (std::size_t i = 0; i < keys; ++i)
        for (std::size_t n = 0; n < (std::size_t) samples; ++n)
            stretch.phase[i][n] = phases[n][pitchClass[i]];
    if (samples == 1)
        return;

    // The last sample's pink noise, the only one whose sum anything reads.
    const double last = whites[(std::size_t) samples - 1];
    const double before = samples > 2 ? 0.115926 * whites[(std::size_t) samples - 2] : g.pink6;
    const double pink =
        0.11 * (pinkLow[0] + pinkLow[1] + pinkLow[2] + pinkLow[3] + pinkHigh[0] + pinkHigh[1] + before + 0.5362 * last);
    g.mg1Phase = clocks[0];
    g.mg2Phase = clocks[1];
    g.shPhase = clocks[2];
    g.pink[0] = Two { pinkLow[0], pinkLow[1] };
    g.pink[1] = Two { pinkLow[2], pinkLow[3] };
    g.pink[2] = pinkHigh;
    g.pink6 = 0.115926 * last;
    g.shHeld = held;
    g.shSmooth = smooth;
    mod.running = g;
    mg2Fade = fade;
    gegStage = stage;
    gegLevel = level;
    gegTimer = timer;
    coefCounter = (coefCounter + samples - 1) % coefficientInterval;
    publishSources(pink, true);
}

// The masters, and the generators from the second sample on, in the per-sample loop's order, with
// the masters' phases in `L::count`-wide registers; records what the keys and the common section
// read of each sample. The masters step exactly as MasterOscillators::advance steps them. When
// `quiet` (soleRunningQuiet), the readings are taken once, and the generators run ahead for the
// whole stretch in registers, publishing their sources only after the last sample: no slot reads
// one meanwhile, so the pink noise's final sum and the GEG's step while it stands still are left
// out of the samples before it (the noise's filter states still run: its sequence is unchanged).
template <typename L, bool quiet>
inline __attribute__((always_inline)) void Engine::soleRunningSamples(SoleStretch& stretch, int samples) noexcept
{
    using V = typename L::Value;
    constexpr std::size_t width = (std::size_t) L::count, vectors = (std::size_t) MasterOscillators::count / width;

    V phase[vectors], inc[vectors], step[vectors];
    for (std::size_t v = 0; v < vectors; ++v)
    {
        phase[v] = loadLanes<V>(&masters.phase[v * width]);
        inc[v] = loadLanes<V>(&masters.inc[v * width]);
    }
    std::array<std::size_t, soleKeyLimit> pitchClass {};
    for (int i = 0; i < stretch.count; ++i)
        pitchClass[(std::size_t) i] = (std::size_t)(stretch.keys[(std::size_t) i] % keysPerOctave);

    double factor = 0.0, pwmNow = 0.0, vcaNow = 0.0, amNow = 0.0;
    if constexpr (quiet)
    {
        factor = pitchFactorNow();
        for (std::size_t v = 0; v < vectors; ++v)
            step[v] = inc[v] * factor;
        pwmNow = pwmTargetNow();
        vcaNow = vcaGainNow();
        amNow = amplitudeModulation();
        // The generators of the samples after the first, ahead of the masters: nothing the masters
        // or the keys read of them changes meanwhile.
        if (samples > 1)
        {
            const double pink =
                gegSteady() ? stepModulationUnread<false>(samples - 1) : stepModulationUnread<true>(samples - 1);
            coefCounter = (coefCounter + samples - 1) % coefficientInterval;
            publishSources(pink, true);
        }
    }

    for (int n = 0;;)
    {
        if constexpr (!quiet)
        {
            factor = pitchFactorNow();
            for (std::size_t v = 0; v < vectors; ++v)
                step[v] = inc[v] * factor;
        }
        MasterOscillators::stepPhases(phase, step);

        const auto at = (std::size_t) n;
        alignas(32) std::array<double, MasterOscillators::count> phaseNow;
        for (std::size_t v = 0; v < vectors; ++v)
            storeLanes(&phaseNow[v * width], phase[v]);
        for (std::size_t i = 0; i < (std::size_t) stretch.count; ++i)
        {
            stretch.phase[i][at] = phaseNow[pitchClass[i]];
            stretch.inc[i][at] = masters.inc[pitchClass[i]] * factor;
        }
        if constexpr (!quiet)
        {
            pwmNow = pwmTargetNow();
            vcaNow = vcaGainNow();
            amNow = amplitudeModulation();
        }
        stretch.pwmTarget[at] = pwmNow;
        stretch.vcaGain[at] = vcaNow;
        stretch.amGain[at] = amNow;

        if (++n == samples)
            break;
        if constexpr (!quiet)
        {
            runModulation(true);
            coefCounter = (coefCounter + 1) % coefficientInterval;
        }
    }
    for (std::size_t v = 0; v < vectors; ++v)
    {
        storeLanes(&masters.phase[v * width], phase[v]);
        storeLanes(&masters.incEff[v * width], step[v]);
    }
}

ZT_LANES_AVX2 void Engine::soleRunningPartsWide(SoleStretch& stretch, int samples) noexcept
{
    soleRunningParts<Lanes<4>>(stretch, samples);
}

// The running parts, then each key (Keys.cpp), then the common section. Each pass reads exactly
// what the per-sample loop would give it at that sample: the keys depend on nothing the later
// samples' running parts change, and the common section on nothing but the key bus and its two
// gains.
void Engine::renderSoleStretch(float* left, float* right, int samples) noexcept
{
    SoleStretch stretch;
    for (std::uint64_t keys = activeKeys; keys != 0; keys &= keys - 1)
        stretch.keys[(std::size_t) stretch.count++] = __builtin_ctzll(keys);
    if (useWideLanes)
        soleRunningPartsWide(stretch, samples);
    else
        soleRunningParts<Lanes<2>>(stretch, samples);
    soleKeysStretch(stretch, samples);
    runCommon(stretch.mix.data(), stretch.amGain.data(), stretch.vcaGain.data(), left, right, samples);
    keyMix = stretch.mix[(std::size_t)(samples - 1)];
}

} // namespace zt

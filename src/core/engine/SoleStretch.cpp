// A few held keys, from one sub-rate update to the next: the engine's per-sample loop in three
// passes over the samples, so that each pass runs without calls in its loop and keeps its state in
// registers.

#include "common/Lanes.h"

ZT_LANES_KERNELS

#include "Engine.h"
#include "ModulationStep.h"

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
bool Engine::gegSteady() const noexcept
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
bool Engine::soleRunningQuiet() const noexcept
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
    if (soleRunningQuiet())
        soleRunningSamples<L, true>(stretch, samples);
    else
        soleRunningSamples<L, false>(stretch, samples);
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
    const auto& s = settings;

    V phase[vectors], inc[vectors], step[vectors];
    for (std::size_t v = 0; v < vectors; ++v)
    {
        phase[v] = loadLanes<V>(&masters.phase[v * width]);
        inc[v] = loadLanes<V>(&masters.inc[v * width]);
    }
    std::array<std::size_t, soleKeyLimit> pitchClass {};
    for (int i = 0; i < stretch.count; ++i)
        pitchClass[(std::size_t) i] = (std::size_t)(stretch.keys[(std::size_t) i] % keysPerOctave);

    const auto pitchFactor = [&]
    {
        const double semitones = pm1Depth * mod.values[(std::size_t) s.pm1s]
                                 + pm2Depth * mod.values[(std::size_t) s.pm2s] + (double) s.pitchBend;
        return pitchModulationFactor(semitones);
    };
    const auto pwmTarget = [&] { return (double) s.pw + 0.45 * (double) s.pwma * mod.values[(std::size_t) s.pwms]; };
    const auto vcaGain = [&] { return (double) s.vca1 * vcaModulation() * (double) s.vol * outputGain; };
    double factor = 0.0, pwmNow = 0.0, vcaNow = 0.0, amNow = 0.0;
    if constexpr (quiet)
    {
        factor = pitchFactor();
        for (std::size_t v = 0; v < vectors; ++v)
            step[v] = inc[v] * factor;
        pwmNow = pwmTarget();
        vcaNow = vcaGain();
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
            factor = pitchFactor();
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
            pwmNow = pwmTarget();
            vcaNow = vcaGain();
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

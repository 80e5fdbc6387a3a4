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

// The running parts of every sample of the stretch, in the per-sample loop's order (the
// generators, the sub-rate update if it falls on the first sample, the masters), with the
// masters' phases in `L::count`-wide registers; records what the keys and the common section
// read of each sample. The masters step exactly as MasterOscillators::advance steps them.
template <typename L>
inline __attribute__((always_inline)) void Engine::soleRunningParts(SoleStretch& stretch, int samples) noexcept
{
    using V = typename L::Value;
    constexpr std::size_t width = (std::size_t) L::count, vectors = (std::size_t) MasterOscillators::count / width;
    const auto& s = settings;

    runModulation(true);
    if (coefCounter == 0)
        updateCoefficients();
    coefCounter = (coefCounter + 1) % coefficientInterval;

    V phase[vectors], inc[vectors], step[vectors];
    for (std::size_t v = 0; v < vectors; ++v)
    {
        phase[v] = loadLanes<V>(&masters.phase[v * width]);
        inc[v] = loadLanes<V>(&masters.inc[v * width]);
    }
    std::array<std::size_t, soleKeyLimit> pitchClass {};
    for (int i = 0; i < stretch.count; ++i)
        pitchClass[(std::size_t) i] = (std::size_t)(stretch.keys[(std::size_t) i] % keysPerOctave);

    for (int n = 0;;)
    {
        const double semitones = pm1Depth * mod.values[(std::size_t) s.pm1s]
                                 + pm2Depth * mod.values[(std::size_t) s.pm2s] + (double) s.pitchBend;
        const double factor = pitchModulationFactor(semitones);
        for (std::size_t v = 0; v < vectors; ++v)
            step[v] = inc[v] * factor;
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
        stretch.pwmTarget[at] = (double) s.pw + 0.45 * (double) s.pwma * mod.values[(std::size_t) s.pwms];
        stretch.vcaGain[at] = (double) s.vca1 * vcaModulation() * (double) s.vol * outputGain;
        stretch.amGain[at] = amplitudeModulation();

        if (++n == samples)
            break;
        runModulation(true);
        coefCounter = (coefCounter + 1) % coefficientInterval;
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
    if (chunkedCommon)
        common.processChunk(stretch.mix.data(), stretch.amGain.data(), stretch.vcaGain.data(), left, right, samples);
    else
        for (int n = 0; n < samples; ++n)
        {
            const auto at = (std::size_t) n;
            common.process(stretch.mix[at], stretch.amGain[at], stretch.vcaGain[at], left[n], right[n]);
        }
    keyMix = stretch.mix[(std::size_t)(samples - 1)];
}

} // namespace zt

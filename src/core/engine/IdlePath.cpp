// What runs whether or not anything sounds, one sample at a time or, while the engine is idle,
// in stretches from one sub-rate update to the next: the engine's idle path.

#include "common/Lanes.h"

ZT_LANES_KERNELS

#include "Engine.h"
#include "ModulationStep.h"

#include <algorithm>

namespace zt
{

// One sample of what runs whether or not anything sounds: the generators, the sub-rate update
// and the masters, in this order. Inlined into the three loops below.
inline __attribute__((always_inline)) void Engine::runningStep(bool idle) noexcept
{
    const auto& s = settings;
    runModulation(!idle);

    if (coefCounter == 0)
        updateCoefficients();
    coefCounter = (coefCounter + 1) % coefficientInterval;

    const double semitones = pm1Depth * mod.values[(std::size_t) s.pm1s] + pm2Depth * mod.values[(std::size_t) s.pm2s]
                             + (double) s.pitchBend;
    masters.advance(pitchModulationFactor(semitones));
}

void Engine::stepRunningParts() noexcept
{
    runningStep(false);
}

// The pitch factor of every idle sample, when the pitch slots cannot move it: a slot of zero depth
// gives a zero of one sign or the other, which neither the sum nor pitchModulationFactor tells
// apart, and the off and wheel sources stay put for the block. False when a slot does move the
// pitch; every sample then takes its own factor.
bool Engine::steadyPitchFactor(double& factor) const noexcept
{
    const auto& s = settings;
    const auto steady = [](double depth, int source) { return depth == 0.0 || source == srcOff || source == srcWheel; };
    if (!steady(pm1Depth, s.pm1s) || !steady(pm2Depth, s.pm2s))
        return false;
    const auto offset = [this](double depth, int source)
    { return depth == 0.0 ? 0.0 : depth * currentSourceValue(source); };
    factor = pitchModulationFactor(offset(pm1Depth, s.pm1s) + offset(pm2Depth, s.pm2s) + (double) s.pitchBend);
    return true;
}

// Idle samples up to the next sub-rate update at a steady pitch factor: runningStep(true) for
// each, with the generators' and the GEG's state held in locals and the masters' phases in
// vector registers, stored back once at the end. A first sample that is the update's own steps
// its generators in place (the update reads the resonator slots' values, and draws from the
// generator after the noise); its masters step with the others, at the increments the update
// leaves. The source values are left as the last sample's step leaves them.
template <typename L, bool gegRuns>
inline __attribute__((always_inline)) void Engine::idleStretch(int samples, double pitchFactor) noexcept
{
    int first = 0;
    if (coefCounter == 0)
    {
        runModulation(false);
        updateCoefficients();
        first = 1;
    }
    if (samples > first)
    {
        const int shSrc = settings.shSrc;
        auto running = mod.running;
        double fade = mg2Fade;
        Random random = rng;
        int stage = gegStage;
        double level = gegLevel, timer = gegTimer;
        for (int n = first + 1; n < samples; ++n)
        {
            modulation_step::stepGenerators<false>(running, mod, fade, random, shSrc);
            if constexpr (gegRuns)
                stepGeg(stage, level, timer);
        }
        const double pink = modulation_step::stepGenerators<true>(running, mod, fade, random, shSrc);
        if constexpr (gegRuns)
            stepGeg(stage, level, timer);
        mod.running = running;
        mg2Fade = fade;
        rng = random;
        gegStage = stage;
        gegLevel = level;
        gegTimer = timer;
        publishSources(pink, false);
    }

    masters.advanceSteadily<L>(pitchFactor, samples);
    coefCounter = (coefCounter + samples) % coefficientInterval;
}

// An idle engine. While a pitch slot moves the pitch every sample takes the whole runningStep;
// otherwise the samples go in stretches from one sub-rate update to the next. The ensemble's
// LFOs run on by themselves, stretch by stretch, so that the processor overlaps the short loops.
template <typename L>
inline __attribute__((always_inline)) void Engine::runIdle(int samples) noexcept
{
    if (!idleStretches)
    {
        // The plain law, one sample at a time; tests compare the stretches with it.
        for (int n = 0; n < samples; ++n)
        {
            runningStep(true);
            common.skipSilentSample();
        }
        return;
    }
    double pitchFactor = 1.0;
    const bool steady = steadyPitchFactor(pitchFactor);
    for (int n = 0; n < samples;)
    {
        int stretch = 1;
        if (!steady)
            runningStep(true);
        else
        {
            stretch = std::min(samples - n, coefficientInterval - coefCounter);
            // An idle GEG stays idle until a key-on, which cannot come during a render call.
            if (gegStage == gegIdle)
                idleStretch<L, false>(stretch, pitchFactor);
            else
                idleStretch<L, true>(stretch, pitchFactor);
        }
        common.skipSilentSamples(stretch);
        n += stretch;
    }
}

// Kept in this file, beside the generators, so the loops run them inline; with AVX2 where the
// processor has it (same bits: nothing is reordered or fused).
void Engine::runSilence(int samples) noexcept
{
    if (useWideLanes)
        runSilenceWide(samples);
    else
        runIdle<Lanes<2>>(samples);
}

ZT_LANES_AVX2 void Engine::runSilenceWide(int samples) noexcept
{
    runIdle<Lanes<4>>(samples);
}

} // namespace zt

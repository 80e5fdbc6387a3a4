// What runs whether or not anything sounds, one sample at a time or, while the engine is idle,
// in stretches from one sub-rate update to the next: the engine's idle path.

#include "common/Lanes.h"

ZT_LANES_KERNELS

#include "Engine.h"
#include "ModulationStep.h"

#include <algorithm>
#include <array>
#include <cmath>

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
        publishSources(stepModulationUnread<gegRuns>(samples - first), false);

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

namespace
{
// (1 - smoothing)^n for the n samples of at most one sub-rate interval: how much of its distance
// to the held value the sample and hold's smoothing keeps over them.
constexpr std::array<double, 17> sampleHoldKeep = []
{
    std::array<double, 17> keep {};
    keep[0] = 1.0;
    for (std::size_t n = 1; n < keep.size(); ++n)
        keep[n] = keep[n - 1] * (1.0 - modulation_step::sampleHoldSmoothing);
    return keep;
}();

} // namespace

// A modulation slot reads the pink noise, whose filter needs every draw. Where none does, a
// closed-form silence leaves the filter as it was: its states are still those of pink noise,
// from before the silence, so the noise after it has its colour and level at once.
bool Engine::noiseRead() const noexcept
{
    const auto& s = settings;
    for (int source : { s.pm1s, s.pm2s, s.pwms, s.cm1s, s.cm2s, s.rm1s, s.rm2s, s.v1s, s.amSrc })
        if (source == srcNoise)
            return true;
    return false;
}

// Closed-form silence needs a steady pitch, an idle GEG and no expression gliding (which the
// stretches handle sample by sample), increments computed at this rate, nothing that reads the
// noise, and a sample and hold that wraps at most once between two updates.
bool Engine::closedFormApplies(double& pitchFactor) const noexcept
{
    return closedFormSilence && gegStage == gegIdle && expression.live == 0 && masters.incRate == sampleRate
           && mod.shInc * coefficientInterval < 1.0 && !noiseRead() && steadyPitchFactor(pitchFactor);
}

// `samples` samples (at most one sub-rate interval) of MG1, MG2 with its fade and the sample and
// hold at once, with the generator moved on by their noise draws; `between` runs after the first
// sample's draw (an update draws after the noise of its own sample) and must not read the
// generators. Only the sample and hold can hear a draw: the one of the sample where it wraps.
template <typename Between>
inline void Engine::skipGenerators(int samples, Between between) noexcept
{
    auto& g = mod.running;
    const double shEnd = g.shPhase + samples * mod.shInc;
    const int wrap = shEnd >= 1.0 ? std::clamp((int) std::ceil((1.0 - g.shPhase) / mod.shInc), 1, samples) : 0;
    double white = 0.0;
    if (wrap == 1)
        white = rng.bipolar();
    else
        rng.skip(1);
    between();
    if (wrap > 1)
    {
        rng.skip((std::uint32_t)(wrap - 2));
        white = rng.bipolar();
        rng.skip((std::uint32_t)(samples - wrap));
    }
    else
        rng.skip((std::uint32_t)(samples - 1));

    auto keep = [](int n) { return sampleHoldKeep[(std::size_t) n]; };
    if (wrap > 0)
    {
        g.shSmooth = g.shHeld + (g.shSmooth - g.shHeld) * keep(wrap - 1);
        g.shHeld = settings.shSrc == 1 ? mg1Triangle(frac(g.mg1Phase + wrap * mod.mg1Inc)) : white;
        g.shSmooth = g.shHeld + (g.shSmooth - g.shHeld) * keep(samples - wrap + 1);
        g.shPhase = shEnd - 1.0;
    }
    else
    {
        g.shSmooth = g.shHeld + (g.shSmooth - g.shHeld) * keep(samples);
        g.shPhase = shEnd;
    }
    g.mg1Phase = frac(g.mg1Phase + samples * mod.mg1Inc);
    g.mg2Phase = frac(g.mg2Phase + samples * mod.mg2Inc);
    if (mg2Fade < 1.0)
        mg2Fade = std::min(mg2Fade + samples * mod.mg2FadeStep, 1.0);
    mod.mg2Fade = mg2Fade;
}

// A silent engine, from one sub-rate update to the next. An update steps the drift exactly (its
// draws and smoothing) and the resonators' glide; the masters' exponentials run only at the
// call's last update, with the full update, and the phases between are moved on by estimated
// increments. The phases then differ from the stepped ones by rounding alone.
void Engine::runSilenceClosedForm(int samples, double pitchFactor) noexcept
{
    const auto& s = settings;
    std::array<double, MasterOscillators::count> distance {};
    auto estimate = masters.driftEstimate(s);
    // A knob turned since the last exact update moves a master too far for the cubic: the first
    // update is then an exact one.
    bool exactFirst = !estimate.near(masters.driftSmooth);
    bool estimated = false; // the increments since the last update are those its cents give
    // Resonator slots with a depth read their sources at the update, after its own sample's step.
    const bool resonatorsRead = s.rm1a != 0.0f || s.rm2a != 0.0f;
    for (int n = 0; n < samples;)
    {
        const int length = std::min(samples - n, coefficientInterval - coefCounter);
        const bool last = n + coefficientInterval >= samples;
        const auto update = [&]
        {
            if (last || exactFirst)
            {
                updateCoefficients();
                if (!last)
                    estimate = masters.driftEstimate(s);
                exactFirst = false;
                estimated = false;
            }
            else
            {
                masters.stepDrift(rng, sampleRate);
                common.updateResonators(s, mod.values);
                estimated = true;
            }
        };
        if (coefCounter != 0)
            skipGenerators(length, [] {});
        else if (!resonatorsRead)
            skipGenerators(length, update);
        else
        {
            skipGenerators(1, [] {});
            for (int source : { s.rm1s, s.rm2s })
                mod.values[(std::size_t) source] = currentSourceValue(source);
            update();
            if (length > 1)
                skipGenerators(length - 1, [] {});
        }
        if (estimated)
            masters.addEstimatedTravel(estimate, length, distance);
        else
            for (std::size_t p = 0; p < distance.size(); ++p)
                distance[p] += masters.inc[p] * length;
        coefCounter = (coefCounter + length) % coefficientInterval;
        n += length;
    }
    masters.travel(distance, pitchFactor);

    for (int source : { s.pm1s, s.pm2s, s.rm1s, s.rm2s })
        mod.values[(std::size_t) source] = currentSourceValue(source);
    mod.stale = true;
    common.skipSilentSamplesAtOnce(samples);
}

// Kept in this file, beside the generators, so the loops run them inline; with AVX2 where the
// processor has it (same bits: nothing is reordered or fused).
void Engine::runSilence(int samples) noexcept
{
    double pitchFactor = 1.0;
    if (closedFormApplies(pitchFactor))
    {
        runSilenceClosedForm(samples, pitchFactor);
        return;
    }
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

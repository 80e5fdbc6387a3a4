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
    runModulation(!idle);

    if (coefCounter == 0)
        updateCoefficients();
    coefCounter = (coefCounter + 1) % coefficientInterval;

    masters.advance(pitchFactorNow());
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

// (1 - smoothing)^n for any n, by squaring: the sample and hold's smoothing over the samples
// of a stretch without a wrap.
double sampleHoldKeepOver(int samples) noexcept
{
    if (samples < (int) sampleHoldKeep.size())
        return sampleHoldKeep[(std::size_t) samples];
    double keep = 1.0, power = sampleHoldKeep[1];
    for (unsigned n = (unsigned) samples; n != 0; n >>= 1)
    {
        if ((n & 1u) != 0)
            keep *= power;
        power *= power;
    }
    return keep;
}

// The generator's jump over a sub-rate interval of silence whose update draws no new drift
// target: the noise of every sample and the drift's twelve draws.
constexpr Random::Step drawsOfAQuietInterval = []
{
    const auto& noise = Random::shortSkips[16];
    const auto& drift = Random::shortSkips[(std::size_t) MasterOscillators::count];
    return Random::Step { noise.multiplier * drift.multiplier, noise.multiplier * drift.increment + noise.increment };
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

// MG1, MG2 with its fade and the sample and hold moved on by `samples` samples in which the
// sample and hold does not wrap.
void Engine::moveGeneratorsOn(int samples) noexcept
{
    auto& g = mod.running;
    g.shSmooth = g.shHeld + (g.shSmooth - g.shHeld) * sampleHoldKeepOver(samples);
    g.shPhase += samples * mod.shInc;
    g.mg1Phase = frac(g.mg1Phase + samples * mod.mg1Inc);
    g.mg2Phase = frac(g.mg2Phase + samples * mod.mg2Inc);
    if (mg2Fade < 1.0)
        mg2Fade = std::min(mg2Fade + samples * mod.mg2FadeStep, 1.0);
    mod.mg2Fade = mg2Fade;
}

// `samples` samples (at most one sub-rate interval) of MG1, MG2 with its fade and the sample and
// hold at once, with the generator moved on by their noise draws; `between` runs after the first
// sample's draw (an update draws after the noise of its own sample) and must not read the
// generators. Only the sample and hold can hear a draw: the one of the sample where it wraps.
// Stretches without a wrap only add to `pending`, the samples the generators are yet to move on
// by, which a wrap or the caller's moveGeneratorsOn applies at once.
template <typename Between>
inline void Engine::skipGenerators(int samples, Between between, int& pending) noexcept
{
    auto& g = mod.running;
    const double shEnd = g.shPhase + (pending + samples) * mod.shInc;
    if (shEnd < 1.0)
    {
        rng.skip(1);
        between();
        rng.skip((std::uint32_t)(samples - 1));
        pending += samples;
        return;
    }
    moveGeneratorsOn(pending);
    pending = 0;
    const int wrap = std::clamp((int) std::ceil((1.0 - g.shPhase) / mod.shInc), 1, samples);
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
    g.shSmooth = g.shHeld + (g.shSmooth - g.shHeld) * keep(wrap - 1);
    g.shHeld = settings.shSrc == 1 ? mg1Triangle(frac(g.mg1Phase + wrap * mod.mg1Inc)) : white;
    g.shSmooth = g.shHeld + (g.shSmooth - g.shHeld) * keep(samples - wrap + 1);
    g.shPhase = g.shPhase + samples * mod.shInc - 1.0;
    g.mg1Phase = frac(g.mg1Phase + samples * mod.mg1Inc);
    g.mg2Phase = frac(g.mg2Phase + samples * mod.mg2Inc);
    if (mg2Fade < 1.0)
        mg2Fade = std::min(mg2Fade + samples * mod.mg2FadeStep, 1.0);
    mod.mg2Fade = mg2Fade;
}

// A silent engine, from one sub-rate update to the next. An update draws the drift exactly and
// steps the resonators' glide; the drift's smoothing goes in closed form over each run of updates
// without a redraw. The masters' exponentials run only at the call's last update, with the full
// update, and the phases between are moved on by estimated increments. The phases and the
// smoothed drift then differ from the stepped ones by rounding alone.
void Engine::runSilenceClosedForm(int samples, double pitchFactor) noexcept
{
    const auto& s = settings;
    std::array<double, MasterOscillators::count> distance {};
    auto estimate = masters.driftEstimate(s);
    // A knob turned since the last exact update moves a master too far for the cubic: the first
    // update is then an exact one.
    bool exactFirst = !estimate.near(masters.driftSmooth);
    bool estimated = false; // the increments since the last update are those its cents give
    MasterOscillators::DriftRun run;
    int pending = 0;        // samples the generators are yet to move on by
    bool glideSeen = false; // the resonators' glide has been updated in this call
    // Resonator slots with a depth read their sources at the update, after its own sample's step.
    const bool resonatorsRead = s.rm1a != 0.0f || s.rm2a != 0.0f;
    static_assert(coefficientInterval == 16, "a quiet interval's draws are those of 16 samples");
    const auto nothing = [] {};
    for (int n = 0; n < samples;)
    {
        // Whole intervals within a run, with the glide at rest, the call's last update still
        // ahead and no wrap of the sample and hold due: nothing but the generator's jump over
        // the interval's draws once the update is found to draw no new target.
        if (coefCounter == 0 && !exactFirst && !resonatorsRead && glideSeen && common.resonatorGlideAtRest())
            while (n + coefficientInterval < samples
                   && mod.running.shPhase + (pending + coefficientInterval) * mod.shInc < 1.0)
            {
                Random atUpdate = rng;
                atUpdate.skip(1);
                if (masters.redrawDue(atUpdate))
                    break;
                rng.state = drawsOfAQuietInterval.multiplier * rng.state + drawsOfAQuietInterval.increment;
                run.step();
                estimated = false;
                pending += coefficientInterval;
                n += coefficientInterval;
            }
        const int length = std::min(samples - n, coefficientInterval - coefCounter);
        const bool last = n + coefficientInterval >= samples;
        const auto update = [&]
        {
            if (last || exactFirst)
            {
                masters.finishDriftRun(estimate, run, coefficientInterval, distance);
                updateCoefficients();
                glideSeen = true;
                if (!last)
                    estimate = masters.driftEstimate(s);
                exactFirst = false;
                estimated = false;
            }
            else
            {
                // A redraw ends the run: the update's own drift step then is the plain one.
                estimated = masters.redrawDue(rng);
                if (estimated)
                {
                    masters.finishDriftRun(estimate, run, coefficientInterval, distance);
                    masters.stepDrift(rng, sampleRate);
                }
                else
                {
                    rng.skip(MasterOscillators::count);
                    run.step();
                }
                // Without a resonator slot their targets stay put through the call, so a glide
                // found at rest by this call's update stays at rest (not one found at rest by an
                // earlier call: a knob may have moved since).
                if (resonatorsRead || !glideSeen || !common.resonatorGlideAtRest())
                    common.updateResonators(s, mod.values);
                glideSeen = true;
            }
        };
        if (coefCounter != 0)
            skipGenerators(length, nothing, pending);
        else if (!resonatorsRead)
            skipGenerators(length, update, pending);
        else
        {
            skipGenerators(1, nothing, pending);
            moveGeneratorsOn(pending);
            pending = 0;
            for (int source : { s.rm1s, s.rm2s })
                mod.values[(std::size_t) source] = currentSourceValue(source);
            update();
            if (length > 1)
                skipGenerators(length - 1, nothing, pending);
        }
        // An update in the run adds its travel when the run ends; its interval is a whole one,
        // since the call's last update is an exact one.
        if (estimated)
            masters.addEstimatedTravel(estimate, length, distance);
        else if (run.updates == 0)
            for (std::size_t p = 0; p < distance.size(); ++p)
                distance[p] += masters.inc[p] * length;
        coefCounter = (coefCounter + length) % coefficientInterval;
        n += length;
    }
    masters.finishDriftRun(estimate, run, coefficientInterval, distance);
    masters.travel(distance, pitchFactor);
    moveGeneratorsOn(pending);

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

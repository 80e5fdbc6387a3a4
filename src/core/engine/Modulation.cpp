#include "common/Lanes.h"

ZT_LANES_KERNELS

#include "Engine.h"
#include "MathConstants.h"

#include <algorithm>
#include <cmath>

namespace zt
{

namespace
{
constexpr double sampleHoldSmoothing = 0.02;
// The GEG's delay counts from the end of the shortest envelope time, so 0 means no delay.
constexpr double gegDelayOffsetSeconds = 0.002;
// The GEG releases to silence at -60 dB.
constexpr double gegFloor = 0.001;
} // namespace

void Engine::beginModulationBlock() noexcept
{
    const auto& s = settings;
    const double sr = sampleRate;
    const auto phaseStep = [sr](float rate) { return modulationRateHz(rate) / sr; };
    mod.mg1Inc = mg1IncCache(s.mg1f, sr, [&] { return phaseStep(s.mg1f); });
    mod.mg2Inc = mg2IncCache(s.mg2f, sr, [&] { return phaseStep(s.mg2f); });
    mod.shInc = shIncCache(s.shf, sr, [&] { return phaseStep(s.shf); });
    // MG2 fades in over five times its delay knob, or at once at the knob's minimum.
    mod.mg2FadeStep = s.mg2d > 0.001f ? 1.0 / (5.0 * (double) s.mg2d * sampleRate) : 1.0;
    mod.gegDelaySeconds = gegDelayCache(s.gegD, sr, [&] { return envelopeSeconds(s.gegD) - gegDelayOffsetSeconds; });
    // Pitch slots act with a squared law that keeps their sign, up to ±12 semitones each.
    pm1Depth = (double) s.pm1a * std::abs((double) s.pm1a) * 12.0;
    pm2Depth = (double) s.pm2a * std::abs((double) s.pm2a) * 12.0;
}

// A modulation source's value from the generators' state after this sample's step (the noise
// excepted, which the step leaves in its slot).
inline __attribute__((always_inline)) double Engine::currentSourceValue(int source) const noexcept
{
    const double phi1 = mod.running.mg1Phase;
    switch (source)
    {
        case srcMg1Tri: return mg1Triangle(phi1);
        case srcMg1Saw: return 2.0 * phi1 - 1.0;
        case srcMg1Ramp: return 1.0 - 2.0 * phi1;
        case srcMg1Square: return phi1 < 0.5 ? 1.0 : -1.0;
        case srcMg2: return mod.mg2Fade * std::sin(twoPi * mod.running.mg2Phase);
        case srcSampleHold: return mod.running.shSmooth;
        case srcGeg: return gegLevel;
        case srcNoise: return mod.values[srcNoise];
        case srcWheel: return std::clamp((double) settings.wheel + (double) settings.modWheel, -1.0, 1.0);
        default: return 0.0;
    }
}

namespace
{
// One sample of the free-running generators: MG1, MG2 and its fade, the noise and the sample and
// hold, on `g` (the engine's own state, or an idle stretch's copy of it in registers). Returns
// this sample's pink noise; without `wantPink` the filter states run on but their sum, which
// only a reader of the noise needs, is left out (and 0 returned).
template <bool wantPink>
inline __attribute__((always_inline)) double stepGenerators(ModulationGenerators::Running& g,
                                                            const ModulationGenerators& rates, double& mg2Fade,
                                                            Random& rng, int shSrc) noexcept
{
    g.mg1Phase += rates.mg1Inc;
    if (g.mg1Phase >= 1.0)
        g.mg1Phase -= 1.0;
    g.mg2Phase += rates.mg2Inc;
    if (g.mg2Phase >= 1.0)
        g.mg2Phase -= 1.0;

    if (mg2Fade < 1.0)
        mg2Fade = std::min(mg2Fade + rates.mg2FadeStep, 1.0);

    // Pink noise from one white draw, by Paul Kellet's refined filter:
    //   b0 = 0.99886 b0 + 0.0555179 w     b1 = 0.99332 b1 + 0.0750759 w
    //   b2 = 0.969 b2 + 0.153852 w        b3 = 0.8665 b3 + 0.3104856 w
    //   b4 = 0.55 b4 + 0.5329522 w        b5 = -0.7616 b5 - 0.016898 w
    //   pink = 0.11 (b0 + b1 + b2 + b3 + b4 + b5 + b6 + 0.5362 w), then b6 = 0.115926 w.
    // b5's difference is the sum with the negated product, the same bits.
    using V = Lanes<2>::Value;
    constexpr V keep[3] = { { 0.99886, 0.99332 }, { 0.969, 0.8665 }, { 0.55, -0.7616 } };
    constexpr V gain[3] = { { 0.0555179, 0.0750759 }, { 0.153852, 0.3104856 }, { 0.5329522, -0.016898 } };
    const double white = rng.bipolar();
    const V w = splatLanes<V>(white);
    auto& b = g.pink;
    for (int i = 0; i < 3; ++i)
        b[i] = keep[i] * b[i] + gain[i] * w;
    double pink = 0.0;
    if constexpr (wantPink)
        pink = 0.11 * (b[0][0] + b[0][1] + b[1][0] + b[1][1] + b[2][0] + b[2][1] + g.pink6 + 0.5362 * white);
    g.pink6 = 0.115926 * white;

    g.shPhase += rates.shInc;
    if (g.shPhase >= 1.0)
    {
        g.shPhase -= 1.0;
        g.shHeld = shSrc == 1 ? mg1Triangle(g.mg1Phase) : white;
    }
    g.shSmooth += (g.shHeld - g.shSmooth) * sampleHoldSmoothing;
    return pink;
}
} // namespace

// One sample of the GEG on `stage`, `level` and `timer` (the engine's own, or an idle stretch's
// copies).
inline __attribute__((always_inline)) void Engine::stepGeg(int& stage, double& level, double& timer) const noexcept
{
    const auto& s = settings;
    switch (stage)
    {
        case gegDelay:
            timer += 1.0 / sampleRate;
            if (timer >= mod.gegDelaySeconds)
                stage = gegAttack;
            break;
        case gegAttack:
            level += (1.25 - level) * mod.gegAtkCoef;
            if (level >= 1.0)
            {
                level = 1.0;
                stage = (!s.gegAuto && gateHeld) ? gegSustain : gegRelease;
            }
            break;
        case gegRelease:
            level -= mod.gegRelCoef * level;
            if (level < gegFloor)
            {
                level = 0.0;
                timer = 0.0;
                // Auto-repeat: the cycle starts over by itself.
                stage = s.gegAuto ? gegDelay : gegIdle;
            }
            break;
        case gegSustain:
            if (!s.hold && !gateHeld)
                stage = gegRelease;
            break;
        default: break;
    }
}

// Inlined into the callers below, this file's only ones.
inline __attribute__((always_inline)) void Engine::runModulation(bool fillAll) noexcept
{
    const double pink = stepGenerators<true>(mod.running, mod, mg2Fade, rng, settings.shSrc);
    stepGeg(gegStage, gegLevel, gegTimer);
    publishSources(pink, fillAll);
}

// The source values after a sample's step. An idle engine fills in only the sources that its
// running state reads (the pitch slots, and the resonator slots at the sub-rate update), a
// sounding one with sparse keys only those some slot reads; the rest can be had from sourceValue().
inline __attribute__((always_inline)) void Engine::publishSources(double pink, bool fillAll) noexcept
{
    const auto& s = settings;
    auto& m = mod.values;
    m[srcNoise] = pink;    // the one value that cannot be recomputed from the state afterwards
    mod.mg2Fade = mg2Fade; // a key-on may reset the engine's before the value is read
    mod.stale = !fillAll || sparseKeys;
    if (!fillAll)
    {
        for (int source : { s.pm1s, s.pm2s })
            m[(std::size_t) source] = currentSourceValue(source);
        if (coefCounter == 0)
            for (int source : { s.rm1s, s.rm2s })
                m[(std::size_t) source] = currentSourceValue(source);
        return;
    }
    if (sparseKeys)
    {
        // What sounding keys read: the pitch, pulse-width, VCA and AM slots every sample, the
        // cutoff and resonator slots at the sub-rate update. A slot at zero depth adds a zero
        // whatever its (finite) source value, so its source is left as it was.
        const auto fill = [&](bool read, int source)
        {
            if (read)
                m[(std::size_t) source] = currentSourceValue(source);
        };
        fill(pm1Depth != 0.0, s.pm1s);
        fill(pm2Depth != 0.0, s.pm2s);
        fill(s.pwma != 0.0f, s.pwms);
        fill(s.v1s != srcGeg && std::abs(s.v1a) > 0.000001f, s.v1s);
        fill(s.amD > 0.0f, s.amSrc);
        if (coefCounter == 0)
        {
            fill(s.cm1a != 0.0f, s.cm1s);
            fill(s.cm2a != 0.0f, s.cm2s);
            fill(s.rm1a != 0.0f, s.rm1s);
            fill(s.rm2a != 0.0f, s.rm2s);
        }
        return;
    }
    // Spelt out, so that each call folds to its one case.
    m[srcOff] = 0.0;
    m[srcMg1Tri] = currentSourceValue(srcMg1Tri);
    m[srcMg1Saw] = currentSourceValue(srcMg1Saw);
    m[srcMg1Ramp] = currentSourceValue(srcMg1Ramp);
    m[srcMg1Square] = currentSourceValue(srcMg1Square);
    m[srcMg2] = currentSourceValue(srcMg2);
    m[srcSampleHold] = currentSourceValue(srcSampleHold);
    m[srcGeg] = currentSourceValue(srcGeg);
    m[srcWheel] = currentSourceValue(srcWheel);
}

double Engine::sourceValue(int source) const noexcept
{
    return currentSourceValue(source);
}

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
            stepGenerators<false>(running, mod, fade, random, shSrc);
            if constexpr (gegRuns)
                stepGeg(stage, level, timer);
        }
        const double pink = stepGenerators<true>(running, mod, fade, random, shSrc);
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

double Engine::vcaModulation() const noexcept
{
    const auto& s = settings;
    if (s.v1s == srcOff || !(std::abs(s.v1a) > 0.000001f))
        return 1.0;
    // The GEG is unipolar already; every other source is mapped from -1..1 onto 0..1.
    const double e = s.v1s == srcGeg ? gegLevel : (mod.values[(std::size_t) s.v1s] + 1.0) / 2.0;
    const double depth = std::abs((double) s.v1a);
    return s.v1a > 0.0f ? e * depth + (1.0 - depth) : 1.0 - e * depth;
}

double Engine::amplitudeModulation() const noexcept
{
    const auto& s = settings;
    if (!(s.amD > 0.0f))
        return 1.0;
    return 1.0 - 0.5 * (double) s.amD * (1.0 - mod.values[(std::size_t) s.amSrc]);
}

} // namespace zt

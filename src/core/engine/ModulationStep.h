#pragma once

// One sample of the modulation generators and the GEG, and the source values they publish. The
// engine's per-sample path (IdlePath.cpp, runningStep), its idle stretches and its few-key
// stretches (SoleStretch.cpp) run these inside their loops, so they are defined here, always
// inlined, for the files that use them; nothing else includes this header.

#include "Engine.h"
#include "MathConstants.h"

#include <algorithm>
#include <cmath>

namespace zt
{

namespace modulation_step
{
constexpr double sampleHoldSmoothing = 0.02;
// The GEG releases to silence at -60 dB.
constexpr double gegFloor = 0.001;
} // namespace modulation_step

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

namespace modulation_step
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
} // namespace modulation_step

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
            if (level < modulation_step::gegFloor)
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

// `samples` (at least one) steps of the generators, and of the GEG when `gegRuns`, on copies held
// in registers and stored back at the end; returns the last step's pink noise, the only one whose
// sum is taken, for a stretch in which nothing reads the sources before its last sample.
template <bool gegRuns>
inline __attribute__((always_inline)) double Engine::stepModulationUnread(int samples) noexcept
{
    const int shSrc = settings.shSrc;
    auto running = mod.running;
    double fade = mg2Fade;
    Random random = rng;
    int stage = gegStage;
    double level = gegLevel, timer = gegTimer;
    for (int n = 1; n < samples; ++n)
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
    return pink;
}

inline __attribute__((always_inline)) void Engine::runModulation(bool fillAll) noexcept
{
    const double pink = modulation_step::stepGenerators<true>(mod.running, mod, mg2Fade, rng, settings.shSrc);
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
    if (sparseKeys && leanRunning)
    {
        // The sources of the sparse fill below, gathered for the render call (readSources).
        for (std::uint32_t read = sourcesRead[coefCounter == 0 ? 1 : 0]; read != 0; read &= read - 1)
        {
            const int source = __builtin_ctz(read);
            m[(std::size_t) source] = currentSourceValue(source);
        }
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

} // namespace zt

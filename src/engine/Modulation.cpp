#include "Engine.h"
#include "Lanes.h"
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
    mod.mg1Inc = modulationRateHz(s.mg1f) / sampleRate;
    mod.mg2Inc = modulationRateHz(s.mg2f) / sampleRate;
    mod.shInc = modulationRateHz(s.shf) / sampleRate;
    // MG2 fades in over five times its delay knob, or at once at the knob's minimum.
    mod.mg2FadeStep = s.mg2d > 0.001f ? 1.0 / (5.0 * (double) s.mg2d * sampleRate) : 1.0;
    mod.gegDelaySeconds = envelopeSeconds(s.gegD) - gegDelayOffsetSeconds;
    // Pitch slots act with a squared law that keeps their sign, up to ±12 semitones each.
    pm1Depth = (double) s.pm1a * std::abs((double) s.pm1a) * 12.0;
    pm2Depth = (double) s.pm2a * std::abs((double) s.pm2a) * 12.0;
}

// A modulation source's value from the generators' state after this sample's step (the noise
// excepted, which the step leaves in its slot).
inline __attribute__((always_inline)) double Engine::currentSourceValue(int source) const noexcept
{
    const double phi1 = mod.mg1Phase;
    switch (source)
    {
        case srcMg1Tri:     return mg1Triangle(phi1);
        case srcMg1Saw:     return 2.0 * phi1 - 1.0;
        case srcMg1Ramp:    return 1.0 - 2.0 * phi1;
        case srcMg1Square:  return phi1 < 0.5 ? 1.0 : -1.0;
        case srcMg2:        return mod.mg2Fade * std::sin(twoPi * mod.mg2Phase);
        case srcSampleHold: return mod.shSmooth;
        case srcGeg:        return gegLevel;
        case srcNoise:      return mod.values[srcNoise];
        case srcWheel:      return std::clamp((double) settings.wheel + (double) settings.modWheel, -1.0, 1.0);
        default:            return 0.0;
    }
}

// Inlined into the two callers below, this file's only ones.
inline __attribute__((always_inline)) void Engine::runModulation(bool fillAll) noexcept
{
    const auto& s = settings;

    mod.mg1Phase += mod.mg1Inc;
    if (mod.mg1Phase >= 1.0)
        mod.mg1Phase -= 1.0;
    mod.mg2Phase += mod.mg2Inc;
    if (mod.mg2Phase >= 1.0)
        mod.mg2Phase -= 1.0;

    if (mg2Fade < 1.0)
        mg2Fade = std::min(mg2Fade + mod.mg2FadeStep, 1.0);

    // Pink noise from one white draw, by Paul Kellet's refined filter.
    const double white = rng.bipolar();
    auto& b = mod.pink;
    b[0] = 0.99886 * b[0] + 0.0555179 * white;
    b[1] = 0.99332 * b[1] + 0.0750759 * white;
    b[2] = 0.969 * b[2] + 0.153852 * white;
    b[3] = 0.8665 * b[3] + 0.3104856 * white;
    b[4] = 0.55 * b[4] + 0.5329522 * white;
    b[5] = -0.7616 * b[5] - 0.016898 * white;
    const double pink = 0.11 * (b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362 * white);
    b[6] = 0.115926 * white;

    const double triangle = mg1Triangle(mod.mg1Phase);
    mod.shPhase += mod.shInc;
    if (mod.shPhase >= 1.0)
    {
        mod.shPhase -= 1.0;
        mod.shHeld = s.shSrc == 1 ? triangle : white;
    }
    mod.shSmooth += (mod.shHeld - mod.shSmooth) * sampleHoldSmoothing;

    switch (gegStage)
    {
        case gegDelay:
            gegTimer += 1.0 / sampleRate;
            if (gegTimer >= mod.gegDelaySeconds)
                gegStage = gegAttack;
            break;
        case gegAttack:
            gegLevel += (1.25 - gegLevel) * mod.gegAtkCoef;
            if (gegLevel >= 1.0)
            {
                gegLevel = 1.0;
                gegStage = (!s.gegAuto && anyGate()) ? gegSustain : gegRelease;
            }
            break;
        case gegRelease:
            gegLevel -= mod.gegRelCoef * gegLevel;
            if (gegLevel < gegFloor)
            {
                gegLevel = 0.0;
                gegTimer = 0.0;
                // Auto-repeat: the cycle starts over by itself.
                gegStage = s.gegAuto ? gegDelay : gegIdle;
            }
            break;
        case gegSustain:
            if (!s.hold && !anyGate())
                gegStage = gegRelease;
            break;
        default:
            break;
    }

    // An idle engine fills in only the sources that its running state reads (the pitch slots,
    // and the resonator slots at the sub-rate update); the rest can be had from sourceValue().
    auto& m = mod.values;
    m[srcNoise] = pink; // the one value that cannot be recomputed from the state afterwards
    mod.mg2Fade = mg2Fade; // a key-on may reset the engine's before the value is read
    mod.stale = !fillAll;
    if (!fillAll)
    {
        for (int source : { s.pm1s, s.pm2s })
            m[(std::size_t) source] = currentSourceValue(source);
        if (coefCounter == 0)
            for (int source : { s.rm1s, s.rm2s })
                m[(std::size_t) source] = currentSourceValue(source);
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

// An idle engine: kept in this file, beside the generators, so the loop runs them inline; with
// AVX2 where the processor has it, which the compiler then uses for the masters and the pink
// noise filter (same bits: nothing is reordered or fused).
void Engine::runSilence(int samples) noexcept
{
    if (useWideLanes)
    {
        runSilenceWide(samples);
        return;
    }
    for (int n = 0; n < samples; ++n)
    {
        runningStep(true);
        common.skipSilentSample();
    }
}

ZT_LANES_AVX2 void Engine::runSilenceWide(int samples) noexcept
{
    for (int n = 0; n < samples; ++n)
    {
        runningStep(true);
        common.skipSilentSample();
    }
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

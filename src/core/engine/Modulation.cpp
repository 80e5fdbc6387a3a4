// The modulation generators' block set-up and the readers of their values; one sample of them is
// in ModulationStep.h.

#include "common/Lanes.h"

ZT_LANES_KERNELS

#include "Engine.h"
#include "ModulationStep.h"

#include <cmath>

namespace zt
{

namespace
{
// The GEG's delay counts from the end of the shortest envelope time, so 0 means no delay.
constexpr double gegDelayOffsetSeconds = 0.002;
} // namespace

void Engine::beginModulationBlock() noexcept
{
    const auto& s = settings;
    const double sr = sampleRate;
    settingsCoefficientsTaken = false;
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
    readSources();
}

void Engine::readSources() noexcept
{
    // As publishSources' sparse fill decides them, from settings that stand still through the
    // render call: the sources read every sample, and those read at the sub-rate update too.
    const auto& s = settings;
    std::uint32_t each = 0, atUpdate = 0;
    const auto read = [](std::uint32_t& sources, bool reads, int source)
    {
        if (reads)
            sources |= 1u << source;
    };
    read(each, pm1Depth != 0.0, s.pm1s);
    read(each, pm2Depth != 0.0, s.pm2s);
    read(each, s.pwma != 0.0f, s.pwms);
    read(each, s.v1s != srcGeg && std::abs(s.v1a) > 0.000001f, s.v1s);
    read(each, s.amD > 0.0f, s.amSrc);
    read(atUpdate, s.cm1a != 0.0f, s.cm1s);
    read(atUpdate, s.cm2a != 0.0f, s.cm2s);
    read(atUpdate, s.rm1a != 0.0f, s.rm1s);
    read(atUpdate, s.rm2a != 0.0f, s.rm2s);
    sourcesRead = { each, each | atUpdate };
}

double Engine::sourceValue(int source) const noexcept
{
    return currentSourceValue(source);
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

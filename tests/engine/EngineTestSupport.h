#pragma once

#include "engine/Engine.h"
#include "engine/SoftClip.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zt::test
{

struct Stereo
{
    std::vector<float> left, right;
};

// A prepared engine with the sources of run-to-run variation switched off: no drift, no ensemble.
inline std::unique_ptr<Engine> makeEngine(double sampleRate = 48000.0)
{
    auto engine = std::make_unique<Engine>();
    engine->settings.drift = 0.0f;
    engine->settings.ensOn = false;
    engine->prepare(sampleRate);
    return engine;
}

inline Stereo render(Engine& engine, int samples, int blockSize = 512)
{
    Stereo out { std::vector<float>((size_t) samples), std::vector<float>((size_t) samples) };
    for (int done = 0; done < samples; done += blockSize)
    {
        const int n = std::min(blockSize, samples - done);
        engine.render(out.left.data() + done, out.right.data() + done, n);
    }
    return out;
}

inline int secondsToSamples(const Engine& engine, double seconds)
{
    return (int) std::lround(seconds * engine.sampleRate);
}

// Renders one sample at a time until `done` holds; returns the samples rendered, or -1 if it never did.
inline int renderUntil(Engine& engine, const std::function<bool()>& done, int maxSamples)
{
    float l = 0.0f, r = 0.0f;
    for (int n = 1; n <= maxSamples; ++n)
    {
        engine.render(&l, &r, 1);
        if (done())
            return n;
    }
    return -1;
}

// Frequency of a near-sinusoidal signal from its interpolated upward zero crossings.
inline double measureFrequency(const std::vector<float>& x, double sampleRate, size_t skip)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t n = skip + 1; n < x.size(); ++n)
    {
        if (x[n - 1] < 0.0f && x[n] >= 0.0f)
        {
            const double t = (double) (n - 1) + (double) x[n - 1] / ((double) x[n - 1] - (double) x[n]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * sampleRate / (last - first);
}

inline double cents(double measured, double expected)
{
    return 1200.0 * std::log2(measured / expected);
}

inline double rms(const std::vector<float>& x, size_t from = 0)
{
    double sum = 0.0;
    for (size_t n = from; n < x.size(); ++n)
        sum += (double) x[n] * x[n];
    return x.size() > from ? std::sqrt(sum / (double) (x.size() - from)) : 0.0;
}

// Inverse of the soft clip inside (-1, 1), by bisection: recovers the level before the final clip.
inline double unclip(double y)
{
    double lo = -3.0, hi = 3.0;
    for (int i = 0; i < 100; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (sat(mid) < y ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

// The engine's generator replayed by hand at 48 kHz, from a fresh prepare: the twelve phase
// draws, then per sample the noise draw followed, every 16th sample, by the drift update of each
// master (one draw, and a second for the new target when it redraws).
struct GeneratorReplay
{
    std::uint32_t state = 22222;
    int sample = 0;
    int redraws = 0;
    std::array<double, 12> driftTarget {}, driftSmooth {};

    GeneratorReplay()
    {
        for (int p = 0; p < 12; ++p)
            uniform();
    }
    double uniform()
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / 16777216.0;
    }
    // One sample's draws; returns its white noise.
    double nextSample()
    {
        const double white = 2.0 * uniform() - 1.0;
        if (sample++ % 16 == 0)
            for (size_t p = 0; p < 12; ++p)
            {
                if (uniform() < 16.0 / (1.7 * 48000.0))
                {
                    driftTarget[p] = 2.0 * uniform() - 1.0;
                    ++redraws;
                }
                driftSmooth[p] += (driftTarget[p] - driftSmooth[p]) * 0.0006;
            }
        return white;
    }
};

} // namespace zt::test

#pragma once

// Signals and measurements shared by the effect-chain tests.

#include "fx/FxShared.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fxtest
{

constexpr double pi = 3.14159265358979323846;

// The equaliser switched on with these gains (dB) and mid-frequency controls.
inline zt::FxSettings equaliser(float bass, float treble, float lowMidGain, float lowMidFrequency, float highMidGain,
                                float highMidFrequency)
{
    zt::FxSettings s;
    s.eqOn = true;
    s.eqBass = bass;
    s.eqTreb = treble;
    s.eqLmG = lowMidGain;
    s.eqLmF = lowMidFrequency;
    s.eqHmG = highMidGain;
    s.eqHmF = highMidFrequency;
    return s;
}

// Deterministic white noise in [-amplitude, amplitude), the same on every machine.
inline std::vector<float> noise(int count, float amplitude = 0.5f, std::uint32_t seed = 12345u)
{
    std::vector<float> out((size_t) count);
    for (auto& x : out)
    {
        seed = seed * 1664525u + 1013904223u;
        x = amplitude * ((float) (seed >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

inline std::vector<float> sine(int count, double frequency, double sampleRate, float amplitude)
{
    std::vector<float> out((size_t) count);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (float) (amplitude * std::sin(2.0 * pi * frequency * (double) i / sampleRate));
    return out;
}

// Amplitude of one frequency component over samples [from, end) (a single DFT bin).
template <typename Sample>
double amplitudeAt(const std::vector<Sample>& signal, double frequency, double sampleRate, size_t from)
{
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < signal.size(); ++i)
    {
        const double phase = 2.0 * pi * frequency * (double) i / sampleRate;
        re += (double) signal[i] * std::cos(phase);
        im += (double) signal[i] * std::sin(phase);
    }
    return 2.0 * std::hypot(re, im) / (double) (signal.size() - from);
}

struct StereoOut
{
    std::vector<double> left, right;
};

// Runs one stage alone at full strength, as the chain would, over the whole signal taken as one
// block: prepared at the rate, block constants from the settings, chunks of maxChunk samples.
template <typename Stage, typename Sample>
StereoOut runStage(Stage& stage, double sampleRate, const zt::FxSettings& settings, const std::vector<Sample>& left,
                   const std::vector<Sample>& right)
{
    stage.prepare(sampleRate);
    stage.beginBlock(settings);
    StereoOut out { std::vector<double>(left.begin(), left.end()), std::vector<double>(right.begin(), right.end()) };
    for (size_t done = 0; done < out.left.size(); done += (size_t) zt::maxChunk)
    {
        const int count = (int) std::min((size_t) zt::maxChunk, out.left.size() - done);
        stage.process(out.left.data() + done, out.right.data() + done, count);
    }
    return out;
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

} // namespace fxtest

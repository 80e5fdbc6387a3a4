// The engine's divider arithmetic against a slow, literal evaluation of the same waveform
// formulas, one key at a time with floor-based fractions: the shared, branch-free stage
// computation must give the very same numbers.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace zt::test
{
namespace
{

double refFrac(double x)
{
    return x - std::floor(x);
}

double refBlep(double t, double dt)
{
    if (t < dt)
    {
        const double x = t / dt;
        return 2.0 * x - x * x - 1.0;
    }
    if (t > 1.0 - dt)
    {
        const double x = (t - 1.0) / dt;
        return x * x + 2.0 * x + 1.0;
    }
    return 0.0;
}

double refSquare(double t, double dt)
{
    return (t < 0.5 ? 1.0 : -1.0) + refBlep(t, dt) - refBlep(refFrac(t + 0.5), dt);
}

double refPulse(double t, double dt, double width)
{
    return (t < width ? 1.0 : -1.0) + refBlep(t, dt) - refBlep(refFrac(t - width), dt);
}

// One key of octave `octave` from its master's phase and increment.
double reference(int wave, double masterPhase, double masterInc, int octave, int n, double width)
{
    const double v = refFrac(masterPhase * std::exp2(octave));
    const double u = masterInc * std::exp2(octave);
    auto stagePhase = [&](int j) { return refFrac(std::exp2(j) * v); };
    auto stageInc = [&](int j) { return std::exp2(j) * u; };
    switch (wave)
    {
        case waveTriangle:
        {
            double t = 0.0;
            for (int j = 1; j < n; ++j)
            {
                const double x =
                    stageInc(j) >= 0.5 ? 0.5 : (1.0 - refSquare(stagePhase(j), stageInc(j)) * refSquare(v, u)) / 2.0;
                t += std::exp2(-j) * x;
            }
            return 2.0 * t / (1.0 - std::exp2(1 - n)) - 1.0;
        }
        case waveSawtooth:
        {
            double s = 0.0;
            for (int j = 0; j < n; ++j)
            {
                const double b = stageInc(j) >= 0.5 ? 0.5 : (1.0 - refSquare(stagePhase(j), stageInc(j))) / 2.0;
                s += std::exp2(-(j + 1)) * b;
            }
            return 2.0 * s - (1.0 - std::exp2(-n));
        }
        case waveSquare: return 0.75 * refSquare(v, u);
        case wavePulse25: return 0.8 * refPulse(v, u, 0.25);
        case wavePulse12: return 0.85 * refPulse(v, u, 0.125);
        default: return 0.8 * refPulse(v, u, width);
    }
}

// Whether the key's own square is rounding one of its edges, where the triangle deliberately
// differs from the plain product of band-limited squares (it keeps its peaks).
bool onOwnEdge(double masterPhase, double masterInc, int octave)
{
    const double v = refFrac(masterPhase * std::exp2(octave));
    const double u = masterInc * std::exp2(octave);
    return refSquare(v, u) != (v < 0.5 ? 1.0 : -1.0);
}

TEST(DividerReference, EveryWaveMatchesTheLiteralFormulas)
{
    std::mt19937 random(1977);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int compared = 0, edgeSamples = 0;
    for (int trial = 0; trial < 20000; ++trial)
    {
        const double phase = unit(random);
        // Master increments from deep bass to well past Nyquist for the higher stages.
        const double inc = std::exp2(-14.0 + 11.0 * unit(random));
        const int octave = trial % 4;
        for (int grain : { -1, 0, 1 })
        {
            const int n = dividerStages(octave, grain);
            const double width = pwmWidth(unit(random), n);
            for (int wave = 0; wave < 6; ++wave)
            {
                const double expected = reference(wave, phase, inc, octave, n, width);
                const double actual = rawKeyWaveform(wave, phase, inc, octave, n, width);
                if (wave == waveTriangle && onOwnEdge(phase, inc, octave))
                {
                    ++edgeSamples;
                    continue;
                }
                ASSERT_EQ(actual, expected) << "wave " << wave << " phase " << phase << " inc " << inc << " octave "
                                            << octave << " stages " << n;
                ++compared;
            }
        }
    }
    EXPECT_GT(edgeSamples, 100) << "the sweep reaches the edges";
    EXPECT_GT(compared, 300000);
}

} // namespace
} // namespace zt::test

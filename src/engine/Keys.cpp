#include "Engine.h"

#include <algorithm>
#include <cmath>

namespace zt
{

namespace
{
// The attack overshoots its target so it arrives at full level in finite time.
constexpr double attackTarget = 1.25;
// Below -80 dB a releasing key falls silent and stops costing anything.
constexpr double releaseFloor = 0.0001;
// Each half of the keyboard is scaled so a full chord stays well inside the common section.
constexpr double busGain = 0.2;
} // namespace

void Engine::updateKeyCoefficients() noexcept
{
    const auto& s = settings;
    const auto& m = mod.values;
    // The cutoff knob spans 30 Hz to about 21.7 kHz; each cutoff slot moves it by up to ±4 octaves.
    const double base = std::log2(30.0) + 9.5 * (double) s.fc + 4.0 * (double) s.cm1a * m[(std::size_t) s.cm1s]
                        + 4.0 * (double) s.cm2a * m[(std::size_t) s.cm2s];
    const double nyquistGuard = 0.45 * sampleRate;

    for (int k = 0; k < numKeys; ++k)
    {
        if (envStage[(std::size_t) k] == envIdle)
            continue;
        const int octave = k / 12;
        const double balance = k >= keysPerHalf ? (double) s.fbal : -(double) s.fbal;
        // Keyboard following in whole octaves, plus up to ±5 octaves of envelope sweep.
        double f = std::exp2(base + octave + balance + 5.0 * (double) s.egInt * envLevel[(std::size_t) k]);
        f = f < 20.0 ? 20.0 : std::min(f, nyquistGuard);
        keyFilters[(std::size_t) k].setCutoff(f, feedbackGain, sampleRate);
    }
}

double Engine::renderKeys() noexcept
{
    const auto& s = settings;
    const bool staircase = s.wave == waveTriangle || s.wave == waveSawtooth;

    std::array<int, 4> stages {};
    for (int o = 0; o < 4; ++o)
        stages[(std::size_t) o] = dividerStages(o, s.dividerOffset);

    // Each pitch class's chain is computed once, as far up as its highest sounding key reaches.
    std::array<int, MasterOscillators::count> chainLength {};
    for (int k = 0; k < numKeys; ++k)
    {
        if (envStage[(std::size_t) k] == envIdle)
            continue;
        const int octave = k / 12;
        const int needed = octave + (staircase ? stages[(std::size_t) octave] : 1);
        auto& length = chainLength[(std::size_t) (k % 12)];
        length = std::max(length, needed);
    }
    for (int p = 0; p < MasterOscillators::count; ++p)
        if (chainLength[(std::size_t) p] > 0)
            chains[(std::size_t) p].compute(masters.phase[(std::size_t) p], masters.incEff[(std::size_t) p],
                                            chainLength[(std::size_t) p]);

    std::array<double, 4> widths {};
    if (s.wave == wavePwm)
    {
        const double width = (double) s.pw + 0.45 * (double) s.pwma * mod.values[(std::size_t) s.pwms];
        for (int o = 0; o < 4; ++o)
            widths[(std::size_t) o] = pwmWidth(width, stages[(std::size_t) o]);
    }

    double lower = 0.0, upper = 0.0;
    for (int k = 0; k < numKeys; ++k)
    {
        auto& stage = envStage[(std::size_t) k];
        if (stage == envIdle)
            continue;

        double& level = envLevel[(std::size_t) k];
        if (stage == envAttack)
        {
            level += (attackTarget - level) * atkCoef;
            if (level >= 1.0)
            {
                level = 1.0;
                stage = envDecay;
            }
        }
        else if (stage == envDecay)
        {
            level += ((double) s.sus - level) * decCoef;
        }
        else
        {
            level -= relCoef * level;
            if (level < releaseFloor)
            {
                level = 0.0;
                stage = envIdle;
                continue;
            }
        }

        const int octave = k / 12;
        const double x = keyWaveform(chains[(std::size_t) (k % 12)], s.wave, octave, stages[(std::size_t) octave],
                                     widths[(std::size_t) octave]);
        const double y = keyFilters[(std::size_t) k].process(x, feedbackGain) * level;
        if (k < keysPerHalf)
            lower += y;
        else
            upper += y;
    }

    // Positive balance fades the lower half out, negative the upper half.
    return (lower * std::min(1.0 - (double) s.kbal, 1.0) + upper * std::min(1.0 + (double) s.kbal, 1.0)) * busGain;
}

} // namespace zt

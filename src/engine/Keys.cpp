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
        const int octave = k / keysPerOctave;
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

    // Envelopes first: a key whose release ends this sample produces nothing.
    std::array<std::uint8_t, numKeys> sounding {};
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
        sounding[(std::size_t) k] = 1;
    }

    const double pwmTarget = (double) s.pw + 0.45 * (double) s.pwma * mod.values[(std::size_t) s.pwms];
    renderKeyWaveforms(masters, dividers, s.wave, s.dividerOffset, pwmTarget, sounding, keyWave);

    double lower = 0.0, upper = 0.0;
    for (int k = 0; k < numKeys; ++k)
    {
        if (!sounding[(std::size_t) k])
            continue;
        const double y = keyFilters[(std::size_t) k].process(keyWave[(std::size_t) k], feedbackGain)
                         * envLevel[(std::size_t) k];
        if (k < keysPerHalf)
            lower += y;
        else
            upper += y;
    }

    // Positive balance fades the lower half out, negative the upper half.
    return (lower * std::min(1.0 - (double) s.kbal, 1.0) + upper * std::min(1.0 + (double) s.kbal, 1.0)) * busGain;
}

} // namespace zt

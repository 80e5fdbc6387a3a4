#include "Oscillators.h"

#include <algorithm>
#include <cmath>

namespace zt
{

namespace
{
// On average a master picks a new drift target every 1.7 seconds.
constexpr double driftRedrawSeconds = 1.7;
constexpr double driftSmoothing = 0.0006;
constexpr int updateInterval = 16;
} // namespace

void MasterOscillators::seedPhases(Random& rng) noexcept
{
    for (auto& p : phase)
        p = rng.uniform();
}

void MasterOscillators::clearDrift() noexcept
{
    driftTarget.fill(0.0);
    driftSmooth.fill(0.0);
}

void MasterOscillators::updateIncrements(const EngineSettings& s, Random& rng, double sampleRate) noexcept
{
    const double redrawChance = updateInterval / (driftRedrawSeconds * sampleRate);
    for (int p = 0; p < count; ++p)
    {
        if (rng.uniform() < redrawChance)
            driftTarget[(size_t) p] = rng.bipolar();
        driftSmooth[(size_t) p] += (driftTarget[(size_t) p] - driftSmooth[(size_t) p]) * driftSmoothing;

        const double cents = 6.0 * (double) s.drift * driftSmooth[(size_t) p] + 50.0 * (double) s.temper[(size_t) p]
                             + 100.0 * (double) s.tune + 1200.0 * (double) s.octave;
        // Master p sits at the pitch of key p: C2 is 33 semitones below A4.
        inc[(size_t) p] = 440.0 * std::exp2(cents / 1200.0 + (p - 33) / 12.0) / sampleRate;
    }
}

void MasterOscillators::advance(double pitchFactor) noexcept
{
    for (int p = 0; p < count; ++p)
    {
        incEff[(size_t) p] = inc[(size_t) p] * pitchFactor;
        phase[(size_t) p] += incEff[(size_t) p];
        if (phase[(size_t) p] >= 1.0)
            phase[(size_t) p] -= 1.0;
    }
}

double pitchModulationFactor(double semitones) noexcept
{
    return std::abs(semitones) < 1e-12 ? 1.0 : std::exp2(semitones / 12.0);
}

namespace
{
// frac() for arguments known to lie in [0, 2) and in (-1, 1): the same result without a floor,
// and without a branch (the higher divider stages wrap too often for one to predict well).
inline double fracBelowTwo(double x) noexcept
{
    return x - (double) (x >= 1.0);
}
inline double fracAboveMinusOne(double x) noexcept
{
    return x + (double) (x < 0.0);
}

// +1 in the first half of the cycle, -1 in the second.
inline double plainSquare(double t) noexcept
{
    return 1.0 - 2.0 * (double) (t >= 0.5);
}

// Band-limited pulse of duty `width`, +1 while the phase is below it.
inline double bandLimitedPulse(double t, double dt, double width) noexcept
{
    return 1.0 - 2.0 * (double) (t >= width) + blep(t, dt) - blep(fracAboveMinusOne(t - width), dt);
}

// Exact powers of two, 2^-i for the stage counts in use.
constexpr std::array<double, 9> inversePowersOfTwo { 1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125,
                                                     0.00390625 };
} // namespace

void DividerChain::compute(double masterPhase, double masterInc, int stageCount) noexcept
{
    double v = masterPhase;
    double u = masterInc;
    for (int a = 0; a < stageCount; ++a)
    {
        phase[(size_t) a] = v;
        inc[(size_t) a] = u;
        naive[(size_t) a] = plainSquare(v);
        wrapStep[(size_t) a] = blep(v, u);
        square[(size_t) a] = naive[(size_t) a] + wrapStep[(size_t) a] - blep(fracBelowTwo(v + 0.5), u);
        bit[(size_t) a] = u >= 0.5 ? 0.5 : (1.0 - square[(size_t) a]) / 2.0;
        // Doubling and taking the fraction are exact, so stage a is frac(2^a × master phase).
        v = fracBelowTwo(2.0 * v);
        u = 2.0 * u;
    }
}

int dividerStages(int octave, int dividerOffset) noexcept
{
    return std::clamp(standardDividerStages[(size_t) octave] + dividerOffset, 2, 7);
}

double pwmWidth(double width, int stages) noexcept
{
    const double steps = 1.0 / inversePowersOfTwo[(size_t) stages];
    const double step = 1.0 / steps;
    return std::clamp(std::round(width * steps) / steps, step, 1.0 - step);
}

namespace
{
// Staircase triangle: the exclusive-or of every higher stage with the key's own stage folds the
// rising staircase into a falling one in the second half of the cycle.
//
// At the key's own edges every higher stage flips too, so the exclusive-or does not change there.
// Multiplying two band-limited squares would still round both edges and notch the triangle's
// peaks by more than half its height for a sample or two; so while the key's own square is on an
// edge, the higher stage's coinciding edge is left unrounded and the key's plain square used.
double staircaseTriangle(const DividerChain& chain, int octave, int stages) noexcept
{
    const auto o = (size_t) octave;
    const double own = chain.naive[o];
    const bool onOwnEdge = chain.square[o] != own;
    double sum = 0.0;
    double weight = 0.5;
    for (int j = 1; j < stages; ++j)
    {
        const auto a = (size_t) (octave + j);
        const double stage = onOwnEdge ? chain.square[a] - chain.wrapStep[a] : chain.square[a];
        const double x = chain.inc[a] >= 0.5 ? 0.5 : (1.0 - stage * own) / 2.0;
        sum += weight * x;
        weight *= 0.5;
    }
    return 2.0 * sum / (1.0 - inversePowersOfTwo[(size_t) (stages - 1)]) - 1.0;
}

// Staircase sawtooth: the stages read as a binary counter, the key's own stage the most significant bit.
double staircaseSawtooth(const DividerChain& chain, int octave, int stages) noexcept
{
    double sum = 0.0;
    double weight = 0.5;
    for (int j = 0; j < stages; ++j)
    {
        sum += weight * chain.bit[(size_t) (octave + j)];
        weight *= 0.5;
    }
    return 2.0 * sum - (1.0 - inversePowersOfTwo[(size_t) stages]);
}

inline double keyWaveform(const DividerChain& chain, int wave, int octave, int stages, double width) noexcept
{
    const double v = chain.phase[(size_t) octave];
    const double u = chain.inc[(size_t) octave];
    switch (wave)
    {
        case waveTriangle: return staircaseTriangle(chain, octave, stages);
        case waveSawtooth: return staircaseSawtooth(chain, octave, stages);
        case waveSquare:   return 0.75 * chain.square[(size_t) octave];
        case wavePulse25:  return 0.8 * bandLimitedPulse(v, u, 0.25);
        case wavePulse12:  return 0.85 * bandLimitedPulse(v, u, 0.125);
        case wavePwm:      return 0.8 * bandLimitedPulse(v, u, width);
        default:           return 0.0;
    }
}

} // namespace

void renderKeyWaveforms(const MasterOscillators& masters, std::array<DividerChain, MasterOscillators::count>& chains,
                        int wave, int dividerOffset, double pwmTarget,
                        const std::array<std::uint8_t, keyboardKeys>& sounding,
                        std::array<double, keyboardKeys>& out) noexcept
{
    constexpr int octaves = keyboardKeys / MasterOscillators::count;
    const bool staircase = wave == waveTriangle || wave == waveSawtooth;
    std::array<int, octaves> stages {};
    std::array<double, octaves> widths {};
    for (int o = 0; o < octaves; ++o)
    {
        stages[(size_t) o] = dividerStages(o, dividerOffset);
        if (wave == wavePwm)
            widths[(size_t) o] = pwmWidth(pwmTarget, stages[(size_t) o]);
    }

    for (int p = 0; p < MasterOscillators::count; ++p)
    {
        int length = 0;
        for (int o = 0; o < octaves; ++o)
            if (sounding[(size_t) (o * MasterOscillators::count + p)])
                length = std::max(length, o + (staircase ? stages[(size_t) o] : 1));
        if (length > 0)
            chains[(size_t) p].compute(masters.phase[(size_t) p], masters.incEff[(size_t) p], length);
    }

    for (int k = 0; k < keyboardKeys; ++k)
    {
        if (!sounding[(size_t) k])
            continue;
        const int o = k / MasterOscillators::count;
        out[(size_t) k] = keyWaveform(chains[(size_t) (k % MasterOscillators::count)], wave, o, stages[(size_t) o],
                                      widths[(size_t) o]);
    }
}

double rawKeyWaveform(int wave, double masterPhase, double masterInc, int octave, int stages, double width) noexcept
{
    DividerChain chain;
    chain.compute(masterPhase, masterInc, octave + stages);
    return keyWaveform(chain, wave, octave, stages, width);
}

} // namespace zt

#include "Engine.h"

#include <algorithm>
#include <cmath>

namespace zt
{

namespace
{
// Per-key expression glides with a 5 ms time constant, one step per sub-rate update.
double expressionKeep(double sampleRate) noexcept
{
    return std::exp(-16.0 / (0.005 * sampleRate));
}
} // namespace

Engine::Engine()
{
    common.prepare(sampleRate);
    forgetKeyCoefficients();
}

void Engine::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    common.prepare(sampleRate);
    masters.seedPhases(rng);
    masters.clearDrift();
    silenceKeys();
    forgetKeyCoefficients();
}

void Engine::silenceKeys() noexcept
{
    envLevel.fill(0.0);
    envStage.fill(envIdle);
    gate.fill(0);
    for (int k = 0; k < numKeys; ++k)
        keyFilters.clearStates(k);
    forgetKeyCoefficients();
    expression.clearAll();
    gegLevel = 0.0;
    gegStage = gegIdle;
    gegTimer = 0.0;
}

void Engine::updateCoefficients() noexcept
{
    const auto& s = settings;
    const double sr = sampleRate;
    // These follow the settings and the rate alone, which stand still through a render call: the
    // lean running parts look them up at its first update only.
    if (!(leanRunning && settingsCoefficientsTaken))
    {
        const auto attack = [sr](float x) { return onePoleCoefficient(envelopeSeconds(x) / attackTimeConstants, sr); };
        const auto fall = [sr](float x) { return onePoleCoefficient(envelopeSeconds(x) / fallTimeConstants, sr); };
        atkCoef = atkCache(s.atk, sr, [&] { return attack(s.atk); });
        decCoef = decCache(s.dec, sr, [&] { return fall(s.dec); });
        relCoef = relCache(s.rel, sr, [&] { return fall(s.rel); });
        feedbackGain = 1.85 * (double) s.peak + 0.1;
        mod.gegAtkCoef = gegAtkCache(s.gegA, sr, [&] { return attack(s.gegA); });
        mod.gegRelCoef = gegRelCache(s.gegR, sr, [&] { return fall(s.gegR); });
        settingsCoefficientsTaken = true;
    }

    if (expression.live != 0)
        expression.glide(expressionKeep(sampleRate), (double) s.vca1);
    updateKeyCoefficients();
    common.updateResonators(s, mod.values);
    // Nothing above reads the masters or the random generator, so the masters' update comes last:
    // its long chain of dependent steps then overlaps with the work after it that does not wait
    // for the increments (the generators' samples).
    masters.updateIncrements(s, rng, sampleRate);
}

void Engine::render(float* left, float* right, int count)
{
    if (count <= 0)
        return;

    const auto& s = settings;
    activeKeys = 0;
    std::uint64_t decaying = 0;
    for (int k = 0; k < numKeys; ++k)
    {
        envStageLanes[(std::size_t) k] = envStage[(std::size_t) k];
        if (envStage[(std::size_t) k] != envIdle)
            activeKeys |= std::uint64_t { 1 } << k;
        if (envStage[(std::size_t) k] == envDecay)
            decaying |= std::uint64_t { 1 } << k;
    }
    // A key struck again or released since the last call has left its fixed point.
    settledKeys &= decaying;
    gateHeld = anyGate();
    beginModulationBlock();
    common.beginBlock(s);

    int n = 0;
    while (n < count)
    {
        // Nothing sounds and every stage of the common section is quiet: the rest of the call is
        // exact zero (nothing can start sounding before the next key event, between calls).
        if (activeKeys == 0 && common.silent())
            break;
        if (soleStretchFits())
        {
            const int stretch = std::min(count - n, coefficientInterval - coefCounter);
            renderSoleStretch(left + n, right + n, stretch);
            n += stretch;
        }
        else
            n = renderSamples(left, right, n, count);
    }
    if (n < count)
    {
        runSilence(count - n);
        keyMix = 0.0;
        std::fill(left + n, left + count, 0.0f);
        std::fill(right + n, right + count, 0.0f);
    }

    // The scope ring receives the left channel, of which only the last ring's worth survives; in
    // at most two runs, up to the ring's end and on from its start. A silent call over a ring of
    // zeros moves the write position alone.
    if (quietScope && n == 0 && scopeZeros >= scopeSize)
    {
        scopeWrite = (scopeWrite + count) & (scopeSize - 1);
        ++quietScopeCalls;
    }
    else
    {
        const int overwritten = std::max(0, count - scopeSize);
        scopeWrite = (scopeWrite + overwritten) & (scopeSize - 1);
        for (int i = overwritten; i < count;)
        {
            const int run = std::min(count - i, scopeSize - scopeWrite);
            // Through a local pointer: the stores are atomic, so the compiler would otherwise read
            // the write position back from memory at every sample.
            std::atomic<float>* to = scopeRing.data() + scopeWrite;
            const float* from = left + i;
#pragma GCC unroll 8
            for (int j = 0; j < run; ++j)
                to[j].store(from[j], std::memory_order_relaxed);
            scopeWrite = (scopeWrite + run) & (scopeSize - 1);
            i += run;
        }
    }
    scopeZeros = n == 0 ? std::min(scopeSize, scopeZeros + count) : count - n;

    for (int k = 0; k < numKeys; ++k)
        envLevelOut[(std::size_t) k].store((float) envLevel[(std::size_t) k], std::memory_order_relaxed);
    scopePos.store(scopeWrite, std::memory_order_relaxed);
}

// The common section over `samples` samples of key bus and gains: as one chunk, or (the chunked
// form's plain twin) one call a sample.
void Engine::runCommon(const double* mixes, const double* amGains, const double* vcaGains, float* left, float* right,
                       int samples) noexcept
{
    // Both callers have moved the sub-rate counter on over the chunk's samples already, and no
    // chunk crosses an update: where it started within its interval follows.
    if (chunkedCommon)
        common.processChunk(mixes, amGains, vcaGains, left, right, samples,
                            (coefCounter - samples % coefficientInterval + coefficientInterval) % coefficientInterval);
    else
        for (int n = 0; n < samples; ++n)
            common.process(mixes[n], amGains[n], vcaGains[n], left[n], right[n]);
}

// Sample by sample from `n`, until `count` or until the set of active keys changes (or, with none
// active, the common section falls silent); returns where it stopped.
int Engine::renderSamples(float* left, float* right, int n, int count) noexcept
{
    const std::uint64_t keys = activeKeys;
    while (n < count)
    {
        // A chunk of the common section ends before the next sub-rate update (which moves the
        // resonators) and after the sample where the last key falls idle, so that the silence test
        // still runs at every sample where it can succeed.
        const int chunk =
            chunkedCommon ? std::min({ count - n, CommonSection::maxChunk, coefficientInterval - coefCounter }) : 1;
        std::array<double, CommonSection::maxChunk> mixes, amGains, vcaGains;
        int m = 0;
        do
        {
            stepRunningParts();
            keyMix = renderKeys();
            mixes[(std::size_t) m] = keyMix;
            vcaGains[(std::size_t) m] = vcaGainNow();
            amGains[(std::size_t) m] = amplitudeModulation();
        } while (++m < chunk && activeKeys == keys && activeKeys != 0);
        runCommon(mixes.data(), amGains.data(), vcaGains.data(), left + n, right + n, m);
        n += m;
        if (activeKeys != keys || (keys == 0 && common.silent()))
            break;
    }
    return n;
}

bool Engine::anyGate() const noexcept
{
    return std::any_of(gate.begin(), gate.end(), [](std::uint8_t g) { return g != 0; });
}

void Engine::keyOn(int key) noexcept
{
    const auto k = (std::size_t) key;
    // Legato playing keeps the vibrato; a fresh phrase fades it in again.
    if (!anyGate())
        mg2Fade = 0.0;
    // A key still sounding keeps its filter states, so a re-strike does not click.
    if (envStage[k] == envIdle)
        keyFilters.clearStates(key);
    gate[k] = 1;
    envStage[k] = envAttack;
    gegStage = gegDelay;
    gegTimer = 0.0;
}

void Engine::keyOff(int key) noexcept
{
    const auto k = (std::size_t) key;
    gate[k] = 0;
    if (settings.hold)
        return;
    if (envStage[k] == envAttack || envStage[k] == envDecay)
        envStage[k] = envRelease;
    releaseGegIfNoGate();
}

void Engine::releaseAll() noexcept
{
    gate.fill(0);
    for (auto& stage : envStage)
        if (stage == envAttack || stage == envDecay)
            stage = envRelease;
    if (gegStage == gegDelay || gegStage == gegAttack)
        gegStage = gegRelease;
}

void Engine::silence() noexcept
{
    silenceKeys();
    common.clear();
}

void Engine::releaseUnheldKeys() noexcept
{
    for (int k = 0; k < numKeys; ++k)
        if (gate[(std::size_t) k] == 0
            && (envStage[(std::size_t) k] == envAttack || envStage[(std::size_t) k] == envDecay))
            envStage[(std::size_t) k] = envRelease;
    releaseGegIfNoGate();
}

void Engine::releaseGegIfNoGate() noexcept
{
    if (!anyGate() && !settings.gegAuto && (gegStage == gegDelay || gegStage == gegAttack))
        gegStage = gegRelease;
}

} // namespace zt

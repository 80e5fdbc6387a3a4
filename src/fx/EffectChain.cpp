/*
 * Runs a stereo block through equaliser, compressor, delay and reverb in series, in double
 * precision and in place on shared work buffers. The settings go to the stages once per block,
 * then the audio follows in chunks, each stage crossfaded in and out by its own level. A fully
 * faded-in stage whose input and output stay silent long enough can be put to rest and skipped
 * until sound returns. prepare must come before process, since the fade step and the stages depend
 * on the sample rate.
 */
#include "fx/EffectChain.h"

#include <cmath>

namespace zt
{

EffectChain::EffectChain() noexcept = default;

void EffectChain::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    // A full fade takes 20 ms: at 48000 Hz the step is 1/960, so 960 samples.
    fadeStep = 1.0 / (0.02 * sampleRate);
    eq.prepare (sampleRate);
    comp.prepare (sampleRate);
    delay.prepare (sampleRate);
    verb.prepare (sampleRate);
    fade = {};
    cleared = { true, true, true, true };
    // Fresh stages are at rest.
    quiet.fill (skipSilence);
    quietRun = {};
}

void EffectChain::reset() noexcept
{
    prepare (rate);
}

void EffectChain::process (float* left, float* right, int numSamples, const FxSettings& settings) noexcept
{
    lastDelaySeconds = delayTimeSeconds (settings, rate);
    for (const auto& info : fxStages)
        switchedOn[index (info.stage)] = settings.*info.onSwitch;

    // Stages that are switched off get the settings too, because they keep processing until their
    // fade-out ends.
    eq.beginBlock (settings);
    comp.beginBlock (settings);
    delay.beginBlock (settings);
    verb.beginBlock (settings);

    for (int done = 0; done < numSamples; done += maxChunk)
    {
        const int count = std::min (maxChunk, numSamples - done);
        processChunk (left + done, right + done, count);
    }
}

void EffectChain::processChunk (float* left, float* right, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        workLeft[(size_t) i] = left[i];
        workRight[(size_t) i] = right[i];
    }

    // Each stage reads the previous one's output from the work buffers. The literal indices must
    // match index() of the stage beside them.
    runStage (eq, FxStage::equaliser, switchedOn[0], count);
    runStage (comp, FxStage::compressor, switchedOn[1], count);
    runStage (delay, FxStage::tapeDelay, switchedOn[2], count);
    runStage (verb, FxStage::reverb, switchedOn[3], count);

    for (int i = 0; i < count; ++i)
    {
        left[i] = (float) workLeft[(size_t) i];
        right[i] = (float) workRight[(size_t) i];
    }
}

namespace
{
// Whether every sample of both channels lies below `floor` (stops at the first that does not).
bool allBelow (const double* left, const double* right, int count, double floor) noexcept
{
    // The test is negated so that a NaN counts as sound, not silence.
    for (int i = 0; i < count; ++i)
        if (! (std::fabs (left[i]) < floor && std::fabs (right[i]) < floor))
            return false;
    return true;
}
} // namespace

// Runs after the stage has processed, so the work buffers hold its output. One chunk with sound
// restarts the count; the stage rests only after memorySamples() silent samples in a row, so that
// sound still travelling inside it is not cut off.
template <typename Stage>
void EffectChain::watchSilence (Stage& stage, FxStage which, bool inputSilent, int count) noexcept
{
    const auto w = index (which);
    if (! (inputSilent && allBelow (workLeft.data(), workRight.data(), count, fxGuardFloor)))
    {
        quietRun[w] = 0;
        return;
    }
    quietRun[w] += count;
    if (quietRun[w] >= stage.memorySamples() && stage.atRest())
    {
        stage.silence();
        quiet[w] = true;
    }
}

template <typename Stage>
void EffectChain::runStage (Stage& stage, FxStage which, bool on, int count) noexcept
{
    double& level = fade[index (which)];
    bool& isCleared = cleared[index (which)];

    if (! on && level <= 0.0)
    {
        // Off and silent: forget the tail once, so the next switch-on starts clean.
        if (! isCleared)
        {
            stage.reset();
            isCleared = true;
            quiet[index (which)] = skipSilence;
            quietRun[index (which)] = 0;
        }
        return;
    }

    isCleared = false;

    if (on && level >= 1.0)
    {
        bool& skipped = quiet[index (which)];
        // Measured before process overwrites the input in place.
        const bool inputSilent = (skipSilence || skipped) && allBelow (workLeft.data(), workRight.data(), count, fxSilenceFloor);
        if (skipped)
        {
            if (inputSilent)
            {
                // Silence in, exact zero out.
                stage.skip (count);
                std::fill_n (workLeft.begin(), count, 0.0);
                std::fill_n (workRight.begin(), count, 0.0);
                return;
            }
            skipped = false; // input again: the stage starts from rest
            quietRun[index (which)] = 0;
        }
        // Fully faded in: the crossfade would be an identity, so skip the dry copy.
        stage.process (workLeft.data(), workRight.data(), count);
        if (skipSilence)
            watchSilence (stage, which, inputSilent, count);
        return;
    }

    // Fading: always the full computation.
    quiet[index (which)] = false;
    quietRun[index (which)] = 0;

    std::copy_n (workLeft.begin(), count, dryLeft.begin());
    std::copy_n (workRight.begin(), count, dryRight.begin());
    stage.process (workLeft.data(), workRight.data(), count);

    for (size_t i = 0; i < (size_t) count; ++i)
    {
        // The clamp lands the level on exactly 0 or 1, which the branches above test for. A switch
        // flipped mid-fade turns round from the current level. At level 0.25, dry 0.4 and
        // processed 0.8 give 0.5.
        level = on ? std::min (1.0, level + fadeStep) : std::max (0.0, level - fadeStep);
        if (level < 1.0)
        {
            workLeft[i] = dryLeft[i] + (workLeft[i] - dryLeft[i]) * level;
            workRight[i] = dryRight[i] + (workRight[i] - dryRight[i]) * level;
        }
    }
}

} // namespace zt

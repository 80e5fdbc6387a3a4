#include "fx/EffectChain.h"

#include "common/Lanes.h"

#include <cmath>
#include <cstring>

// Every stage meets the contract the chain calls it by (StageContract.h).
static_assert(
    zt::isEffectStage<
        zt::Equaliser> && zt::isEffectStage<zt::Compressor> && zt::isEffectStage<zt::TapeDelay> && zt::isEffectStage<zt::Reverb>);

namespace zt
{

EffectChain::EffectChain() noexcept = default;

void EffectChain::prepare(double sampleRate) noexcept
{
    rate = sampleRate;
    fadeStep = 1.0 / (0.02 * sampleRate);
    eq.prepare(sampleRate);
    comp.prepare(sampleRate);
    delay.prepare(sampleRate);
    verb.prepare(sampleRate);
    fade = {};
    cleared = { true, true, true, true };
    // Fresh stages are at rest.
    quiet.fill(skipSilence);
    quietRun = {};
}

void EffectChain::reset() noexcept
{
    prepare(rate);
}

void EffectChain::process(float* left, float* right, int numSamples, const FxSettings& settings) noexcept
{
    lastDelaySeconds = delayTimeSeconds(settings, rate);
    for (const auto& info : fxStages)
        switchedOn[index(info.stage)] = settings.*info.onSwitch;

    eq.beginBlock(settings);
    comp.beginBlock(settings);
    delay.beginBlock(settings);
    verb.beginBlock(settings);

    for (int done = 0; done < numSamples; done += maxChunk)
    {
        const int count = std::min(maxChunk, numSamples - done);
        processChunk(left + done, right + done, count);
    }
}

void EffectChain::processChunk(float* left, float* right, int count) noexcept
{
    signal = Signal::input;
    inputLeft = left;
    inputRight = right;

    runStage(eq, FxStage::equaliser, switchedOn[0], count);
    runStage(comp, FxStage::compressor, switchedOn[1], count);
    runStage(delay, FxStage::tapeDelay, switchedOn[2], count);
    runStage(verb, FxStage::reverb, switchedOn[3], count);

    // A chunk that still holds the input is left as it is: every float the engine computes comes
    // back unchanged from the double it converts to (only a signalling NaN, which no arithmetic
    // produces, would have come back quietened).
    if (signal == Signal::zero)
    {
        std::fill_n(left, count, 0.0f);
        std::fill_n(right, count, 0.0f);
    }
    else if (signal == Signal::work)
        for (int i = 0; i < count; ++i)
        {
            left[i] = (float) workLeft[(size_t) i];
            right[i] = (float) workRight[(size_t) i];
        }
}

namespace
{
// Two consecutive samples as doubles, side by side in one register.
inline StereoLanes pairAt(const double* p) noexcept
{
    StereoLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline StereoLanes pairAt(const float* p) noexcept
{
    using TwoFloats = float __attribute__((vector_size(8)));
    TwoFloats v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, StereoLanes);
}

// Whether every sample of both channels lies below `floor` (a NaN does not). Taken sixteen
// samples at a time, two to a register and without a branch; it stops after the first sixteen
// that are not all below.
template <typename Sample>
bool allBelow(const Sample* left, const Sample* right, int count, double floor) noexcept
{
    const StereoLanes limit = bothLanes(floor);
    constexpr int group = 16;
    int i = 0;
    for (; i + group <= count; i += group)
    {
        StereoLaneBits all = ~StereoLaneBits {};
        for (int k = i; k < i + group; k += 2)
            all &= (lanesAbs(pairAt(left + k)) < limit) & (lanesAbs(pairAt(right + k)) < limit);
        if ((all[0] & all[1]) == 0)
            return false;
    }
    for (; i < count; ++i)
        if (!(std::fabs((double) left[i]) < floor && std::fabs((double) right[i]) < floor))
            return false;
    return true;
}
} // namespace

bool EffectChain::signalBelow(double floor, int count) const noexcept
{
    switch (signal)
    {
        case Signal::input: return allBelow(inputLeft, inputRight, count, floor);
        case Signal::zero: return true;
        default: return allBelow(workLeft.data(), workRight.data(), count, floor);
    }
}

// The signal into the work buffers, for a stage that processes it.
void EffectChain::loadWork(int count) noexcept
{
    if (signal == Signal::input)
        for (int i = 0; i < count; ++i)
        {
            workLeft[(size_t) i] = inputLeft[i];
            workRight[(size_t) i] = inputRight[i];
        }
    else if (signal == Signal::zero)
    {
        std::fill_n(workLeft.begin(), count, 0.0);
        std::fill_n(workRight.begin(), count, 0.0);
    }
    signal = Signal::work;
}

template <typename Stage>
void EffectChain::watchSilence(Stage& stage, FxStage which, bool inputSilent, int count) noexcept
{
    const auto w = index(which);
    if (!(inputSilent && allBelow(workLeft.data(), workRight.data(), count, fxGuardFloor)))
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
void EffectChain::processInFull(Stage& stage, int count) noexcept
{
    stage.process(workLeft.data(), workRight.data(), count);
}

// The equaliser's and the compressor's loops wait on their recursions for most of each sample;
// they carry the later stages' sine passes along (see AlongsideWork): the reverb's vibrato, which
// needs nothing but its own state, in the equaliser's loop, and the tape delay's flutter, which
// follows the tape's input, in the compressor's, whose output at full strength that input is. The
// compressor takes the vibrato too when the equaliser did not. A stage that then does not run,
// or runs from another state, ignores what was taken ahead and computes it itself.
template <>
void EffectChain::processInFull(Equaliser& stage, int count) noexcept
{
    sinesAhead.flutter = nullptr;
    sinesAhead.vibrato = runsAfter(FxStage::reverb) ? &verb.vibratoAhead() : nullptr;
    if (sinesAhead.vibrato != nullptr)
        sinesAhead.vibrato->begin(verb, count);
    stage.process(workLeft.data(), workRight.data(), count, sinesAhead.any() ? &sinesAhead : nullptr);
}

template <>
void EffectChain::processInFull(Compressor& stage, int count) noexcept
{
    sinesAhead.flutter = runsAfter(FxStage::tapeDelay) ? &delay.flutterAhead() : nullptr;
    if (sinesAhead.flutter != nullptr)
        sinesAhead.flutter->begin(delay, count);
    const bool vibratoTaken = verb.vibratoAhead().beganFor(verb, count);
    sinesAhead.vibrato = runsAfter(FxStage::reverb) && !vibratoTaken ? &verb.vibratoAhead() : nullptr;
    if (sinesAhead.vibrato != nullptr)
        sinesAhead.vibrato->begin(verb, count);
    stage.process(workLeft.data(), workRight.data(), count, sinesAhead.any() ? &sinesAhead : nullptr);
}

// Whether a later stage will process this chunk: switched on or fading, and not set to rest.
bool EffectChain::runsAfter(FxStage which) const noexcept
{
    const auto w = index(which);
    return (switchedOn[w] || fade[w] > 0.0) && !quiet[w];
}

void EffectChain::SinesAhead::nextSample(double left, double right) noexcept
{
    if (flutter != nullptr)
        flutter->next(left, right);
    if (vibrato != nullptr)
        vibrato->next();
}

template <typename Stage>
void EffectChain::runStage(Stage& stage, FxStage which, bool on, int count) noexcept
{
    double& level = fade[index(which)];
    bool& isCleared = cleared[index(which)];

    if (!on && level <= 0.0)
    {
        // Off and silent: forget the tail once, so the next switch-on starts clean.
        if (!isCleared)
        {
            stage.reset();
            isCleared = true;
            quiet[index(which)] = skipSilence;
            quietRun[index(which)] = 0;
        }
        return;
    }

    isCleared = false;

    if (on && level >= 1.0)
    {
        bool& skipped = quiet[index(which)];
        const bool inputSilent = (skipSilence || skipped) && signalBelow(fxSilenceFloor, count);
        if (skipped)
        {
            if (inputSilent)
            {
                // Silence in, exact zero out.
                stage.skip(count);
                signal = Signal::zero;
                return;
            }
            skipped = false; // input again: the stage starts from rest
            quietRun[index(which)] = 0;
        }
        // Fully faded in: the crossfade would be an identity, so skip the dry copy.
        loadWork(count);
        processInFull(stage, count);
        if (skipSilence)
            watchSilence(stage, which, inputSilent, count);
        return;
    }

    // Fading: always the full computation.
    quiet[index(which)] = false;
    quietRun[index(which)] = 0;

    loadWork(count);
    std::copy_n(workLeft.begin(), count, dryLeft.begin());
    std::copy_n(workRight.begin(), count, dryRight.begin());
    stage.process(workLeft.data(), workRight.data(), count);

    for (size_t i = 0; i < (size_t) count; ++i)
    {
        level = on ? std::min(1.0, level + fadeStep) : std::max(0.0, level - fadeStep);
        if (level < 1.0)
        {
            workLeft[i] = dryLeft[i] + (workLeft[i] - dryLeft[i]) * level;
            workRight[i] = dryRight[i] + (workRight[i] - dryRight[i]) * level;
        }
    }
}

} // namespace zt

#pragma once

// The effect chain: equaliser, compressor, tape delay and reverb, in this fixed order, on the
// engine's stereo output. The chain owns every stage's state inline (about 2.5 MB), so it is
// allocated once, on the heap, by whoever owns it, and never again.
//
// Per block: the caller fills a FxSettings record from the parameters and calls process(). The
// block is worked in chunks of up to maxChunk samples in double precision. Each stage has its own
// switch and fades in and out linearly over 20 ms; a stage that is off and fully faded out leaves
// the signal untouched and is reset once, so it starts clean when switched on again. How a stage
// is called is described at the top of FxShared.h.
//
// Silence: a stage that is fully on, whose input has stayed below fxSilenceFloor and its output
// below fxGuardFloor for as long as its memory reaches (and whose slow controls are back at rest)
// is set to rest and skipped while its input stays below the floor, its output then exact zero;
// only what runs on regardless (its noise generators, tape transport, LFOs) is advanced. An
// instance left alone after playing thus costs next to nothing once its tails have died away.

#include "fx/Compressor.h"
#include "fx/Equaliser.h"
#include "fx/FxShared.h"
#include "fx/Reverb.h"
#include "fx/TapeDelay.h"

namespace zt
{

enum class FxStage : int
{
    equaliser,
    compressor,
    tapeDelay,
    reverb
};
inline constexpr int fxStageCount = 4;

// The stages in chain order, with the switch that turns each on: lets a test or a tool run the
// same checks over every stage.
struct FxStageInfo
{
    FxStage stage;
    const char* name;
    bool FxSettings::*onSwitch;
};
inline constexpr std::array<FxStageInfo, fxStageCount> fxStages { {
    { FxStage::equaliser, "Equaliser", &FxSettings::eqOn },
    { FxStage::compressor, "Compressor", &FxSettings::cmpOn },
    { FxStage::tapeDelay, "TapeDelay", &FxSettings::dlyOn },
    { FxStage::reverb, "Reverb", &FxSettings::revOn },
} };

class EffectChain
{
public:
    EffectChain() noexcept;

    // Stores the rate and brings every stage back to its initial state, all faded out.
    void prepare(double sampleRate) noexcept;
    // The same, at the current rate: discards all effect tails.
    void reset() noexcept;

    // Processes one block in place. With numSamples <= 0 no audio is touched, but the block's
    // settings are still taken (delaySeconds() follows them).
    void process(float* left, float* right, int numSamples, const FxSettings& settings) noexcept;

    // Fast path: silence skipping (above). A stage at rest costs nothing while its input stays
    // silent. Proved equal to the full computation by SilenceSkip.EveryStageGoesQuietAndComesBackAsItWouldHave;
    // measured by effectChainIdle with skip 1 against skip 0. setSilenceSkipping(false) turns it off.
    void setSilenceSkipping(bool on) noexcept { skipSilence = on; }
    bool stageSkipped(FxStage stage) const noexcept { return quiet[index(stage)]; }

    // The tape delay's time for the last block, as the editor shows it.
    double delaySeconds() const noexcept { return lastDelaySeconds; }

    double sampleRate() const noexcept { return rate; }
    double fadeLevel(FxStage stage) const noexcept { return fade[index(stage)]; }
    bool resetDone(FxStage stage) const noexcept { return cleared[index(stage)]; }

    const Equaliser& equaliser() const noexcept { return eq; }
    const Compressor& compressor() const noexcept { return comp; }
    const TapeDelay& tapeDelay() const noexcept { return delay; }
    const Reverb& reverb() const noexcept { return verb; }

private:
    static size_t index(FxStage stage) noexcept { return (size_t) stage; }

    template <typename Stage>
    void runStage(Stage& stage, FxStage which, bool on, int count) noexcept;
    template <typename Stage>
    void watchSilence(Stage& stage, FxStage which, bool inputSilent, int count) noexcept;
    template <typename Stage>
    void processInFull(Stage& stage, int count) noexcept;
    void processChunk(float* left, float* right, int count) noexcept;
    bool signalBelow(double floor, int count) const noexcept;
    void loadWork(int count) noexcept;

    double rate = 48000.0;
    double fadeStep = 0.001;                  // level change per sample while fading
    std::array<double, fxStageCount> fade {}; // 0 = dry, 1 = fully processed
    std::array<bool, fxStageCount> cleared { true, true, true, true };
    std::array<bool, fxStageCount> switchedOn {}; // of the current block
    double lastDelaySeconds = 0.5;

    bool skipSilence = true;
    std::array<bool, fxStageCount> quiet {};    // set to rest, skipped while the input is zero
    std::array<long, fxStageCount> quietRun {}; // samples of silence in and out, so far

    // Where the chunk's signal stands between stages. Until a stage processes it, it need not be
    // copied into the work buffers: it is still the input, or exact zero after a skipped stage.
    enum class Signal
    {
        input,
        zero,
        work
    };
    Signal signal = Signal::input;
    const float* inputLeft = nullptr;
    const float* inputRight = nullptr;
    std::array<double, maxChunk> workLeft {}, workRight {};
    std::array<double, maxChunk> dryLeft {}, dryRight {};

    // The later stages' sine passes, carried along in the earlier stages' loops (EffectChain.cpp).
    struct SinesAhead final : AlongsideWork
    {
        TapeDelay::FlutterPass* flutter = nullptr; // fed with the loop's output
        Reverb::VibratoPass* vibrato = nullptr;
        bool any() const noexcept { return flutter != nullptr || vibrato != nullptr; }
        void nextSample(double left, double right) noexcept override;
    };
    SinesAhead sinesAhead;
    bool runsAfter(FxStage which) const noexcept;

    Equaliser eq;
    Compressor comp;
    TapeDelay delay;
    Reverb verb;
};

} // namespace zt

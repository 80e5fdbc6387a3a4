#pragma once

#include "fx/FxShared.h"
#include "common/Lanes.h"

namespace zt
{

// Second effect stage: a soft, program-dependent compressor (after the ButterComp2 design). The
// signal's positive and negative excursions around a bias of 1 each drive their own slow gain
// control, and two interleaved sets of controls alternate sample by sample. Stage interface as
// described in FxShared.h.
class Compressor
{
public:
    Compressor() noexcept : useWideLanes(wideLanesAvailable()) { reset(); }

    void prepare(double sampleRate) noexcept;
    void reset() noexcept;
    void beginBlock(const FxSettings& settings) noexcept;
    void process(double* leftSamples, double* rightSamples, int count) noexcept
    {
        process(leftSamples, rightSamples, count, nullptr);
    }
    // The same, with `alongside` called after each sample (see AlongsideWork).
    void process(double* leftSamples, double* rightSamples, int count, AlongsideWork* alongside) noexcept;

    // Silence (the stage contract in StageContract.h).
    int memorySamples() const noexcept;
    bool atRest() const noexcept;
    void silence() noexcept;
    void skip(int count) noexcept;

    // The block's constants, exposed so their derivation can be checked.
    struct BlockConstants
    {
        double compressionFactor, inputGain, divisor, outputGain, wet, dry, rateFactor;
    };
    const BlockConstants& blockConstants() const noexcept { return block; }

    // One channel's gain controls: set A and set B, each a positive and a negative control.
    struct Channel
    {
        std::array<double, 2> positiveControl, negativeControl; // [0] = set A, [1] = set B
        double positiveTarget, negativeTarget;
        double lastOutput;
        std::int32_t residueCounter;
    };
    const Channel& channel(int index) const noexcept { return index == 0 ? left : right; }

    // Tiny deterministic residue added to the input so that silence never settles to exact zero.
    static double residueNoise(std::int32_t& counter) noexcept;

    // How the samples were computed since construction: spans of up to quietSpan samples done by
    // the quiet path (CompressorQuiet.cpp) or handed back by it to the plain loop (retried), and
    // runs of the plain loop over loud input (plain: the rest of a chunk each).
    struct SpanCounts
    {
        std::int64_t quiet = 0, plain = 0, retried = 0;
    };
    const SpanCounts& spanCounts() const noexcept { return counts; }

    // Fast path: the quiet path. Spans of quiet input run through tabulated gain steps
    // (CompressorQuiet.cpp) instead of the per-sample law, which is most of the stage's cost
    // while a sound dies away. It hands a span back to the plain loop wherever the tables cannot
    // hold, so the output is the same bits; CompressorReferenceTest.QuietPathGivesThePlainLoopsBits
    // proves it, and the compressorQuiet benchmark runs it on and off. setQuietPath(false) turns it
    // off.
    void setQuietPath(bool on) noexcept { quietPath = on; }
    bool quietPathOn() const noexcept { return quietPath; }

    // The quiet path runs in AVX2's encoding where the processor has it (same bits); tests
    // switch between the two to prove it.
    bool wideLanes() const noexcept { return useWideLanes; }
    void setWideLanes(bool wide) noexcept { useWideLanes = wide && wideLanesAvailable(); }

    static constexpr int quietSpan = 128;
    // Output steps above 1 the quiet path covers: fl(1 + |output|) = 1 + j * 2^-52, j < quietSteps.
    static constexpr int quietSteps = 64;

private:
    void processPlain(double* leftSamples, double* rightSamples, int count, AlongsideWork* alongside) noexcept;
    bool processQuiet(double* leftSamples, double* rightSamples, int count) noexcept;
    bool processQuietNarrow(double* leftSamples, double* rightSamples, int count) noexcept;
    bool processQuietWide(double* leftSamples, double* rightSamples, int count) noexcept;
    // Inlined into each of the two entry points above (and used nowhere else).
    inline __attribute__((always_inline)) bool processQuietForm(double* leftSamples, double* rightSamples,
                                                                int count) noexcept;
    template <bool applyOutputGain, bool applyMix, bool silentInput>
    inline __attribute__((always_inline)) bool processQuietAs(double* leftSamples, double* rightSamples,
                                                              int count) noexcept;
    void tabulateQuietSteps() noexcept;
    void tabulateQuietInputs() noexcept;

    // A sample's last steps, from its gain multiplier to its output, the same in both loops: the
    // block's divisor, then the output gain and the mix where they are not the identity.
    struct OutputLanes
    {
        StereoLanes divisor, outputGain, wet, dry;
    };
    OutputLanes outputLanes() const noexcept
    {
        return { bothLanes(block.divisor), bothLanes(block.outputGain), bothLanes(block.wet), bothLanes(block.dry) };
    }
    static inline __attribute__((always_inline)) StereoLanes outputOf(StereoLanes s, StereoLanes multiplier,
                                                                      StereoLanes x, const OutputLanes& o,
                                                                      bool applyOutputGain, bool applyMix) noexcept
    {
        StereoLanes y = s * multiplier / o.divisor;
        if (applyOutputGain)
            y = y * o.outputGain;
        if (applyMix)
            y = y * o.wet + x * o.dry;
        return y;
    }
    static bool wideLanesAvailable() noexcept;

    double sampleRate = 48000.0;
    BlockConstants block {};
    Channel left {}, right {};
    bool flip = false;

    // The settling step k for each j, for the compression and rate it was computed from.
    std::array<double, quietSteps> quietStepFactor {};
    double quietStepsCompression = -1.0, quietStepsRate = -1.0;
    // What the step takes from x on silent input, for each tail of the residue, at one input gain.
    struct QuietInput
    {
        double s, positiveSquare, negativeSquare, outPos, outNeg;
    };
    std::array<QuietInput, 17> quietInputs {};
    double quietInputsGain = -1.0;
    SpanCounts counts {};
    bool useWideLanes;
    bool quietPath = true;
};

} // namespace zt

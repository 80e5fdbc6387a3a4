#pragma once

#include "CachedCoefficient.h"
#include "EngineSettings.h"
#include "Modulation.h"
#include "common/Lanes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zt
{

// The instrument's common section after the key mix: the 48 Hz low-cut, three gliding resonant
// peaks, amplitude modulation, the two-tap ensemble that makes the signal stereo, the output VCA,
// warmth, the built-in hall and the final soft clip.
class CommonSection
{
public:
    static constexpr int numResonators = 3;
    static constexpr int numHallAllpasses = 4;
    static constexpr int numHallLines = 8;

    // Sizes and clears every delay line for this rate, derives the fixed coefficients and clears
    // the filter states. The ensemble's LFO phases and low-pass states carry on.
    void prepare(double sampleRate);

    // Forgets everything the section remembers of the sound (filter states, the ensemble and hall
    // lines) without allocating: nothing rings on. The resonator glides and the ensemble's LFOs
    // stay where they are.
    void clear() noexcept;

    // Sub-rate update of the resonator frequencies (gliding after the first update).
    void updateResonators(const EngineSettings& settings, const std::array<double, numModSources>& mod) noexcept;

    // Per-block constants of the settings that stay fixed for the block.
    void beginBlock(const EngineSettings& settings) noexcept;

    // One sample: the key mix in, the clipped stereo output out. `amGain` and `vcaGain` are this
    // sample's amplitude-modulation and VCA gains.
    void process(double keyMix, double amGain, double vcaGain, float& left, float& right) noexcept;

    // Fast path: up to maxChunk samples in one call, each stage running over the whole chunk
    // (the ensemble's LFO sines for all its samples at once, four to a vector where the processor
    // has AVX2), instead of one call and one round of stage switches per sample. The same bits as
    // as many calls of process(), proved by CommonSectionChunks.GiveThePerSampleBits; measured by
    // Instrument/Keys/N/default against its perSampleCommon twin. The caller keeps the per-sample
    // form by calling process() (Engine::setChunkedCommon(false)). The samples of one chunk share
    // the resonator coefficients: updateResonators() runs only between chunks.
    static constexpr int maxChunk = 16;
    void processChunk(const double* keyMix, const double* amGain, const double* vcaGain, float* left, float* right,
                      int samples) noexcept;
    // processChunk() for a chunk that starts `position` samples into its sub-rate interval (the
    // engine's chunks never cross one): the tone stage's block form then runs over whole
    // intervals however they are sliced into chunks, so slicing changes no bit. The form above
    // takes a whole chunk for an interval and any other for a slice of one the block form skips.
    void processChunk(const double* keyMix, const double* amGain, const double* vcaGain, float* left, float* right,
                      int samples, int position) noexcept;

    // Silence. A stage (low-cut with resonators, ensemble, warmth, hall) whose input and whole
    // state have stayed below silenceFloor (-160 dB) for as long as its memory reaches is set to
    // exact zero and skipped until its input returns; the ensemble's LFOs run on meanwhile. So a
    // section left alone after playing goes quiet within seconds instead of computing its tails
    // down to the last floating-point bit. Tests switch this off to compare with the full
    // computation.
    static constexpr double silenceFloor = 1e-8;
    void setSilenceSkipping(bool on) noexcept { skipSilence = on; }
    // The ensemble's two LFO sines by one polynomial for both (FastSine.h) instead of two libm
    // calls a sample: within about 1e-16 of them, so the output stays within -120 dB of the plain
    // form. Tests switch it off to compare.
    void setFastSines(bool on) noexcept { fastSines = on; }
    // Fast path: anchored sweeps. The ensemble's LFO sines are taken once every 16 line positions
    // (a sine and a cosine per LFO at each position that is a multiple of 16, turned on from the
    // last such anchor, afresh from the polynomial at every 1024th) and turned on sample by
    // sample by a table of the LFOs' steps (filled when the speed changes), instead of a
    // polynomial a sample; a loud chunk's taps read the line in runs of neighbouring samples
    // instead of gathering them one by one. The LFO phases step exactly as before. Every path
    // (per sample, in chunks, two or four lanes) computes the same sweeps, so the output does not
    // depend on how a render is sliced. With the polynomial sines only. About 60 % of the
    // ensemble's cost at one note. Not bit-exact: within 1e-6 of the plain path sample by sample
    // over the output-hash cases, proved by AnchoredSweeps.ChangeNothingAudible; measured by
    // Instrument/Keys/N/default against .../plainSweeps. setAnchoredSweeps(false) turns it off.
    void setAnchoredSweeps(bool on) noexcept { anchoredSweeps = on; }
    // Fast path: direct low-passes. The ensemble's four one-pole low-passes (two on its input, one
    // on each tap) step as (1 - c) y + c x instead of y + (x - y) c, on every path alike: the chain
    // from sample to sample one subtraction shorter, which the chunk's filters wait on. About 0.3 µs
    // of a 512-sample block at one note. Not bit-exact: within 1e-6 of the plain steps sample by
    // sample over the output-hash cases, proved by DirectLowPasses.ChangeNothingAudible; measured
    // by Instrument/Keys/N/default against .../plainLowPasses. setDirectLowPasses(false) turns it off.
    void setDirectLowPasses(bool on) noexcept { directLowPasses = on; }
    // processChunk's LFO sines four to a vector with AVX2 where the processor has it, two
    // otherwise; both give the same bits. Tests switch between them to prove it.
    void setWideLanes(bool wide) noexcept { wideLanes = wide && cpuHasAvx2(); }
    // Fast path: the tone stage in block form (CommonTone.cpp). The low-cut and the resonators are
    // one linear filter, so a sub-rate interval's 16 outputs and its end state follow from the
    // state at its start and its inputs by fixed matrices (each column the filter's own response
    // to one state or one input sample, taken by running the plain steps): independent multiplies
    // and adds, a vector of four outputs at a time, instead of two chains that wait on their
    // previous sample each. An interval cut into several chunks takes each output by the same sums
    // as its lane of the whole interval's, so slicing changes no bit. The matrices are built when
    // the coefficients have stood still for an interval, so a glide takes the plain steps; the
    // stage falls quiet at the end of an interval. Not bit-exact: within 1e-6 over the output-hash
    // cases, proved by BlockTone.StaysWithinTheBoundOfThePlainSteps; measured by
    // Instrument/Keys/N/default against .../plainTone. setBlockTone(false) turns it off.
    void setBlockTone(bool on) noexcept { blockTone = on; }
    // Every stage that is switched on is skipped: with no input the output is exact zero. Valid
    // after beginBlock.
    bool silent() const noexcept;
    // One sample while silent(): what runs on regardless (the ensemble's LFOs and line position;
    // the line holds only zeros).
    void skipSilentSample() noexcept
    {
        if (block->ensOn)
        {
            sweepGrid.write = -1;
            advanceEnsembleLfos();
            ensFilters.write = (ensFilters.write + 1) & ensMask;
        }
    }

    // skipSilentSample() `samples` times over: the line position moves on by their number.
    void skipSilentSamples(int samples) noexcept
    {
        if (!block->ensOn)
            return;
        sweepGrid.write = -1;
        for (int n = 0; n < samples; ++n)
            advanceEnsembleLfos();
        ensFilters.write = (ensFilters.write + samples) & ensMask;
    }

    // skipSilentSamples() with each LFO moved on by one multiply and add, for a silent engine that
    // advances its running state in closed form: the phases differ from the stepped ones by
    // rounding alone.
    void skipSilentSamplesAtOnce(int samples) noexcept
    {
        if (!block->ensOn)
            return;
        sweepGrid.write = -1;
        const auto moved = [samples](double phase, double inc)
        {
            const double p = phase + samples * inc;
            return p - std::floor(p);
        };
        ensLfo[0] = moved(ensLfo[0], ensLfoInc0);
        ensLfo[1] = moved(ensLfo[1], ensLfoInc1);
        ensFilters.write = (ensFilters.write + samples) & ensMask;
    }

    // Inspection for tests and tools.
    double resonatorFrequency(int index) const noexcept;
    // The resonators' glide has come to rest on its targets: while they stay put, updateResonators
    // changes nothing.
    bool resonatorGlideAtRest() const noexcept { return resInit && resAtRest; }
    int hallPreDelayLength() const noexcept { return (int) hallPre.samples.size(); }
    int hallAllpassLength(int index) const noexcept { return (int) hallAllpass[(size_t) index].samples.size(); }
    int hallLineLength(int index) const noexcept { return (int) hallLines[(size_t) index].samples.size(); }

private:
    // A float delay line read at its oldest sample, which is then replaced by the newest.
    struct DelayLine
    {
        std::vector<float> samples;
        std::size_t index = 0;

        void allocate(std::size_t length);
        void clear() noexcept;
        double oldest() const noexcept { return samples[index]; }
        void replaceOldest(double x) noexcept
        {
            samples[index] = (float) x;
            if (++index == samples.size())
                index = 0;
        }
        // The next `count` oldest samples, without moving on; then write() replaces them and
        // moves on. In at most two runs each, up to the line's end and on from its start.
        void read(int count, double* out) const noexcept
        {
            // A whole chunk that does not wrap, the usual case: a loop of fixed length that the
            // compiler unrolls into a few vector conversions.
            if (count == maxChunk && index + (std::size_t) maxChunk <= samples.size())
            {
                const float* from = samples.data() + index;
                for (int n = 0; n < maxChunk; ++n)
                    out[n] = from[n];
                return;
            }
            const int first = std::min(count, (int) (samples.size() - index));
            for (int n = 0; n < first; ++n)
                out[n] = samples[index + (std::size_t) n];
            for (int n = first; n < count; ++n)
                out[n] = samples[(std::size_t)(n - first)];
        }
        void write(int count, const double* values) noexcept
        {
            if (count == maxChunk && index + (std::size_t) maxChunk <= samples.size())
            {
                float* to = samples.data() + index;
                for (int n = 0; n < maxChunk; ++n)
                    to[n] = (float) values[n];
                index += (std::size_t) maxChunk;
                if (index == samples.size())
                    index = 0;
                return;
            }
            const int first = std::min(count, (int) (samples.size() - index));
            for (int n = 0; n < first; ++n)
                samples[index + (std::size_t) n] = (float) values[n];
            for (int n = first; n < count; ++n)
                samples[(std::size_t)(n - first)] = (float) values[n];
            index = first < count ? (std::size_t)(count - first) : index + (std::size_t) count;
            if (index == samples.size())
                index = 0;
        }
    };

    // The low-cut's and the resonators' states, in one record so that a chunk can run them from
    // registers.
    struct ToneFilters
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0; // high-pass
        std::array<double, 3> ic1 {}, ic2 {};          // resonator integrators
    };

    double tone(double x) noexcept;
    double highPass(ToneFilters& f, double x) const noexcept;
    double resonate(ToneFilters& f, double x) const noexcept;
    // resonate(highPass()) as a call of its own, for the block form's columns.
    double plainToneStep(ToneFilters& f, double x) const noexcept;
    void toneChunk(const double* keyMix, const double* amGain, double* out, int samples, int position) noexcept;
    int loudToneWide(const double* keyMix, const double* amGain, double* out, int n, int samples) noexcept;
    // What the ensemble's sample step changes, in one record so that a chunk can run it from
    // registers: the input and tap low-passes, the write position, and the samples of silence
    // written in a row.
    struct EnsembleFilters
    {
        std::array<double, 2> in {}, out {};
        int write = 0;
        int quietRun = 0;
    };
    // Where the ensemble's taps read the line: whole samples (floored) and the fraction beyond.
    struct TapPositions
    {
        double whole0, fraction0, whole1, fraction1;
    };
    void ensembleVoice(EnsembleFilters& e, double y, const TapPositions& taps, double& left, double& right) noexcept;
    void ensembleChunk(double* left, double* right, int samples) noexcept;
    void loudEnsemble(double* left, double* right, const double* wholes, const double* fractions, int samples) noexcept;
    void ensembleTapSchedule(double* wholes, double* fractions, int samples) noexcept;
    void anchoredEnsemble(double* left, double* right, int samples) noexcept;
    void fillSweepSteps() noexcept;
    void passSweepGrid(int write, Lanes<2>::Value phase) noexcept;
    TapPositions anchoredTaps(int write) noexcept;
    void anchoredSchedule(double* wholes, double* fractions, int samples) noexcept;
    void filterTaps(double* left, double* right, const double* taps, int samples) noexcept;
    void setResonatorCoefficients() noexcept;
    // The block form's matrices (CommonTone.cpp): the low-cut's and resonators' states as one
    // vector (x1, x2, y1, y2, ic1, ic2), of which the interval's last two inputs give x1 and x2.
    struct ToneBlock
    {
        static constexpr int states = 10, carried = 8;
        // Column j: an interval's output from state j alone, and the state it leaves.
        alignas(32) std::array<std::array<double, maxChunk>, states> output {};
        alignas(32) std::array<std::array<double, carried>, states> state {};
        // The response to one input sample, after an interval of zeros: input k's output column
        // is impulse[maxChunk - k ...].
        alignas(32) std::array<double, 2 * maxChunk> impulse {};
        // Column k: the state that input k leaves at the interval's end.
        alignas(32) std::array<std::array<double, carried>, maxChunk> stateFromInput {};
        // Moves on whenever a coefficient the matrices hold changes (the resonators' a1, a2, a3
        // and levels; the low-cut's with the rate); the version they were built for, and that of
        // the last interval that asked.
        unsigned coefficientsVersion = 0, builtFor = 0, seen = 0;
        bool built = false;
    };
    bool toneBlockReady() noexcept;
    void buildToneBlock() noexcept;
    // The sub-rate interval the block form runs: its start state and the inputs so far. Its
    // output and end state are the same sums whether the interval comes in one chunk or several.
    struct ToneInterval
    {
        bool block = false;
        ToneFilters start;
        std::array<double, maxChunk> inputs {};
    };
    bool toneBlockStarts(int position, int samples) noexcept;
    void toneBlockPiece(const double* keyMix, const double* amGain, double* out, int samples, int position) noexcept;
    void endToneInterval(const std::array<double, ToneBlock::carried>& carried) noexcept;
    void leaveToneInterval(int position) noexcept;
    ToneInterval toneInterval;
    void toneBlockSumsWide(const double* from, const double* x, const double* gains, double* outputs,
                           double* carried) const noexcept;
    ToneBlock toneBlock;
    bool blockTone = true;
    template <bool watchSilence>
    void hallStep(double& left, double& right) noexcept;
    void ensemble(double y, double& left, double& right) noexcept;
    void advanceEnsembleLfos() noexcept
    {
        ensLfo[0] += ensLfoInc0;
        if (ensLfo[0] >= 1.0)
            ensLfo[0] -= 1.0;
        ensLfo[1] += ensLfoInc1;
        if (ensLfo[1] >= 1.0)
            ensLfo[1] -= 1.0;
    }
    void warmth(double& left, double& right) noexcept;
    void hall(double& left, double& right) noexcept;
    void hallChunk(double* left, double* right, int samples) noexcept;
    // `fixedCount`, where not 0, is the chunk's length known to the compiler.
    template <int fixedCount>
    void loudHall(double* left, double* right, int samples) noexcept;
    void loudHallNarrow(double* left, double* right, int samples) noexcept;
    void loudHallWide(double* left, double* right, int samples) noexcept;
    // The loud hall's stages all in one pass, four samples at a time (AVX2; `samples` a multiple
    // of four): the same steps as loudHall(), the values in registers from stage to stage.
    void loudHallFused(double* left, double* right, int samples) noexcept;
    void clearHall() noexcept;

    double sampleRate = 48000.0;
    const EngineSettings* block = nullptr;

    ToneFilters toneState;

    // 48 Hz high-pass biquad (direct form I).
    double hpB0 = 0.0, hpB1 = 0.0, hpB2 = 0.0, hpA1 = 0.0, hpA2 = 0.0;

    // Resonators: state-variable band-passes of quality 6 whose frequencies glide like
    // light-dependent resistors, fast up and slow down.
    static constexpr double resK = 1.0 / 6.0;
    std::array<double, numResonators> resLogFreq {}; // octaves above 1 Hz
    bool resInit = false;
    // A glide at rest: its last step, toward these targets, left every frequency as it was.
    bool resAtRest = false;
    std::array<double, numResonators> resRestTargets {};
    double resRiseKeep = 0.0, resFallKeep = 0.0; // glide per 16-sample step, by the rate
    bool resCoefficientsStale = false;           // skipped while the stage is quiet
    std::array<double, numResonators> resA1 {}, resA2 {}, resA3 {};
    std::array<double, numResonators> resCoefficientsLogFreq {}; // what resA1..3 were computed for
    std::array<double, numResonators> resLevels {};              // per block

    // Ensemble.
    static constexpr int ensLineSize = 8192;
    static constexpr int ensMask = ensLineSize - 1;
    std::vector<float> ensLine;
    EnsembleFilters ensFilters;
    std::array<double, 2> ensLfo {};
    double ensInCoef = 0.0, ensOutCoef = 0.0;
    double ensSideOwn = 1.0, ensSideOther = 1.0; // per block: each side's weight of its own tap and the other
    double ensLfoInc0 = 0.0, ensLfoInc1 = 0.0;   // per block
    bool ensTapsBehindChunk = false;             // per block: no tap reads what its chunk writes
    bool wideLanes = cpuHasAvx2();               // the chunk's LFO sines and resonators four to a vector
    CachedCoefficient ensSpeedCache;
    // The anchored sweeps' steps: cos and sin of 2π k × increment of LFO 0 and of LFO 1, for k below
    // 16, twice over (entry k + 16 as entry k, so that a chunk reads them in one run from any
    // position), those of a whole 16 steps, and the increments they were computed for.
    static constexpr int sweepGridSpacing = 16, sweepRenewal = 1024;
    struct SweepSteps
    {
        alignas(32) std::array<std::array<double, 2 * sweepGridSpacing>, 4> turns {};
        std::array<double, 4> wholeGrid {};
        std::array<double, 2> inc { -1.0, -1.0 };
    };
    SweepSteps sweepSteps;
    // The anchors of the last line position that is a multiple of 16 (`write`, -1 where none holds:
    // after a silence, a change of speed or the plain path), for the increments `inc`.
    struct SweepGrid
    {
        std::array<double, 2> sines {}, cosines {}, inc {};
        int write = -1;
    };
    SweepGrid sweepGrid;
    bool anchoredSweeps = true;
    bool directLowPasses = true;

    // Warmth: per channel a low-pass state and a 180 Hz bass state; constants per block.
    std::array<double, 2> warmLow {}, warmBass {};
    bool warmOn = false;
    double warmAmount = 0.0, warmBias = 0.0, warmDrive = 0.0, warmNorm = 0.0, warmLowCoef = 0.0, warmBassCoef = 0.0;
    CachedCoefficient warmLowCache;

    // Hall.
    DelayLine hallPre;
    std::array<DelayLine, numHallAllpasses> hallAllpass;
    std::array<DelayLine, numHallLines> hallLines;
    std::array<double, numHallLines> hallDamp {};
    double hallFeedback = 0.0, hallWet = 0.0; // per block
    std::size_t hallLongest = 0;              // the longest line: how far back the hall remembers
    std::size_t hallShortest = 0;             // the shortest: the longest chunk it can run at once
    // How many samples loudHallFused() knows every line can move on before one reaches its end;
    // 0 where unknown (after a prepare, or once hall() has moved the lines on sample by sample).
    std::size_t hallUnwrapped = 0;

    // Silence: which stages are skipped, and for how many samples the ensemble and the hall
    // have written nothing but silence into their lines.
    bool skipSilence = true;
    bool fastSines = true;
    bool toneQuiet = false, ensQuiet = false, warmQuiet = false, hallQuiet = false;
    std::size_t hallQuietRun = 0;
};

} // namespace zt

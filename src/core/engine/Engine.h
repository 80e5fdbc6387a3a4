#pragma once

#include "CommonSection.h"
#include "EngineSettings.h"
#include "KeyExpression.h"
#include "Keys.h"
#include "common/Lanes.h"
#include "Modulation.h"
#include "Oscillators.h"
#include "common/Random.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zt
{

// The whole 48-key instrument: twelve master oscillators with octave dividers, a filter and an
// envelope per key, the modulation generators, and the common section (resonators, ensemble,
// VCA, warmth, hall). The processor writes `settings` once per block, drives the key events
// below at their sample positions and renders the engine in slices between them.
class Engine
{
public:
    static constexpr int numKeys = keyboardKeys;
    static constexpr int keysPerHalf = 24;
    static constexpr int scopeSize = 512;
    // The cutoff knob's span in octaves (30 Hz to about 21.7 kHz).
    static constexpr double cutoffOctaves = 9.5;
    // Divider stages per key octave at the "Standard" grain.
    static constexpr std::array<int, 4> BITS = standardDividerStages;

    enum EnvStage : std::uint8_t
    {
        envIdle = 0,
        envAttack = 1,
        envDecay = 2,
        envRelease = 3
    };
    enum GegStage : int
    {
        gegIdle = 0,
        gegDelay = 1,
        gegAttack = 2,
        gegRelease = 3,
        gegSustain = 4
    };

    // Ready to render at 48 kHz: the delay lines are sized here, the phases start at zero.
    Engine();

    // Sizes and clears the delay lines for this rate, seeds the oscillator phases and silences
    // every key. May allocate; never called while a block renders.
    void prepare(double sampleRate);

    // Renders `count` samples of the instrument into both channels (overwriting them). Never
    // allocates or waits; any slice length works and slicing never changes the sound.
    void render(float* left, float* right, int count);

    bool anyGate() const noexcept;

    // Key events, in the instrument's own rules: a re-struck key attacks from its current level,
    // hold keeps released keys in their stage, the GEG restarts its delay on every key-on.
    void keyOn(int key) noexcept;
    void keyOff(int key) noexcept;
    // Every gate off, every key in attack or decay to release, and the GEG released if it is
    // still in delay or attack (controllers 120/123 and the panic request).
    void releaseAll() noexcept;
    // Silences the instrument at once, without allocating: every key idle at level zero with its
    // filter cleared, the GEG idle, and the common section's filters, ensemble and hall cleared.
    // The end of a panic (which fades the output first, so this does not click).
    void silence() noexcept;
    // Hold (or the sustain pedal) has just let go: keys no longer held by a gate release.
    void releaseUnheldKeys() noexcept;

    EngineSettings settings;
    double sampleRate = 48000.0;

    // Per-key expression (host note expressions, polyphonic modulation, polyphonic aftertouch):
    // the processor writes its targets between render calls; a key's expression ends with its
    // voice.
    KeyExpression expression;

    // Key event state.
    std::array<std::uint8_t, numKeys> gate {};
    std::array<std::uint8_t, numKeys> envStage {};
    std::array<double, numKeys> envLevel {};

    int gegStage = gegIdle;
    double gegLevel = 0.0;
    double gegTimer = 0.0; // seconds spent in the delay stage
    double mg2Fade = 0.0;

    // Display data, written by the audio thread with relaxed stores and read by the editor
    // without waiting; a torn frame only shows for one refresh.
    std::array<std::atomic<float>, numKeys> envLevelOut {};
    std::array<std::atomic<float>, scopeSize> scopeRing {};
    std::atomic<int> scopePos { 0 };

    // Inspection for tests and tools; none of these is needed to play the instrument.
    KeyFilter keyFilter(int key) const noexcept { return keyFilters.key(key); }
    double keyCutoffHz(int key) const noexcept { return keyFilters.key(key).cutoffHz(sampleRate); }
    double modulationValue(int source) const noexcept
    {
        return mod.stale ? sourceValue(source) : mod.values[(std::size_t) source];
    }
    const MasterOscillators& masterOscillators() const noexcept { return masters; }
    const CommonSection& commonSection() const noexcept { return common; }
    // The mixed key bus of the last rendered sample, before the common section.
    double lastKeyMix() const noexcept { return keyMix; }

    // The keys run four at a time with AVX2 where the processor has it, two at a time otherwise;
    // both give the same bits. Tests switch between them to prove it.
    bool wideLanes() const noexcept { return useWideLanes; }
    // Silent stages of the common section are skipped (see CommonSection); tests switch it off
    // to compare with the full computation. Takes effect from the next prepare.
    void setSilenceSkipping(bool on) noexcept { common.setSilenceSkipping(on); }
    // The ensemble's LFO sines by polynomial (see CommonSection::setFastSines).
    void setFastSines(bool on) noexcept { common.setFastSines(on); }
    // Fast path: the ensemble's anchored sweeps (see CommonSection::setAnchoredSweeps); measured by
    // Instrument/Keys/N/default against .../plainSweeps. setAnchoredSweeps(false) turns it off.
    void setAnchoredSweeps(bool on) noexcept { common.setAnchoredSweeps(on); }
    // Fast path: the ensemble's direct low-passes (see CommonSection::setDirectLowPasses); measured
    // by Instrument/Keys/N/default against .../plainLowPasses. setDirectLowPasses(false) turns it off.
    void setDirectLowPasses(bool on) noexcept { common.setDirectLowPasses(on); }
    void setWideLanes(bool wide) noexcept
    {
        useWideLanes = wide && cpuHasAvx2();
        masters.wideLanes = useWideLanes;
        common.setWideLanes(wide);
    }
    // Fast path: idle stretches. An idle engine runs the samples between its sub-rate updates as
    // one stretch, its running state in registers, instead of the per-sample step: most of an
    // idle instance's cost. Same bits, proved by IdleStretches.GiveThePlainStepsBitsOverRandomPatches;
    // measured by Instrument/Idle/default against its plain-steps twin. setIdleStretches(false)
    // turns it off.
    void setIdleStretches(bool on) noexcept { idleStretches = on; }
    // Fast path: closed-form silence. While nothing sounds and the pitch stays put, the masters,
    // MG1, MG2, the sample and hold and the ensemble's LFOs move on in closed form, once per call
    // (the sample and hold also where it wraps) instead of once per sample, the drift's smoothing
    // once per run of updates without a redraw, and the masters' exponentials once a render call
    // instead of at every update; the random generator jumps over the noise draws nobody hears
    // (the drift's draws stay exactly as they were), and a resting resonator glide takes no
    // steps. Most of what an idle instance cost with the idle stretches. Not
    // bit-exact: a note after the silence matches the plain path within 0.01 cent and 0.01 dB
    // (and within 1e-6 sample by sample), proved by
    // ClosedFormSilence.NoteAfterSilenceMatchesThePlainSteps; measured by Instrument/Idle/default
    // against its stepped twin. setClosedFormSilence(false) turns it off (the idle stretches then
    // run, bit-exact).
    void setClosedFormSilence(bool on) noexcept { closedFormSilence = on; }
    // Fast path: anchored increments. At every sub-rate update a drifting master takes its
    // increment from that of its last exponential by a quartic instead of an exponential of its
    // own, while its pitch stays within a quarter of a cent of that one's (about 25 instructions
    // a sample of one sounding key). Not bit-exact: within 1e-6 of the exponentials, sample by
    // sample, over the output-hash cases, proved by OutputHash.AnchoredIncrementsChangeNothingAudible;
    // measured by Instrument/Keys/N/default against .../exactIncrements.
    // setAnchoredIncrements(false) turns it off.
    void setAnchoredIncrements(bool on) noexcept { masters.anchoredIncrements = on; }
    // Fast path: a quiet scope. A silent render call over a scope ring that holds only zeros
    // moves its write position alone instead of storing a zero per sample (the ring's content is
    // the same). About 15 % of an idle instance's instructions without it. Proved by
    // EngineRender.QuietScopeKeepsTheRingsBits; measured by Instrument/Idle/default against
    // .../default,scopeWrites. setQuietScope(false) turns it off.
    void setQuietScope(bool on) noexcept { quietScope = on; }
    // For tests: the render calls that left the ring as it was.
    long quietScopeCallCount() const noexcept { return quietScopeCalls; }
    // While keys sound, only what they need runs: the envelope and filter lanes of the groups that
    // hold a sounding key, the waveforms of the sounding pitch classes, and the modulation sources
    // some slot reads; the masters and dividers count on exactly (same bits). Tests switch it off
    // to compare with every lane and source computed.
    void setSparseKeys(bool on) noexcept { sparseKeys = on; }
    // Fast path: while anything sounds, the common section runs in chunks of up to 16 samples
    // (CommonSection::processChunk) instead of one call per sample; the same bits, proved by
    // CommonSectionChunks.EngineGivesThePerSampleBits; measured by Instrument/Keys/N/default against
    // its perSampleCommon twin. setChunkedCommon(false) turns it off.
    void setChunkedCommon(bool on) noexcept { chunkedCommon = on; }
    // Fast path, within sparse keys: only the lanes the sounding keys fill. While at most
    // soleKeyLimit keys are active, each one's envelope, waveform and filter run by themselves
    // with scalars instead of the vector passes over its group of keys, and while one of them is
    // held, the samples up to the next sub-rate update go in three passes (the running parts,
    // each key with its state in registers, the common section) instead of one by one. With more
    // keys, the divider bank computes the sounding pitch classes packed side by side in its first
    // lanes (a chord of three pitch classes takes one vector of four lanes instead of three), with
    // its layout worked out only when the set of sounding keys changes; keys spread thin over
    // their groups of four (scalarKeysPay) run their envelopes and filters by themselves too; and
    // held keys whose decay has reached its fixed point leave the envelope passes. A stretch in
    // which no slot read every sample moves takes those readings once and steps the generators
    // without publishing their sources until its last sample (about 100 instructions a sample
    // fewer at one key of the default sound).
    // Same bits, proved by CompactKeys.GiveTheBitsOfTheKeyGroups and
    // CompactKeys.QuietStretchesGiveTheBitsOfTheFullPath (and
    // SparseKeys.GiveTheBitsOfEveryLaneComputed); measured by Instrument/Keys/N/default against
    // Instrument/Keys/N/default/groups. setCompactKeys(false) turns it off.
    void setCompactKeys(bool on) noexcept { compactKeys = on; }
    // Fast path, within 1e-6 of the plain path: while at most soleKeyLimit keys are active, each
    // key filter's recursion is rearranged (Keys.cpp, FoldedKeyFilter) so that a sample waits on
    // the one before only through the saturation and one multiply-add instead of the whole chain
    // of both integrators and the feedback sum: the filter is the longest wait of a held key
    // (about 2.7 us of a 512-sample block at one key of the default sound, 13 % of the engine).
    // Only the feedback sum is rounded differently. Proved by
    // KeyFilterFolding.StaysWithinBoundOfThePlainStep (every output-hash case, on against off);
    // measured by Instrument/Keys/N/default against .../plainKeyFilter.
    // setFoldedKeyFilters(false) turns it off.
    void setFoldedKeyFilters(bool on) noexcept { foldedKeyFilters = on; }
    // Fast path: lean running parts. The masters' sub-rate update smooths the drift, sums the
    // cents and sets the increments in one pass of vectors (AVX2 where the processor has it),
    // and checks the drift's twelve draws for a redraw side by side; the update's settings
    // coefficients are looked up once a render call, and the sources the
    // slots read are gathered once a render call. A few-key stretch in which no slot read every
    // sample moves (soleRunningQuiet) steps the generators and the masters in one loop, its
    // noise draws taken at once by the powers of the random generator's step, the sample and
    // hold's smoothing left out at its fixed point. At one key about 58 instructions a sample
    // fewer and some 40 % of the running parts' time. Same bits, proved by LeanRunningParts.*;
    // measured by Instrument/Keys/N/default against .../plainRunning. setLeanRunningParts(false)
    // turns it off.
    void setLeanRunningParts(bool on) noexcept
    {
        leanRunning = on;
        masters.onePass = on;
    }
    // For tests: the quiet stretches that took the lean loop.
    long leanStretchCount() const noexcept { return leanStretches; }
    // Fast path: the tone stage in block form. Each sub-rate interval of the low-cut and the
    // resonators from its start state and inputs by fixed matrices instead of two chains waiting
    // on their previous sample (see CommonSection::setBlockTone); slicing still changes no bit
    // (BlockTone.SlicingChangesNoBit). Not bit-exact against the plain steps: within 1e-6 over the
    // output-hash cases, proved by BlockTone.StaysWithinTheBoundOfThePlainSteps; measured by
    // Instrument/Keys/N/default against .../plainTone. setBlockTone(false) turns it off.
    void setBlockTone(bool on) noexcept { common.setBlockTone(on); }

private:
    void beginModulationBlock() noexcept;
    void runModulation(bool fillAll) noexcept;
    void stepGeg(int& stage, double& level, double& timer) const noexcept;
    void publishSources(double pink, bool fillAll) noexcept;
    void readSources() noexcept;
    template <bool gegRuns>
    double stepModulationUnread(int samples) noexcept;
    void runningStep(bool idle) noexcept;
    void stepRunningParts() noexcept;
    bool steadyPitchFactor(double& factor) const noexcept;
    template <typename L, bool gegRuns>
    void idleStretch(int samples, double pitchFactor) noexcept;
    template <typename L>
    void runIdle(int samples) noexcept;
    void runSilence(int samples) noexcept;
    void runSilenceWide(int samples) noexcept;
    bool closedFormApplies(double& pitchFactor) const noexcept;
    void runSilenceClosedForm(int samples, double pitchFactor) noexcept;
    template <typename Between>
    void skipGenerators(int samples, Between between, int& pending) noexcept;
    void moveGeneratorsOn(int samples) noexcept;
    bool noiseRead() const noexcept;
    double sourceValue(int source) const noexcept;
    double currentSourceValue(int source) const noexcept;
    void updateCoefficients() noexcept;
    void updateKeyCoefficients() noexcept;
    void forgetKeyCoefficients() noexcept;
    void expressedCutoff(std::size_t key, double& octaveShift, double& egInt) const noexcept;
    void applyKeyLevels(std::uint64_t keys) noexcept;
    double renderKeys() noexcept;
    // The samples up to the next sub-rate update while at most soleKeyLimit keys are active (see
    // Engine.cpp): what runs on for all of them first, then each key through all of them, then
    // the common section. SoleStretch holds what the first part leaves for the others.
    struct SoleStretch;
    int renderSamples(float* left, float* right, int n, int count) noexcept;
    void runCommon(const double* mixes, const double* amGains, const double* vcaGains, float* left, float* right,
                   int samples) noexcept;
    bool soleStretchFits() const noexcept;
    void renderSoleStretch(float* left, float* right, int samples) noexcept;
    template <typename L>
    void soleRunningParts(SoleStretch& stretch, int samples) noexcept;
    template <typename L, bool quiet>
    void soleRunningSamples(SoleStretch& stretch, int samples) noexcept;
    template <typename L, bool gegRuns>
    void soleLeanQuietSamples(SoleStretch& stretch, int samples) noexcept;
    bool soleRunningQuiet() const noexcept;
    bool gegSteady() const noexcept;
    void soleRunningPartsWide(SoleStretch& stretch, int samples) noexcept;
    void soleKeysStretch(SoleStretch& stretch, int samples) noexcept;
    double vcaModulation() const noexcept;
    double amplitudeModulation() const noexcept;
    // What the pitch, pulse-width and VCA slots read of the sources as they are published now:
    // the masters' increment factor, the pulse width's target and the gain into the common section.
    double pitchFactorNow() const noexcept
    {
        const auto& s = settings;
        return pitchModulationFactor(pm1Depth * mod.values[(std::size_t) s.pm1s]
                                     + pm2Depth * mod.values[(std::size_t) s.pm2s] + (double) s.pitchBend);
    }
    double pwmTargetNow() const noexcept
    {
        const auto& s = settings;
        return (double) s.pw + 0.45 * (double) s.pwma * mod.values[(std::size_t) s.pwms];
    }
    double vcaGainNow() const noexcept
    {
        const auto& s = settings;
        return (double) s.vca1 * vcaModulation() * (double) s.vol * outputGain;
    }
    void releaseGegIfNoGate() noexcept;
    // Every key idle at level zero with its filter cleared, the GEG idle.
    void silenceKeys() noexcept;

    // Full volume sits a little above unity so the default volume of 0.7 gives 0.98.
    static constexpr double outputGain = 1.4;

    Random rng;
    static constexpr int coefficientInterval = 16;
    struct SoleStretch
    {
        using Samples = std::array<double, coefficientInterval>;
        std::array<int, soleKeyLimit> keys {}; // in key order
        int count = 0;
        // Each written for the samples and keys of the stretch before it is read, so not cleared.
        std::array<Samples, soleKeyLimit> phase, inc; // each key's master, sample by sample
        Samples pwmTarget, amGain, vcaGain;
        Samples mix; // the key bus
    };
    int coefCounter = 0;                   // sub-rate updates happen when it is 0, every 16th sample
    double pm1Depth = 0.0, pm2Depth = 0.0; // pitch slots in semitones per unit source, per block

    MasterOscillators masters;
    DividerBank dividers;

    bool useWideLanes = cpuHasAvx2();
    bool idleStretches = true;
    bool sparseKeys = true;
    bool chunkedCommon = true;
    bool closedFormSilence = true;
    bool compactKeys = true;
    bool foldedKeyFilters = true;
    bool leanRunning = true;
    bool settingsCoefficientsTaken = false; // in this render call (see updateCoefficients)
    long leanStretches = 0;
    // The sources some slot reads every sample, and those plus the ones read at the sub-rate
    // update, one bit per source: taken once a render call for publishSources.
    std::array<std::uint32_t, 2> sourcesRead {};
    bool gateHeld = false; // anyGate() for the render call: gates change only between calls

    // Keys whose stage is not idle (bit k for key k), taken from envStage when a render call
    // starts and kept up to date while it runs, so silent keys cost nothing.
    std::uint64_t activeKeys = 0;
    // envStage as one lane value per key, for the envelopes' vector step; taken from envStage
    // when a render call starts, envStage follows it.
    alignas(32) std::array<double, numKeys> envStageLanes {};
    // This sample's sounding keys, also as one lane mask (1.0) per key, rebuilt only when the set
    // changes.
    // Decaying keys whose level has reached its fixed point under the decay step and sustain
    // recorded beside them (see renderKeys).
    std::uint64_t settledKeys = 0;
    double settledDecay = 0.0, settledSustain = 0.0;
    std::uint64_t soundingKeys = 0;
    // Whether the active keys' envelopes and filters run each by itself (scalarKeysPay), for the
    // set it was decided for.
    std::uint64_t scalarKeysFor = 0;
    bool scalarKeys = true;
    alignas(32) std::array<double, numKeys> soundingLanes {};

    alignas(32) std::array<double, numKeys> keyWave {}; // this sample's raw waveform per sounding key
    alignas(32) std::array<double, numKeys> keyOut {};  // this sample's filtered output times level
    KeyFilterBank keyFilters;
    // The cutoff exponent and feedback each key's coefficients were last computed from (NaN:
    // none since the rate was set).
    std::array<double, numKeys> coefOctaves {}, coefFeedback {};
    double atkCoef = 0.0, decCoef = 0.0, relCoef = 0.0;
    CachedCoefficient atkCache, decCache, relCache, gegAtkCache, gegRelCache;
    CachedCoefficient mg1IncCache, mg2IncCache, shIncCache, gegDelayCache; // per block
    double feedbackGain = 0.0;                                             // K of every key filter
    double keyMix = 0.0;

    ModulationGenerators mod;
    CommonSection common;

    int scopeWrite = 0;
    int scopeZeros = 0; // zeros written last into the ring, up to its length
    bool quietScope = true;
    long quietScopeCalls = 0;
};

} // namespace zt

#pragma once

#include "EngineSettings.h"
#include "Keyboard.h"
#include "common/Lanes.h"
#include "common/Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace zt
{

enum Waveform : int
{
    waveTriangle = 0,
    waveSawtooth = 1,
    waveSquare = 2,
    wavePulse25 = 3,
    wavePulse12 = 4,
    wavePwm = 5
};

// Divider stages per key octave (0..3) at the "Standard" grain: the highest octave uses the fewest.
constexpr std::array<int, 4> standardDividerStages { 6, 5, 4, 3 };

// The twelve master oscillators, one per pitch class. Every key takes its pitch from the master of
// its pitch class by octave multiplication, so the masters run all the time and keys have no
// oscillator state of their own.
struct MasterOscillators
{
    static constexpr int count = keysPerOctave;
    // The share of its distance to the target the smoothed drift covers at each update.
    static constexpr double driftSmoothing = 0.0006;

    std::array<double, count> phase {};       // [0, 1)
    std::array<double, count> inc {};         // per-sample increment without pitch modulation
    std::array<double, count> incEff {};      // the increment actually applied this sample
    std::array<double, count> driftTarget {}; // [-1, 1], redrawn now and then
    std::array<double, count> driftSmooth {}; // slowly follows the target
    // The cents and the rate each `inc` was last computed from.
    std::array<double, count> incCents {};
    double incRate = 0.0;
    // At that rate: a master's chance of a new drift target at an update, and the bound its draw's
    // 24 bits fall below just when uniform() falls below the chance.
    double redrawChance = 0.0;
    std::uint32_t redrawBelow = 0;

    // One uniform draw per master, in pitch-class order, so the masters never start in step.
    void seedPhases(Random& rng) noexcept;
    void clearDrift() noexcept;

    // Sub-rate update: drift (with its random redraws), temperament, tune and octave into `inc`.
    // It is stepDrift, pitchCents and setIncrements.
    void updateIncrements(const EngineSettings& settings, Random& rng, double sampleRate) noexcept;
    // The update's drift: its draws (in order, exactly) and its smoothing step (smoothDrift).
    // redrawDue tells, at the rate of the last update, whether one of the draws from the
    // generator's state takes a new target; without one the draws just move the generator on.
    void stepDrift(Random& rng, double sampleRate) noexcept;
    bool redrawDue(const Random& rng) const noexcept;
    void smoothDrift() noexcept;
    // The pitch of every master in cents from A's at their keys: drift, temperament, tune, octave.
    void pitchCents(const EngineSettings& settings, std::array<double, count>& cents) const noexcept;
    // The increments for those cents, with an exponential for each master whose pitch moved.
    // With `anchoredIncrements`, a master whose exponent stays near the one of its last
    // exponential (its anchor) takes the anchor's increment times a quartic of the exponential
    // of the difference instead: the drift moves a master by far less than the reach between
    // updates, and the quartic's error there is below 1e-17 of the increment.
    void setIncrements(const std::array<double, count>& cents, double sampleRate) noexcept;
    bool anchoredIncrements = true;
    std::array<double, count> anchorExponent {}, anchorInc {};
    double anchorRate = 0.0;

    // With `onePass` (the engine's lean running parts), updateIncrements takes the drift's
    // draws as stepDrift does, then smooths the drift, sums the cents and sets the increments in
    // one pass of vectors over the masters (four lanes with `wideLanes`), and redrawDue checks
    // the twelve draws side by side: the same operations in the same order on every master, so
    // the same bits as the three steps one after the other.
    bool onePass = true;
    bool wideLanes = cpuHasAvx2();
    void drawDrift(Random& rng, double sampleRate) noexcept;
    void followDriftWide(const EngineSettings& settings, double sampleRate) noexcept;
    static bool redrawDueWide(std::uint32_t state, std::uint32_t below) noexcept;

    // For a silent engine, which advances the phases in closed form: the increments the smoothed
    // drift gives, estimated from `inc` and the cents it was computed from without an
    // exponential (set up once per render call, for one call's settings; see the body).
    // addEstimatedTravel adds the phase `samples` samples at them cover to `distance`; travel
    // then moves the phases on by a distance at one pitch factor.
    struct DriftEstimate
    {
        double slope = 0.0;
        std::array<double, count> offset {};
        // Every master within a tenth of a percent of its increment, where the cubic's error is
        // below 1e-13 of it.
        bool near(const std::array<double, count>& smooth) const noexcept
        {
            for (size_t p = 0; p < (size_t) count; ++p)
                if (!(std::abs(slope * smooth[p] + offset[p]) < 1e-3))
                    return false;
            return true;
        }
    };
    DriftEstimate driftEstimate(const EngineSettings& settings) const noexcept;
    void addEstimatedTravel(const DriftEstimate& estimate, double samples,
                            std::array<double, count>& distance) const noexcept;

    // A run of sub-rate updates without a redraw, for a silent engine: the smoothed drift keeps
    // the same share of its distance to the held target at every update, so after k of them it is
    // the target plus that distance times r^k. The run gathers the sums of r^k, r^2k and r^3k, from
    // which finishDriftRun adds the travel of the run's updates (each followed by `interval`
    // samples) by the same cubic as addEstimatedTravel, and leaves the smoothed drift where the
    // run's smoothing steps would, within rounding.
    struct DriftRun
    {
        int updates = 0;
        double decay = 1.0, sum1 = 0.0, sum2 = 0.0, sum3 = 0.0;
        void step() noexcept
        {
            decay *= 1.0 - driftSmoothing;
            const double square = decay * decay;
            sum1 += decay;
            sum2 += square;
            sum3 += square * decay;
            ++updates;
        }
    };
    void finishDriftRun(const DriftEstimate& estimate, DriftRun& run, double interval,
                        std::array<double, count>& distance) noexcept;
    void travel(const std::array<double, count>& distance, double pitchFactor) noexcept;

    // Every sample: applies the pitch-modulation factor and advances every phase.
    void advance(double pitchFactor) noexcept { advanceSteadily<Lanes<2>>(pitchFactor, 1); }

    // `samples` samples at one pitch factor (the increments do not change between sub-rate
    // updates), the phases held in `L::count`-wide registers throughout. The wrap is a select,
    // taken only in a sample where some lane needs it: the bits of the plain `if (p >= 1) p -= 1`
    // without a branch per master.
    template <typename L>
    ZT_LANES_INLINE void advanceSteadily(double pitchFactor, int samples) noexcept
    {
        using V = typename L::Value;
        constexpr std::size_t width = (std::size_t) L::count, vectors = (std::size_t) count / width;
        static_assert(count % L::count == 0, "the masters fill whole vectors");
        V p[vectors], step[vectors];
        for (std::size_t v = 0; v < vectors; ++v)
        {
            step[v] = loadLanes<V>(&inc[v * width]) * pitchFactor;
            p[v] = loadLanes<V>(&phase[v * width]);
        }
        for (int n = 0; n < samples; ++n)
            stepPhases(p, step);
        for (std::size_t v = 0; v < vectors; ++v)
        {
            storeLanes(&incEff[v * width], step[v]);
            storeLanes(&phase[v * width], p[v]);
        }
    }

    // One sample of the phases held in vectors `p` by their increments `step`, wrapped into [0, 1).
    template <typename V, std::size_t vectors>
    static ZT_LANES_INLINE void stepPhases(V (&p)[vectors], const V (&step)[vectors]) noexcept
    {
        for (std::size_t v = 0; v < vectors; ++v)
            p[v] = p[v] + step[v];
        auto wrapped = p[0] >= 1.0;
        for (std::size_t v = 1; v < vectors; ++v)
            wrapped |= p[v] >= 1.0;
        // Rarely taken, so the phases' dependency chain is the addition alone.
        if (anyLane(wrapped))
            for (std::size_t v = 0; v < vectors; ++v)
                p[v] = selectLanes(p[v] >= 1.0, p[v] - 1.0, p[v]);
    }
};

// Pitch offset in semitones as an increment factor; a vanishing offset leaves the increments
// bit-exact rather than multiplying by a factor a hair away from one.
inline double pitchModulationFactor(double semitones) noexcept
{
    return std::abs(semitones) < 1e-12 ? 1.0 : std::exp2(semitones / 12.0);
}

// Fractional part, x - floor(x), in [0, 1) (exact in double precision).
inline double frac(double x) noexcept
{
    return x - std::floor(x);
}

// Polynomial band-limited step residual around the discontinuity at t = 0 (t in [0, 1), dt the
// phase increment per sample): 2x - x² - 1 with x = t / dt just after it, x² + 2x + 1 with
// x = (t - 1) / dt just before it, 0 elsewhere. The side is picked by selects, with one division,
// since the higher divider stages sit near an edge nearly every other sample and a branch on
// the side would be mispredicted as often.
inline double blep(double t, double dt) noexcept
{
    const bool after = t < dt;
    const bool before = t > 1.0 - dt;
    const double x = (after ? t : t - 1.0) / dt;
    const double afterEdge = 2.0 * x - x * x - 1.0;
    const double beforeEdge = x * x + 2.0 * x + 1.0;
    return after ? afterEdge : (before ? beforeEdge : 0.0);
}

// The divider stages of all twelve pitch classes for the current sample, stored stage by stage
// with one lane per pitch class. Stage a runs at 2^a times its master: the key of octave o uses
// stages o, o+1, ... of its pitch class, so the four keys of a pitch class share their stages and
// stay phase-locked across octaves, and one pass over the lanes serves every key.
struct DividerBank
{
    static constexpr int maxStages = 10; // octave 3 plus the seven stages of "Fine"
    static constexpr int lanes = MasterOscillators::count;
    using Row = std::array<double, lanes>;

    std::array<Row, maxStages> phase {};    // v_a = frac(2^a × master phase)
    std::array<Row, maxStages> inc {};      // u_a = 2^a × master increment
    std::array<Row, maxStages> naive {};    // the plain square, +1 first half, -1 second
    std::array<Row, maxStages> square {};   // its band-limited form (not kept for the sawtooth)
    std::array<Row, maxStages> wrapStep {}; // the band-limiting term of the edge at phase 0
    std::array<Row, maxStages> bit {};      // divider output 0 / 1; a stage at or above Nyquist gives its mean 0.5

    // What a waveform reads of the bank; only that is computed and stored.
    enum Needs : int
    {
        needPhase = 1,
        needSquare = 2,
        needTriangle = 4,
        needBits = 8
    };
    static constexpr int needsOf(int wave) noexcept
    {
        return wave == waveTriangle   ? needTriangle
               : wave == waveSawtooth ? needBits
               : wave == waveSquare   ? needSquare
                                      : needPhase;
    }

    // Computes stages 0 .. stageCounts[p] - 1 of each lane p; higher stages keep stale values.
    void compute(const Row& masterPhase, const Row& masterInc, const std::array<int, lanes>& stageCounts,
                 int needs) noexcept;

    // What one set of sounding keys asks of the bank: which lanes hold which pitch class, how far
    // up each goes, and where each key reads its waveform. renderKeyWaveforms works it out when
    // the set, the waveform or the grain changes (every sample without `sparse`), so a held chord
    // pays for it once.
    struct Layout
    {
        static constexpr int octaves = keyboardKeys / lanes;
        std::uint64_t sounding = 0; // 0: none worked out yet
        int wave = -1, dividerOffset = 0;
        bool packed = false;                              // the sounding pitch classes side by side in the first lanes
        int used = 0;                                     // packed: the lanes they fill
        int octaveCount = 0;                              // the octaves with a sounding key, from the lowest
        int keyCount = 0;                                 // the sounding keys, in key order
        std::array<int, lanes> lengths {};                // stages computed in each lane
        std::array<int, lanes> laneClass {};              // packed: the pitch class in each lane
        std::array<int, octaves> octave {}, stages {};    // per sounding octave
        std::array<int, octaves + 1> firstKey {};         // its keys: firstKey[i] .. firstKey[i + 1] - 1
        std::array<int, keyboardKeys> key {}, keyLane {}; // each sounding key and the lane it reads
    };
    Layout layout;
    Row packedPhase {}, packedInc {}; // the masters of the packed lanes, this sample
};

// Number of divider stages a key of this octave (0..3) uses for a "grain" offset of +1 / 0 / -1.
// Inline: the waveforms ask it for every sounding octave every sample.
inline int dividerStages(int octave, int dividerOffset) noexcept
{
    return std::clamp(standardDividerStages[(std::size_t) octave] + dividerOffset, 2, 7);
}

// Pulse width of the "PWM" wave, rounded to what the key's divider chain can resolve (1/2^stages)
// and kept one step away from either edge so the pulse never vanishes.
double pwmWidth(double width, int stages) noexcept;

// One sample of the raw waveform of every sounding key (bit k of `sounding` for key k; other keys
// may be written too, with values of no meaning, or left as they were). The stages are computed
// once, as far up as the highest sounding key needs; `pwmTarget` is the "PWM" width before
// quantisation. `wideLanes` runs the four-lane AVX2 form (same bits; only where cpuHasAvx2()).
// `sparse` computes a few sounding keys each by itself, without the bank, and more of them with
// the sounding pitch classes packed into the bank's first lanes (same bits).
void renderKeyWaveforms(const MasterOscillators& masters, DividerBank& bank, int wave, int dividerOffset,
                        double pwmTarget, std::uint64_t sounding, std::array<double, keyboardKeys>& out,
                        bool wideLanes = false, bool sparse = true) noexcept;

// One key's raw waveform over `samples` samples, from its master's phase and increment and the
// "PWM" width target at each: what renderKeyWaveforms gives the key at those samples when at most
// soleKeyLimit keys sound (same bits).
void soleKeyWaveforms(int wave, int key, int dividerOffset, const double* phases, const double* incs,
                      const double* pwmTargets, int samples, double* out, bool wideLanes) noexcept;

// One key's waveform computed from its master's phase and increment alone, by exactly the
// arithmetic the engine runs: the raw, unfiltered divider output for tests and analysis tools.
double rawKeyWaveform(int wave, double masterPhase, double masterInc, int octave, int stages, double width) noexcept;

} // namespace zt

#pragma once

#include "fx/FxShared.h"
#include "common/Lanes.h"

#include <algorithm>

namespace zt
{

// Third effect stage: a tape echo (after the TapeDelay2 design). Each channel has a circular
// tape loop whose write head moves at a variable speed, so the delay time is set by how fast
// the head travels one loop rather than by a read offset; changing the time replays the tape
// faster or slower instead of cutting it. A band-pass sits in the feedback path and another on
// the read signal, and a flutter, whose rate follows the signal's energy, speeds the head up and
// down. At 88.2 kHz and above the tape core runs every second, third or fourth sample and its
// output is interpolated and smoothed. Stage interface as described in FxShared.h.
class TapeDelay
{
public:
    // Positions of one tape loop; the array has a few spare slots past them.
    static constexpr int loopLength = 88200;
    static constexpr int tapeCapacity = 88211;

    // The most of the tape fed back into itself per loop. Both band-passes pass their centre at
    // unity (and at low resonance nearly everything), so a feedback of 1 would lay a held sound
    // onto its own echo every loop without loss and it would grow for as long as it is held. Below
    // 1 the echoes die away and a held tone settles: at 0.9 an echo falls 0.9 dB a loop, and a tone
    // sitting right on one of the loop's resonances ends at most 1 / (1 - 0.9), +20 dB, above itself.
    static constexpr double largestFeedbackGain = 0.9;

    // Regeneration follows a square law up to that ceiling (from a regeneration of about 0.95).
    static double feedbackGainFor(double regen) noexcept { return std::min(regen * regen, largestFeedbackGain); }

    TapeDelay() noexcept { reset(); }

    void prepare(double sampleRate) noexcept;
    void reset() noexcept;
    void beginBlock(const FxSettings& settings) noexcept;
    void process(double* left, double* right, int count) noexcept;

    // Silence (the stage contract in StageContract.h).
    int memorySamples() const noexcept;
    bool atRest() const noexcept;
    void silence() noexcept;
    void skip(int count) noexcept;

    // One channel's running values besides its tape.
    struct Transport
    {
        double lastWritten, head, flutterPhase;
        // sin (flutterPhase) as last computed: in quiet passages the phase stands still.
        double sinePhase, sine;
        Biquad feedbackFilter, outputFilter; // band-passes: write path, read signal
        HeldSamples held;
        std::array<double, 3> smoothing; // first, second, third two-tap average
    };

    // The head speeds of one chunk's core steps, from the flutter. The flutter follows the input
    // and its own phase only, never the tape, so the speeds, and their sine calls, may be taken
    // ahead of process(), sample by sample inside the loop of the stage before, as its output
    // appears (see EffectChain). process() takes them only if they were begun from its state
    // and taken from its whole input; otherwise it runs the pass itself.
    class FlutterPass
    {
    public:
        void begin(const TapeDelay& tape, int count) noexcept;
        // One input sample of both channels, as the stage will get it.
        void next(double inLeft, double inRight) noexcept;
        // The whole chunk in one pass.
        void run(const double* inLeft, const double* inRight, int count) noexcept;
        // Whether the whole of a chunk of `count` samples was taken, from the stage's state as
        // it stands. Whoever takes it ahead answers for the input being the stage's.
        bool beganFor(const TapeDelay& owner, int count) const noexcept
        {
            return total == count && done == count && tape == &owner && from.sameAs(stateOf(owner));
        }

    private:
        friend class TapeDelay;
        void take(double inLeft, double inRight) noexcept; // next(), inline in run()

        struct State
        {
            std::array<double, 6> flutter; // phase, sine phase and sine of each channel
            double baseSpeed, flutterDepth;
            std::uint32_t noiseLeft, noiseRight;
            int step, cycles;
            bool sameAs(const State& o) const noexcept;
        };
        static State stateOf(const TapeDelay& tape) noexcept;

        const TapeDelay* tape = nullptr;
        State from {};
        Transport left {}, right {}; // only their flutter runs here
        NoisePair generator {};
        int step = 0, total = 0, done = 0;
        size_t steps = 0;
        std::array<double, maxChunk> speedsLeft {}, speedsRight {};
    };
    FlutterPass& flutterAhead() noexcept { return ahead; }

    // Changes the rate and keeps the tape and every memory, as happens when a host switches
    // rate between blocks without preparing again.
    void setSampleRate(double sampleRate) noexcept { rate = sampleRate; }

    // The write head's next position: `speed` positions back, wrapped into 0 <= head < loopLength.
    static double moveHead(double head, double speed) noexcept;

    // The block's constants, exposed so their derivation can be checked.
    struct BlockConstants
    {
        double delaySeconds;  // the block's delay time, as shown on the panel
        double playedSeconds; // the time the head actually travels one loop in
        double feedbackGain, dry, wet;
        double baseSpeed; // tape positions per core step
        double flutterDepth;
        int cycles;
    };
    const BlockConstants& blockConstants() const noexcept { return block; }
    int cycleCounter() const noexcept { return counter; }

    // Fast path: steady skips. A skip takes the chunks where the flutter's sine cannot change the
    // head speed in bulk instead of stepping every sample (same bits, proved by
    // TapeDelaySteadySkip.BulkSkipsMoveTheTransportAsThePlainStepsDo; measured by tapeDelaySkip
    // with steady 1 against steady 0); setSteadySkips(false) turns it off.
    void setSteadySkips(bool on) noexcept { steadySkips = on; }

    // Test hooks, kept out of the stage's playing interface.
    struct Probe
    {
        // What runs on while the stage is silent, so that a skip can be checked against
        // processing silence: a channel's (0 = left) write head, flutter phase, the phase its
        // sine was last taken at, that sine, and its guard noise.
        static double headPosition(const TapeDelay& d, int channel) noexcept { return d.transport(channel).head; }
        static double flutterPhase(const TapeDelay& d, int channel) noexcept
        {
            return d.transport(channel).flutterPhase;
        }
        static double flutterSinePhase(const TapeDelay& d, int channel) noexcept
        {
            return d.transport(channel).sinePhase;
        }
        static double heldSine(const TapeDelay& d, int channel) noexcept { return d.transport(channel).sine; }
        static std::uint32_t guardNoise(const TapeDelay& d, int channel) noexcept
        {
            return channel == 0 ? d.noise.left : d.noise.right;
        }
        // Places the flutter phase of both channels (its sine taken there), in any binade.
        static void placeFlutter(TapeDelay& d, double phase) noexcept;
        // The chunks the skips took in bulk, and those they stepped plainly.
        static long steadySkipChunks(const TapeDelay& d) noexcept { return d.steadyChunks; }
        static long plainSkipChunks(const TapeDelay& d) noexcept { return d.plainChunks; }
        // The least guard noise state by which a silent step moves a flutter phase in the binade
        // of `phase` by one ulp (every state below leaves it); 0 where the skip walks the phase
        // plainly.
        static std::uint32_t creepingNoise(double phase) noexcept
        {
            const CreepBinade* b = creepBinadeFor(phase, 0);
            return b != nullptr ? b->moving : 0u;
        }
    };

private:
    struct Channel : Transport
    {
        std::array<double, tapeCapacity> tape;
    };
    const Transport& transport(int channel) const noexcept { return channel == 0 ? left : right; }

    // The span of tape one core step writes, walking down from the old head position.
    struct Ramp
    {
        int position, steps;
        double value, increment;
    };
    void designFilters() noexcept;
    void followGlides(int samples) noexcept;
    // Returns the number of core steps it took from the speeds.
    size_t processSpan(double* left, double* right, int count, const double* speedsLeft,
                       const double* speedsRight) noexcept;
    double flutterSpeed(Transport& ch, double x) const noexcept;
    double speedAtSine(double sine) const noexcept { return block.baseSpeed + block.flutterDepth * (1.0 + sine); }
    static double flutterIncrement(double x) noexcept { return 0.05 * (x * x); }
    static constexpr double twoPi = 2.0 * 3.14159265358979323846;
    // Louder signals flutter faster.
    static double nextFlutterPhase(double phase, double x) noexcept
    {
        phase += flutterIncrement(x);
        return phase > twoPi ? phase - twoPi : phase;
    }
    bool flutterStandsStill(const Transport& ch) const noexcept;
    void skipTransport(Transport& ch, std::uint32_t& noiseState, int first, int count) noexcept;
    bool steadySpeed(const Transport& t, double lowest, double highest, double& speed) const noexcept;
    // A binade where a silent step moves the flutter phase by one ulp exactly when its noise
    // state is at least `moving` (see findCreepBinade).
    struct CreepBinade
    {
        double bottom, top, ulp;
        std::uint32_t moving;
        bool usable;
    };
    static CreepBinade findCreepBinade(int exponent) noexcept;
    static const CreepBinade* creepBinadeFor(double phase, int steps) noexcept;
    static const std::array<CreepBinade, 2> creepBinades;
    void writeRamps(const Ramp& leftRamp, const Ramp& rightRamp) noexcept;
    static double flutterSine(Transport& ch) noexcept;

    double rate = 48000.0;
    BlockConstants block {};
    // The band-passes' frequency and resonance. A jump glides (see Glide): thrown from the top of
    // the range to the bottom, the band-pass in the feedback loop would ring for a second at many
    // times the input.
    Glide filterFrequency { Glide::Law::geometric }, filterResonance { Glide::Law::geometric };
    bool fresh = true; // reset and not run since: a new setting is taken at once
    Biquad feedbackDesign {}, outputDesign {};
    // The frequency and resonance the filters were last designed for; a reset clears the
    // filters, and `designed` with them.
    double designedFrequency = 0.0, designedResonance = 0.0;
    bool designed = false;
    FlutterPass ahead;
    Channel left {}, right {};
    std::int32_t counter = 0;
    bool steadySkips = true;
    long steadyChunks = 0, plainChunks = 0;
    NoisePair noise { 1557133u, 4400089u };
};

} // namespace zt

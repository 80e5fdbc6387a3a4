#pragma once

#include "fx/FxShared.h"
#include "fx/StereoLanes.h"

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

    TapeDelay() noexcept { reset(); }

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    void beginBlock (const FxSettings& settings) noexcept;
    void process (double* left, double* right, int count) noexcept;

    // Changes the rate and keeps the tape and every memory, as happens when a host switches
    // rate between blocks without preparing again.
    void setSampleRate (double sampleRate) noexcept { rate = sampleRate; }

    // The write head's next position: `speed` positions back, wrapped into 0 <= head < loopLength.
    static double moveHead (double head, double speed) noexcept;

    // The block's constants, exposed so their derivation can be checked.
    struct BlockConstants
    {
        double delaySeconds;       // the block's delay time, as shown on the panel
        double playedSeconds;      // the time the head actually travels one loop in
        double feedbackGain, dry, wet;
        double baseSpeed;          // tape positions per core step
        double flutterDepth;
        int cycles;
    };
    const BlockConstants& blockConstants() const noexcept { return block; }
    int cycleCounter() const noexcept { return counter; }

private:
    // One channel's running values besides its tape.
    struct Transport
    {
        double lastWritten, head, flutterPhase;
        // sin (flutterPhase) as last computed: in quiet passages the phase stands still.
        double sinePhase, sine;
        Biquad feedbackFilter, outputFilter;   // band-passes: write path, read signal
        HeldSamples held;
        std::array<double, 3> smoothing;   // first, second, third two-tap average
    };
    struct Channel : Transport
    {
        std::array<double, tapeCapacity> tape;
    };

    // The span of tape one core step writes, walking down from the old head position.
    struct Ramp
    {
        int position, steps;
        double value, increment;
    };
    void designFilters() noexcept;
    void processSpan (double* left, double* right, int count) noexcept;
    double flutterSpeed (Transport& ch, double x) const noexcept;
    void writeRamps (const Ramp& leftRamp, const Ramp& rightRamp) noexcept;
    static double flutterSine (Transport& ch) noexcept;

    double rate = 48000.0;
    BlockConstants block {};
    // The band-passes' frequency and resonance. A jump glides (see Glide): thrown from the top of
    // the range to the bottom, the band-pass in the feedback loop would ring for a second at many
    // times the input.
    Glide filterFrequency { Glide::Law::geometric }, filterResonance { Glide::Law::geometric };
    bool fresh = true;   // reset and not run since: a new setting is taken at once
    Biquad feedbackDesign {}, outputDesign {};
    Channel left {}, right {};
    std::int32_t counter = 0;
    NoisePair noise { 1557133u, 4400089u };
};

} // namespace zt

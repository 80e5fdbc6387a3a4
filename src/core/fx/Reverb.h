#pragma once

#include "fx/FxShared.h"
#include "common/Lanes.h"

namespace zt
{

// Fourth effect stage: a large, slowly detuned reverb (after the Galactic design). A short
// modulated delay (vibrato) and a one-pole low-pass feed a network of three layers of four delay
// lines per channel; each layer's inputs are mixed by the four-line Householder pattern (each
// line minus the sum of the other three) and the last layer feeds back crosswise into the other
// channel's first layer. A second low-pass sits on the output. At 88.2 kHz and above the network
// runs every second, third or fourth sample and its output is interpolated. Stage interface as
// described in FxShared.h.
class Reverb
{
public:
    // Lines in network order: first layer I, J, K, L; second A, B, C, D; third E, F, G, H.
    static constexpr int lineCount = 12;
    static constexpr std::array<int, lineCount> lineCapacity { 6480, 3660, 1720,  680,  9700, 6000,
                                                               2320, 940,  15220, 8460, 4540, 3200 };
    // A line's length is its factor times the bigness size (0.1 .. 1.87), truncated.
    static constexpr std::array<int, lineCount> lineLengthFactor { 3407, 1823, 859,  331,  4801, 2909,
                                                                   1153, 461,  7607, 4217, 2269, 1597 };

    // The vibrato line uses positions 0..vibratoLength of its array.
    static constexpr int vibratoCapacity = 3111;
    static constexpr int vibratoLength = 256;

    Reverb() noexcept { reset(); }

    // The vibrato's sines of one chunk. They depend on nothing but the vibrato's own state and
    // the noise generator, never on the audio, so they may be taken ahead of process(), sample
    // by sample inside another stage's loop: that loop's recursion leaves the processor idle
    // most of each sample, and the sine calls fill the gap (see EffectChain). process() takes
    // them only if they were begun from its state and cover its count; otherwise it runs the
    // pass itself.
    class VibratoPass
    {
    public:
        void begin(const Reverb& reverb, int count) noexcept;
        // The next sample's pair of sines.
        void next() noexcept;
        // The whole chunk in one pass.
        void run() noexcept;
        // Whether the whole of a chunk of `count` samples was taken, from the stage's state as
        // it stands.
        bool beganFor(const Reverb& reverb, int count) const noexcept
        {
            return total == count && done == count && from.sameAs(reverb.vibratoState())
                   && sameBits(drift, reverb.block.drift);
        }

    private:
        friend class Reverb;
        void take() noexcept; // next(), inline in run()

        struct State
        {
            double phase, speed, sinesAt, sinLeft, sinRight;
            std::uint32_t noise;
            bool sameAs(const State& o) const noexcept
            {
                return sameBits(phase, o.phase) && sameBits(speed, o.speed) && sameBits(sinesAt, o.sinesAt)
                       && sameBits(sinLeft, o.sinLeft) && sameBits(sinRight, o.sinRight) && noise == o.noise;
            }
        };
        State from {}, now {};
        double drift = 0.0;
        NoisePair generator {};
        int total = 0, done = 0;
        std::array<double, maxChunk> sinesLeft {}, sinesRight {};
    };
    VibratoPass& vibratoAhead() noexcept { return ahead; }

    void prepare(double sampleRate) noexcept;
    void reset() noexcept;
    void beginBlock(const FxSettings& settings) noexcept;
    void process(double* left, double* right, int count) noexcept;

    // Silence (the stage contract in StageContract.h).
    int memorySamples() const noexcept;
    bool atRest() const noexcept;
    void silence() noexcept;
    void skip(int count) noexcept;

    // Changes the rate and keeps every line and memory, as happens when a host switches rate
    // between blocks without preparing again.
    void setSampleRate(double sampleRate) noexcept { rate = sampleRate; }

    // The block's constants, exposed so their derivation can be checked.
    struct BlockConstants
    {
        double regen;     // feedback per pass, 0.0625 .. 0.125
        double attenuate; // input level into the vibrato line
        double lowPass;   // one-pole coefficient of both filters, already scaled to the rate
        double drift;     // vibrato phase step per unit of speed
        double wet, dry;
        std::array<int, lineCount> lengths;
        int cycles;
    };
    const BlockConstants& blockConstants() const noexcept { return block; }
    int cycleCounter() const noexcept { return counter; }

    // Test hooks, kept out of the stage's playing interface: what runs on while the stage is
    // silent, so that a skip can be checked against processing silence (the vibrato's phase and
    // speed, and the write positions).
    struct Probe
    {
        static double vibratoPhase(const Reverb& r) noexcept { return r.vibratoPhase; }
        static double vibratoSpeed(const Reverb& r) noexcept { return r.vibratoSpeed; }
        static int vibratoWritePosition(const Reverb& r) noexcept { return r.vibratoCounter; }
        static int lineWritePosition(const Reverb& r, int line) noexcept { return r.lineCounter[(size_t) line]; }
    };

private:
    // Where each line starts in the pool, and the pool's size.
    static constexpr std::array<int, lineCount + 1> lineStart = []
    {
        std::array<int, lineCount + 1> start {};
        for (size_t i = 0; i < lineCapacity.size(); ++i)
            start[i + 1] = start[i] + lineCapacity[i];
        return start;
    }();
    static constexpr int linePoolSize = lineStart[lineCount];

    // The left and the right value of one line position. The network runs both channels in
    // lockstep, each on its own lane, so a pair is always read, mixed and written together.
    struct StereoPair
    {
        double left, right;
    };
    using FourPairs = std::array<StereoPair, 4>;

    struct Channel
    {
        double inputLowPass, outputLowPass;
        std::array<double, vibratoCapacity> vibrato;
        HeldSamples held;
    };

    // How a network step reaches its lines. Each line is written at its position, which then
    // moves on (starting over past the line's length), and read where it now points: the value
    // written `length` steps earlier. CountedLines keeps the twelve positions. While no line is
    // due to start over, all twelve simply move on together: a plain run needs only one offset
    // past the positions where it began, and no test per line and step.
    struct CountedLines
    {
        Reverb& reverb;
        template <int line>
        StereoPair run(StereoPair input) noexcept;
    };
    struct PlainRun
    {
        std::array<StereoPair*, lineCount> from; // each line at its position when the run began
        std::int32_t offset, length;
        template <int line>
        StereoPair run(StereoPair input) noexcept;
    };
    PlainRun beginPlainRun() noexcept;
    void endPlainRun(const PlainRun& run) noexcept;

    static FourPairs householder(const FourPairs& v) noexcept;
    template <typename Lines>
    StereoPair runNetwork(Lines& lines, double inLeft, double inRight) noexcept;
    template <typename Lines, int firstLine>
    static FourPairs runLayer(Lines& lines, const FourPairs& input) noexcept;
    StereoLanes readVibrato(int writePosition, StereoLanes offset) const noexcept;
    VibratoPass::State vibratoState() const noexcept;

    double rate = 48000.0;
    BlockConstants block {};

    Channel left {}, right {};
    std::array<StereoPair, linePoolSize> lines {}; // the twelve lines back to back
    FourPairs feedback {};                         // last layer, mixed, fed to the other channel
    VibratoPass ahead;
    double vibratoPhase = 0.0, vibratoSpeed = 0.0;
    double sinePhase = 0.0, sineLeft = 0.0, sineRight = 0.0; // the vibrato's sines, as last computed
    // Write positions; the left and right lines of one letter share one.
    std::array<std::int32_t, lineCount> lineCounter {}, lineLength {};
    std::int32_t vibratoCounter = 0;
    std::int32_t counter = 0;
    NoisePair noise { 1234567u, 7654321u };
};

} // namespace zt

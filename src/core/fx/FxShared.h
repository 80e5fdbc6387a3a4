#pragma once

// What every effect stage shares: the per-block settings record, and the three small routines the
// stages have in common (the denormal noise pair, the rate factor and cycle count, and the
// held-sample interpolation of the stages that run their core below the host rate).
//
// How a stage is called (the contract between zt::EffectChain and its four stages):
//
//   class SomeStage                                   // equaliser, compressor, tape delay, reverb
//   {
//   public:
//       void prepare (double sampleRate) noexcept;    // store the rate, then reset()
//       void reset() noexcept;                        // every field back to its initial value
//       void beginBlock (const FxSettings&) noexcept; // derive the block's coefficients
//       void process (double* left, double* right, int count) noexcept;   // one chunk, in place
//
//       // Silence (see EffectChain): how many samples back the stage's memory reaches at the
//       // block's settings; whether its slow controls are back at rest; silence() sets every
//       // memory to rest without touching what runs on regardless (generators, transports,
//       // LFOs); skip() runs only those for `count` samples of silent input.
//       int memorySamples() const noexcept;
//       bool atRest() const noexcept;
//       void silence() noexcept;
//       void skip (int count) noexcept;
//   };
//
// - A stage holds all its memory inline (fixed-size arrays): the chain is allocated once and
//   nothing is ever allocated, locked or logged on the audio thread.
// - A stage is valid right after construction, as if prepare(48000) had been called.
// - beginBlock runs once per block, before the first chunk, for every stage, whether or not the
//   stage is on; parameters never change inside a block, so whatever the stage would compute per
//   chunk from the settings and the sample rate may be computed here once. The one exception are
//   filter settings that jumped: they glide to their new values (Glide, below), and the stage
//   redesigns those coefficients every few samples until they arrive.
// - process gets the chain's double-precision work buffers, 1 <= count <= maxChunk samples. The
//   chain does the switching, the 20 ms crossfade and the reset once the stage has faded out; a
//   stage only computes its effect at full strength.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zt
{

// Work is done in chunks of at most this many samples, so the per-stage dry copies stay small.
inline constexpr int maxChunk = 256;

// Silence. A stage's input below fxSilenceFloor (-160 dB) counts as silence. Its output cannot
// fall that low: the stage's own denormal guard feeds it up to 5e-8 (-146 dB) of noise whenever
// its input is near zero, so its output counts as silent below fxGuardFloor (-140 dB).
inline constexpr double fxSilenceFloor = 1e-8;
inline constexpr double fxGuardFloor = 1e-7;

// The effect parameters of one block, as the processor reads them from the parameter tree
// (switches as true above 0.5, choices as rounded indices, everything else the raw value). The
// constructed values are the parameter defaults.
struct FxSettings
{
    bool eqOn = false;
    float eqBass = 0.0f, eqTreb = 0.0f;           // dB, -12..12
    float eqLmG = 0.0f, eqLmF = 0.5f;             // low mid: dB, frequency control 0..1
    float eqHmG = 0.0f, eqHmF = 0.5f;             // high mid: dB, frequency control 0..1

    bool cmpOn = false;
    float cmpAmt = 0.3f, cmpOut = 0.0f, cmpMix = 1.0f;   // amount 0..1, output dB, mix 0..1

    bool dlyOn = false;
    float dlyRegen = 0.45f, dlyFreq = 0.55f, dlyReso = 0.0f, dlyFlut = 0.25f, dlyMix = 0.25f;

    // The delay time's inputs; delayTimeSeconds() turns them into the block's time.
    bool dlySync = true;
    int dlyRate = 7;                              // index into the rate table, 7 = "1/8."
    float dlyTime = 0.4f;                         // seconds, used when not synced
    float arpBpm = 100.0f;                        // panel tempo, used when the host has none
    double hostBpm = 0.0;                         // host tempo; 0 when the host reports none

    bool revOn = false;
    float revRepl = 0.5f, revBright = 0.5f, revDet = 0.5f, revBig = 1.0f, revMix = 0.3f;
};

// Tape delay's longest time, and the block's delay time from the sync fields and the tempo: a
// synced note value is halved until it fits on the tape; a free time is capped to it.
double maxDelaySeconds (double sampleRate) noexcept;
double delayTimeSeconds (const FxSettings& settings, double sampleRate) noexcept;

// The stages' coefficients were designed at 44.1 kHz; this scales their time constants.
inline double rateFactor (double sampleRate) noexcept { return sampleRate * (1.0 / 44100.0); }

// How many host samples one step of a sub-rate core spans: 1 below 88.2 kHz, up to 4 at 176.4 kHz.
inline int cycleCount (double sampleRate) noexcept
{
    const double cycles = std::floor (sampleRate / 44100.0);
    return cycles < 2.0 ? 1 : (cycles > 4.0 ? 4 : (int) cycles);
}

// A sample rate change between blocks can leave a cycle counter past the new cycle count; this
// brings it back so that the core runs on the very next sample.
inline int clampCycleCounter (int counter, int cycles) noexcept
{
    return counter >= cycles ? cycles - 1 : counter;
}

// Whether two doubles are the same bit for bit (unlike ==, which takes 0 for -0 and no NaN for
// itself).
inline bool sameBits (double a, double b) noexcept
{
    std::uint64_t x, y;
    std::memcpy (&x, &a, sizeof x);
    std::memcpy (&y, &b, sizeof y);
    return x == y;
}

// Work that does not depend on a stage's audio, carried along one sample at a time inside another
// stage's loop: a loop bound by its recursion's latency leaves the processor idle for most of
// each sample, and independent work fills the gap at little cost. Each call gets the loop's
// output sample; a loop whose samples are not final yet (one band of the equaliser's) passes
// zeros, and carries only work that takes no input.
class AlongsideWork
{
public:
    virtual void nextSample (double left, double right) noexcept = 0;

protected:
    ~AlongsideWork() = default;
};

// One xorshift32 step on a state, or on several side by side in the lanes of an unsigned 32-bit
// vector (the same step in every lane).
template <typename States>
inline constexpr States xorshift32Lanes (States x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

inline constexpr std::uint32_t xorshift32 (std::uint32_t x) noexcept
{
    return xorshift32Lanes (x);
}

// Jumping xorshift32 ahead. Each of its shifts and xors is linear over the bits (GF(2)), so one
// step is a fixed 32x32 bit matrix M applied to the state, and n steps are M^n. The matrices
// M^(2^k) are built once, at compile time (each the square of the one before); n steps then cost
// one matrix product per set bit of n instead of n steps, with exactly the state stepping gives.
namespace xorshift32Jump
{
// A matrix by its columns: column i is the image of the state with only bit i set.
using Matrix = std::array<std::uint32_t, 32>;

// M^(2^k) for every bit of a non-negative long, built at compile time in FxShared.cpp.
extern const std::array<Matrix, 63> powers;

// The product of a matrix and a state: the columns of the state's set bits, added (xor). Four
// columns at a time, each kept where its bit of x is set.
inline std::uint32_t apply (const Matrix& m, std::uint32_t x) noexcept
{
    using Four = std::uint32_t __attribute__ ((vector_size (16)));
    const Four state = { x, x, x, x };
    Four bits = { 1u, 2u, 4u, 8u };
    Four sum = {};
    for (size_t i = 0; i < 32; i += 4)
    {
        Four columns;
        std::memcpy (&columns, m.data() + i, sizeof columns);
        sum ^= columns & (Four) ((state & bits) == bits);
        bits <<= 4;
    }
    return sum[0] ^ sum[1] ^ sum[2] ^ sum[3];
}
} // namespace xorshift32Jump

// The state `steps` xorshift32 steps on (none for steps <= 0). A few steps are cheaper taken one
// by one than as a matrix product.
inline std::uint32_t xorshift32Ahead (std::uint32_t state, long steps) noexcept
{
    if (steps < 8)
    {
        for (; steps > 0; --steps)
            state = xorshift32 (state);
        return state;
    }
    for (size_t k = 0; steps > 0; ++k, steps >>= 1)
        if ((steps & 1) != 0)
            state = xorshift32Jump::apply (xorshift32Jump::powers[k], state);
    return state;
}

// Repeats `value = value + step` at most `count` times, for as long as the sum stays
// at or below `limit`; returns how many sums were taken. The result is that of the plain loop, to
// the bit, but taken in bulk: while the values stay inside one binade (magnitudes 2^e .. 2^(e+1)),
// each is a multiple of the binade's spacing u, and every addition of the step rounds to the same
// multiple d of u, so k additions are value + k * d exactly. The exception is a step exactly
// halfway between two multiples, whose rounding depends on the value: that is taken plainly, as
// are the sums that cross into the next binade, and every sum of a negative (or NaN) step.
inline int addWhileAtMost (double& value, double step, double limit, int count) noexcept
{
    constexpr double binadeUnits = 4503599627370496.0;   // 2^52: a binade spans 2^52 .. 2^53 units
    int done = 0;
    while (done < count)
    {
        if (std::isnormal (value) && step >= 0.0)
        {
            const int e = std::ilogb (value);
            const double unit = std::ldexp (1.0, e - 52);
            const double units = step / unit;   // scaled by a power of two: exact
            const double whole = std::floor (units), fraction = units - whole;
            if (fraction != 0.5 && units < binadeUnits)
            {
                const auto m = (std::int64_t) (value / unit);
                const auto d = (std::int64_t) (fraction < 0.5 ? whole : whole + 1.0);
                // The highest multiple the bulk may reach. Each sum before rounding lies less than
                // half a unit above m + j * d; one unit of margin keeps it inside the binade.
                const double top = std::min (m > 0 ? 2.0 * binadeUnits - 1.0 : -binadeUnits - 1.0,
                                             std::floor (limit / unit));
                if (top >= (double) m)
                {
                    const std::int64_t room = (std::int64_t) top - m, left = count - done;
                    const std::int64_t k = d == 0 ? left : std::min (left, room / d);
                    value = (double) (m + k * d) * unit;
                    done += (int) k;
                    if (done == count)
                        break;
                }
            }
        }
        const double next = value + step;
        if (next > limit)
            break;
        value = next;
        ++done;
    }
    return done;
}

// Keeps a stage's recursions out of denormal numbers: a near-silent input sample is replaced by
// a tiny value drawn from a per-channel generator. Each stage owns its own pair, seeded apart.
struct NoisePair
{
    std::uint32_t left, right;

    static double guard (double x, std::uint32_t state) noexcept
    {
        return std::fabs (x) < 1.18e-23 ? (double) state * 1.18e-17 : x;
    }

    double guardLeft (double x) const noexcept { return guard (x, left); }
    double guardRight (double x) const noexcept { return guard (x, right); }

    // After every sample, whether or not a replacement happened.
    void advance() noexcept
    {
        left = xorshift32 (left);
        right = xorshift32 (right);
    }
    // The same as `samples` single steps, in a few matrix products (xorshift32Ahead).
    void advance (long samples) noexcept
    {
        left = xorshift32Ahead (left, samples);
        right = xorshift32Ahead (right, samples);
    }
};

// Biquad in transposed direct form II, the form every filter of the chain uses; the memories
// s1, s2 are part of a stage's state and cleared by its reset.
struct Biquad
{
    double a0, a1, a2, b1, b2;
    double s1, s2;

    double run (double x) noexcept
    {
        const double y = a0 * x + s1;
        s1 = a1 * x - b1 * y + s2;
        s2 = a2 * x - b2 * y;
        return y;
    }
};

// A value that filter coefficients are derived from, taken to a new target along a short glide
// instead of at once. A recursive filter whose coefficients leap while its memories still hold
// the old setting's signal rings out, at the extreme far louder than its input (a band-pass
// thrown from the top of its range to a few hertz); moved in small steps it follows quietly. A
// frequency glides by equal ratios, so every octave of the way takes the same time; a gain or a
// position glides in equal steps. Once there the value is the target exactly, so a setting that
// stays still gives the same coefficients, and the same sound, as without any glide.
class Glide
{
public:
    enum class Law { linear, geometric };

    explicit Glide (Law howItMoves) noexcept : law (howItMoves) {}

    // Takes the target at once: for a stage fresh from a reset, which has no memory to upset.
    void jumpTo (double value) noexcept
    {
        from = current = target = value;
        remaining = 0;
    }

    // A new target restarts the glide from wherever the value is now.
    void setTarget (double value, int glideSamples) noexcept
    {
        if (value == target)
            return;
        from = current;
        target = value;
        total = remaining = std::max (1, glideSamples);
    }

    // The block's value: taken at once by a stage fresh from a reset, otherwise glided to.
    void follow (double value, bool atOnce, int glideSamples) noexcept
    {
        if (atOnce)
            jumpTo (value);
        else
            setTarget (value, glideSamples);
    }

    // Moves `samples` along the glide.
    void advance (int samples) noexcept
    {
        remaining = std::max (0, remaining - samples);
        if (remaining == 0)
        {
            current = target;
            return;
        }
        const double left = (double) remaining / (double) total;
        current = law == Law::geometric ? target * std::pow (from / target, left) : target + (from - target) * left;
    }

    bool gliding() const noexcept { return remaining > 0; }
    double value() const noexcept { return current; }

private:
    Law law;
    double from = 0.0, current = 0.0, target = 0.0;
    int total = 1, remaining = 0;
};

// How long a jumped filter setting takes to arrive, and how many samples each redesign of the
// coefficients on the way covers. Near the bottom of their ranges the band-passes are so sensitive
// to their coefficients that a sweep across the whole range in 10 ms still rang at ten times the
// input; in 30 ms, no louder than the settings at either end.
inline constexpr double glideSeconds = 0.03;
inline constexpr int glideSpan = 32;

inline int glideSamples (double sampleRate) noexcept { return (int) std::lround (glideSeconds * sampleRate); }

// Runs one chunk of a stage whose settings glide: in spans of glideSpan samples, each after
// `follow (n)` has moved the glides n samples on and redesigned the coefficients from them.
template <typename Follow, typename Run>
void processInGlideSpans (double* left, double* right, int count, Follow&& follow, Run&& run) noexcept
{
    for (int done = 0; done < count; done += glideSpan)
    {
        const int n = std::min (glideSpan, count - done);
        follow (n);
        run (left + done, right + done, n);
    }
}

// The same spans without the processing, for a stage that is skipped while silent: its glides
// move on exactly as they would have.
template <typename Follow>
void followInGlideSpans (int count, Follow&& follow) noexcept
{
    for (int done = 0; done < count; done += glideSpan)
        follow (std::min (glideSpan, count - done));
}

// Output of a core that runs once every `cycles` samples: the core's last two results are
// interpolated across the host samples between core steps (so the output runs one core period
// behind the core). The caller keeps the cycle counter and reads at[counter] every sample.
// Value is a double, or both channels side by side (StereoLanes).
template <typename Value>
struct BasicHeldSamples
{
    std::array<Value, 5> at {};

    void push (Value y, int cycles) noexcept
    {
        switch (cycles)
        {
            case 1:
                at[0] = y;
                break;
            case 2:
                at[0] = at[2];
                at[1] = (at[2] + y) / 2.0;
                at[2] = y;
                break;
            case 3:
                at[0] = at[3];
                at[1] = (y + at[3] + y) / 3.0;        // two thirds new
                at[2] = (y + at[3] + at[3]) / 3.0;    // one third new
                at[3] = y;
                break;
            default:
                at[0] = at[4];
                at[2] = (y + at[4]) / 2.0;
                at[1] = (at[4] + at[2]) / 2.0;
                at[3] = (at[2] + y) / 2.0;
                at[4] = y;
                break;
        }
    }
};
using HeldSamples = BasicHeldSamples<double>;

} // namespace zt

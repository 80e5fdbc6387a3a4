#pragma once

// How an effect stage is called (the contract between zt::EffectChain and its four stages):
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

#include "FxSettings.h"
#include <cmath>
#include <type_traits>
#include <utility>

namespace zt
{

// Work is done in chunks of at most this many samples, so the per-stage dry copies stay small.
inline constexpr int maxChunk = 256;

// Silence. A stage's input below fxSilenceFloor (-160 dB) counts as silence. Its output cannot
// fall that low: the stage's own denormal guard feeds it up to 5e-8 (-146 dB) of noise whenever
// its input is near zero, so its output counts as silent below fxGuardFloor (-140 dB).
inline constexpr double fxSilenceFloor = 1e-8;
inline constexpr double fxGuardFloor = 1e-7;

// The stages' coefficients were designed at 44.1 kHz; this scales their time constants.
inline double rateFactor(double sampleRate) noexcept
{
    return sampleRate * (1.0 / 44100.0);
}

// How many host samples one step of a sub-rate core spans: 1 below 88.2 kHz, up to 4 at 176.4 kHz.
inline int cycleCount(double sampleRate) noexcept
{
    const double cycles = std::floor(sampleRate / 44100.0);
    return cycles < 2.0 ? 1 : (cycles > 4.0 ? 4 : (int) cycles);
}

// A sample rate change between blocks can leave a cycle counter past the new cycle count; this
// brings it back so that the core runs on the very next sample.
inline int clampCycleCounter(int counter, int cycles) noexcept
{
    return counter >= cycles ? cycles - 1 : counter;
}

// Work that does not depend on a stage's audio, carried along one sample at a time inside another
// stage's loop: a loop bound by its recursion's latency leaves the processor idle for most of
// each sample, and independent work fills the gap at little cost. Each call gets the loop's
// output sample; a loop whose samples are not final yet (one band of the equaliser's) passes
// zeros, and carries only work that takes no input.
class AlongsideWork
{
public:
    virtual void nextSample(double left, double right) noexcept = 0;

protected:
    ~AlongsideWork() = default;
};

// Whether a class meets the calling half of the contract above; EffectChain checks each of its
// stages at compile time.
template <typename Stage, typename = void>
struct IsEffectStage : std::false_type
{
};

template <typename Stage>
struct IsEffectStage<
    Stage,
    std::void_t<decltype(std::declval<Stage&>().prepare(48000.0)), decltype(std::declval<Stage&>().reset()),
                decltype(std::declval<Stage&>().beginBlock(std::declval<const FxSettings&>())),
                decltype(std::declval<Stage&>().process((double*) nullptr, (double*) nullptr, 1)),
                decltype(std::declval<const Stage&>().memorySamples()), decltype(std::declval<const Stage&>().atRest()),
                decltype(std::declval<Stage&>().silence()), decltype(std::declval<Stage&>().skip(1))>>
    : std::bool_constant<noexcept(std::declval<Stage&>().reset())&& noexcept(std::declval<Stage&>().silence())>
{
};

template <typename Stage>
inline constexpr bool isEffectStage = IsEffectStage<Stage>::value;

} // namespace zt

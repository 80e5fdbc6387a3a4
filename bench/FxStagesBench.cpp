// Cost of the tape delay and the reverb on their own, without the chain's frame, 512-sample
// blocks at the common sample rates. "realtime" is seconds of audio processed per second of one
// core. The tape delay is measured at its default time and at its shortest, where the write head
// ramps over the most tape positions per step. The compressor is measured on its own while its
// output is tiny after loud input (compressorQuiet), and the tape delay while the chain skips it
// as silent (tapeDelaySkip); the output's DC blocker on silence (dcBlockerIdle).

#include "fx/Compressor.h"
#include "fx/DcBlocker.h"
#include "fx/Reverb.h"
#include "fx/TapeDelay.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr int blockSize = 512;

// Seconds of audio processed per second: one block of `blockSize` samples per iteration.
void reportRealtime(benchmark::State& state, double sampleRate)
{
    state.counters["realtime"] =
        benchmark::Counter((double) state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
}

template <typename Stage>
void runBlocks(benchmark::State& state, const zt::FxSettings& settings)
{
    const double sampleRate = (double) state.range(0);
    auto stage = std::make_unique<Stage>();
    stage->prepare(sampleRate);

    std::vector<double> left(blockSize), right(blockSize);
    std::uint32_t seed = 1;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            seed = zt::xorshift32(seed);
            left[(size_t) i] = (double) seed * 2.3e-10 - 0.5;
            right[(size_t) i] = -left[(size_t) i];
        }
        stage->beginBlock(settings);
        for (int done = 0; done < blockSize; done += zt::maxChunk)
            stage->process(left.data() + done, right.data() + done, zt::maxChunk);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportRealtime(state, sampleRate);
}

void tapeDelay(benchmark::State& state)
{
    zt::FxSettings settings;
    settings.dlySync = false;
    settings.dlyTime = state.range(1) / 1000.0f;
    settings.dlyFlut = 0.5f;
    runBlocks<zt::TapeDelay>(state, settings);
}

void reverb(benchmark::State& state)
{
    runBlocks<zt::Reverb>(state, zt::FxSettings {});
}

void rates(benchmark::internal::Benchmark* b)
{
    b->ArgName("rate");
    for (long rate : { 44100L, 48000L, 96000L, 192000L })
        b->Arg(rate);
}

void ratesAndTimes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "rate", "ms" });
    for (long ms : { 400L, 20L })
        for (long rate : { 44100L, 48000L, 96000L, 192000L })
            b->Args({ rate, ms });
}

BENCHMARK(tapeDelay)->Apply(ratesAndTimes);
BENCHMARK(reverb)->Apply(rates);

// The tape delay skipped as silent, in chunks as the chain skips it: its transport runs on. With
// `steady` 1 the skips move the heads in bulk where the flutter's sine cannot change their speed;
// 0 steps every sample (the plain path for comparison).
void tapeDelaySkip(benchmark::State& state)
{
    const double sampleRate = (double) state.range(0);
    zt::FxSettings settings;
    settings.dlySync = false;
    settings.dlyFlut = 0.5f;
    auto stage = std::make_unique<zt::TapeDelay>();
    stage->setSteadySkips(state.range(1) != 0);
    stage->prepare(sampleRate);
    for (auto _ : state)
    {
        stage->beginBlock(settings);
        for (int done = 0; done < blockSize; done += zt::maxChunk)
            stage->skip(zt::maxChunk);
        benchmark::DoNotOptimize(stage.get());
    }
    reportRealtime(state, sampleRate);
}
BENCHMARK(tapeDelaySkip)
    ->ArgNames({ "rate", "steady" })
    ->Args({ 48000, 1 })
    ->Args({ 48000, 0 })
    ->Args({ 96000, 1 })
    ->Args({ 96000, 0 });

// The output's DC blocker on blocks of silence once it is at rest: `skip` 1 lets its rest skipping
// pass them untouched, 0 runs the plain loop over every sample (the pair's plain side).
void dcBlockerIdle(benchmark::State& state)
{
    zt::DcBlocker blocker;
    blocker.setRestSkipping(state.range(0) != 0);
    blocker.prepare(48000.0);
    std::vector<float> left(blockSize), right(blockSize);
    for (auto _ : state)
    {
        blocker.process(left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportRealtime(state, 48000.0);
}
BENCHMARK(dcBlockerIdle)->ArgName("skip")->Arg(1)->Arg(0);

// The output's DC blocker while sound passes (a 220 Hz tone on both channels): `paired` 1 runs
// both channels as one register's two lanes, 0 the two plain loops (the pair's plain side).
void dcBlockerSounding(benchmark::State& state)
{
    zt::DcBlocker blocker;
    blocker.setPairedLanes(state.range(0) != 0);
    blocker.prepare(48000.0);
    std::vector<float> left(blockSize), right(blockSize);
    double phase = 0.0;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i, phase += 220.0 / 48000.0)
        {
            left[(size_t) i] = (float) std::sin(6.283185307179586 * phase);
            right[(size_t) i] = 0.5f * left[(size_t) i];
        }
        blocker.process(left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportRealtime(state, 48000.0);
}
BENCHMARK(dcBlockerSounding)->ArgName("paired")->Arg(1)->Arg(0);

// The output's DC blocker alone while a note is held (the block's input copied in, not computed):
// `spans` 1 runs checked spans of 16 samples without the flush, 0 the paired loop with its flush
// at every sample (the pair's plain side).
void dcBlockerHeld(benchmark::State& state)
{
    zt::DcBlocker blocker;
    blocker.setCheckedSpans(state.range(0) != 0);
    blocker.prepare(48000.0);
    std::vector<float> note(blockSize), left(blockSize), right(blockSize);
    for (int i = 0; i < blockSize; ++i)
        note[(size_t) i] = 0.3f + (float) std::sin(6.283185307179586 * 261.6 * i / 48000.0);
    for (auto _ : state)
    {
        std::copy(note.begin(), note.end(), left.begin());
        std::copy(note.begin(), note.end(), right.begin());
        blocker.process(left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportRealtime(state, 48000.0);
}
BENCHMARK(dcBlockerHeld)->ArgName("spans")->Arg(1)->Arg(0);

// The compressor left alone: a second of noise, then `quiet` seconds of silence before the
// measurement, in chunks as the chain runs it; `wide` 1 lets its quiet path take AVX2 where the
// processor has it, and `path` 0 turns the quiet path off (the plain loop for comparison). Its state settles on while it runs (at rest after a few minutes), so every
// run covers the same fixed number of blocks.
void compressorQuiet(benchmark::State& state)
{
    const double sampleRate = (double) state.range(0);
    zt::FxSettings settings;
    settings.cmpOn = true;
    settings.cmpAmt = 0.6f;
    auto stage = std::make_unique<zt::Compressor>();
    stage->setWideLanes(state.range(2) != 0);
    stage->setQuietPath(state.range(3) != 0);
    stage->prepare(sampleRate);
    stage->beginBlock(settings);

    std::vector<double> left(blockSize), right(blockSize);
    std::uint32_t seed = 1;
    auto block = [&](bool loud)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            seed = zt::xorshift32(seed);
            left[(size_t) i] = loud ? (double) seed * 2.3e-10 - 0.5 : 0.0;
            right[(size_t) i] = -left[(size_t) i];
        }
        for (int done = 0; done < blockSize; done += zt::maxChunk)
            stage->process(left.data() + done, right.data() + done, zt::maxChunk);
    };
    const long loud = (long) sampleRate, quiet = (long) (state.range(1) * sampleRate);
    for (long done = 0; done < loud + quiet; done += blockSize)
        block(done < loud);

    for (auto _ : state)
    {
        block(false);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportRealtime(state, sampleRate);
}
BENCHMARK(compressorQuiet)
    ->ArgNames({ "rate", "quiet", "wide", "path" })
    ->Args({ 48000, 30, 0, 1 })
    ->Args({ 48000, 30, 1, 1 })
    ->Args({ 96000, 30, 0, 1 })
    ->Args({ 96000, 30, 1, 1 })
    ->Args({ 48000, 30, 0, 0 })
    ->Args({ 96000, 30, 0, 0 })
    ->Iterations(2000);

} // namespace

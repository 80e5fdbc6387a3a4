// Cost of the tape delay and the reverb on their own, without the chain's frame, 512-sample
// blocks at the common sample rates. "realtime" is seconds of audio processed per second of one
// core. The tape delay is measured at its default time and at its shortest, where the write head
// ramps over the most tape positions per step.

#include "fx/Reverb.h"
#include "fx/TapeDelay.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace
{

constexpr int blockSize = 512;

template <typename Stage>
void runBlocks (benchmark::State& state, const zt::FxSettings& settings)
{
    const double sampleRate = (double) state.range (0);
    auto stage = std::make_unique<Stage>();
    stage->prepare (sampleRate);

    std::vector<double> left (blockSize), right (blockSize);
    std::uint32_t seed = 1;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            seed = zt::xorshift32 (seed);
            left[(size_t) i] = (double) seed * 2.3e-10 - 0.5;
            right[(size_t) i] = -left[(size_t) i];
        }
        stage->beginBlock (settings);
        for (int done = 0; done < blockSize; done += zt::maxChunk)
            stage->process (left.data() + done, right.data() + done, zt::maxChunk);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                      benchmark::Counter::kIsRate);
}

void tapeDelay (benchmark::State& state)
{
    zt::FxSettings settings;
    settings.dlySync = false;
    settings.dlyTime = state.range (1) / 1000.0f;
    settings.dlyFlut = 0.5f;
    runBlocks<zt::TapeDelay> (state, settings);
}

void reverb (benchmark::State& state)
{
    runBlocks<zt::Reverb> (state, zt::FxSettings {});
}

void rates (benchmark::internal::Benchmark* b)
{
    b->ArgName ("rate");
    for (long rate : { 44100L, 48000L, 96000L, 192000L })
        b->Arg (rate);
}

void ratesAndTimes (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "ms" });
    for (long ms : { 400L, 20L })
        for (long rate : { 44100L, 48000L, 96000L, 192000L })
            b->Args ({ rate, ms });
}

BENCHMARK (tapeDelay)->Apply (ratesAndTimes);
BENCHMARK (reverb)->Apply (rates);

} // namespace

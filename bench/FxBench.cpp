// Cost of the effect chain: each stage alone and all four together, 512-sample blocks, at the
// common sample rates. "realtime" is seconds of audio processed per second of one core.
// effectChainJumping: the filter settings of the equaliser and the tape delay jump between the
// ends of their ranges every block, so their coefficients glide all the time (the costliest case).

#include "fx/EffectChain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

constexpr int blockSize = 512;
constexpr int idleBlocks = 2000; // about 21 s of audio at 48 kHz

// Stage mask bits follow the chain order; 15 = all four stages.
void switchStages(zt::FxSettings& settings, long mask)
{
    for (size_t i = 0; i < zt::fxStages.size(); ++i)
        settings.*zt::fxStages[i].onSwitch = (mask >> i) & 1;
}

// One block of loud, full-range noise, the right channel the left one inverted.
void fillNoise(std::uint32_t& seed, std::vector<float>& left, std::vector<float>& right)
{
    for (size_t i = 0; i < left.size(); ++i)
    {
        seed = zt::xorshift32(seed);
        left[i] = (float) seed * 2.3e-10f - 0.5f;
        right[i] = -left[i];
    }
}

void countRealtime(benchmark::State& state, double sampleRate)
{
    state.counters["realtime"] =
        benchmark::Counter((double) state.iterations() * blockSize / sampleRate, benchmark::Counter::kIsRate);
}

void runChain(benchmark::State& state, bool jumps)
{
    const double sampleRate = (double) state.range(0);
    const auto mask = state.range(1);

    zt::FxSettings settings;
    settings.eqBass = 6.0f;
    settings.eqTreb = -3.0f;
    settings.eqLmG = 4.0f;
    settings.eqHmG = -5.0f;
    settings.cmpAmt = 0.6f;
    settings.cmpOut = 2.0f;
    settings.cmpMix = 0.8f;
    settings.dlySync = false;
    switchStages(settings, mask);

    auto chain = std::make_unique<zt::EffectChain>();
    chain->prepare(sampleRate);

    std::vector<float> left(blockSize), right(blockSize);
    std::uint32_t seed = 1;
    auto refill = [&] { fillNoise(seed, left, right); };

    // Past the fade-in, so the stages run at full strength as they mostly do.
    for (int warm = 0; warm < (int) (sampleRate * 0.05) / blockSize + 1; ++warm)
    {
        refill();
        chain->process(left.data(), right.data(), blockSize, settings);
    }

    zt::FxSettings jumped = settings;
    jumped.eqBass = -settings.eqBass;
    jumped.eqLmF = jumped.eqHmF = 1.0f;
    jumped.dlyFreq = 0.0f;
    jumped.dlyReso = 1.0f;
    bool other = false;

    for (auto _ : state)
    {
        refill();
        other = jumps && !other;
        chain->process(left.data(), right.data(), blockSize, other ? jumped : settings);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    countRealtime(state, sampleRate);
}

void effectChain(benchmark::State& state)
{
    runChain(state, false);
}
void effectChainJumping(benchmark::State& state)
{
    runChain(state, true);
}

void stageCases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({ "rate", "stages" });
    for (long mask : { 1L, 2L, 4L, 8L, 15L })
        for (long rate : { 44100L, 48000L, 96000L, 192000L })
            b->Args({ rate, mask });
}

BENCHMARK(effectChain)->Apply(stageCases);
BENCHMARK(effectChainJumping)
    ->ArgNames({ "rate", "stages" })
    ->Args({ 48000, 1 })
    ->Args({ 48000, 4 })
    ->Args({ 48000, 15 });

// The chain left alone: all four stages on, a second of noise, then `quiet` seconds of silence
// before the measurement (by then every stage but the compressor, whose gain controls settle for
// minutes, is skipped). Stages 13 leaves the compressor out: the chain with nothing but skips.
// The idle state moves on while the benchmark runs (after about two and a half minutes of audio
// the compressor too comes to rest and is skipped), so every run covers the same fixed stretch.
void effectChainIdle(benchmark::State& state)
{
    const double sampleRate = (double) state.range(0);
    const auto mask = state.range(1);
    zt::FxSettings settings;
    settings.eqBass = 6.0f;
    settings.cmpAmt = 0.6f;
    settings.dlySync = false;
    switchStages(settings, mask);

    auto chain = std::make_unique<zt::EffectChain>();
    chain->setSilenceSkipping(state.range(3) != 0);
    chain->prepare(sampleRate);
    std::vector<float> left(blockSize), right(blockSize);
    std::uint32_t seed = 1;
    const long loud = (long) sampleRate, quiet = (long) (state.range(2) * sampleRate);
    for (long done = 0; done < loud + quiet; done += blockSize)
    {
        fillNoise(seed, left, right);
        if (done >= loud)
        {
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
        }
        chain->process(left.data(), right.data(), blockSize, settings);
    }

    for (auto _ : state)
    {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        chain->process(left.data(), right.data(), blockSize, settings);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    countRealtime(state, sampleRate);
}
// `skip` 0 turns silence skipping off: the same idle chain computed in full, for comparison.
BENCHMARK(effectChainIdle)
    ->ArgNames({ "rate", "stages", "quiet", "skip" })
    ->Args({ 48000, 15, 30, 1 })
    ->Args({ 48000, 13, 30, 1 })
    ->Args({ 96000, 15, 30, 1 })
    ->Args({ 96000, 13, 30, 1 })
    ->Args({ 48000, 15, 30, 0 })
    ->Args({ 48000, 13, 30, 0 })
    ->Iterations(idleBlocks);

// The chain's footprint: it is allocated once, whole, by the processor.
void effectChainSize(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(sizeof(zt::EffectChain));
    state.counters["bytes"] = (double) sizeof(zt::EffectChain);
}
BENCHMARK(effectChainSize)->Iterations(1);

} // namespace

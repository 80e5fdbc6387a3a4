// Cost of the effect chain: each stage alone and all four together, 512-sample blocks, at the
// common sample rates. "realtime" is seconds of audio processed per second of one core.
// effectChainJumping: the filter settings of the equaliser and the tape delay jump between the
// ends of their ranges every block, so their coefficients glide all the time (the costliest case).

#include "fx/EffectChain.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace
{

constexpr int blockSize = 512;

// Stage mask bits follow the chain order; 15 = all four stages.
void runChain (benchmark::State& state, bool jumps)
{
    const double sampleRate = (double) state.range (0);
    const auto mask = state.range (1);

    zt::FxSettings settings;
    settings.eqBass = 6.0f;
    settings.eqTreb = -3.0f;
    settings.eqLmG = 4.0f;
    settings.eqHmG = -5.0f;
    settings.cmpAmt = 0.6f;
    settings.cmpOut = 2.0f;
    settings.cmpMix = 0.8f;
    settings.dlySync = false;
    for (size_t i = 0; i < zt::fxStages.size(); ++i)
        settings.*zt::fxStages[i].onSwitch = (mask >> i) & 1;

    auto chain = std::make_unique<zt::EffectChain>();
    chain->prepare (sampleRate);

    std::vector<float> left (blockSize), right (blockSize);
    std::uint32_t seed = 1;
    auto refill = [&]
    {
        for (int i = 0; i < blockSize; ++i)
        {
            seed = zt::xorshift32 (seed);
            left[(size_t) i] = (float) seed * 2.3e-10f - 0.5f;
            right[(size_t) i] = -left[(size_t) i];
        }
    };

    // Past the fade-in, so the stages run at full strength as they mostly do.
    for (int warm = 0; warm < (int) (sampleRate * 0.05) / blockSize + 1; ++warm)
    {
        refill();
        chain->process (left.data(), right.data(), blockSize, settings);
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
        other = jumps && ! other;
        chain->process (left.data(), right.data(), blockSize, other ? jumped : settings);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                      benchmark::Counter::kIsRate);
}

void effectChain (benchmark::State& state) { runChain (state, false); }
void effectChainJumping (benchmark::State& state) { runChain (state, true); }

void stageCases (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "stages" });
    for (long mask : { 1L, 2L, 4L, 8L, 15L })
        for (long rate : { 44100L, 48000L, 96000L, 192000L })
            b->Args ({ rate, mask });
}

BENCHMARK (effectChain)->Apply (stageCases);
BENCHMARK (effectChainJumping)->ArgNames ({ "rate", "stages" })->Args ({ 48000, 1 })->Args ({ 48000, 4 })->Args ({ 48000, 15 });

// The chain's footprint: it is allocated once, whole, by the processor.
void effectChainSize (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (sizeof (zt::EffectChain));
    state.counters["bytes"] = (double) sizeof (zt::EffectChain);
}
BENCHMARK (effectChainSize)->Iterations (1);

} // namespace

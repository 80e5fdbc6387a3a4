// Real-time factor of the engine: seconds of audio rendered per second of CPU, in 512-sample
// blocks, over held-key count, waveform, the optional common-section stages and sample rate.
//
//   <build>/bench/zo_bench --benchmark_filter=Engine --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// The "realtime" counter is the real-time factor; 10 means one core renders ten times faster
// than the audio plays. On a shared machine single runs scatter widely: read the medians.

#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int blockSize = 512;

// Keys spread over both halves of the keyboard, so chains of several pitch classes and octaves run.
std::vector<int> keysToHold(int count)
{
    std::vector<int> keys;
    if (count == 1)
        keys = { 21 };
    else if (count == 6)
        keys = { 4, 11, 19, 26, 33, 40 };
    else if (count == 12)
        keys = { 0, 4, 7, 12, 16, 19, 24, 28, 31, 36, 40, 43 };
    else
        for (int k = 0; k < count; ++k)
            keys.push_back(k);
    return keys;
}

struct Case
{
    int keyCount;
    int wave;
    bool effects; // ensemble, warmth and hall
    double sampleRate;
    int grain;
    int expressed = 0; // held keys given a cutoff shift and a level of their own
};

void renderEngine(benchmark::State& state, Case c)
{
    auto engine = std::make_unique<zt::Engine>();
    auto& s = engine->settings;
    s.wave = c.wave;
    s.dividerOffset = c.grain;
    s.sus = 1.0f; // held keys keep sounding at full level
    s.ensOn = c.effects;
    s.warm = c.effects ? 0.5f : 0.0f;
    s.revMix = c.effects ? 0.3f : 0.0f;
    engine->prepare(c.sampleRate);
    const auto keys = keysToHold(c.keyCount);
    for (int key : keys)
        engine->keyOn(key);
    for (int i = 0; i < c.expressed && i < (int) keys.size(); ++i)
    {
        const auto k = (std::size_t) keys[(std::size_t) i];
        engine->expression.cutoff[k] = 0.1;
        engine->expression.vcaShift[k] = -0.2;
        engine->expression.touch(keys[(std::size_t) i]);
    }

    std::vector<float> left(blockSize), right(blockSize);
    for (int i = 0; i < 100; ++i) // past the attack
        engine->render(left.data(), right.data(), blockSize);

    for (auto _ : state)
    {
        engine->render(left.data(), right.data(), blockSize);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    state.counters["realtime"] =
        benchmark::Counter((double) state.iterations() * blockSize / c.sampleRate, benchmark::Counter::kIsRate);
}

const char* const waveNames[] = { "Triangle", "Sawtooth", "Square", "Pulse25", "Pulse12", "PWM" };

void registerCases()
{
    benchmark::AddCustomContext("sizeof(zt::Engine)", std::to_string(sizeof(zt::Engine)) + " bytes");
    for (int rate : { 48000, 96000 })
        for (int effects : { 0, 1 })
            for (int wave = 0; wave < 6; ++wave)
                for (int keys : { 0, 1, 6, 12, 24, 48 })
                {
                    const std::string name = std::string("Engine/") + waveNames[wave] + "/keys:" + std::to_string(keys)
                                             + (effects ? "/fx:on" : "/fx:off") + "/rate:" + std::to_string(rate);
                    benchmark::RegisterBenchmark(name.c_str(), renderEngine,
                                                 Case { keys, wave, effects != 0, (double) rate, 0 });
                }
    // The budget case: every key, the finest sawtooth, ensemble, warmth and hall on, 48 kHz.
    benchmark::RegisterBenchmark("Engine/Budget/Sawtooth-Fine/keys:48/fx:on/rate:48000", renderEngine,
                                 Case { 48, 1, true, 48000.0, 1 });
    // Per-key expression (CLAP note expressions, polyphonic modulation, poly aftertouch): what
    // expressed keys cost, against the same chord with none.
    for (int expressed : { 0, 1, 12 })
        benchmark::RegisterBenchmark(
            ("Engine/Expression/Sawtooth/keys:12/expressed:" + std::to_string(expressed)).c_str(), renderEngine,
            Case { 12, 1, false, 48000.0, 0, expressed });
}

const int registered = (registerCases(), 0);

} // namespace

// The engine and the effect chain together, driven as the processor drives them, in 512-sample
// blocks: an instance left idle after playing, held keys at the default sound, and one at full load.
//
//   <build>/bench/zo_bench --benchmark_filter=Instrument --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// "realtime" is seconds of audio per second of one core; "core%" is the share of one core the
// instance takes while the audio plays (100 / realtime). Denormals are flushed, as the processor
// does for its whole block.

#include "engine/Engine.h"
#include "fx/EffectChain.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace
{

constexpr int blockSize = 512;

// Flush-to-zero and denormals-are-zero, what the processor's block runs under.
void flushDenormals()
{
#if defined(__SSE2__)
    _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
}

struct Instrument
{
    std::unique_ptr<zt::Engine> engine = std::make_unique<zt::Engine>();
    std::unique_ptr<zt::EffectChain> chain = std::make_unique<zt::EffectChain>();
    zt::FxSettings fx;
    std::vector<float> left = std::vector<float>(blockSize), right = std::vector<float>(blockSize);
    double sampleRate = 48000.0;

    void prepare(double rate)
    {
        flushDenormals();
        sampleRate = rate;
        engine->prepare(rate);
        chain->prepare(rate);
    }

    void block()
    {
        engine->render(left.data(), right.data(), blockSize);
        chain->process(left.data(), right.data(), blockSize, fx);
    }

    void play(double seconds)
    {
        for (long done = 0; done < (long) (seconds * sampleRate); done += blockSize)
            block();
    }
};

void allEffectsOn(zt::FxSettings& fx)
{
    fx.eqOn = fx.cmpOn = fx.dlyOn = fx.revOn = true;
    fx.eqBass = 6.0f;
    fx.cmpAmt = 0.6f;
    fx.dlySync = false;
}

void measure(benchmark::State& state, Instrument& instrument)
{
    for (auto _ : state)
    {
        instrument.block();
        benchmark::DoNotOptimize(instrument.left.data());
        benchmark::DoNotOptimize(instrument.right.data());
        benchmark::ClobberMemory();
    }
    const double audioSeconds = (double) state.iterations() * blockSize / instrument.sampleRate;
    state.counters["realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    // Inverted rate: CPU seconds per (audio seconds / 100).
    state.counters["core%"] =
        benchmark::Counter(audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The default sound (ensemble on; `hall` adds the built-in hall), optionally with every effect,
// played for a second and then left alone for `quietSeconds` before the measurement starts.
// Without `stretches` the engine's idle stretches are off (the plain step, for comparison);
// without `closedForm` its silence is stepped (the stretches, bit-exact) instead of taken in
// closed form; without `quietScope` a silent call writes its zeros into the scope ring.
void idle(benchmark::State& state, bool hall, bool effects, double rate, double quietSeconds, bool stretches,
          bool closedForm, bool quietScope)
{
    Instrument instrument;
    instrument.engine->setIdleStretches(stretches);
    instrument.engine->setClosedFormSilence(closedForm);
    instrument.engine->setQuietScope(quietScope);
    if (hall)
        instrument.engine->settings.revMix = 0.3f;
    if (effects)
        allEffectsOn(instrument.fx);
    instrument.prepare(rate);
    for (int key : { 12, 16, 19, 24 })
        instrument.engine->keyOn(key);
    instrument.play(1.0);
    for (int key : { 12, 16, 19, 24 })
        instrument.engine->keyOff(key);
    instrument.play(quietSeconds);
    measure(state, instrument);
}

// Every key held through the finest sawtooth, ensemble, warmth and hall, and all four effects.
void fullLoad(benchmark::State& state, double rate)
{
    Instrument instrument;
    auto& s = instrument.engine->settings;
    s.dividerOffset = 1;
    s.sus = 1.0f;
    s.warm = 0.5f;
    s.revMix = 0.3f;
    allEffectsOn(instrument.fx);
    instrument.prepare(rate);
    for (int key = 0; key < zt::Engine::numKeys; ++key)
        instrument.engine->keyOn(key);
    instrument.play(1.0);
    measure(state, instrument);
}

// `keys` keys spread evenly over the keyboard (key 24 alone for one), held at the default sound,
// `configure` setting the engine up first: a sound's variant, or one fast path turned off for the
// pair of the default case. Fixed at four seconds of audio, so instruction counts
// (valgrind --tool=callgrind) compare between builds.
void heldKeys(benchmark::State& state, int keys, void (*configure)(zt::Engine&))
{
    Instrument instrument;
    configure(*instrument.engine);
    instrument.prepare(48000.0);
    for (int i = 0; i < keys; ++i)
        instrument.engine->keyOn(keys == 1 ? 24 : i * zt::Engine::numKeys / keys);
    instrument.play(0.5);
    measure(state, instrument);
}

void registerCases()
{
    const auto fourSeconds = (benchmark::IterationCount)(4 * 48000 / blockSize);
    for (int keys : { 1, 2, 3, 6, 12, 24, 48 })
    {
        const std::string name = "Instrument/Keys/" + std::to_string(keys);
        // Each fast path's pair: the default against the same case with that path turned off.
        struct Variant
        {
            const char* suffix;
            void (*configure)(zt::Engine&);
        };
        static constexpr Variant variants[] = {
            { "/default", [](zt::Engine&) {} },
            // every key lane and modulation source computed (the sparse keys' pair)
            { "/default/allLanes", [](zt::Engine& e) { e.setSparseKeys(false); } },
            // the ensemble's LFO sines from libm (the polynomial sines' pair)
            { "/default/libmSines", [](zt::Engine& e) { e.setFastSines(false); } },
            // the common section once a sample (the chunked common section's pair)
            { "/default/perSampleCommon", [](zt::Engine& e) { e.setChunkedCommon(false); } },
            // the keys through the vector passes over whole groups (the compact keys' pair)
            { "/default/groups", [](zt::Engine& e) { e.setCompactKeys(false); } },
            // an exponential for every drifting master at every update (the anchored increments' pair)
            { "/default/exactIncrements", [](zt::Engine& e) { e.setAnchoredIncrements(false); } },
            // the key filters' plain recursion (the folded key filters' pair)
            { "/default/plainKeyFilter", [](zt::Engine& e) { e.setFoldedKeyFilters(false); } },
            // the masters' update and a quiet stretch's running parts step by step (the lean
            // running parts' pair)
            { "/default/plainRunning", [](zt::Engine& e) { e.setLeanRunningParts(false); } },
            // a polynomial sine a sample for the ensemble (the anchored sweeps' pair)
            { "/default/plainSweeps", [](zt::Engine& e) { e.setAnchoredSweeps(false); } },
            // the ensemble's low-passes as y += (x - y) c (the direct low-passes' pair)
            { "/default/plainLowPasses", [](zt::Engine& e) { e.setDirectLowPasses(false); } },
            // the tone stage by its plain steps (the block tone's pair)
            { "/default/plainTone", [](zt::Engine& e) { e.setBlockTone(false); } },
            { "/default+hall", [](zt::Engine& e) { e.settings.revMix = 0.3f; } },
            { "/default+hall/perSampleCommon",
              [](zt::Engine& e)
              {
                  e.settings.revMix = 0.3f;
                  e.setChunkedCommon(false);
              } },
            { "/noEnsemble", [](zt::Engine& e) { e.settings.ensOn = false; } },
        };
        for (const auto& v : variants)
            benchmark::RegisterBenchmark((name + v.suffix).c_str(), heldKeys, keys, v.configure)
                ->Iterations(fourSeconds);
    }
    for (int rate : { 48000, 96000 })
    {
        const std::string suffix = "/rate:" + std::to_string(rate);
        for (double quiet : { 5.0, 30.0 })
        {
            const std::string after = "/after:" + std::to_string((int) quiet) + "s" + suffix;
            // An idle instance's state moves on as it is measured (the compressor's gain controls
            // reach rest minutes after the last note), so every run measures the same ten seconds
            // of audio instead of however many blocks the library picks.
            const auto tenSeconds = (benchmark::IterationCount)(10 * rate / blockSize);
            benchmark::RegisterBenchmark(("Instrument/Idle/default" + after).c_str(), idle, false, false, (double) rate,
                                         quiet, true, true, true)
                ->Iterations(tenSeconds);
            benchmark::RegisterBenchmark(("Instrument/Idle/default,stepped" + after).c_str(), idle, false, false,
                                         (double) rate, quiet, true, false, true)
                ->Iterations(tenSeconds);
            benchmark::RegisterBenchmark(("Instrument/Idle/default,scopeWrites" + after).c_str(), idle, false, false,
                                         (double) rate, quiet, true, true, false)
                ->Iterations(tenSeconds);
            benchmark::RegisterBenchmark(("Instrument/Idle/default,plain-steps" + after).c_str(), idle, false, false,
                                         (double) rate, quiet, false, false, true)
                ->Iterations(tenSeconds);
            benchmark::RegisterBenchmark(("Instrument/Idle/default+hall" + after).c_str(), idle, true, false,
                                         (double) rate, quiet, true, true, true)
                ->Iterations(tenSeconds);
            benchmark::RegisterBenchmark(("Instrument/Idle/allEffects" + after).c_str(), idle, true, true,
                                         (double) rate, quiet, true, true, true)
                ->Iterations(tenSeconds);
        }
        benchmark::RegisterBenchmark(("Instrument/FullLoad" + suffix).c_str(), fullLoad, (double) rate);
    }
}

const int registered = (registerCases(), 0);

} // namespace

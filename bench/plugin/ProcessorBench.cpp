// The whole plug-in processor left idle, block by block as a host drives it: 512-sample blocks at
// 48 kHz through processBlock, so the per-block work around the engine and the effect chain
// (MIDI, parameters, arpeggiator, host facts, display values) is counted with them.
//
//   taskset -c N <build>/bench/zo_plugin_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// "core%" is the share of one core the instance takes while the audio plays, as in
// InstrumentBench.cpp.

#include "plugin/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int chord[] = { 48, 52, 55, 60 };

struct IdleProcessor
{
    ZTProcessor proc;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    void set(const char* id, float rawValue)
    {
        auto* parameter = proc.apvts.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(rawValue));
    }

    void block()
    {
        proc.processBlock(buffer, midi);
        midi.clear();
    }

    void play(double seconds)
    {
        for (long done = 0; done < (long) (seconds * sampleRate); done += blockSize)
            block();
    }
};

// Block after block as the host asks for them, with the share of a core they take.
void measure(benchmark::State& state, IdleProcessor& running)
{
    for (auto _ : state)
    {
        running.block();
        benchmark::DoNotOptimize(running.buffer.getReadPointer(0));
        benchmark::ClobberMemory();
    }
    const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
    state.counters["core%"] =
        benchmark::Counter(audioSeconds / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The default sound (ensemble on; `hall` adds the built-in hall), optionally with every effect,
// played as a chord for a second and then left alone for `quietSeconds` before measuring; or,
// not `played`, measured fresh from its prepare.
void idle(benchmark::State& state, bool hall, bool effects, double quietSeconds, bool played)
{
    IdleProcessor idle;
    if (hall)
        idle.set("revMix", 0.3f);
    if (effects)
    {
        for (const char* id : { "fxEqOn", "fxCmpOn", "fxDlyOn", "fxRevOn" })
            idle.set(id, 1.0f);
        idle.set("fxEqBass", 6.0f);
        idle.set("fxCmpAmt", 0.6f);
        idle.set("fxDlySync", 0.0f);
    }
    idle.proc.prepareToPlay(sampleRate, blockSize);
    if (played)
    {
        for (const int note : chord)
            idle.midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);
        idle.play(1.0);
        for (const int note : chord)
            idle.midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        idle.play(quietSeconds);
    }

    measure(state, idle);
}

// One key held at the default sound: the processor's own per-block work while a note sounds
// (MIDI, parameters, effect chain with every stage off, DC blocker, display values), on top of
// the engine's rendering of that key.
void oneNote(benchmark::State& state)
{
    IdleProcessor held;
    held.proc.prepareToPlay(sampleRate, blockSize);
    held.midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
    held.play(0.5);

    measure(state, held);
}

void registerCases()
{
    benchmark::RegisterBenchmark("Processor/OneNote/default/key:60/rate:48000", oneNote)
        ->Iterations((benchmark::IterationCount)(4 * sampleRate / blockSize));
    benchmark::RegisterBenchmark("Processor/Idle/default/fresh/rate:48000", idle, false, false, 0.0, false)
        ->Iterations((benchmark::IterationCount)(10 * sampleRate / blockSize));
    for (double quiet : { 5.0, 30.0 })
    {
        const std::string after = "/after:" + std::to_string((int) quiet) + "s/rate:48000";
        // The same ten seconds of audio in every run: an idle instance's state moves on as it is
        // measured (the compressor reaches rest minutes after the last note).
        const auto tenSeconds = (benchmark::IterationCount)(10 * sampleRate / blockSize);
        benchmark::RegisterBenchmark(("Processor/Idle/default" + after).c_str(), idle, false, false, quiet, true)
            ->Iterations(tenSeconds);
        benchmark::RegisterBenchmark(("Processor/Idle/default+hall" + after).c_str(), idle, true, false, quiet, true)
            ->Iterations(tenSeconds);
        benchmark::RegisterBenchmark(("Processor/Idle/allEffects" + after).c_str(), idle, true, true, quiet, true)
            ->Iterations(tenSeconds);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The parameter tree uses timers and async updaters: it needs the message manager.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    registerCases();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The audio thread and the message thread at once, as a host and an open editor drive them: one
// thread plays blocks without pause (notes, learnt and unlearnt controllers, pedal, release-all)
// while this one, the message thread, does everything the editor and the host may do, and a
// third thread polls what the editor displays. Built with -DZO_TSAN=ON it proves there is no data
// race in the instrument's own code; in an ordinary build it still checks that nothing breaks.
//   ZO_CONCURRENCY_SECONDS=<s>  how long the threads run (default 3)
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace
{

double secondsToRun()
{
    const char* text = std::getenv("ZO_CONCURRENCY_SECONDS");
    return text != nullptr ? std::atof(text) : 3.0;
}

// The audio thread: blocks back to back, with MIDI that reaches every path of the block loop.
void playBlocks(ZTProcessor& proc, const std::atomic<bool>& stop, std::atomic<long>& blocks, std::atomic<bool>& finite)
{
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    for (long b = 0; !stop.load(); ++b)
    {
        midi.clear();
        midi.addEvent(juce::MidiMessage::noteOn(1, 36 + (int) (b * 5 % 48), (juce::uint8) 100), 0);
        midi.addEvent(juce::MidiMessage::controllerEvent(1 + (int) (b % 3), 20 + (int) (b % 8), (int) (b % 128)), 10);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 74, (int) ((b * 7) % 128)), 20);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, b % 10 < 5 ? 127 : 0), 30);
        midi.addEvent(juce::MidiMessage::noteOff(1, 36 + (int) ((b + 3) * 5 % 48)), 200);
        if (b % 50 == 0)
            midi.addEvent(juce::MidiMessage::allNotesOff(1), 250);
        buffer.clear();
        proc.processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (!std::isfinite(buffer.getSample(ch, i)))
                    finite.store(false);
        blocks.fetch_add(1);
    }
}

// The editor's readers: display atomics, scope ring, key levels, the learn state and the table.
void pollDisplay(const ZTProcessor& proc, const std::atomic<bool>& stop, std::atomic<long>& polls)
{
    double sink = 0.0;
    while (!stop.load())
    {
        sink += proc.arpTempoShown.load() + (proc.arpSyncShown.load() ? 1.0 : 0.0) + proc.fxDelaySeconds.load();
        const int pos = proc.engine.scopePos.load(std::memory_order_relaxed);
        for (int i = 0; i < zt::Engine::scopeSize; ++i)
            sink += proc.engine.scopeRing[(size_t) ((pos + i) % zt::Engine::scopeSize)].load(std::memory_order_relaxed);
        for (const auto& level : proc.engine.envLevelOut)
            sink += level.load(std::memory_order_relaxed);
        const auto& table = proc.controllerTable;
        sink += table.mapGeneration.load() + table.learnTarget.load() + table.quickMapStep.load()
                + table.quickMapLength.load();
        for (const auto& used : table.quickMapUsed)
            sink += used.load();
        for (const auto& entry : table.ccMap)
            sink += entry.load();
        sink += proc.v("fc") + proc.vi("wave");
        polls.fetch_add(1);
        std::this_thread::yield();
    }
    EXPECT_TRUE(std::isfinite(sink));
}

TEST(Concurrency, MessageThreadWorkWhileBlocksPlayAndTheDisplayPolls)
{
    ZTProcessor proc;
    proc.prepareToPlay(48000.0, 256);
    for (const char* id : { "fxEqOn", "fxCmpOn", "fxDlyOn", "fxRevOn", "arpOn" })
        proc.apvts.getParameter(id)->setValueNotifyingHost(1.0f);

    juce::MemoryBlock savedState;
    proc.getStateInformation(savedState);
    const auto savedMappings = [&]
    {
        proc.applyGeneralMidiMap();
        auto tree = proc.mappingsToTree();
        proc.clearMappings();
        return tree;
    }();
    ASSERT_TRUE(proc.saveDefaultMappings());

    std::atomic<bool> stop { false }, finite { true };
    std::atomic<long> blocks { 0 }, polls { 0 };
    std::thread audio(playBlocks, std::ref(proc), std::cref(stop), std::ref(blocks), std::ref(finite));
    std::thread display(pollDisplay, std::cref(proc), std::cref(stop), std::ref(polls));

    juce::Random random(15);
    const auto& params = proc.getParameters();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(secondsToRun());
    long actions = 0;
    while (std::chrono::steady_clock::now() < end)
    {
        switch (actions++ % 13)
        {
            case 0: params[random.nextInt(params.size())]->setValueNotifyingHost(random.nextFloat()); break;
            case 1: proc.armLearn(random.nextInt((int) proc.learnableParams.size())); break;
            case 2: proc.cancelLearn(); break;
            case 3:
                proc.startSequence(random.nextBool() ? zt::ControllerTable::quickMapKnobs()
                                                     : zt::ControllerTable::quickMapFaders());
                break;
            case 4: proc.stopQuickMap(); break;
            case 5: proc.applyGeneralMidiMap(); break;
            case 6:
                proc.clearMappings();
                proc.mappingsFromTree(savedMappings);
                break;
            case 7:
                proc.loadDefaultMappings();
                proc.removeMapping(random.nextInt((int) proc.learnableParams.size()));
                break;
            case 8: proc.setCurrentProgram(random.nextInt(proc.getNumPrograms())); break;
            case 9:
            {
                juce::MemoryBlock state;
                proc.getStateInformation(state);
                proc.setStateInformation(state.getData(), (int) state.getSize());
                break;
            }
            case 10: proc.setStateInformation(savedState.getData(), (int) savedState.getSize()); break;
            case 11: proc.allNotesOffRequest.store(true); break;
            default: // the on-screen keyboard
                if (random.nextBool())
                    proc.keyboardState.noteOn(1, 36 + random.nextInt(48), 1.0f);
                else
                    proc.keyboardState.allNotesOff(1);
                break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop.store(true);
    audio.join();
    display.join();

    std::cout << "concurrency: " << blocks.load() << " blocks, " << actions << " message-thread actions, "
              << polls.load() << " display polls\n";
    EXPECT_TRUE(finite.load());
    EXPECT_GT(blocks.load(), 10);
    EXPECT_GT(polls.load(), 10);
    EXPECT_GT(actions, 12);
}

} // namespace

// A quick map started again and again while the audio thread is capturing the running one: the
// step list the audio thread reads must never be half written.
TEST(Concurrency, QuickMapRestartedWhileTheAudioThreadCaptures)
{
    ZTProcessor proc;
    proc.prepareToPlay(48000.0, 64);
    std::atomic<bool> stop { false };
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 64);
            juce::MidiBuffer midi;
            for (int b = 0; !stop.load(); ++b)
            {
                midi.clear();
                for (int i = 0; i < 16; ++i) // sixteen new controllers: every one captures a step
                    midi.addEvent(juce::MidiMessage::controllerEvent(1 + (b + i) % 16, (b * 16 + i) % 120, 64), i);
                proc.processBlock(buffer, midi);
            }
        });
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(secondsToRun() / 3.0);
    for (int n = 0; std::chrono::steady_clock::now() < end; ++n)
        proc.startSequence(n % 2 == 0 ? zt::ControllerTable::quickMapKnobs() : zt::ControllerTable::quickMapFaders());
    stop.store(true);
    audio.join();
    EXPECT_GE(proc.controllerTable.mapGeneration.load(), 1);
}

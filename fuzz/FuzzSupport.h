#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>

// What every fuzz target shares: the framework started once, a home folder of its own (the
// processor reads the user's default mapping file when it is made), and one processor kept for
// the whole run, since making one per input would leave no time for fuzzing.
namespace zo::fuzz
{

inline juce::File fuzzHome()
{
    static const juce::File home = []
    {
        auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("zo3100-fuzz-" + juce::String(juce::Time::getCurrentTime().toMilliseconds())
                                        + "-" + juce::String(juce::Random::getSystemRandom().nextInt()));
        folder.createDirectory();
        ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1);
        return folder;
    }();
    return home;
}

// The framework and the processor are made once and live until exit(), which is how a fuzzer
// ends. They are taken down by exit handlers registered after each is made, so that they go
// before the framework's own statics that they use (handlers and statics unwind together, last
// made first).
inline void startFramework()
{
    static const bool started = []
    {
        juce::initialiseJuce_GUI();
        // The framework's list of objects to delete at shutdown is a function-local static made
        // with its first entry: made here, before the handler, it outlives the handler's shutdown.
        struct FirstEntry : juce::DeletedAtShutdown
        {
        };
        delete new FirstEntry();
        std::atexit([] { juce::shutdownJuce_GUI(); });
        return true;
    }();
    (void) started;
}

inline ZTProcessor& processor()
{
    static ZTProcessor* proc = nullptr;
    if (proc == nullptr)
    {
        fuzzHome();
        startFramework();
        proc = new ZTProcessor();
        proc->prepareToPlay(48000.0, 256);
        std::atexit(
            []
            {
                delete proc;
                proc = nullptr;
            });
    }
    return *proc;
}

// The processor's complete state, as a host would save it.
inline juce::MemoryBlock stateOf(ZTProcessor& proc)
{
    juce::MemoryBlock block;
    proc.getStateInformation(block);
    return block;
}

// One short block with a chord: whatever was restored must play finite sound.
inline bool playsFinite(ZTProcessor& proc)
{
    juce::AudioBuffer<float> buffer(2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 48, (juce::uint8) 100), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 74, 90), 10);
    midi.addEvent(juce::MidiMessage::allNotesOff(1), 200);
    proc.processBlock(buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!std::isfinite(buffer.getSample(ch, i)))
                return false;
    return true;
}

} // namespace zo::fuzz

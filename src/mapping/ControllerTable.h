#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace zt
{

// Which parameter each (MIDI channel, controller) pair drives, and the MIDI-learn and quick-map
// state that fills the table. The audio thread captures and applies controllers while the
// message thread edits, loads and displays the table, so every member that both touch is an
// atomic of its own and nothing here ever takes a lock.
//
// A parameter index is a position in the processor's list of ranged parameters; a mapping key is
// channel index (0..15) * 128 + controller number.
class ControllerTable
{
public:
    static constexpr int numKeys = 16 * 128;
    static constexpr int maxQuickMapSteps = 16;
    static constexpr int unassigned = -1;

    // The two halves of the quick-map list: eight knobs, then eight faders.
    static const juce::StringArray& quickMapKnobs();
    static const juce::StringArray& quickMapFaders();

    explicit ControllerTable(const std::vector<juce::RangedAudioParameter*>& parameters);

    // Position of the parameter with exactly this identifier, or -1.
    int indexOf(const juce::String& parameterId) const;

    // --- table operations, message thread
    void armLearn(int parameterIndex);
    void cancelLearn();
    void removeParameter(int parameterIndex);
    void clearAll();
    void applyGeneralMidiMap();
    void stopQuickMap();
    // Starts a quick map over the identifiers that name parameters (at most 16).
    void startSequence(const juce::StringArray& ids);

    // --- audio thread: one controller message, controllers 0..119 only. Completes a pending
    // learn with this controller, then moves the parameter the controller drives. Returns true
    // when a parameter took the message, so the built-in controller actions must not run.
    bool handleController(int channelIndex, int controller, int value);

    // --- tree form, shared by the plug-in state and the default mapping file
    juce::ValueTree toTree() const;
    void fromTree(const juce::ValueTree& tree);

    std::array<std::atomic<int>, numKeys> ccMap;
    std::atomic<int> mapGeneration { 0 };
    std::atomic<int> learnTarget { unassigned };
    // Written only by startSequence before quickMapLength and learnTarget publish it. Atomics all
    // the same: a quick map started while another runs rewrites the list the audio thread reads.
    std::array<std::atomic<int>, maxQuickMapSteps> quickMapOrder {};
    std::array<std::atomic<int>, maxQuickMapSteps> quickMapUsed;
    std::atomic<int> quickMapLength { 0 };
    std::atomic<int> quickMapStep { 0 };

private:
    juce::RangedAudioParameter* parameterAt(int parameterIndex) const;
    // Takes the parameter off every key that holds it; an entry that the other thread has just
    // reassigned is left alone.
    void unassignEverywhere(int parameterIndex);

    const std::vector<juce::RangedAudioParameter*>& parameters;

    JUCE_DECLARE_NON_COPYABLE(ControllerTable)
};

} // namespace zt

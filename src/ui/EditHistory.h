#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <vector>

namespace ui
{

// Undo and redo of what the player does on the panel. A step is a gesture the panel's controls
// make on a parameter (a knob from press to release, a combo choice, a toggle), or a change the
// panel runs as one (a program, a temperament). Host automation, MIDI and restores make no
// gestures and so never enter it; a state restored by the host clears it, since the steps
// before it no longer describe the sound. The history lives with the editor and is not saved.
class EditHistory : private juce::AudioProcessorParameter::Listener, private juce::ValueTree::Listener
{
public:
    static constexpr int stepsKept = 200;

    EditHistory(juce::AudioProcessor& processor, juce::ValueTree& parameterState);
    ~EditHistory() override;

    // Runs `change` and records what it moved among the parameters as one step named `name`.
    // A state restore that the change itself makes does not clear the history.
    void recordAsOneStep(const juce::String& name, const std::function<void()>& change);

    // Runs `toggle` as a step that undo takes back by running it again (the A/B switch).
    void performToggleStep(const juce::String& name, std::function<void()> toggle);

    bool undo();
    bool redo();
    bool canUndo();
    bool canRedo();
    juce::String undoDescription();
    juce::String redoDescription();
    void clear();

    // How many times the parameter state has been restored as a whole (by the host or a sound
    // file), for displays that follow the sound last loaded.
    int restoreCount() const noexcept { return restores.load(); }

    // Called whenever what can be undone or redone may have changed (for the buttons).
    std::function<void()> onChange;

private:
    struct Change
    {
        juce::AudioProcessorParameter* parameter;
        float before, after;
    };
    class Step;
    class ToggleStep;

    std::vector<float> snapshot() const;
    void commit(const juce::String& name, std::vector<Change> changes);
    void forgetIfRestored();
    void changed();

    void parameterValueChanged(int, float) override {}
    void parameterGestureChanged(int parameterIndex, bool gestureIsStarting) override;
    void valueTreeRedirected(juce::ValueTree&) override
    {
        restoredByHost = true;
        ++restores;
    }

    juce::AudioProcessor& processor;
    juce::ValueTree& parameterState;
    // Keeps every step up to stepsKept, whatever its size.
    juce::UndoManager undoManager { 1, stepsKept };
    std::vector<float> valueAtGestureStart;
    bool replaying = false;
    int runningSteps = 0;
    // Set by a restore, on whichever thread the host restores on; read on the message thread.
    std::atomic<bool> restoredByHost { false };
    std::atomic<int> restores { 0 };

    JUCE_DECLARE_NON_COPYABLE(EditHistory)
};

} // namespace ui

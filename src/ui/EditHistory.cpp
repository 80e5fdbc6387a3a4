#include "EditHistory.h"

#include <cmath>
#include <utility>

namespace ui
{

namespace
{
// Normalised values closer than this are the same position of a control.
constexpr float sameValue = 1.0e-7f;

bool onMessageThread()
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages != nullptr && messages->isThisTheMessageThread();
}
} // namespace

// One step: the parameters it moved, from where and to where. The undo manager performs a step
// when it is added; this one has already happened, so its first perform does nothing.
class EditHistory::Step : public juce::UndoableAction
{
public:
    Step(EditHistory& h, std::vector<Change> c) : history(h), changes(std::move(c)) {}

    bool perform() override
    {
        if (std::exchange(alreadyDone, false))
            return true;
        set(false);
        return true;
    }

    bool undo() override
    {
        set(true);
        return true;
    }

private:
    // Each value as one gesture, so a host that records automation records the undo too.
    void set(bool toBefore)
    {
        const juce::ScopedValueSetter<bool> replaying(history.replaying, true);
        for (const auto& c : changes)
        {
            c.parameter->beginChangeGesture();
            c.parameter->setValueNotifyingHost(toBefore ? c.before : c.after);
            c.parameter->endChangeGesture();
        }
    }

    EditHistory& history;
    std::vector<Change> changes;
    bool alreadyDone = true;
};

// A step that is its own inverse. Whatever it moves is its own doing, not a new step.
class EditHistory::ToggleStep : public juce::UndoableAction
{
public:
    ToggleStep(EditHistory& h, std::function<void()> t) : history(h), toggle(std::move(t)) {}

    bool perform() override { return run(); }
    bool undo() override { return run(); }

private:
    bool run()
    {
        const juce::ScopedValueSetter<bool> replaying(history.replaying, true);
        toggle();
        return true;
    }

    EditHistory& history;
    std::function<void()> toggle;
};

EditHistory::EditHistory(juce::AudioProcessor& p, juce::ValueTree& state) : processor(p), parameterState(state)
{
    valueAtGestureStart = snapshot();
    for (auto* parameter : processor.getParameters())
        parameter->addListener(this);
    parameterState.addListener(this);
}

EditHistory::~EditHistory()
{
    parameterState.removeListener(this);
    for (auto* parameter : processor.getParameters())
        parameter->removeListener(this);
}

std::vector<float> EditHistory::snapshot() const
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

void EditHistory::recordAsOneStep(const juce::String& name, const std::function<void()>& change)
{
    forgetIfRestored();
    const auto before = snapshot();
    {
        const juce::ScopedValueSetter<int> running(runningSteps, runningSteps + 1);
        change();
    }
    restoredByHost = false; // a restore the change made is part of the step
    const auto after = snapshot();
    const auto& parameters = processor.getParameters();
    std::vector<Change> changes;
    for (size_t i = 0; i < after.size(); ++i)
        if (std::abs(after[i] - before[i]) > sameValue)
            changes.push_back({ parameters[(int) i], before[i], after[i] });
    commit(name, std::move(changes));
}

void EditHistory::performToggleStep(const juce::String& name, std::function<void()> toggle)
{
    forgetIfRestored();
    undoManager.beginNewTransaction(name);
    undoManager.perform(new ToggleStep(*this, std::move(toggle)));
    changed();
}

void EditHistory::commit(const juce::String& name, std::vector<Change> changes)
{
    if (changes.empty())
        return;
    undoManager.beginNewTransaction(name);
    undoManager.perform(new Step(*this, std::move(changes)));
    changed();
}

bool EditHistory::undo()
{
    forgetIfRestored();
    const bool done = undoManager.undo();
    changed();
    return done;
}

bool EditHistory::redo()
{
    forgetIfRestored();
    const bool done = undoManager.redo();
    changed();
    return done;
}

bool EditHistory::canUndo()
{
    forgetIfRestored();
    return undoManager.canUndo();
}

bool EditHistory::canRedo()
{
    forgetIfRestored();
    return undoManager.canRedo();
}

juce::String EditHistory::undoDescription()
{
    return canUndo() ? undoManager.getUndoDescription() : juce::String();
}

juce::String EditHistory::redoDescription()
{
    return canRedo() ? undoManager.getRedoDescription() : juce::String();
}

void EditHistory::clear()
{
    undoManager.clearUndoHistory();
    changed();
}

void EditHistory::forgetIfRestored()
{
    if (restoredByHost.exchange(false))
        clear();
}

void EditHistory::changed()
{
    if (onChange)
        onChange();
}

void EditHistory::parameterGestureChanged(int parameterIndex, bool gestureIsStarting)
{
    // Only the panel's own controls make gestures, on the message thread; a step the history is
    // replaying, or one it is running as a whole, is not a new step.
    if (replaying || runningSteps > 0 || !onMessageThread())
        return;
    const auto& parameters = processor.getParameters();
    if (parameterIndex < 0 || parameterIndex >= parameters.size()
        || (size_t) parameterIndex >= valueAtGestureStart.size())
        return;
    auto* parameter = parameters[parameterIndex];
    if (gestureIsStarting)
    {
        forgetIfRestored();
        valueAtGestureStart[(size_t) parameterIndex] = parameter->getValue();
        return;
    }
    const float before = valueAtGestureStart[(size_t) parameterIndex];
    const float after = parameter->getValue();
    if (std::abs(after - before) > sameValue)
        commit(parameter->getName(64), { { parameter, before, after } });
}

} // namespace ui

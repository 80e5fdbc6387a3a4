/*
 * Routes each MIDI controller message to the parameter assigned to its key in ccMap, and fills
 * that table by learning, by a quick map, from a General MIDI preset or from a ValueTree. armLearn
 * and startSequence only set a target; the assignment is made when handleController next meets a
 * controller, and that same message then moves the parameter. A quick map is a learn that re-arms
 * itself with the next entry of quickMapOrder until quickMapLength is reached. Table edits raise
 * mapGeneration afterwards, so a reader that sees the new count also sees the entries written
 * before it.
 */
#include "ControllerTable.h"

#include <cmath>

namespace zt
{
namespace
{

// The quick-map list: the first eight are the knobs, the last eight the faders of a typical
// small controller, each half started on its own.
const char* const quickMapList[ControllerTable::maxQuickMapSteps] = {
    "fc",  "peak", "atk", "rel", "r1f",   "r2f",  "r3f",    "warm",
    "r1l", "r2l",  "r3l", "sus", "egInt", "ensI", "revMix", "vol",
};

struct StandardController
{
    int controller;
    const char* parameterId;
};

// The General MIDI sound controllers (plus wheel and pedal), applied on channel 1.
const StandardController generalMidiMap[] = {
    { 74, "fc" }, { 71, "peak" }, { 73, "atk" }, { 72, "rel" }, { 75, "dec" }, { 1, "wheel" }, { 64, "hold" },
};

// Copies eight entries from first on: 0 gives "fc" to "warm", 8 gives "r1l" to "vol".
juce::StringArray quickMapHalf(int first)
{
    juce::StringArray ids;
    for (int i = first; i < first + ControllerTable::maxQuickMapSteps / 2; ++i)
        ids.add(quickMapList[i]);
    return ids;
}

const juce::Identifier ccType { "CC" };
const juce::Identifier channelProperty { "ch" };
const juce::Identifier controllerProperty { "cc" };
const juce::Identifier parameterProperty { "param" };

} // namespace

const juce::StringArray& ControllerTable::quickMapKnobs()
{
    static const juce::StringArray ids = quickMapHalf(0);
    return ids;
}

const juce::StringArray& ControllerTable::quickMapFaders()
{
    static const juce::StringArray ids = quickMapHalf(maxQuickMapSteps / 2);
    return ids;
}

// Keeps a reference to the caller's vector, not a copy, so the vector must outlive the table and
// keep its order: stored assignments are positions in it.
ControllerTable::ControllerTable(const std::vector<juce::RangedAudioParameter*>& parameterList)
    : parameters(parameterList)
{
    // A zero here would mean parameter 0 rather than no assignment, so each entry is set
    // explicitly.
    for (auto& entry : ccMap)
        entry.store(unassigned);
    for (auto& used : quickMapUsed)
        used.store(unassigned);
}

int ControllerTable::indexOf(const juce::String& parameterId) const
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i] != nullptr && parameters[i]->getParameterID() == parameterId)
            return (int) i;
    return unassigned;
}

juce::RangedAudioParameter* ControllerTable::parameterAt(int parameterIndex) const
{
    if (parameterIndex < 0 || parameterIndex >= (int) parameters.size())
        return nullptr;
    return parameters[(size_t) parameterIndex];
}

void ControllerTable::unassignEverywhere(int parameterIndex)
{
    for (auto& entry : ccMap)
    {
        // A failed compare_exchange_strong overwrites expected with the value it found, so it has
        // to be set afresh for each entry.
        int expected = parameterIndex;
        entry.compare_exchange_strong(expected, unassigned);
    }
}

void ControllerTable::armLearn(int parameterIndex)
{
    learnTarget.store(parameterIndex);
}

void ControllerTable::cancelLearn()
{
    learnTarget.store(unassigned);
}

void ControllerTable::removeParameter(int parameterIndex)
{
    unassignEverywhere(parameterIndex);
    ++mapGeneration;
}

void ControllerTable::clearAll()
{
    for (auto& entry : ccMap)
        entry.exchange(unassigned);
    ++mapGeneration;
}

// Moves each listed parameter to its channel 1 controller, displacing whatever that controller
// drove; assignments not involved in either stay.
void ControllerTable::applyGeneralMidiMap()
{
    for (const auto& standard : generalMidiMap)
    {
        const int parameterIndex = indexOf(standard.parameterId);
        if (parameterIndex < 0)
            continue;
        unassignEverywhere(parameterIndex);
        ccMap[(size_t) standard.controller].store(parameterIndex); // channel 1
    }
    ++mapGeneration;
}

// Ends the run but keeps what its earlier steps assigned in ccMap.
void ControllerTable::stopQuickMap()
{
    quickMapLength.store(0);
    learnTarget.store(unassigned);
}

void ControllerTable::startSequence(const juce::StringArray& ids)
{
    if (ids.isEmpty() || parameters.empty())
        return;

    int count = 0;
    for (const auto& id : ids)
    {
        // Unknown identifiers are dropped and the rest close up, so { "fc", "nope", "peak" } makes
        // a run of two steps.
        const int parameterIndex = indexOf(id);
        if (parameterIndex >= 0 && count < maxQuickMapSteps)
            quickMapOrder[(size_t) count++].store(parameterIndex);
    }
    // No step was written, so a run already under way carries on unchanged.
    if (count == 0)
        return;

    // The plain step list is complete before the atomics below make the run visible.
    for (auto& used : quickMapUsed)
        used.store(unassigned);
    quickMapStep.store(0);
    quickMapLength.store(count);
    // Armed last: handleController captures only with a target of 0 or more, and by then the step
    // and length are in place.
    learnTarget.store(quickMapOrder[0].load());
}

bool ControllerTable::handleController(int channelIndex, int controller, int value)
{
    // Used as an index without a range check, so the caller must keep channelIndex within 0..15
    // and controller within 0..127. Channel index 1 with controller 7 gives 135.
    const int key = channelIndex * 128 + controller;
    const int target = learnTarget.load();
    const int length = quickMapLength.load();
    const int step = quickMapStep.load();
    const bool inRun = length > 0;

    // Within one quick map, a control already captured keeps its parameter: turning it again
    // only moves that parameter, so the player can check a knob without skipping a step.
    bool duplicate = false;
    if (inRun)
        for (int i = 0; i < juce::jmin(step, maxQuickMapSteps); ++i)
            duplicate = duplicate || quickMapUsed[(size_t) i].load() == key;

    if (target >= 0 && !duplicate)
    {
        // Clearing the old keys first makes a learn move the parameter rather than add a second
        // control for it.
        unassignEverywhere(target);
        ccMap[(size_t) key].exchange(target);
        if (inRun && step < maxQuickMapSteps)
        {
            quickMapUsed[(size_t) step].store(key);
            quickMapStep.store(step + 1);
            // With a length of 2, the capture at step 0 arms quickMapOrder[1]; the capture at step
            // 1 finds 2 < 2 false and ends the run.
            if (step + 1 < length)
            {
                learnTarget.store(quickMapOrder[(size_t) step + 1].load());
            }
            else
            {
                learnTarget.store(unassigned);
                quickMapLength.store(0);
            }
        }
        else
        {
            learnTarget.store(unassigned);
        }
        ++mapGeneration;
    }

    // Read after the capture, so the message that completes a learn also sets the parameter.
    auto* parameter = parameterAt(ccMap[(size_t) key].load());
    if (parameter == nullptr)
        return false;

    // A switch flips at the middle of the range: 63 gives 0, 64 gives 1. Other parameters scale,
    // so 127 reaches exactly 1.
    const float normalised = dynamic_cast<juce::AudioParameterBool*>(parameter) != nullptr ? (value >= 64 ? 1.0f : 0.0f)
                                                                                           : (float) value / 127.0f;
    // A repeated controller value does not notify the listeners again.
    if (std::abs(parameter->getValue() - normalised) > 0.000001f)
    {
        parameter->setValue(normalised);
        parameter->sendValueChangedMessageToListeners(normalised);
    }
    return true;
}

juce::ValueTree ControllerTable::toTree() const
{
    juce::ValueTree tree { "MIDIMAP" };
    for (int key = 0; key < numKeys; ++key)
    {
        if (auto* parameter = parameterAt(ccMap[(size_t) key].load()))
        {
            juce::ValueTree entry { ccType };
            // Channels are stored from 1: key 1098 becomes channel 9, controller 74.
            entry.setProperty(channelProperty, key / 128 + 1, nullptr);
            entry.setProperty(controllerProperty, key % 128, nullptr);
            entry.setProperty(parameterProperty, parameter->getParameterID(), nullptr);
            tree.appendChild(entry, nullptr);
        }
    }
    return tree;
}

void ControllerTable::fromTree(const juce::ValueTree& tree)
{
    for (auto& entry : ccMap)
        entry.store(unassigned);

    for (const auto& child : tree)
    {
        // A missing channel counts as 1, while a missing controller becomes -1 and fails the range
        // test below. If two children name the same key, the later one wins.
        const int channel = child.getProperty(channelProperty, 1);
        const int controller = child.getProperty(controllerProperty, -1);
        const int parameterIndex = indexOf(child.getProperty(parameterProperty).toString());
        if (parameterIndex >= 0 && controller >= 0 && controller <= 127 && channel >= 1 && channel <= 16)
            ccMap[(size_t) ((channel - 1) * 128 + controller)].store(parameterIndex);
    }
    ++mapGeneration;
}

} // namespace zt

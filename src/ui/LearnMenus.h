#pragma once

#include "Confirmation.h"
#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The editor's side of MIDI learn, apart from the panel: what the learn menu of a control and the
// CONTROLLER menu hold, what their choices do to the processor's controller table, and the texts
// of the tooltips and the status line. Everything here runs on the message thread and changes the
// table only through the processor's own operations; the panel shows the menus and keeps the
// little state that lives between refreshes.
namespace ui::learn
{

// Item ids of a control's learn menu.
enum LearnMenuItem
{
    toggleLearn = 1,
    removeAssignment = 2,
    saveDefaults = 3,
    loadDefaults = 4,
    clearAssignments = 5,
};

// Item ids of the CONTROLLER menu.
enum ControllerMenuItem
{
    quickMapKnobs = 1,
    quickMapFaders = 2,
    generalMidiMap = 3,
    controllerSaveDefaults = 4,
    controllerLoadDefaults = 5,
    controllerClearAssignments = 6,
    stopQuickMap = 9,
};

// The first mapping key (in key order) whose entry holds the parameter, or -1.
int firstKeyHolding(const zt::ControllerTable& table, int parameterIndex);

// A parameter's display name, at most maxChars characters; empty for an index out of range.
juce::String parameterName(const ZTProcessor& proc, int parameterIndex, int maxChars);

// The learn menu of one parameter, as it stands now; parameterIndex must be valid.
juce::PopupMenu buildLearnMenu(const ZTProcessor& proc, int parameterIndex);

// Carries out a learn-menu choice (0 = dismissed). wasLearnTarget: whether the parameter was the
// learn target when the menu opened. Returns the status message to post, or an empty string.
juce::String applyLearnMenuResult(ZTProcessor& proc, int parameterIndex, bool wasLearnTarget, int result);

// The CONTROLLER menu, as it stands now.
juce::PopupMenu buildControllerMenu(const ZTProcessor& proc);

// Carries out a CONTROLLER-menu choice; stopping the quick map clears quickMapWasRunning so that
// no completion message follows. Returns the status message to post, or an empty string.
juce::String applyControllerMenuResult(ZTProcessor& proc, int result, bool& quickMapWasRunning);

// The question asked before every assignment is cleared, naming the assignments that go; none
// when nothing is assigned (there is nothing to lose).
std::optional<Question> clearAssignmentsQuestion(const ZTProcessor& proc);

// The tooltip of a bound control: the parameter's name and its controller, or how to learn one.
juce::String tooltipFor(const ZTProcessor& proc, int parameterIndex, int mappingKey);

// The status line for learn target t: the quick-map or learn prompt, else the flash message while
// it lasts, else nothing.
juce::String statusText(const ZTProcessor& proc, int learnTarget, juce::uint32 now, const juce::String& flashText,
                        juce::uint32 flashUntil);

// The message posted when a quick map has captured its last control.
juce::String quickMapCompletedMessage();

} // namespace ui::learn

#pragma once

#include "PanelLayout.h"
#include "plugin/PluginProcessor.h"
#include "presets/CompareSlots.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{

// The panel's title bar: the instrument's name and lines, the program selector with its
// "PROGRAMMA" label and its menu of every program by category, PANIC, CONTROLLER, undo and redo,
// and A/B compare. It places and shows its controls; the panel gives them their actions. It lies
// at the panel's origin, so its controls keep the panel's coordinates, and it ends above the
// status line; empty parts of it let clicks through to the panel.
class TitleBar : public juce::Component
{
public:
    // The program box's last item, after the factory sounds: a sound drawn at random.
    static constexpr int randomSoundId = 1000;

    explicit TitleBar(ZTProcessor& processor);

    void paint(juce::Graphics& g) override;

    juce::ComboBox& programBox() noexcept { return program; }
    juce::TextButton& panicButton() noexcept { return panic; }
    juce::TextButton& controllerButton() noexcept { return controller; }
    juce::ShapeButton& undoButton() noexcept { return undo; }
    juce::ShapeButton& redoButton() noexcept { return redo; }
    juce::TextButton& slotButton(zt::CompareSlots::Slot slot) noexcept
    {
        return slot == zt::CompareSlots::a ? slotA : slotB;
    }
    juce::TextButton& copySlotsButton() noexcept { return copySlots; }

private:
    void fillProgramMenu(ZTProcessor& processor);

    juce::ComboBox program;
    juce::TextButton panic { "PANIC" };
    juce::TextButton controller { "CONTROLLER" };
    juce::ShapeButton undo { "undo", {}, {}, {} };
    juce::ShapeButton redo { "redo", {}, {}, {} };
    juce::TextButton slotA { "A" }, slotB { "B" }, copySlots { "COPIA" };
};

} // namespace ui

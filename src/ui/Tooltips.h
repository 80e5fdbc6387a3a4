#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{

// The panel's tooltips. A knob that shows its value bubble (while dragged, or after resting the
// mouse on it) has no tip meanwhile: the two would open on top of each other.
class Tooltips : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;

    juce::String getTipFor(juce::Component& component) override
    {
        return showsItsValueBubble(component) ? juce::String() : juce::TooltipWindow::getTipFor(component);
    }

    // Whether the component is a slider whose value bubble is open.
    static bool showsItsValueBubble(juce::Component& component)
    {
        auto* slider = dynamic_cast<juce::Slider*>(&component);
        auto* bubble = slider != nullptr ? slider->getCurrentPopupDisplay() : nullptr;
        return bubble != nullptr && bubble->isVisible();
    }
};

} // namespace ui

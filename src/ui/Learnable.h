#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{

// A panel control that a right click (or a ctrl click) does not move: that click belongs to the
// control's MIDI-learn menu. The panel sets onLearn when it binds the control to a parameter;
// every other click, drag and release is the control's own.
template <class Control>
class Learnable : public Control
{
public:
    using Control::Control;

    std::function<void()> onLearn;

    void mouseDown(const juce::MouseEvent& e) override
    {
        if (isLearnClick(e))
            onLearn();
        else
            Control::mouseDown(e);
    }

    void mouseDrag(const juce::MouseEvent& e) override
    {
        if (!isLearnClick(e))
            Control::mouseDrag(e);
    }

    void mouseUp(const juce::MouseEvent& e) override
    {
        if (!isLearnClick(e))
            Control::mouseUp(e);
    }

private:
    // The framework counts a ctrl click as a pop-up click only on the Mac; the panel counts it
    // everywhere, so the learn menu is reached the same way on every platform.
    bool isLearnClick(const juce::MouseEvent& e) const
    {
        return onLearn != nullptr && (e.mods.isPopupMenu() || e.mods.isCtrlDown());
    }
};

} // namespace ui

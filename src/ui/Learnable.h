#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <type_traits>

namespace ui
{

// A panel control that a right click (or a ctrl click) does not move: that click belongs to the
// control's MIDI-learn menu. The panel sets onLearn when it binds the control to a parameter;
// every other click, drag and release is the control's own. A knob or fader moves ten times
// finer while Shift is held, dragged or turned by the wheel (Ctrl stays the learn click).
template <class Control>
class Learnable : public Control
{
public:
    using Control::Control;

    std::function<void()> onLearn;

    static constexpr float fineMoveDivisor = 10.0f;

    void mouseDown(const juce::MouseEvent& e) override
    {
        if (isLearnClick(e))
        {
            onLearn();
            return;
        }
        dragPosition = lastMousePosition = e.position;
        Control::mouseDown(e);
    }

    void mouseDrag(const juce::MouseEvent& e) override
    {
        if (!isLearnClick(e))
            Control::mouseDrag(finer(e));
    }

    void mouseUp(const juce::MouseEvent& e) override
    {
        if (!isLearnClick(e))
            Control::mouseUp(finer(e));
    }

    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        if constexpr (std::is_base_of_v<juce::Slider, Control>)
        {
            if (e.mods.isShiftDown())
            {
                auto fine = wheel;
                // Some systems turn Shift with the wheel into a sideways scroll: take the larger.
                const bool sideways = std::abs(wheel.deltaX) > std::abs(wheel.deltaY);
                fine.deltaY = (sideways ? -wheel.deltaX : wheel.deltaY) / fineMoveDivisor;
                fine.deltaX = 0.0f;
                Control::mouseWheelMove(e, fine);
                return;
            }
        }
        Control::mouseWheelMove(e, wheel);
    }

private:
    // The drag a slider sees: the mouse's own path, each move shortened tenfold while Shift is
    // held, so pressing or releasing Shift mid-drag never makes the value jump.
    juce::MouseEvent finer(const juce::MouseEvent& e)
    {
        if constexpr (std::is_base_of_v<juce::Slider, Control>)
        {
            const auto move = e.position - lastMousePosition;
            lastMousePosition = e.position;
            dragPosition += e.mods.isShiftDown() ? move / fineMoveDivisor : move;
            return e.withNewPosition(dragPosition);
        }
        return e;
    }

    juce::Point<float> dragPosition, lastMousePosition;

    // The framework counts a ctrl click as a pop-up click only on the Mac; the panel counts it
    // everywhere, so the learn menu is reached the same way on every platform.
    bool isLearnClick(const juce::MouseEvent& e) const
    {
        return onLearn != nullptr && (e.mods.isPopupMenu() || e.mods.isCtrlDown());
    }
};

} // namespace ui

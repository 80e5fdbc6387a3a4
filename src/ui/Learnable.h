#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{

// A panel control that opens its learn menu on a popup-menu click (right button, or ctrl on the
// Mac) instead of reacting to it: the knob must not jump to where the player right-clicked.
// Until the panel binds it, onLearn is empty and the control behaves exactly like T.
template <class T>
class Learnable : public T
{
public:
    using T::T;

    std::function<void()> onLearn;

    void mouseDown(const juce::MouseEvent& e) override
    {
        if (isLearnClick(e))
            onLearn();
        else
            T::mouseDown(e);
    }

    void mouseDrag(const juce::MouseEvent& e) override
    {
        if (!isLearnClick(e))
            T::mouseDrag(e);
    }

    void mouseUp(const juce::MouseEvent& e) override
    {
        if (!isLearnClick(e))
            T::mouseUp(e);
    }

private:
    // The framework's popup-menu test is the right button alone off the Mac; ctrl-click opens the
    // menu everywhere, for players on a one-button trackpad.
    bool isLearnClick(const juce::MouseEvent& e) const
    {
        return onLearn && (e.mods.isPopupMenu() || e.mods.isCtrlDown());
    }
};

} // namespace ui

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ui
{

// A clear layer over a component's controls, painting what belongs on top of them (the learn
// frame, the controller badges). It takes no clicks. Whatever opens later over the controls (a
// tooltip, a value bubble) comes in front of it, so nothing it paints covers them.
class Overlay : public juce::Component
{
public:
    explicit Overlay(std::function<void(juce::Graphics&)> painter) : paintOver(std::move(painter))
    {
        setInterceptsMouseClicks(false, false);
    }

    void paint(juce::Graphics& g) override { paintOver(g); }

private:
    std::function<void(juce::Graphics&)> paintOver;
};

} // namespace ui

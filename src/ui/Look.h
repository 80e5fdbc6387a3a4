#pragma once

#include "Palette.h"

namespace ui
{

// The panel's look and feel: knobs, the wheel fader, buttons with their LEDs, combo boxes and
// menus in the dark instrument style of the palette. It holds no state besides the colours its
// constructor sets, so one instance serves every control of the panel.
class Look : public juce::LookAndFeel_V4
{
public:
    Look();

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // Always drawn as the vertical wheel fader, bar growing from the middle.
    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText(juce::Graphics& g, juce::TextButton& button, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;

    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont(juce::Label& label) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
};

} // namespace ui

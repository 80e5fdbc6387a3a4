/*
 * Supplies the shared helpers for label fonts, single-line text and opacity bytes.
 */
#include "Palette.h"

#include <cmath>

namespace ui
{

juce::Font labelFont(float height, bool bold)
{
    auto font = zo::compat::makeFont(zo::compat::FontOptions(height, bold ? juce::Font::bold : juce::Font::plain));
    font.setExtraKerningFactor(0.06f);
    return font;
}

void drawText(juce::Graphics& g, const juce::String& text, juce::Colour colour, juce::Font font, juce::Rectangle<int> r,
              juce::Justification justification, bool ellipsis)
{
    g.setColour(colour);
    g.setFont(font);
    g.drawText(text, r, justification, ellipsis);
}

juce::uint8 alphaByte(float alpha) noexcept
{
    // The negated test also sends NaN to 0, before it can reach the rounding. An alpha of 0.5
    // gives 127.5, which rounds to 128.
    if (!(alpha > 0.0f))
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return (juce::uint8) std::lround(alpha * 255.0f);
}

} // namespace ui

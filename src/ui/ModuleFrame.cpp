/*
 * Paints the backdrop of one panel module from values copied out of its layout row. paint works
 * from back to front: shadow, face, outline, header band, then the texts, so the order of the
 * calls decides what covers what. It keeps no state between paints and uses the panel's
 * coordinates throughout.
 */
#include "ModuleFrame.h"

#include "Palette.h"

namespace ui
{
ModuleFrame::ModuleFrame(const panel_layout::Module& layout)
    : bounds(layout.bounds), title(layout.title), subtitle(layout.subtitle), credit(layout.credit)
{
}

void ModuleFrame::paint(juce::Graphics& g) const
{
    const auto r = bounds.toFloat();
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // The header band is 26 high, or less in a module that is itself lower than that.
    const float hh = juce::jmin(h, 26.0f);

    g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0x59));
    g.fillRoundedRectangle(x, y + 2.0f, w, h, 5.0f);
    g.setColour(col::panel);
    g.fillRoundedRectangle(x, y, w, h, 5.0f);
    g.setColour(col::edge);
    g.drawRoundedRectangle(x + 0.5f, y + 0.5f, juce::jmax(0.0f, w - 1.0f), juce::jmax(0.0f, h - 1.0f), 5.0f, 1.0f);
    g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0x38));
    g.fillRoundedRectangle(x + 1.0f, y + 1.0f, juce::jmax(0.0f, w - 2.0f), juce::jmax(0.0f, hh - 2.0f), 4.0f);

    const juce::Rectangle<int> header { bounds.getX() + 10, bounds.getY(), juce::jmax(0, bounds.getWidth() - 20),
                                        juce::roundToInt(hh) };
    const auto titleFont = labelFont(11.0f, true);
    drawText(g, title, col::ink, titleFont, header, juce::Justification::centredLeft, true);

    if (subtitle.isNotEmpty())
    {
        // The header loses 10 pixels at either end, so the 32 leaves more than 12 between the
        // texts: widths of 100 and 80 need a module wider than 212.
        const auto subtitleFont = labelFont(9.5f, false);
        // Only when it fits beside the title with room to spare.
        if (zo::compat::stringWidth(subtitleFont, subtitle) + zo::compat::stringWidth(titleFont, title) + 32.0f < w)
            drawText(g, subtitle, col::muted, subtitleFont, header, juce::Justification::centredRight);
    }

    if (credit.isNotEmpty())
        drawText(g, credit, col::muted.withAlpha((juce::uint8) 0xbf), labelFont(9.0f, false),
                 { bounds.getX() + 10, bounds.getBottom() - 18, bounds.getWidth() - 20, 12 },
                 juce::Justification::bottomRight);
}

} // namespace ui

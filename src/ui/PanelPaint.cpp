// The panel's own drawing: ground, grid, chain arrows and credit line under the
// module frames and the controls; learn highlight and controller badges over them.
#include "Panel.h"

#include <cmath>

#ifndef ZO_CREDIT_AUTHOR_1
// Used when the build defines no name; a definition from the build must be a string that
// creditLine() can append.
#define ZO_CREDIT_AUTHOR_1 "N. N."
#endif
#ifndef ZO_CREDIT_AUTHOR_2
#define ZO_CREDIT_AUTHOR_2 "N. N."
#endif

namespace
{

constexpr int gridStep = 16;

using ui::drawText;

} // namespace

juce::String Panel::creditLine()
{
    return juce::String("Modello dagli schemi KLM-62 ... KLM-77 (") + ZO_CREDIT_AUTHOR_1 + ", 1977)."
           + " Sala ed effetti: aggiunti, assenti sullo strumento originale." + " Effetti: algoritmi Airwindows di "
           + ZO_CREDIT_AUTHOR_2 + ", licenza MIT.";
}

void Panel::paint(juce::Graphics& g)
{
    using namespace panel_layout;

    g.fillAll(ui::col::ground);

    g.setColour(ui::col::grid);
    for (int x = 0; x < designWidth; x += gridStep)
        g.fillRect(x, 0, 1, designHeight);
    for (int y = 0; y < designHeight; y += gridStep)
        g.fillRect(0, y, designWidth, 1);

    // A partial repaint draws just the frames it touches.
    for (const auto& frame : frames)
        if (g.clipRegionIntersects(frame.area()))
            frame.paint(g);

    paintChainArrows(g);

    // Fits between the keyboard frame, which ends at 866, and the panel's lower edge at 896.
    const juce::Rectangle<int> creditArea { 16, 872, 1328, 16 };
    if (g.clipRegionIntersects(creditArea))
        drawText(g, creditLine(), ui::col::muted.withAlpha((juce::uint8) 0xcc), ui::labelFont(9.5f, false), creditArea,
                 juce::Justification::centredLeft);
}

void Panel::paintChainArrows(juce::Graphics& g) const
{
    g.setColour(ui::col::wire);
    const Module* previous = nullptr;
    for (const auto& m : modules)
    {
        // Skipped modules do not become previous, so a standalone module would not break a chain.
        if (m.chain == 0)
            continue;
        // VCA / OUTPUT and EQ follow each other here but differ in chain, so no arrow runs from
        // one row to the next.
        if (previous != nullptr && previous->chain == m.chain)
        {
            const float x = (float) m.bounds.getX();
            const float cy = (float) m.bounds.getY() + 13.0f;
            // From a frame ending at 230 to one starting at 240, the line runs from 231 to 236 and
            // the head from 234 to 239.
            g.drawLine((float) previous->bounds.getRight() + 1.0f, cy, x - 4.0f, cy, 1.5f);
            juce::Path head;
            head.addTriangle(x - 6.0f, cy - 3.5f, x - 6.0f, cy + 3.5f, x - 1.0f, cy);
            g.fillPath(head);
        }
        previous = &m;
    }
}

void Panel::paintLearnMarks(juce::Graphics& g)
{
    const int target = processor.controllerTable.learnTarget.load();
    const auto ms = (double) juce::Time::getMillisecondCounter();
    // Swings between 0.1 and 1.0 about every 785 ms. It follows the clock, so the refresh rate
    // does not alter its speed.
    const float pulse = (float) (0.55 + 0.45 * std::sin(0.008 * ms));
    const auto badgeFont = ui::labelFont(8.5f, true);

    for (const auto& b : controls.boundControls())
    {
        const auto r = b.control->getBounds().toFloat();
        if (b.parameterIndex == target)
        {
            g.setColour(ui::col::amber.withAlpha(ui::alphaByte(pulse)));
            g.drawRoundedRectangle(r.expanded(3.0f), 4.0f, 2.0f);
        }
        // A negative index turns into a huge size_t and fails the size check below. badgeTexts is
        // built along with slotCache, so the same index serves both.
        const auto p = (size_t) b.parameterIndex;
        if (p < slotCache.size() && slotCache[p] >= 0)
        {
            // Extends 2 pixels beyond the control's top and right edges.
            const juce::Rectangle<float> badge { r.getRight() - 15.0f, r.getY() - 2.0f, 17.0f, 11.0f };
            g.setColour(ui::col::wire);
            g.fillRoundedRectangle(badge, 3.0f);
            g.setColour(ui::col::ground);
            g.setFont(badgeFont);
            g.drawText(badgeTexts[p], badge, juce::Justification::centred, false);
        }
    }
}

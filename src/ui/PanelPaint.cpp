// The panel's own drawing: ground, grid, title block, module frames, chain arrows and credit
// line under the controls; learn highlight and controller badges over them.
#include "Panel.h"

#include <cmath>

#ifndef ZO_CREDIT_AUTHOR_1
#define ZO_CREDIT_AUTHOR_1 "N. N."
#endif
#ifndef ZO_CREDIT_AUTHOR_2
#define ZO_CREDIT_AUTHOR_2 "N. N."
#endif

namespace
{

constexpr int gridStep = 16;

void drawText(juce::Graphics& g, const juce::String& text, juce::Colour colour, juce::Font font, juce::Rectangle<int> r,
              juce::Justification justification, bool ellipsis = false)
{
    g.setColour(colour);
    g.setFont(font);
    g.drawText(text, r, justification, ellipsis);
}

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

    // Title block. The timer repaints only the keyboard and the scope: skip what their
    // repaints do not touch.
    if (g.clipRegionIntersects({ 0, 0, designWidth, 60 }))
    {
        const auto left = juce::Justification::centredLeft;
        const auto& bar = titleBar();
        drawText(g, "ZO-3100", ui::col::ink, ui::labelFont(34.0f, true), bar.name, left);
        drawText(g, "POLYPHONIC SYNTHESIZER", ui::col::ink, ui::labelFont(12.0f, true), bar.subtitle, left);
        drawText(g, "modello circuitale del Korg PS-3100 (1977)", ui::col::muted, ui::labelFont(11.0f, false),
                 bar.model, left);
        drawText(g, "PROGRAMMA", ui::col::muted, ui::labelFont(10.0f, true), bar.programLabel,
                 juce::Justification::centredRight);
    }

    for (const auto& m : modules)
        if (g.clipRegionIntersects(m.bounds.withHeight(m.bounds.getHeight() + 2)))
            paintModule(g, m);

    paintChainArrows(g);

    const juce::Rectangle<int> creditArea { 16, 872, 1328, 16 };
    if (g.clipRegionIntersects(creditArea))
        drawText(g, creditLine(), ui::col::muted.withAlpha((juce::uint8) 0xcc), ui::labelFont(9.5f, false), creditArea,
                 juce::Justification::centredLeft);
}

void Panel::paintModule(juce::Graphics& g, const Module& m) const
{
    const auto r = m.bounds.toFloat();
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    const float hh = juce::jmin(h, 26.0f);

    g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0x59));
    g.fillRoundedRectangle(x, y + 2.0f, w, h, 5.0f);
    g.setColour(ui::col::panel);
    g.fillRoundedRectangle(x, y, w, h, 5.0f);
    g.setColour(ui::col::edge);
    g.drawRoundedRectangle(x + 0.5f, y + 0.5f, juce::jmax(0.0f, w - 1.0f), juce::jmax(0.0f, h - 1.0f), 5.0f, 1.0f);
    g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0x38));
    g.fillRoundedRectangle(x + 1.0f, y + 1.0f, juce::jmax(0.0f, w - 2.0f), juce::jmax(0.0f, hh - 2.0f), 4.0f);

    const juce::Rectangle<int> header { m.bounds.getX() + 10, m.bounds.getY(), juce::jmax(0, m.bounds.getWidth() - 20),
                                        juce::roundToInt(hh) };
    const auto titleFont = ui::labelFont(11.0f, true);
    drawText(g, m.title, ui::col::ink, titleFont, header, juce::Justification::centredLeft, true);

    if (m.subtitle.isNotEmpty())
    {
        const auto subtitleFont = ui::labelFont(9.5f, false);
        // Only when it fits beside the title with room to spare.
        if (zo::compat::stringWidth(subtitleFont, m.subtitle) + zo::compat::stringWidth(titleFont, m.title) + 32.0f < w)
            drawText(g, m.subtitle, ui::col::muted, subtitleFont, header, juce::Justification::centredRight);
    }

    if (m.credit.isNotEmpty())
        drawText(g, m.credit, ui::col::muted.withAlpha((juce::uint8) 0xbf), ui::labelFont(9.0f, false),
                 { m.bounds.getX() + 10, m.bounds.getBottom() - 18, m.bounds.getWidth() - 20, 12 },
                 juce::Justification::bottomRight);
}

void Panel::paintChainArrows(juce::Graphics& g) const
{
    g.setColour(ui::col::wire);
    const Module* previous = nullptr;
    for (const auto& m : modules)
    {
        if (m.chain == 0)
            continue;
        if (previous != nullptr && previous->chain == m.chain)
        {
            const float x = (float) m.bounds.getX();
            const float cy = (float) m.bounds.getY() + 13.0f;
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
        const auto p = (size_t) b.parameterIndex;
        if (p < slotCache.size() && slotCache[p] >= 0)
        {
            const juce::Rectangle<float> badge { r.getRight() - 15.0f, r.getY() - 2.0f, 17.0f, 11.0f };
            g.setColour(ui::col::wire);
            g.fillRoundedRectangle(badge, 3.0f);
            g.setColour(ui::col::ground);
            g.setFont(badgeFont);
            g.drawText(badgeTexts[p], badge, juce::Justification::centred, false);
        }
    }
}

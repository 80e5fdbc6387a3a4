/*
 * Paints the panel's controls in the palette's colours in place of JUCE's stock drawing. JUCE
 * calls these methods when a control needs painting or layout and passes in the geometry; the
 * knob's radii scale with it, while the fader's thumb and the switch LED keep fixed pixel sizes.
 * Some measurements must agree between methods: drawButtonText leaves room for the LED from
 * drawButtonBackground, and positionComboBoxText ends the text short of the arrow from
 * drawComboBox.
 */
#include "Look.h"

#include <cmath>

namespace ui
{
namespace
{

// The point at a JUCE rotary angle (clockwise from twelve o'clock) and radius around a centre.
juce::Point<float> onCircle(juce::Point<float> centre, float radius, float angle) noexcept
{
    // Screen y grows downwards, hence the minus: angle 0 gives the point straight above the
    // centre, and a quarter turn the point to its right.
    return { centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle) };
}

void radialLine(juce::Graphics& g, juce::Point<float> centre, float angle, float from, float to, float width)
{
    g.drawLine({ onCircle(centre, from, angle), onCircle(centre, to, angle) }, width);
}

} // namespace

Look::Look()
{
    // These ids serve the parts that the base class still draws itself, such as menus and
    // tooltips; the methods below mostly take their colours straight from the palette.
    setColour(juce::PopupMenu::backgroundColourId, col::panel);
    setColour(juce::PopupMenu::textColourId, col::ink);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, col::amber.withAlpha((juce::uint8) 0x40));
    setColour(juce::PopupMenu::highlightedTextColourId, col::ink);
    setColour(juce::ComboBox::textColourId, col::ink);
    setColour(juce::Label::textColourId, col::ink);
    setColour(juce::BubbleComponent::backgroundColourId, col::ink);
    setColour(juce::BubbleComponent::outlineColourId, col::ink);
    setColour(juce::TooltipWindow::textColourId, col::ground);
    // Tooltip text is dark: it sits on the light face of the value bubble, not on the framework's
    // dark default, where it could not be read.
    setColour(juce::TooltipWindow::backgroundColourId, col::ink);
    setColour(juce::TooltipWindow::outlineColourId, col::ink);
}

void Look::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                            float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto area = juce::Rectangle<float>((float) x, (float) y, (float) width, (float) height).reduced(2.0f);
    const auto centre = area.getCentre();
    // The shorter side sets the radius, so a knob in an oblong area stays round. The rings are
    // fractions of it: at radius 20 the cap ends at 12.4, the arc runs at 15.6 and the ticks start
    // at 17.2.
    const float radius = 0.5f * juce::jmin(area.getWidth(), area.getHeight());
    const float sweep = rotaryEndAngle - rotaryStartAngle;

    // Scale: eleven ticks, the ends and the middle longer and heavier.
    g.setColour(col::muted.withAlpha((juce::uint8) 0xcc));
    for (int i = 0; i <= 10; ++i)
    {
        const bool major = i % 5 == 0;
        const float angle = rotaryStartAngle + (float) i * sweep / 10.0f;
        radialLine(g, centre, angle, 0.86f * radius, (major ? 1.0f : 0.94f) * radius, major ? 1.2f : 0.8f);
    }

    // Value arc: a bipolar parameter grows its arc from the top centre, any other from the start.
    const float valueAngle = rotaryStartAngle + sliderPos * sweep;
    // A negative minimum marks the parameter as bipolar. With angles from -2.4 to 2.4 and
    // sliderPos 0.25 the value angle is -1.2, so the arc spans -1.2 to 0 for a bipolar knob and
    // -2.4 to -1.2 for any other.
    const float originAngle = slider.getMinimum() < 0.0 ? 0.5f * (rotaryStartAngle + rotaryEndAngle) : rotaryStartAngle;
    juce::Path arc;
    // The smaller angle goes first because a bipolar value may lie on either side of its origin.
    arc.addCentredArc(centre.x, centre.y, 0.78f * radius, 0.78f * radius, 0.0f, juce::jmin(valueAngle, originAngle),
                      juce::jmax(valueAngle, originAngle), true);
    // A disabled knob keeps its arc but dims it, so the value can still be read.
    g.setColour(col::amber.withAlpha((juce::uint8)(slider.isEnabled() ? 0xf2 : 0x4c)));
    g.strokePath(arc, juce::PathStrokeType(2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Cap, lit from above.
    const float capRadius = 0.62f * radius;
    const auto capBounds = juce::Rectangle<float>(2.0f * capRadius, 2.0f * capRadius).withCentre(centre);
    g.setGradientFill(juce::ColourGradient(col::cap.brighter(0.25f), centre.x, centre.y - capRadius,
                                           col::cap.darker(0.5f), centre.x, centre.y + capRadius, false));
    g.fillEllipse(capBounds);
    g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0x80));
    g.drawEllipse(capBounds, 1.0f);

    g.setColour(col::ink);
    // The pointer uses the same angle as the end of the arc, so the two agree at any value.
    radialLine(g, centre, valueAngle, 0.25f * capRadius, 0.92f * capRadius, 2.0f);
}

void Look::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float, float,
                            juce::Slider::SliderStyle, juce::Slider&)
{
    constexpr float trackWidth = 14.0f;
    const float top = (float) y;
    // The track keeps its fixed width and is centred in whatever width the slider has.
    const float left = (float) x + 0.5f * ((float) width - trackWidth);
    const float right = left + trackWidth;
    const auto track = juce::Rectangle<float>(left, top, trackWidth, (float) height);

    g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0x73));
    g.fillRoundedRectangle(track, 4.0f);
    g.setColour(col::edge);
    g.drawRoundedRectangle(track, 4.0f, 1.0f);

    // Scale beside the track: nine ticks, the ends and the middle longer.
    g.setColour(col::muted);
    for (int i = 0; i <= 8; ++i)
    {
        // Dividing by 8 puts tick 0 at the top of the track, tick 4 in the middle, where the bar
        // starts, and tick 8 at the bottom.
        const float tickY = top + (float) i * (float) height / 8.0f;
        g.drawLine(right + 3.0f, tickY, right + (i % 4 == 0 ? 11.0f : 7.0f), tickY, 1.0f);
    }

    // The bar grows from the middle of the fader, up or down.
    const float middle = top + 0.5f * (float) height;
    g.setColour(col::amber);
    // sliderPos is a y coordinate, smaller towards the top. On a track from 0 to 100, position 20
    // fills 20 to 50 and position 80 fills 50 to 80; at the middle the bar has no height.
    g.fillRect(left + 5.5f, juce::jmin(middle, sliderPos), 3.0f, std::abs(sliderPos - middle));

    g.setColour(col::cap.brighter(0.3f));
    // The thumb is 14 high and centred on sliderPos; its width of 26 sticks out 6 pixels on both
    // sides of the track.
    g.fillRoundedRectangle(left - 6.0f, sliderPos - 7.0f, 26.0f, 14.0f, 3.0f);
    g.setColour(col::ink);
    g.fillRect(left - 3.0f, sliderPos - 0.75f, 20.0f, 1.5f);
}

void Look::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The half-pixel inset puts the one-pixel outline on whole pixels and keeps it inside the
    // button.
    const auto face = button.getLocalBounds().toFloat().reduced(0.5f);

    auto fill = col::cap;
    // Both tests may apply: a button pressed under the mouse is first brightened, then darkened.
    if (shouldDrawButtonAsHighlighted)
        fill = fill.brighter(0.15f);
    if (shouldDrawButtonAsDown)
        fill = fill.darker(0.2f);
    g.setColour(fill);
    g.fillRoundedRectangle(face, 3.0f);
    g.setColour(col::edge.brighter(0.2f));
    g.drawRoundedRectangle(face, 3.0f, 1.0f);

    // Only a button that toggles on click is a switch; the rest end here without an LED.
    if (!button.getClickingTogglesState())
        return;

    // A switch carries an LED at its left end.
    const auto led = juce::Rectangle<float>(8.5f, face.getCentreY() - 4.0f, 8.0f, 8.0f);
    if (button.getToggleState())
    {
        // The glow reaches 3 pixels past the LED, so it spans x from 5.5 to 19.5, just inside the
        // 20 pixels that drawButtonText keeps free.
        g.setColour(col::amber.withAlpha((juce::uint8) 0x59));
        g.fillEllipse(led.expanded(3.0f));
        g.setColour(col::amber);
        g.fillEllipse(led);
    }
    else
    {
        g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0x99));
        g.fillEllipse(led);
        g.setColour(col::edge);
        g.drawEllipse(led, 1.0f);
    }
}

void Look::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto area = button.getLocalBounds();
    // The limit to the button's own width covers buttons narrower than 20 pixels, whose text area
    // becomes empty.
    if (button.getClickingTogglesState())
        area.removeFromLeft(juce::jmin(20, area.getWidth())); // room for the LED

    g.setFont(labelFont(11.0f, true));
    // A selector without an LED (the A/B compare) shows its chosen button's text lit.
    const bool chosen = button.getToggleState() && !button.getClickingTogglesState();
    g.setColour(chosen ? col::amber : col::ink);
    g.drawText(button.getButtonText(), area, juce::Justification::centred, true);
}

void Look::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto face = juce::Rectangle<float>((float) width, (float) height).reduced(0.5f);
    g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0x66));
    g.fillRoundedRectangle(face, 3.0f);
    // Passing true also counts focus held by a child of the box, such as its text label.
    g.setColour(box.hasKeyboardFocus(true) ? col::amber.withAlpha((juce::uint8) 0xb2) : col::edge.brighter(0.15f));
    g.drawRoundedRectangle(face, 3.0f, 1.0f);

    const float w = (float) width, midY = 0.5f * (float) height;
    juce::Path arrow;
    // The arrow takes up the pixels from w - 13 to w - 5, with its tip pointing down.
    arrow.addTriangle(w - 13.0f, midY - 2.0f, w - 5.0f, midY - 2.0f, w - 9.0f, midY + 3.0f);
    g.setColour(col::muted);
    g.fillPath(arrow);
}

juce::Font Look::getComboBoxFont(juce::ComboBox&)
{
    return labelFont(11.5f, false);
}

juce::Font Look::getPopupMenuFont()
{
    return labelFont(13.0f, false);
}

juce::Font Look::getLabelFont(juce::Label& label)
{
    // A label keeps the font it was given, so the one set in positionComboBoxText is the one
    // drawn.
    return label.getFont();
}

void Look::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    // The text starts at 4 and ends at width - 14, one pixel before the arrow.
    label.setBounds(4, 0, box.getWidth() - 18, box.getHeight());
    label.setFont(getComboBoxFont(box));
}

} // namespace ui

/*
 * Checks the colours, fonts and drawing of the look, mostly by painting into small images and
 * comparing single pixels with colours worked out from the palette. The first fixture calls the
 * drawing methods directly, or renders a component that carries the look, then probes points
 * chosen to lie inside or outside one shape. Translucent paint is predicted by blending it over
 * the colour beneath. Keyboard focus needs a real window, so a second fixture opens one and skips
 * itself when there is no display.
 */
#include "OnDisplay.h"
#include "PartImages.h"
#include "ui/Look.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using part_images::distance;
using part_images::over;
using ui::col::amber;

// Angles run clockwise from twelve o'clock, in radians. The knob starts at 1.2 pi (lower left) and
// sweeps 1.6 pi to 2.8 pi (lower right), so half way is 2.0 pi, straight up.
const float startAngle = 1.2f * juce::MathConstants<float>::pi;
const float endAngle = 2.8f * juce::MathConstants<float>::pi;

struct LookFixture : testing::Test
{
    ui::Look look;

    juce::Image blank(int w, int h)
    {
        juce::Image image(juce::Image::ARGB, w, h, true);
        juce::Graphics(image).fillAll(ui::col::panel);
        return image;
    }

    // A 60 x 60 knob: centre (30, 30), outer radius 28, arc radius 21.84, cap radius 17.36.
    juce::Image knob(double minimum, double maximum, double value, bool enabled = true)
    {
        juce::Slider slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setRange(minimum, maximum);
        slider.setValue(value, juce::dontSendNotification);
        slider.setEnabled(enabled);
        auto image = blank(60, 60);
        juce::Graphics g(image);
        // The look receives the position as a proportion, not as a value: 0.75 in the range -1 to
        // 1 becomes 0.875, which is the angle 1.2 pi + 0.875 * 1.6 pi = 2.6 pi.
        look.drawRotarySlider(g, 0, 0, 60, 60, (float) slider.valueToProportionOfLength(value), startAngle, endAngle,
                              slider);
        return image;
    }

    // Sine goes to x and minus cosine to y because the angle counts clockwise from the top while y
    // grows downwards. At 1.5 pi this gives (30 - 21.84, 30), the nine o'clock point at about
    // (8.2, 30).
    static juce::Colour arcAt(const juce::Image& image, float angle)
    {
        const float radius = 0.78f * 28.0f;
        return part_images::at(image, 30.0f + radius * std::sin(angle), 30.0f - radius * std::cos(angle));
    }
};

TEST_F(LookFixture, SetsThePaletteOnMenusLabelsBubblesAndTooltips)
{
    const struct
    {
        int id;
        juce::Colour colour;
    } settings[] = {
        { juce::PopupMenu::backgroundColourId, ui::col::panel },
        { juce::PopupMenu::textColourId, ui::col::ink },
        { juce::PopupMenu::highlightedBackgroundColourId, amber.withAlpha((juce::uint8) 0x40) },
        { juce::PopupMenu::highlightedTextColourId, ui::col::ink },
        { juce::ComboBox::textColourId, ui::col::ink },
        { juce::Label::textColourId, ui::col::ink },
        { juce::BubbleComponent::backgroundColourId, ui::col::ink },
        { juce::BubbleComponent::outlineColourId, ui::col::ink },
        { juce::TooltipWindow::textColourId, ui::col::ground },
        { juce::TooltipWindow::backgroundColourId, ui::col::ink },
    };
    for (const auto& s : settings)
        EXPECT_EQ(look.findColour(s.id), s.colour) << std::hex << s.id;
    // Everything else stays the framework's default scheme.
    EXPECT_EQ(look.findColour(juce::Slider::thumbColourId),
              juce::LookAndFeel_V4().findColour(juce::Slider::thumbColourId));
}

TEST_F(LookFixture, FontsComeFromTheLabelFont)
{
    const auto bold = ui::labelFont(11.0f, true), plain = ui::labelFont(9.5f, false);
    EXPECT_TRUE(bold.isBold());
    EXPECT_FALSE(plain.isBold());
    EXPECT_FLOAT_EQ(bold.getHeight(), 11.0f);
    EXPECT_FLOAT_EQ(plain.getHeight(), 9.5f);
    EXPECT_FLOAT_EQ(bold.getExtraKerningFactor(), 0.06f);

    juce::ComboBox box;
    EXPECT_FLOAT_EQ(look.getComboBoxFont(box).getHeight(), 11.5f);
    EXPECT_FALSE(look.getComboBoxFont(box).isBold());
    EXPECT_FLOAT_EQ(look.getPopupMenuFont().getHeight(), 13.0f);

    juce::Label label;
    label.setFont(ui::labelFont(9.5f, true));
    EXPECT_EQ(look.getLabelFont(label), label.getFont());
}

TEST_F(LookFixture, ComboTextSitsLeftOfTheArrowInTheComboFont)
{
    juce::ComboBox box;
    box.setLookAndFeel(&look);
    // Sizing the box once it has the look lets the look place the text. The label runs from x 4 to
    // 96, leaving the right 14 of the 110 pixels for the arrow.
    box.setBounds(0, 0, 110, 24);
    auto* label = dynamic_cast<juce::Label*>(box.getChildComponent(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(4, 0, 92, 24));
    EXPECT_FLOAT_EQ(label->getFont().getHeight(), 11.5f);
    box.setLookAndFeel(nullptr);
}

TEST_F(LookFixture, KnobArcGrowsFromTheStartOrFromTheTop)
{
    const float pi = juce::MathConstants<float>::pi;
    const auto lit = over(ui::col::panel, amber, 0xf2 / 255.0f);
    struct Case
    {
        const char* name;
        double minimum, maximum, value;
        float litAngle, darkAngle;
    };
    // Each case probes one angle inside the lit stretch and one outside it. Unipolar 1 of 10 ends
    // at 1.2 pi + 0.1 * 1.6 pi = 1.36 pi, so 1.25 pi is lit and 1.5 pi is not. Bipolar -0.5 sits
    // at proportion 0.25, angle 1.6 pi, and lights from there up to 2.0 pi, which holds 1.8 pi but
    // not 2.2 pi.
    const Case cases[] = {
        { "unipolar half way: start to top", 0.0, 1.0, 0.5, 1.5f * pi, 2.5f * pi },
        { "unipolar near the start", 0.0, 10.0, 1.0, 1.25f * pi, 1.5f * pi },
        { "bipolar above zero: top to the right", -1.0, 1.0, 0.75, 2.5f * pi, 1.5f * pi },
        { "bipolar below zero: top to the left", -1.0, 1.0, -0.5, 1.8f * pi, 2.2f * pi },
    };
    for (const auto& c : cases)
    {
        const auto image = knob(c.minimum, c.maximum, c.value);
        EXPECT_LE(distance(arcAt(image, c.litAngle), lit), 4) << c.name;
        EXPECT_EQ(arcAt(image, c.darkAngle), ui::col::panel) << c.name;
    }
}

TEST_F(LookFixture, DisabledKnobFadesOnlyItsArc)
{
    const float nineOClock = 1.5f * juce::MathConstants<float>::pi;
    // Both arcs run from 1.2 pi to 2.0 pi, so nine o'clock (1.5 pi) is lit in each and the two
    // differ only in alpha: 0xf2 enabled, 0x4c disabled.
    const auto enabled = knob(0.0, 1.0, 0.5, true), disabled = knob(0.0, 1.0, 0.5, false);
    EXPECT_LE(distance(arcAt(disabled, nineOClock), over(ui::col::panel, amber, 0x4c / 255.0f)), 4);
    EXPECT_GT(distance(arcAt(enabled, nineOClock), arcAt(disabled, nineOClock)), 50);

    // Cap (a gradient from light above to dark below, its middle at the centre) and pointer
    // (straight up at half way) are the same either way.
    const auto capMiddle = ui::col::cap.brighter(0.25f).interpolatedWith(ui::col::cap.darker(0.5f), 0.5f);
    for (const auto* image : { &enabled, &disabled })
    {
        EXPECT_LE(distance(image->getPixelAt(30, 30), capMiddle), 3);
        EXPECT_LE(distance(image->getPixelAt(30, 20), ui::col::ink), 3);
    }

    // A knob inside a disabled parent counts as disabled.
    juce::Component parent;
    // The child's own flag stays enabled; isEnabled() also asks the parents, so it reports false
    // for this knob once the parent is disabled.
    juce::Slider child(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    parent.addAndMakeVisible(child);
    parent.setEnabled(false);
    auto image = blank(60, 60);
    {
        juce::Graphics g(image);
        look.drawRotarySlider(g, 0, 0, 60, 60, 0.5f, startAngle, endAngle, child);
    }
    EXPECT_EQ(arcAt(image, nineOClock), arcAt(disabled, nineOClock));
}

TEST_F(LookFixture, FaderBarGrowsFromTheMiddle)
{
    // Fader 36 wide from y 10, 100 high: track x 11 to 25, bar x 16.5 to 19.5, middle at y 60.
    const auto fader = [&](float sliderPos)
    {
        juce::Slider slider(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
        auto image = blank(36, 120);
        juce::Graphics g(image);
        // For a linear slider the position is a y coordinate in pixels, not a proportion. The area
        // starts at y 10, so drawing that ignored the offset would miss the probes.
        look.drawLinearSlider(g, 0, 10, 36, 100, sliderPos, 0.0f, 0.0f, juce::Slider::LinearVertical, slider);
        return image;
    };
    const auto track = over(ui::col::panel, juce::Colours::black, 0x73 / 255.0f);
    struct Case
    {
        float sliderPos;
        bool litAbove, litBelow;
    };
    // At 60 the position is on the middle and there is no bar. At 20.75 the bar spans y 20.75 to
    // 60, covering the probe at 45; at 100 it spans 60 to 100, covering the one at 75.
    for (const auto& c : { Case { 60.0f, false, false }, Case { 20.75f, true, false }, Case { 100.0f, false, true } })
    {
        const auto image = fader(c.sliderPos);
        EXPECT_LE(distance(image.getPixelAt(18, 45), c.litAbove ? amber : track), 2) << c.sliderPos;
        EXPECT_LE(distance(image.getPixelAt(18, 75), c.litBelow ? amber : track), 2) << c.sliderPos;
    }

    const auto image = fader(20.75f);
    EXPECT_LE(distance(image.getPixelAt(7, 16), ui::col::cap.brighter(0.3f)), 2); // thumb
    EXPECT_LE(distance(image.getPixelAt(10, 20), ui::col::ink), 2);               // thumb line
    // Scale: ticks every 12.5 pixels, the ends and the middle reaching further out.
    EXPECT_GT(distance(image.getPixelAt(33, 60), ui::col::panel), 20);
    // The tick at y 35 is the third (10 + 2 * 12.5) and a short one: it reaches x 30 but not 33,
    // where the middle tick at y 60 still shows.
    EXPECT_EQ(image.getPixelAt(33, 35), ui::col::panel);
    EXPECT_GT(distance(image.getPixelAt(30, 35), ui::col::panel), 20);
}

TEST_F(LookFixture, ButtonFaceFollowsHoverAndPress)
{
    juce::TextButton button("X");
    button.setSize(88, 26);
    struct Case
    {
        bool highlighted, down;
        juce::Colour face;
    };
    // Hover is applied before press, so a button in both states is brightened by 0.15 first and
    // darkened by 0.2 afterwards.
    const Case cases[] = {
        { false, false, ui::col::cap },
        { true, false, ui::col::cap.brighter(0.15f) },
        { true, true, ui::col::cap.brighter(0.15f).darker(0.2f) },
        { false, true, ui::col::cap.darker(0.2f) },
    };
    for (const auto& c : cases)
    {
        auto image = blank(88, 26);
        {
            juce::Graphics g(image);
            // Red is passed as the button's background colour to show that the look ignores it and
            // takes the face from the palette.
            look.drawButtonBackground(g, button, juce::Colours::red, c.highlighted, c.down);
        }
        EXPECT_LE(distance(image.getPixelAt(44, 4), c.face), 1) << c.highlighted << c.down;
        EXPECT_LE(distance(image.getPixelAt(0, 13), ui::col::edge.brighter(0.2f)), 40);
        EXPECT_EQ(image.getPixelAt(12, 12), image.getPixelAt(44, 4)); // no LED on a push button
    }
}

TEST_F(LookFixture, ToggleButtonLedShowsItsState)
{
    juce::TextButton toggle("AUTO");
    toggle.setClickingTogglesState(true);
    toggle.setLookAndFeel(&look);
    toggle.setSize(88, 26);

    toggle.setToggleState(true, juce::dontSendNotification);
    auto image = part_images::render(toggle, ui::col::panel);
    EXPECT_LE(distance(image.getPixelAt(12, 12), amber), 2);
    // Halo: 3 pixels around the LED, amber at alpha 0x59 over the face.
    EXPECT_LE(distance(image.getPixelAt(6, 12), over(ui::col::cap, amber, 0x59 / 255.0f)), 3);

    toggle.setToggleState(false, juce::dontSendNotification);
    image = part_images::render(toggle, ui::col::panel);
    EXPECT_LE(distance(image.getPixelAt(12, 12), over(ui::col::cap, juce::Colours::black, 0x99 / 255.0f)), 2);
    EXPECT_EQ(image.getPixelAt(6, 12), image.getPixelAt(44, 3));
    toggle.setLookAndFeel(nullptr);
}

TEST_F(LookFixture, LongToggleCaptionNeverRunsUnderTheLed)
{
    juce::TextButton toggle("GRADINI DIVISORE STANDARD");
    toggle.setClickingTogglesState(true);
    toggle.setLookAndFeel(&look);
    toggle.setSize(70, 24);
    const auto image = part_images::render(toggle, ui::col::panel);
    int inkLeftOfText = 0, inkInText = 0;
    // Columns 0 to 19 are kept for the LED, the rest for the caption. A pixel counts as ink when
    // its distance from the ink colour is below 90, which leaves room for blended letter edges.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 70; ++x)
            (x < 20 ? inkLeftOfText : inkInText) += distance(image.getPixelAt(x, y), ui::col::ink) < 90 ? 1 : 0;
    EXPECT_EQ(inkLeftOfText, 0);
    // Without this second count, a caption that was not drawn at all would pass.
    EXPECT_GT(inkInText, 20);
    toggle.setLookAndFeel(nullptr);
}

TEST_F(LookFixture, ComboBoxFaceOutlineAndArrow)
{
    juce::ComboBox box;
    box.setLookAndFeel(&look);
    box.setSize(110, 24);
    const auto image = part_images::render(box, ui::col::panel);
    EXPECT_LE(distance(image.getPixelAt(60, 3), over(ui::col::panel, juce::Colours::black, 0x66 / 255.0f)), 2);
    EXPECT_LE(distance(image.getPixelAt(0, 12), ui::col::edge.brighter(0.15f)), 2); // not focused: grey
    EXPECT_LE(distance(image.getPixelAt(100, 11), ui::col::muted), 2);              // arrow, pointing down
    EXPECT_GT(distance(image.getPixelAt(100, 15), ui::col::muted), 20);
    box.setLookAndFeel(nullptr);
}

} // namespace

namespace
{

// Keyboard focus needs a window on the screen.
struct LookOnDisplay : testing::Test
{
    ui::Look look;
    juce::Component window;
    juce::ComboBox box, other;

    void SetUp() override
    {
        // Skipping leaves SetUp early and the test body doesn't run, but GoogleTest still calls
        // TearDown; clearing a look that was never set does no harm there.
        if (!on_display::available())
            GTEST_SKIP() << "no display";
        window.setSize(240, 60);
        for (auto* b : { &box, &other })
        {
            b->setLookAndFeel(&look);
            window.addAndMakeVisible(*b);
        }
        box.setBounds(10, 10, 110, 24);
        other.setBounds(130, 10, 100, 24);
        window.addToDesktop(0);
        window.setVisible(true);
    }

    void TearDown() override
    {
        for (auto* b : { &box, &other })
            b->setLookAndFeel(nullptr);
    }

    juce::Colour outline() { return part_images::render(box, ui::col::panel).getPixelAt(0, 12); }
};

TEST_F(LookOnDisplay, ComboOutlineIsAmberWhileFocused)
{
    box.grabKeyboardFocus();
    // The window system grants focus asynchronously, so messages are pumped for up to 100 rounds
    // of 5 ms, about half a second. Passing true also accepts focus held by a child of the box.
    for (int i = 0; i < 100 && !box.hasKeyboardFocus(true); ++i)
    {
        zo::compat::dispatchPendingMessages();
        juce::Thread::sleep(5);
    }
    ASSERT_TRUE(box.hasKeyboardFocus(true));
    EXPECT_LE(part_images::distance(outline(), part_images::over(ui::col::panel, ui::col::amber, 0xb2 / 255.0f)), 4);

    other.grabKeyboardFocus();
    zo::compat::dispatchPendingMessages();
    ASSERT_FALSE(box.hasKeyboardFocus(true));
    EXPECT_LE(part_images::distance(outline(), ui::col::edge.brighter(0.15f)), 2);
}

} // namespace

#include "PartImages.h"
#include "ZTLogoData.h"
#include "ui/Logo.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace
{

TEST(Logo, EmbeddedImageDecodesWithItsAlphaChannel)
{
    EXPECT_GT(ZTLogoData::studio_logo_pngSize, 1000);
    DIRuzeraLogo logo;
    const auto& image = logo.getImage();
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 963);
    EXPECT_EQ(image.getHeight(), 232);
    EXPECT_TRUE(image.hasAlphaChannel());
    // Transparent ground, opaque drawing.
    EXPECT_EQ(image.getPixelAt(2, 2).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(8, 116).getAlpha(), 255);

    // Decoded once: a second logo shares the first one's pixels.
    DIRuzeraLogo second;
    EXPECT_EQ(second.getImage().getPixelData(), image.getPixelData());
}

TEST(Logo, PlacedFromTheEditorSizeAndInFront)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> expected;
    };
    // Height 0.028 W, width keeping the image's aspect, top-left at (0.33 W, 0.02 H), rounded.
    const Case cases[] = {
        { 1156, 761, { 381, 15, 134, 32 } },
        { 1360, 896, { 449, 18, 158, 38 } },
        { 680, 448, { 224, 9, 79, 19 } },
        { 2720, 1792, { 898, 36, 316, 76 } },
    };
    juce::Component editor;
    juce::Component panel;
    DIRuzeraLogo logo;
    editor.addAndMakeVisible(logo);
    editor.addAndMakeVisible(panel); // added later, so in front until the logo is placed
    for (const auto& c : cases)
    {
        editor.setSize(c.w, c.h);
        logo.placeInEditor(c.w, c.h);
        EXPECT_EQ(logo.getBounds(), c.expected) << c.w << " x " << c.h;
        EXPECT_EQ(editor.getIndexOfChildComponent(&logo), 1);
    }
}

TEST(Logo, DrawsTheImageScaledUniformlyAndCentred)
{
    DIRuzeraLogo logo;
    // Twice as high as the image's aspect needs: the image fills the width (scale 481 / 963)
    // and sits in the middle, from y 58 to 174.
    logo.setSize(481, 232);
    const auto image = part_images::render(logo, ui::col::ground);
    const auto frame = ui::col::amber; // the emblem's frame at the image's left edge
    EXPECT_LE(part_images::distance(image.getPixelAt(4, 116), frame), 12);
    EXPECT_EQ(image.getPixelAt(4, 40), ui::col::ground);
    EXPECT_EQ(image.getPixelAt(4, 200), ui::col::ground);
    EXPECT_LE(part_images::distance(image.getPixelAt(4, 70), frame), 12);
    EXPECT_EQ(image.getPixelAt(4, 52), ui::col::ground);
}

} // namespace

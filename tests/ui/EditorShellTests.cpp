// The editor window: its size, limits and aspect ratio, the panel's scale, the logo.
#include "EditorFixture.h"

namespace
{

using Editor = EditorFixture;

// Reads the horizontal factor alone; the tests compare mat11 separately to catch a panel stretched
// in one direction.
float panelScale(Panel& panel)
{
    return panel.getTransform().mat00;
}

TEST_F(Editor, OpensAt1156By761WithThePanelAt85Percent)
{
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(proc.getActiveEditor(), editor.get());
    // 85% of the 1360 by 896 design size is 1156 by 761.6, and the window drops the fraction of
    // the height.
    EXPECT_EQ(editor->getWidth(), 1156);
    EXPECT_EQ(editor->getHeight(), 761);
    // The panel keeps its design size as bounds; shrinking happens in the transform alone, so its
    // layout stays in design pixels.
    EXPECT_EQ(panel().getBounds(), juce::Rectangle<int>(0, 0, 1360, 896));
    EXPECT_NEAR(panelScale(panel()), 0.85f, 1e-6f);
    EXPECT_FLOAT_EQ(panel().getTransform().mat11, panelScale(panel()));
    EXPECT_TRUE(panel().isVisible());
    EXPECT_TRUE(editor->isResizable());
}

TEST_F(Editor, ScalesThePanelAsOnePieceAtEverySize)
{
    struct Case
    {
        int width, height;
        float scale;
    };
    // In the last case the sides are not exactly in proportion: 761 / 896 is 0.8493, but the scale
    // must still be 0.85. The panel is then 0.6 pixel taller than the window, which the one-pixel
    // tolerance below allows.
    for (const auto c :
         { Case { 680, 448, 0.5f }, Case { 1360, 896, 1.0f }, Case { 2720, 1792, 2.0f }, Case { 1156, 761, 0.85f } })
    {
        editor->setSize(c.width, c.height);
        EXPECT_NEAR(panelScale(panel()), c.scale, 1e-6f) << c.width;
        EXPECT_NEAR(panel().getTransform().mat11, c.scale, 1e-6f) << c.width;
        // The whole panel always fills the window.
        const auto shown = panel().getBoundsInParent();
        EXPECT_NEAR(shown.getWidth(), c.width, 1) << c.width;
        EXPECT_NEAR(shown.getHeight(), c.height, 1) << c.width;
    }
}

TEST_F(Editor, AWindowOfAnotherShapeShowsTheWholePanelCentred)
{
    // A host that sizes the window freely (jalv, with its own bars taking some of the height).
    struct Case
    {
        int width, height;
    };
    // The first three are limited by width, the last by height. At 1000 x 1000 the scale is 0.735
    // and the panel about 659 high, with some 171 pixels free above it; at 2000 x 700 it is 0.781,
    // about 1063 wide.
    for (const auto c : { Case { 1500, 950 }, Case { 1500, 1000 }, Case { 1000, 1000 }, Case { 2000, 700 } })
    {
        editor->setSize(c.width, c.height);
        const auto shown = panel().getBoundsInParent();
        // One pixel of margin, because the transformed bounds are rounded outwards to whole
        // pixels.
        EXPECT_TRUE(editor->getLocalBounds().expanded(1).contains(shown))
            << c.width << "x" << c.height << ": " << shown.toString();
        // As large as fits: it fills the width or the height, and sits in the middle.
        EXPECT_TRUE(std::abs(shown.getWidth() - c.width) <= 1 || std::abs(shown.getHeight() - c.height) <= 1)
            << c.width;
        EXPECT_NEAR(shown.getCentreX(), c.width / 2, 1) << c.width;
        EXPECT_NEAR(shown.getCentreY(), c.height / 2, 1) << c.width;
        EXPECT_NEAR((double) shown.getWidth() / shown.getHeight(), 1360.0 / 896.0, 0.005) << c.width;
        // The logo stays in the panel's title bar.
        const double scale = shown.getWidth() / 1360.0;
        // Measured from the panel's corner, not the window's: at 1000 x 1000 the logo belongs near
        // y = 171 + 13 = 184, not at 20.
        EXPECT_NEAR(editor->getLogo().getX(), shown.getX() + 0.33 * 1360 * scale, 1) << c.width;
        EXPECT_NEAR(editor->getLogo().getY(), shown.getY() + 0.02 * 896 * scale, 1) << c.width;
    }
}

TEST_F(Editor, FitsTheLargestWindowOfThePanelsShapeIntoTheRoomGiven)
{
    struct Case
    {
        juce::Rectangle<int> room;
        juce::Point<int> largest, expected;
    };
    // The result follows the proportions of the largest size passed in, not the design size: a
    // height of 712 gives 712 * 1156 / 761 = 1081.6, so 1082, where 1360 / 896 would give 1081.
    const Case cases[] = {
        { { 0, 0, 1920, 1080 }, { 1156, 761 }, { 1156, 761 } }, // room enough: the usual size
        { { 0, 0, 1366, 712 }, { 1156, 761 }, { 1082, 712 } },  // a laptop screen less its bars
        { { 0, 0, 800, 900 }, { 1156, 761 }, { 800, 527 } },    // narrow
        { { 0, 0, 400, 300 }, { 1156, 761 }, { 680, 448 } },    // never below the smallest window
        { { 0, 0, 2560, 1400 }, { 1360, 896 }, { 1360, 896 } }, // a remembered larger size
    };
    for (const auto& c : cases)
    {
        const auto size = ZTEditor::sizeFitting(c.room, c.largest);
        EXPECT_EQ(size, c.expected) << c.room.toString();
        // The 448 covers the room that is smaller than the minimum window, the one case where the
        // result may exceed the room.
        EXPECT_LE(size.y, juce::jmax(448, c.room.getHeight())) << c.room.toString();
    }
}

TEST_F(Editor, ResizingKeepsTheAspectRatioWithinTheLimits)
{
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_EQ(constrainer->getMinimumWidth(), 680);
    EXPECT_EQ(constrainer->getMinimumHeight(), 448);
    EXPECT_EQ(constrainer->getMaximumWidth(), 2720);
    EXPECT_EQ(constrainer->getMaximumHeight(), 1792);
    EXPECT_NEAR(constrainer->getFixedAspectRatio(), 1360.0 / 896.0, 1e-9);

    // What a user's drag of the resize corner asks for, and what the window becomes.
    struct Case
    {
        int width, height;
    };
    for (const auto c : { Case { 100, 100 }, Case { 5000, 5000 }, Case { 1400, 700 }, Case { 900, 900 } })
    {
        juce::Rectangle<int> bounds { 0, 0, c.width, c.height };
        // The last two flags mark the bottom and right edges as the ones being moved, as in a
        // corner drag. The limits are far larger than the maximum window, so the constrainer's own
        // rules decide the result.
        constrainer->checkBounds(bounds, editor->getBounds(), { 0, 0, 10000, 10000 }, false, false, true, true);
        EXPECT_GE(bounds.getWidth(), 680) << c.width;
        EXPECT_LE(bounds.getWidth(), 2720) << c.width;
        // One pixel below the minimum of 448 is accepted, as a height worked out from the width
        // through the ratio may lose a fraction.
        EXPECT_GE(bounds.getHeight(), 447) << c.width;
        EXPECT_LE(bounds.getHeight(), 1792) << c.width;
        EXPECT_NEAR((double) bounds.getWidth() / bounds.getHeight(), 1360.0 / 896.0, 0.005) << c.width;
    }
}

TEST_F(Editor, LogoSitsInTheTitleBarInFrontOfThePanel)
{
    auto& logo = editor->getLogo();
    ASSERT_TRUE(logo.getImage().isValid());
    EXPECT_EQ(logo.getParentComponent(), editor.get());
    // A child with a higher index is painted later, so the logo would vanish behind the panel if
    // this order were reversed.
    EXPECT_GT(editor->getIndexOfChildComponent(&logo), editor->getIndexOfChildComponent(&panel()));
    for (const auto size : { juce::Point<int> { 1156, 761 }, juce::Point<int> { 680, 448 } })
    {
        editor->setSize(size.x, size.y);
        const auto b = logo.getBounds();
        EXPECT_EQ(b.getX(), juce::roundToInt(0.33 * size.x));
        EXPECT_EQ(b.getY(), juce::roundToInt(0.02 * size.y));
        // The height follows the window's width, so the logo scales as one piece: 0.028 * 1156
        // gives 32 pixels and 0.028 * 680 gives 19.
        EXPECT_EQ(b.getHeight(), juce::roundToInt(0.028 * size.x));
    }
}

TEST_F(Editor, ANewEditorAfterTheFirstIsReleasedWorksOnTheSameProcessor)
{
    // The processor has to forget the editor before it is destroyed. createEditorIfNeeded hands
    // back the active editor if there is one, so a stale pointer would be returned below instead
    // of a new editor.
    proc.editorBeingDeleted(editor.get());
    editor.reset();
    EXPECT_EQ(proc.getActiveEditor(), nullptr);

    editor.reset(dynamic_cast<ZTEditor*>(proc.createEditorIfNeeded()));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(panel().getBoundControls().size(), proc.learnableParams.size());
}

} // namespace

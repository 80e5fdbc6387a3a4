// What the panel paints, probed at a few pixels whose colour the layout fixes (no text, so the
// probes hold with either framework's font metrics).
#include "EditorFixture.h"

#include <set>

namespace
{

using PanelPaint = EditorFixture;

// Renders the panel to an image and compares single pixels with the colours the layout expects
// there, within a small tolerance, or checks that a pixel clearly differs. Most probes use a
// snapshot at design size, where layout coordinates are image pixels. Expected shades for the
// shadow and the header band are computed by laying translucent black over a base colour. Tests
// that change the mapping or the learn target refresh the panel before taking the next snapshot.
juce::Colour over(juce::Colour base, juce::uint8 blackAlpha)
{
    return base.overlaidWith(juce::Colours::black.withAlpha(blackAlpha));
}

// Coordinates are pixels of the image given, with no scaling applied. A miss is reported with both
// colours and does not end the test, so the remaining probes still run.
void expectColour(const juce::Image& image, int x, int y, juce::Colour expected, const char* what, int tolerance = 3)
{
    const auto actual = image.getPixelAt(x, y);
    EXPECT_LE(colourDistance(actual, expected), tolerance)
        << what << " at (" << x << ", " << y << "): " << actual.toDisplayString(false) << " instead of "
        << expected.toDisplayString(false);
}

TEST_F(PanelPaint, GroundGridModuleFramesAndHeadersAreWhereTheLayoutPutsThem)
{
    const auto image = snapshotAtDesignSize();
    ASSERT_EQ(image.getWidth(), 1360);

    expectColour(image, 600, 66, ui::col::ground, "ground between title bar and modules");
    // Differs from the probe above only in x, and the next one only in y, so each grid direction
    // is checked by itself.
    expectColour(image, 608, 66, ui::col::grid, "vertical grid line");
    expectColour(image, 600, 64, ui::col::grid, "horizontal grid line");
    expectColour(image, 20, 240, ui::col::panel, "face of SIGNAL GENERATORS");
    expectColour(image, 1340, 500, ui::col::panel, "face of ARPEGGIATORE");
    expectColour(image, 16, 200, ui::col::edge, "left outline of SIGNAL GENERATORS");
    // Alpha 0x59 is 89 of 255, about 35 % black. The header band's 0x38 is 56 of 255, about 22 %.
    expectColour(image, 100, 343, over(ui::col::ground, 0x59), "shadow under SIGNAL GENERATORS");
    expectColour(image, 225, 85, over(ui::col::panel, 0x38), "header band of SIGNAL GENERATORS");
    expectColour(image, 1000, 600, ui::col::panel, "face of DELAY A NASTRO");
}

TEST_F(PanelPaint, ArrowsJoinTheSignalPathAndTheEffectChainOnly)
{
    const auto image = snapshotAtDesignSize();
    const auto& modules = panel().getModules();
    // Modules reached by an arrow from their left: the top row after the first, and the
    // effects after the equaliser.
    const std::set<size_t> arrowed { 1, 2, 3, 4, 5, 6, 16, 17, 18 };
    // The set holds positions in getModules(), so reordering the modules means updating it.
    for (size_t i = 0; i < modules.size(); ++i)
    {
        const auto& m = modules[i];
        // A point just left of the module's frame, level with its upper part. The limits of 3 and
        // 40 lie far apart, so a half-blended pixel fails in both cases.
        const int x = m.bounds.getX() - 5, y = m.bounds.getY() + 13;
        const auto pixel = image.getPixelAt(x, y);
        if (arrowed.count(i) != 0)
            EXPECT_LE(colourDistance(pixel, ui::col::wire), 3) << m.title;
        else
            EXPECT_GT(colourDistance(pixel, ui::col::wire), 40) << m.title;
    }
}

TEST_F(PanelPaint, AtTheInitialSizeTheWholePanelIsScaledDown)
{
    const auto image = snapshot();
    ASSERT_EQ(image.getWidth(), 1156);
    ASSERT_EQ(image.getHeight(), 761);
    const float s = 0.85f;
    // Turns design coordinates into pixels of the smaller image, dropping the fraction: (235, 93)
    // gives 199.75 and 79.05, so pixel (199, 79). The width agrees, as 1360 * 0.85 is 1156.
    auto at = [&](int x, int y) { return image.getPixelAt((int) ((float) x * s), (int) ((float) y * s)); };
    EXPECT_LE(colourDistance(at(20, 240), ui::col::panel), 3);
    EXPECT_LE(colourDistance(at(235, 93), ui::col::wire), 3);
    EXPECT_LE(colourDistance(at(1340, 500), ui::col::panel), 3);
    // The keyboard's white keys, near the top of the first one.
    EXPECT_LE(colourDistance(at(40, 800), juce::Colour(0xffe6dfcc)), 20);
}

TEST_F(PanelPaint, ABadgeShowsOnAControlWithAController)
{
    const int fc = proc.controllerTable.indexOf("fc");
    expectColour(snapshotAtDesignSize(), 304, 121, ui::col::panel, "no badge on CUTOFF");

    // Controller 74 on channel 5 drives the cutoff.
    proc.controllerTable.ccMap[4 * 128 + 74].store(fc);
    // The slot is (channel - 1) * 128 + controller, here 586. Since the map was written directly,
    // its generation is raised by hand to mark the change for the refresh.
    ++proc.controllerTable.mapGeneration;
    panel().refreshNow();
    expectColour(snapshotAtDesignSize(), 304, 121, ui::col::wire, "badge on CUTOFF");
    auto* tip = dynamic_cast<juce::SettableTooltipClient*>(controlFor("fc"));
    EXPECT_TRUE(tip->getTooltip().endsWith("  |  CC 74, canale 5"));
}

TEST_F(PanelPaint, TheLearnTargetIsFramedInAmber)
{
    const auto before = snapshotAtDesignSize().getPixelAt(335, 150);
    expectColour(snapshotAtDesignSize(), 335, 150, ui::col::panel, "face beside PEAK");

    proc.armLearn(proc.controllerTable.indexOf("peak"));
    panel().refreshNow();
    const auto framed = snapshotAtDesignSize().getPixelAt(335, 150);
    // The frame pulses between 10 % and full opacity: even at its faintest it is warmer.
    EXPECT_GT(framed.getRed() - before.getRed(), 15);
    // Red must also gain on blue by more than 10, so a plain brightening towards grey would not
    // pass.
    EXPECT_GT(framed.getRed() - framed.getBlue(), before.getRed() - before.getBlue() + 10);

    proc.cancelLearn();
    panel().refreshNow();
    expectColour(snapshotAtDesignSize(), 335, 150, ui::col::panel, "frame gone");
}

TEST_F(PanelPaint, ATipOpensInFrontOfTheBadgesAndTheLearnFrame)
{
    proc.applyGeneralMidiMap(); // HOLD on controller 64
    // The same control gets both a badge and a learn frame, so one tip can cover the two.
    proc.armLearn(proc.controllerTable.indexOf("hold"));
    panel().refreshNow();
    const auto hold = controlFor("hold")->getBounds();
    const juce::Point<int> badge { hold.getRight() - 13, hold.getY() + 3 },
        frame { hold.getX() - 2, hold.getCentreY() };
    expectColour(snapshotAtDesignSize(), badge.x, badge.y, ui::col::wire, "HOLD's badge");

    auto* tip = &panel().getTooltips();
    // The position is in screen coordinates. The text is a single space, so no letter can fall on
    // a probed pixel.
    tip->displayTip(panel().localPointToGlobal(hold.getCentre()), " ");
    // Wherever the tip lands, make it cover the badge and the frame.
    tip->setBounds(hold.expanded(12));
    const auto image = snapshotAtDesignSize();
    // Sampled 8 above the control, inside the 12 by which the tip was enlarged and away from badge
    // and frame.
    const auto tipColour = image.getPixelAt(hold.getCentreX(), hold.getY() - 8);
    // Without this, a tip of the badge's own colour would let the next check pass with the badge
    // in front.
    EXPECT_GT(colourDistance(tipColour, ui::col::wire), 40) << "the tip has a face of its own";
    expectColour(image, badge.x, badge.y, tipColour, "the tip over the badge");
    expectColour(image, frame.x, frame.y, tipColour, "the tip over the learn frame");
    tip->hideTip();
}

} // namespace

// The editor in a real window, as a host shows it: the refresh paints through the window.
#include "EditorFixture.h"
#include "OnDisplay.h"

namespace
{

struct EditorOnDisplay : EditorFixture
{
    void SetUp() override
    {
        if (!on_display::available())
            GTEST_SKIP() << "no display";
        editor->addToDesktop(juce::ComponentPeer::windowIsResizable);
        editor->setVisible(true);
    }

    void TearDown() override
    {
        if (editor->isOnDesktop())
            editor->removeFromDesktop();
    }

    void playBlock()
    {
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        buffer.clear();
        proc.processBlock(buffer, midi);
    }
};

TEST_F(EditorOnDisplay, RefreshesTheScopeAndTheLedsOfAChordThroughTheWindow)
{
    auto* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->getBounds().getWidth(), 1156);
    EXPECT_EQ(peer->getBounds().getHeight(), 761);
    peer->performAnyPendingRepaintsNow();

    for (const int note : { 48, 52, 55 })
        proc.keyboardState.noteOn(1, note, 1.0f);
    for (int tick = 0; tick < 5; ++tick)
    {
        playBlock();
        // The scope is drawn in the window at once, the LEDs with the window's next paint.
        const auto repaints = panel().refreshDisplays();
        EXPECT_TRUE(repaints.scope) << tick;
        // The three keys light up at once; later only they can change.
        if (tick == 0)
        {
            EXPECT_EQ(repaints.keys, 3);
        }
        EXPECT_LE(repaints.keys, 3) << tick;
        peer->performAnyPendingRepaintsNow();
    }

    // A window resized by the user keeps the panel's proportions and scales it.
    auto bounds = editor->getBounds().withSize(1500, 700);
    editor->getConstrainer()->setBoundsForComponent(editor.get(), bounds, false, false, true, true);
    EXPECT_NEAR((double) editor->getWidth() / editor->getHeight(), 1360.0 / 896.0, 0.005);
    EXPECT_NEAR(panel().getTransform().mat00, editor->getWidth() / 1360.0f, 1e-6f);
}

} // namespace

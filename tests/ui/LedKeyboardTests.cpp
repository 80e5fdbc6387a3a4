/*
 * Tests the on-screen keyboard in both directions: the LEDs it draws from the engine's envelope
 * levels, and the notes it plays into the keyboard state. The drawing tests store levels in the
 * engine, render the component to an image and compare pixels with colours computed here from the
 * same brightness functions, which have a table test of their own. The mouse and typing tests need
 * a real window and are skipped without a display. The last test joins both ends: a note goes
 * through the processor, and the level the engine reports must light the key.
 */
#include "OnDisplay.h"
#include "PartImages.h"
#include "plugin/ProcessorFixture.h"
#include "ui/LedKeyboard.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

// These repeat the colours the keyboard paints with, so a change of its palette has to be made
// here too.
const juce::Colour keyLine { 0xff6d675cu };
const juce::Colour whiteTop { 0xffe6dfccu }, whiteBottom { 0xffd2cab4u };
const juce::Colour whiteSocket { 0xff3b3631u }, blackSocket { 0xff3a3632u };

// The keyboard as the panel sets it up: 28 white keys across 1308 pixels.
void layOut(ui::LedKeyboard& keyboard)
{
    // The 48 keys are four octaves of seven white keys, 28 in all, each about 46.7 pixels wide.
    keyboard.setBounds(0, 0, 1308, 94);
    keyboard.setKeyWidth(1308.0f / 28.0f);
    keyboard.setBlackNoteLengthProportion(0.62f);
}

bool isBlack(int note)
{
    return juce::MidiMessage::isMidiNoteBlack(note);
}

// Centre of a key's LED in keyboard coordinates.
juce::Point<float> ledCentre(const ui::LedKeyboard& keyboard, int note)
{
    const auto r = keyboard.getRectangleForKey(note);
    if (isBlack(note))
        return { r.getX() + 0.5f * r.getWidth(), r.getBottom() - 11.0f };
    // A white key is inset by one pixel on both sides, which leaves the LED in the middle.
    return { r.getX() + 1.0f + 0.5f * (r.getWidth() - 2.0f), r.getBottom() - 14.0f };
}

// What the LED's centre shows for an envelope level: the socket, under the glow and the LED.
juce::Colour expectedLed(int note, float level)
{
    auto colour = isBlack(note) ? blackSocket : whiteSocket;
    // Without this early return a silent key would show amber, since ledAlpha is still 0.25 at
    // level 0.
    if (level <= ui::LedKeyboard::ledThreshold)
        return colour;
    // The glow goes on first and the LED over it; the reverse order would give another colour. The
    // alphas are rounded to bytes as in 8-bit drawing.
    colour = part_images::over(colour, ui::col::amber, ui::alphaByte(ui::LedKeyboard::glowAlpha(level)) / 255.0f);
    return part_images::over(colour, ui::col::amber, ui::alphaByte(ui::LedKeyboard::ledAlpha(level)) / 255.0f);
}

TEST(LedKeyboard, BrightnessLaw)
{
    struct Case
    {
        float level;
        bool lit;
        float glow;
        float led;
    };
    // The glow is 0.45 times the level and the LED 0.25 plus the level, both capped at 1. Level
    // 0.5 gives 0.225 and 0.75; level 3 would give 1.35 and 3.25, so both become 1.
    const Case cases[] = {
        { 0.0f, false, 0.0f, 0.25f },          { 0.002f, false, 0.0009f, 0.252f }, // at the threshold: socket only
        { 0.0021f, true, 0.000945f, 0.2521f }, { 0.5f, true, 0.225f, 0.75f },
        { 0.75f, true, 0.3375f, 1.0f },                                    // fully lit from here on
        { 1.0f, true, 0.45f, 1.0f },           { 3.0f, true, 1.0f, 1.0f }, // both limited to full opacity
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.level > ui::LedKeyboard::ledThreshold, c.lit) << c.level;
        EXPECT_NEAR(ui::LedKeyboard::glowAlpha(c.level), c.glow, 1e-6f) << c.level;
        EXPECT_NEAR(ui::LedKeyboard::ledAlpha(c.level), c.led, 1e-6f) << c.level;
    }
    // 0.3375 * 255 is 86.06, which becomes 86; values outside 0 to 1 are clamped instead of
    // wrapping round.
    EXPECT_EQ(ui::alphaByte(0.3375f), 86);
    EXPECT_EQ(ui::alphaByte(-0.1f), 0);
    EXPECT_EQ(ui::alphaByte(1.2f), 255);
}

struct LedKeyboardFixture : testing::Test
{
    std::unique_ptr<zt::Engine> engine = std::make_unique<zt::Engine>();
    juce::MidiKeyboardState state;
    // Declared after the state and the engine it refers to, so it is built after them and
    // destroyed before them.
    ui::LedKeyboard keyboard { state, *engine };

    LedKeyboardFixture() { layOut(keyboard); }

    // Index 0 is note 36, so the note must lie between 36 and 83. Storing here stands in for the
    // engine's own output.
    void setLevel(int note, float level) { engine->envLevelOut[(std::size_t)(note - 36)].store(level); }
    juce::Image render() { return part_images::render(keyboard, ui::col::panel); }
};

TEST_F(LedKeyboardFixture, CoversTheFortyEightKeysAndReadsOnlyThem)
{
    EXPECT_EQ(keyboard.getRangeStart(), 36);
    EXPECT_EQ(keyboard.getRangeEnd(), 83);
    EXPECT_EQ(keyboard.getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);
    // Neighbouring keys get levels 0.01 apart, from 0.5 to 0.97, so an index that is off by one
    // gives a wrong value.
    for (int key = 0; key < 48; ++key)
        setLevel(36 + key, 0.5f + (float) key / 100.0f);
    EXPECT_FLOAT_EQ(keyboard.levelOf(36), 0.5f);
    EXPECT_FLOAT_EQ(keyboard.levelOf(83), 0.97f);
    // Notes next to the range and far from it must read as silent: 35 would otherwise become index
    // -1 and 84 index 48.
    EXPECT_EQ(keyboard.levelOf(35), 0.0f);
    EXPECT_EQ(keyboard.levelOf(84), 0.0f);
    EXPECT_EQ(keyboard.levelOf(-1), 0.0f);
    EXPECT_EQ(keyboard.levelOf(127), 0.0f);
}

TEST_F(LedKeyboardFixture, EachLedShowsItsOwnKeysLevel)
{
    struct Lit
    {
        int note;
        float level;
    };
    // Dark and lit keys lie side by side, black and white, up to the top two, so a level shown on
    // the wrong key is noticed. 0.001 is below the threshold and must look the same as 0.
    const Lit keys[] = {
        { 36, 0.0f }, { 38, 0.001f }, { 40, 0.3f }, { 41, 1.0f }, { 43, 0.75f }, { 45, 0.1f },
        { 37, 1.0f }, { 39, 0.0f },   { 42, 0.4f }, { 70, 0.9f }, { 83, 0.6f },  { 82, 0.0f },
    };
    for (const auto& k : keys)
        setLevel(k.note, k.level);
    const auto image = render();
    for (const auto& k : keys)
    {
        const auto centre = ledCentre(keyboard, k.note);
        // Up to 3 steps of difference are allowed for rounding when the layers are blended.
        EXPECT_LE(part_images::distance(part_images::at(image, centre.x, centre.y), expectedLed(k.note, k.level)), 3)
            << "note " << k.note << " level " << k.level;
    }
}

TEST_F(LedKeyboardFixture, PressedKeyTakesAnAmberTint)
{
    state.noteOn(1, 64, 1.0f);
    const auto image = render();
    const auto face = keyboard.getRectangleForKey(64);
    // At three quarters of the height the point is clear of the black keys, which end at 0.62, and
    // still above the LED.
    const float y = face.getY() + 0.75f * face.getHeight();
    const auto faceColour = whiteTop.interpolatedWith(whiteBottom, 0.75f);
    const auto pressed = part_images::at(image, face.getCentreX(), y);
    const auto released = part_images::at(image, keyboard.getRectangleForKey(65).getCentreX(), y);
    EXPECT_LE(part_images::distance(pressed, part_images::over(faceColour, ui::col::amber, 0x47 / 255.0f)), 3);
    EXPECT_LE(part_images::distance(released, faceColour), 3);
}

TEST_F(LedKeyboardFixture, OctaveLabelsOnTheCsOnly)
{
    const auto image = render();
    // Dark label pixels in the band above the LED, in the middle of the key where the black
    // keys do not reach.
    const auto labelPixels = [&](int note)
    {
        const auto r = keyboard.getRectangleForKey(note);
        const float bottom = r.getY() + r.getHeight() - 26.0f;
        int count = 0;
        const float belowBlackKeys = 0.62f * r.getHeight() + 2.0f;
        // With keys 94 high the band runs from row 60, just below the black keys, to row 67, and
        // is 18 pixels wide. That makes 144 pixels, of which a label must darken more than 10 and
        // a plain key none.
        for (int y = (int) juce::jmax(bottom - 14.0f, belowBlackKeys); y < (int) bottom; ++y)
            for (int x = (int) r.getCentreX() - 9; x < (int) r.getCentreX() + 9; ++x)
                count += part_images::distance(image.getPixelAt(x, y), keyLine) < 50 ? 1 : 0;
        return count;
    };
    for (int note : { 36, 48, 60, 72 })
        EXPECT_GT(labelPixels(note), 10) << note;
    for (int note : { 38, 40, 41, 43, 45, 47, 50, 64, 83 })
        EXPECT_EQ(labelPixels(note), 0) << note;
}

TEST(LedKeyboard, ComputerKeyboardRowPlaysInsideTheRange)
{
    // The row "a w s e d f t g y h u j k o l p ;" maps to 17 semitones from the base octave.
    juce::MidiKeyboardState state;
    auto engine = std::make_unique<zt::Engine>();
    ui::LedKeyboard keyboard { state, *engine };
    // True means the keyboard took the key; z is not in the row and must be left for other
    // components.
    for (const char key : juce::String("awsedftgyhujkolp;"))
        EXPECT_TRUE(keyboard.keyPressed(juce::KeyPress(key))) << key;
    EXPECT_FALSE(keyboard.keyPressed(juce::KeyPress('z')));
}

// The keyboard finds the key under the mouse only in a window on the screen.
struct LedKeyboardOnDisplay : testing::Test
{
    std::unique_ptr<zt::Engine> engine = std::make_unique<zt::Engine>();
    juce::MidiKeyboardState state;
    std::unique_ptr<ui::LedKeyboard> keyboard;

    void SetUp() override
    {
        if (!on_display::available())
            GTEST_SKIP() << "no display";
        // Created after the display check, so a skipped run never builds the component.
        keyboard = std::make_unique<ui::LedKeyboard>(state, *engine);
        layOut(*keyboard);
        keyboard->addToDesktop(0);
        keyboard->setVisible(true);
    }

    // A single left click without a drag: the press position equals the current one, and the
    // keyboard is both the target and the origin of the event.
    juce::MouseEvent mouseAt(juce::Point<float> position)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 position,
                 juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure,
                 0.0f,
                 0.0f,
                 0.0f,
                 0.0f,
                 keyboard.get(),
                 keyboard.get(),
                 now,
                 position,
                 now,
                 1,
                 false };
    }
};

TEST_F(LedKeyboardOnDisplay, MousePlaysTheKeyUnderIt)
{
    // Both ends of the range and a black key beside a white one. White keys are hit at 0.9 of
    // their height, below the black keys that cover part of their upper area.
    for (int note : { 36, 37, 60, 61, 83 })
    {
        const auto key = keyboard->getRectangleForKey(note);
        const juce::Point<float> inside { key.getCentreX(),
                                          key.getY() + (isBlack(note) ? 0.5f : 0.9f) * key.getHeight() };
        keyboard->mouseDown(mouseAt(inside));
        EXPECT_TRUE(state.isNoteOn(1, note)) << note;
        keyboard->mouseUp(mouseAt(inside));
        EXPECT_FALSE(state.isNoteOn(1, note)) << note;
    }
}

TEST_F(LedKeyboardOnDisplay, ComputerKeyboardPlaysFromC4)
{
    on_display::KeySender keys;
    ASSERT_TRUE(keys.isOpen());
    // Typed keys reach the component that has the focus, so this must come before the first one is
    // sent.
    keyboard->grabKeyboardFocus();
    // Waits, running the message loop, until the note is on (or off).
    const auto waitFor = [&](int note, bool on)
    {
        // Gives up after 200 rounds of 5 ms, about a second, and then returns false, so a lost key
        // event fails the test instead of hanging it.
        for (int i = 0; i < 200 && state.isNoteOn(1, note) != on; ++i)
        {
            zo::compat::dispatchPendingMessages();
            juce::Thread::sleep(5);
        }
        return state.isNoteOn(1, note) == on;
    };
    // The row's first, middle and last keys: C4, C5 and E5, all on the instrument's keyboard.
    const struct
    {
        // The notes are 0, 1, 12 and 16 semitones above 60.
        char key;
        int note;
    } row[] = { { 'a', 60 }, { 'w', 61 }, { 'k', 72 }, { ';', 76 } };
    for (const auto& k : row)
    {
        keys.send(*keyboard, (unsigned long) k.key, true);
        EXPECT_TRUE(waitFor(k.note, true)) << k.key;
        // Released before the next key is pressed, so the notes do not overlap.
        keys.send(*keyboard, (unsigned long) k.key, false);
        EXPECT_TRUE(waitFor(k.note, false)) << k.key;
    }
}

// Uses the processor's own keyboard state and engine, so a note has to pass through real audio
// blocks before an LED can light.
struct PlayedKeyboard : ProcessorFixture
{
    ui::LedKeyboard keyboard { proc.keyboardState, proc.engine };
    PlayedKeyboard() { layOut(keyboard); }
};

TEST_F(PlayedKeyboard, APlayedKeyLightsItsLedFromTheEngine)
{
    // What a click on C4 does: a note-on in the shared keyboard state, merged by the processor.
    proc.keyboardState.noteOn(1, 60, 1.0f);
    // The envelope needs some blocks to rise before its level can be told from silence.
    for (int block = 0; block < 20; ++block)
        run();

    // No block runs between this reading and the rendering, so the image must show exactly this
    // level.
    const float level = keyboard.levelOf(60);
    EXPECT_GT(level, 0.05f);
    EXPECT_EQ(keyboard.levelOf(62), 0.0f);
    auto image = part_images::render(keyboard, ui::col::panel);
    auto centre = ledCentre(keyboard, 60);
    EXPECT_LE(part_images::distance(part_images::at(image, centre.x, centre.y), expectedLed(60, level)), 3);
    centre = ledCentre(keyboard, 62);
    EXPECT_LE(part_images::distance(part_images::at(image, centre.x, centre.y), whiteSocket), 3);

    // Released, the LED follows the envelope down.
    proc.keyboardState.noteOff(1, 60, 0.0f);
    set("rel", 0.0f);
    // The release is set to its lowest value, and these blocks give the level time to fall to the
    // threshold, where the LED goes dark.
    for (int block = 0; block < 40; ++block)
        run();
    EXPECT_LE(keyboard.levelOf(60), ui::LedKeyboard::ledThreshold);
}

} // namespace

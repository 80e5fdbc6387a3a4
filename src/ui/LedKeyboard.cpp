/*
 * Draws a keyboard whose keys light up with the engine's envelope levels. The constructor fixes
 * the note range and colours; after that the JUCE base class calls drawWhiteNote or drawBlackNote
 * for a key, which paints the face, the press or hover tint, the socket and then the LED. levelOf
 * reads the level from the engine at every paint, so nothing is cached here and the engine must
 * outlive the keyboard.
 */
#include "LedKeyboard.h"

namespace ui
{
namespace
{
void fillVertical(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom)
{
    g.setGradientFill(juce::ColourGradient::vertical(top, r.getY(), bottom, r.getBottom()));
    g.fillRect(r);
}

// The glow around a lit LED and the LED itself, over its socket.
void drawLed(juce::Graphics& g, juce::Rectangle<float> led, float glowGrowth, float level)
{
    // Written as a negated comparison so that a NaN level also leaves the LED dark.
    if (!(level > LedKeyboard::ledThreshold))
        return;
    // The glow goes first so that the LED lies on top of it. At level 0.5 the glow gets opacity
    // 0.225, byte 57, and the LED 0.75, byte 191.
    g.setColour(col::amber.withAlpha(alphaByte(LedKeyboard::glowAlpha(level))));
    g.fillEllipse(led.expanded(glowGrowth));
    g.setColour(col::amber.withAlpha(alphaByte(LedKeyboard::ledAlpha(level))));
    g.fillEllipse(led);
}
} // namespace

LedKeyboard::LedKeyboard(juce::MidiKeyboardState& keyboardState, const zt::Engine& engineToShow)
    : juce::MidiKeyboardComponent(keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard), engine(&engineToShow)
{
    setAvailableRange(lowestNote, highestNote);
    setOctaveForMiddleC(4);
    setScrollButtonsVisible(false);
    // The computer keyboard's row "awsedftgyhujkolp;" plays from C4 up: the upper half of the
    // keyboard, every mapped key inside the instrument's range.
    setKeyPressBaseOctave(5);
    setColour(keySeparatorLineColourId, col::keyLine);
    setColour(shadowColourId, juce::Colours::black.withAlpha((juce::uint8) 0x66));
}

float LedKeyboard::levelOf(int midiNote) const noexcept
{
    // Guards the array index below: note 36 reads entry 0 and note 83 entry 47.
    if (midiNote < lowestNote || midiNote > highestNote)
        return 0.0f;
    // Relaxed order is enough, as the level is a lone display value and no other data is read on
    // the strength of it.
    return engine->envLevelOut[(std::size_t)(midiNote - lowestNote)].load(std::memory_order_relaxed);
}

float LedKeyboard::glowAlpha(float level) noexcept
{
    return juce::jmin(0.45f * level, 1.0f);
}

float LedKeyboard::ledAlpha(float level) noexcept
{
    // The offset starts an LED just past the threshold at about a quarter opacity; from level 0.75
    // up it is opaque.
    return juce::jmin(level + 0.25f, 1.0f);
}

void LedKeyboard::drawWhiteNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                bool isOver, juce::Colour, juce::Colour)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto face = juce::Rectangle<float>(x + 1.0f, y, juce::jmax(w - 2.0f, 0.0f), h);

    fillVertical(g, face, col::whiteKeyTop, col::whiteKeyBottom);
    if (isDown || isOver)
    {
        g.setColour(col::amber.withAlpha((juce::uint8)(isDown ? 0x47 : 0x1f)));
        g.fillRect(face);
    }
    g.setColour(col::keyLine);
    g.drawRect(face, 1.0f);

    const float centreX = x + 1.0f + 0.5f * (w - 2.0f);
    const auto led = juce::Rectangle<float>(centreX - 4.0f, y + h - 18.0f, 8.0f, 8.0f);
    g.setColour(col::whiteKeySocket);
    g.fillEllipse(led);
    drawLed(g, led, 4.0f, levelOf(midiNoteNumber));

    // Only the Cs are named: note 60 gives 60 / 12 - 1 = 4, so "C4", in line with
    // setOctaveForMiddleC(4).
    if (midiNoteNumber % 12 == 0)
    {
        // The octave name sits just above the LED.
        const float bottom = y + juce::jmax(h - 26.0f, 0.0f);
        const float bandHeight = juce::jmin(juce::jmax(h - 26.0f, 0.0f), 14.0f);
        g.setColour(col::keyLine);
        g.setFont(labelFont(10.0f, true));
        g.drawText("C" + juce::String(midiNoteNumber / 12 - 1),
                   juce::Rectangle<float>(x + 1.0f, bottom - bandHeight, w - 2.0f, bandHeight),
                   juce::Justification::centred, false);
    }
}

void LedKeyboard::drawBlackNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                                bool isOver, juce::Colour)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    fillVertical(g, area, col::blackKeyTop, col::blackKeyBottom);
    if (isDown || isOver)
    {
        g.setColour(col::amber.withAlpha((juce::uint8)(isDown ? 0x4c : 0x1f)));
        g.fillRect(area);
    }
    g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0x14));
    // The sheen leaves 0.18 of the width free on either side and covers the upper 70 percent of
    // the key.
    g.fillRect(juce::Rectangle<float>(x + 0.18f * w, y, juce::jmax(w - 0.36f * w, 0.0f), juce::jmax(0.7f * h, 0.0f)));

    const auto led = juce::Rectangle<float>(x + 0.5f * w - 3.0f, y + h - 14.0f, 6.0f, 6.0f);
    g.setColour(col::blackKeySocket);
    g.fillEllipse(led);
    drawLed(g, led, 3.0f, levelOf(midiNoteNumber));
}

} // namespace ui

#pragma once

#include "Palette.h"
#include "engine/Engine.h"

namespace ui
{

// The playable 48-key keyboard (C2 to B5). Each key carries an LED whose brightness follows
// that key's own envelope, read from the engine's display levels. Layout, mouse and computer
// keyboard playing are those of juce::MidiKeyboardComponent; playing changes the keyboard
// state the processor merges into its MIDI input.
class LedKeyboard : public juce::MidiKeyboardComponent
{
public:
    static constexpr int lowestNote = 36;  // key 0, C2
    static constexpr int highestNote = 83; // key 47, B5
    // Below this level a key's LED stays dark.
    static constexpr float ledThreshold = 0.002f;

    // A horizontal keyboard on `keyboardState` over notes 36 to 83, middle C in octave 4, without
    // scroll buttons, with the instrument's key separator and shadow colours.
    LedKeyboard(juce::MidiKeyboardState& keyboardState, const zt::Engine& engineToShow);

    // Envelope level shown on the key of `midiNote`: 0 for notes outside the keyboard.
    float levelOf(int midiNote) const noexcept;

    // The LED law: the glow's and the LED's opacities for an envelope level.
    static float glowAlpha(float level) noexcept;
    static float ledAlpha(float level) noexcept;

protected:
    void drawWhiteNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                       juce::Colour noteFillColour) override;

private:
    const zt::Engine* engine;
};

} // namespace ui

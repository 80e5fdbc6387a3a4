#pragma once

#include "plugin/JuceCompat.h"

// The editor's colours and its one font function: everything the editor paints takes its
// colours and fonts from here.
namespace ui
{

namespace col
{
inline const juce::Colour ground { 0xff13171cu }; // editor background, tooltip text
inline const juce::Colour grid { 0xff1a2027u };   // background grid lines of the panel
inline const juce::Colour panel { 0xff1d2229u };  // module faces, pop-up menu background
inline const juce::Colour edge { 0xff2c333cu };   // outlines, fader track, off-LED ring
inline const juce::Colour ink { 0xffe9e1cdu };    // normal text, knob pointer, fader thumb line
inline const juce::Colour muted { 0xff8d887bu };  // secondary text, scale ticks, combo arrow
inline const juce::Colour amber { 0xfff0a33au };  // values and active state: arcs, LEDs, trace
inline const juce::Colour wire { 0xff6f9bb3u };   // scope grid, slot labels, chain arrows, badges
inline const juce::Colour cap { 0xff2a2f36u };    // knob caps, fader thumbs, button faces
// The keyboard: ivory and ebony faces shading from top to bottom, key outlines and octave names,
// and the dark sockets the LEDs sit in.
inline const juce::Colour keyLine { 0xff6d675cu };
inline const juce::Colour whiteKeyTop { 0xffe6dfccu };
inline const juce::Colour whiteKeyBottom { 0xffd2cab4u };
inline const juce::Colour whiteKeySocket { 0xff3b3631u };
inline const juce::Colour blackKeyTop { 0xff2b2a29u };
inline const juce::Colour blackKeyBottom { 0xff141414u };
inline const juce::Colour blackKeySocket { 0xff3a3632u };
} // namespace col

// The editor's font: the platform's default typeface at `height`, bold or plain, with a little
// extra letter spacing that keeps the small capitals of the panel legible.
juce::Font labelFont(float height, bool bold);

// `text` in one line of `r`, in `font` and `colour`.
void drawText(juce::Graphics& g, const juce::String& text, juce::Colour colour, juce::Font font, juce::Rectangle<int> r,
              juce::Justification justification, bool ellipsis = false);

// An opacity from 0 to 1 as the alpha byte a colour takes: rounded, and clamped at both ends.
juce::uint8 alphaByte(float alpha) noexcept;

} // namespace ui

#pragma once

#include "plugin/JuceCompat.h"

#include <functional>

// Value texts of the panel's knobs and fader: each control shows its parameter in the unit a
// player thinks in (hertz, milliseconds, cents, decibels, octave footage, percent).
namespace ui
{

using ValueFormat = std::function<juce::String(double)>;

// The text-from-value function for format number `format` (0 to 11 and 13 to 16; an unknown
// number falls back to the plain number). `slider` is the control the text is for.
ValueFormat formatter(int format, juce::Slider& slider);

// The same function without a control, for tests and tools.
ValueFormat formatter(int format);

// A frequency: "9.50 Hz", "95.5 Hz", "440 Hz", "1.40 kHz".
juce::String fmtHz(double hertz);
// A time in seconds: "50.0 ms", "468.75 ms", "1.50 s".
juce::String fmtTime(double seconds);

} // namespace ui

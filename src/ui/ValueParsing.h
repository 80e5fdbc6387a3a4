#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace ui
{

// The inverse of the panel's value formats (Formatters.h): the text a player types for a control,
// in the control's own units ("1.2 kHz", "-6 dB", "350 ms", "+12 ct", "65%", "8'"), to the value
// the control holds. The unit may be left out (a bare number is in the unit the format shows
// first: hertz, milliseconds, percent, cents, decibels), a comma may stand for the decimal point,
// and letter case does not matter. Nothing for a text that is no value of the format. The result
// may lie outside the control's range: the caller clamps it and says so.
std::optional<double> valueFromText(int format, const juce::String& text);

} // namespace ui

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zt::render
{

// Note names as the instrument's keyboard labels them: middle C is C4 = MIDI 60, so the 48 keys
// run from C2 (36) to B5 (83). A name is a letter A..G (either case), an optional sharp '#' or
// flat 'b', and an octave from -1 to 9 (C-1 = 0 .. G9 = 127). A plain number 0..127 is taken as
// the MIDI note itself. Returns nothing for anything else.
std::optional<int> parseNoteName(const std::string& text);

// A pitch class without octave, "C" to "B" with an optional '#' or 'b' ("F#", "Bb"): 0 to 11.
std::optional<int> parsePitchClass(const std::string& text);

// The keyboard's lowest and highest notes, C2 and B5.
constexpr int lowestKeyNote = 36;
constexpr int highestKeyNote = 83;

// The name of a MIDI note in the same convention, with sharps: 60 is "C4", 61 "C#4", 0 "C-1".
std::string noteName(int midiNote);

// A list of notes separated by blanks or commas, e.g. "C3 E3 G3" or "48,52,55". Throws
// RenderError naming the first bad entry, or when the list holds no note at all.
std::vector<int> parseNoteList(const std::string& text);

} // namespace zt::render

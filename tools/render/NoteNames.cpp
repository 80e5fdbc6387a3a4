/*
 * Converts between note text and MIDI numbers. parseNoteName does the actual reading; pitch
 * classes and lists are both reduced to it, so they accept the same spellings. A single name that
 * cannot be read gives an empty optional, whereas a list throws, since its text comes straight
 * from the user.
 */
#include "NoteNames.h"

#include "RenderError.h"

#include "temperament/Temperaments.h"

#include <cctype>
#include <cstdlib>

namespace zt::render
{

namespace
{
constexpr int lowestMidiNote = 0;
constexpr int highestMidiNote = 127;

// Semitones above C of each natural note, indexed from 'A'.
constexpr int naturalOffsets[] = { 9, 11, 0, 2, 4, 5, 7 };

bool isDigits(const std::string& text, std::size_t from)
{
    // Having nothing left to read counts as failure, which is how "C" without an octave is
    // refused.
    if (from >= text.size())
        return false;
    for (std::size_t i = from; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

std::optional<int> inMidiRange(long value)
{
    if (value < lowestMidiNote || value > highestMidiNote)
        return std::nullopt;
    return static_cast<int>(value);
}
} // namespace

std::optional<int> parseNoteName(const std::string& text)
{
    // Long digit strings would overflow before the range check; no note needs more than three.
    if (text.size() > 4)
        return std::nullopt;

    if (isDigits(text, 0))
        return inMidiRange(std::strtol(text.c_str(), nullptr, 10));

    if (text.empty())
        return std::nullopt;

    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G')
        return std::nullopt;

    // The first letter is always the note, so "bb3" is B flat: 11 - 1 + 48 = 58.
    int semitone = naturalOffsets[letter - 'A'];
    std::size_t pos = 1;
    // The sum may leave 0..11 and is not wrapped, so that Cb4 becomes 59 and B#3 becomes 60,
    // across the octave border.
    if (pos < text.size() && (text[pos] == '#' || text[pos] == 'b'))
        semitone += text[pos++] == '#' ? 1 : -1;

    const bool negativeOctave = pos < text.size() && text[pos] == '-';
    if (negativeOctave)
        ++pos;
    if (!isDigits(text, pos))
        return std::nullopt;

    // The range check settles the octave limits: G9 gives 127, while G#9 gives 128 and C-2 gives
    // -12, both refused.
    const long octave = (negativeOctave ? -1 : 1) * std::strtol(text.c_str() + pos, nullptr, 10);
    // C-1 is MIDI 0, so C4 lands on 60.
    return inMidiRange((octave + 1) * 12 + semitone);
}

std::optional<int> parsePitchClass(const std::string& text)
{
    // A final digit must be refused here: "4" would become "44" below and pass as MIDI note 44.
    if (text.empty() || text.size() > 2 || std::isdigit(static_cast<unsigned char>(text.back())))
        return std::nullopt;
    // Any octave will do: the name with one is a note, and its pitch class is what is asked.
    const auto note = parseNoteName(text + "4");
    if (!note)
        return std::nullopt;
    // The remainder folds spellings that cross the octave: "Cb" is 59 and gives 11, "B#" is 72 and
    // gives 0.
    return *note % 12;
}

std::string noteName(int midiNote)
{
    // Expects a note of 0 or more, as a negative one would give a negative remainder.
    return std::string(temperament::pitchClassName(midiNote % 12)) + std::to_string(midiNote / 12 - 1);
}

std::vector<int> parseNoteList(const std::string& text)
{
    std::vector<int> notes;
    std::string entry;

    auto takeEntry = [&]
    {
        // Empty entries are skipped, so the comma and blank in "C3, E3" act as one separator.
        if (entry.empty())
            return;
        const auto note = parseNoteName(entry);
        if (!note)
            throw RenderError("bad note name '" + entry
                              + "' (use C4 = 60 style names such as C#3 or Db3, or MIDI numbers 0..127)");
        notes.push_back(*note);
        entry.clear();
    };

    for (const char c : text)
    {
        if (c == ',' || std::isspace(static_cast<unsigned char>(c)))
            takeEntry();
        else
            entry += c;
    }
    // The last entry has no separator after it and would be lost without this call.
    takeEntry();

    if (notes.empty())
        throw RenderError("--notes holds no note");
    // Order and duplicates are kept as typed.
    return notes;
}

} // namespace zt::render

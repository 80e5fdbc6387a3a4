/*
 * Checks how note names and numbers become MIDI note numbers, singly and in lists. A single bad
 * entry gives an empty optional, while a bad or empty list throws RenderError.
 */
#include "render/NoteNames.h"
#include "render/RenderError.h"

#include <gtest/gtest.h>

namespace zt::render
{
namespace
{

struct NoteCase
{
    const char* text;
    std::optional<int> expected;
};

TEST(NoteNames, ReadsNamesInTheKeyboardConvention)
{
    // The number is 12 * (octave + 1) plus the semitone. Accidentals apply after the octave, so
    // B#3 is 59 + 1 = 60 and Cb4 is 60 - 1 = 59.
    const NoteCase cases[] = {
        { "C4", 60 },  { "C3", 48 },  { "C2", 36 },  { "B5", 83 },  { "A4", 69 },  { "C#3", 49 },  { "Db3", 49 },
        { "d#4", 63 }, { "eb4", 63 }, { "bb3", 58 }, { "B#3", 60 }, { "Cb4", 59 }, { "E#4", 65 },  { "Fb4", 64 },
        { "C-1", 0 },  { "C#-1", 1 }, { "G9", 127 }, { "0", 0 },    { "60", 60 },  { "127", 127 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseNoteName(c.text), c.expected) << c.text;
}

TEST(NoteNames, RejectsWhatIsNoNote)
{
    // Some are well spelled but out of range: G#9 would be 128 and Cb-1 would be -1.
    const char* bad[] = { "",    "H3", "C",    "C#",  "#3",  "C##3", "Cx3", "C3x",  "C3.5", "C 3",
                          "G#9", "A9", "Cb-1", "C-2", "128", "-1",   "+60", "60.0", "1e2",  "C10" };
    for (const auto* text : bad)
        EXPECT_EQ(parseNoteName(text), std::nullopt) << text;
}

TEST(NoteNames, ListsSplitOnBlanksAndCommas)
{
    EXPECT_EQ(parseNoteList("C3 E3 G3"), (std::vector<int> { 48, 52, 55 }));
    EXPECT_EQ(parseNoteList("  48,52 ,, 55\t"), (std::vector<int> { 48, 52, 55 }));
    EXPECT_EQ(parseNoteList("C#3"), (std::vector<int> { 49 }));
}

TEST(NoteNames, ListErrorsNameTheBadEntry)
{
    // Caught by hand because EXPECT_THROW checks the type but not the message.
    try
    {
        parseNoteList("C3 E3 Q3 G3");
        FAIL() << "a bad name was accepted";
    }
    catch (const RenderError& error)
    {
        EXPECT_NE(std::string(error.what()).find("'Q3'"), std::string::npos) << error.what();
    }
    EXPECT_THROW(parseNoteList(""), RenderError);
    EXPECT_THROW(parseNoteList(" , "), RenderError);
}

} // namespace
} // namespace zt::render

// The order of the notes each mode plays from a held chord.
#include "ArpHarness.h"

#include <gtest/gtest.h>

#include <set>

namespace zt::test
{
namespace
{
// These values go into `settings.mode` as plain integers, so their order must match the
// arpeggiator's own mode numbering.
enum Mode
{
    up,
    down,
    upDown,
    randomOrder,
    asPlayed,
    chord
};

// Presses the notes in order at sample 0 and plays `steps` sixteenths at 120 BPM.
ArpHarness playChord(const std::vector<int>& notes, int mode, int octaves, int steps)
{
    ArpHarness h;
    h.host.reportsTempo = true;
    h.settings.mode = mode;
    h.settings.octaves = octaves;
    for (int note : notes)
        h.press(0, note);
    // Ends just short of the sample where one more step would begin: 7 steps run to 41999, past
    // the seventh note-on at 36000 but before an eighth at 42000.
    h.runUntil((int64_t) steps * 6000 - 1, 1024);
    return h;
}
} // namespace

TEST(ArpPattern, EachModePlaysItsOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int> pressed;
        int mode;
        int octaves;
        // Its length also sets how many steps are played, so a row longer than one pass of the
        // pattern checks the wrap-around too.
        std::vector<int> expected;
    };
    // Up-down doesn't repeat its end notes, so three notes cycle in four steps: 60, 64, 67, 64.
    // Copies above note 127 leave the pattern without a silent step: 120 and 100 over two octaves
    // give 100, 120, 112, as 132 is dropped.
    const Case cases[] = {
        { "up", { 64, 60, 67 }, up, 1, { 60, 64, 67, 60, 64, 67, 60 } },
        { "down", { 64, 60, 67 }, down, 1, { 67, 64, 60, 67, 64, 60, 67 } },
        { "up-down, three notes", { 64, 60, 67 }, upDown, 1, { 60, 64, 67, 64, 60, 64, 67, 64 } },
        { "up-down, two notes", { 64, 60 }, upDown, 1, { 60, 64, 60, 64, 60 } },
        { "up-down, one note", { 62 }, upDown, 1, { 62, 62, 62 } },
        { "as played", { 64, 60, 67 }, asPlayed, 1, { 64, 60, 67, 64, 60, 67 } },
        { "up, two octaves", { 64, 60 }, up, 2, { 60, 64, 72, 76, 60, 64 } },
        { "down, two octaves", { 64, 60 }, down, 2, { 76, 72, 64, 60, 76 } },
        { "up-down, two octaves", { 64, 60 }, upDown, 2, { 60, 64, 72, 76, 72, 64, 60, 64, 72 } },
        { "as played, two octaves", { 64, 60 }, asPlayed, 2, { 64, 60, 76, 72, 64 } },
        { "octaves below one act as one", { 60, 64 }, up, 0, { 60, 64, 60, 64 } },
        { "octaves above four act as four", { 60 }, up, 9, { 60, 72, 84, 96, 60, 72 } },
        { "unknown mode plays upwards", { 64, 60 }, 17, 1, { 60, 64, 60 } },
        { "note 120 over two octaves drops 132", { 120 }, up, 2, { 120, 120, 120 } },
        { "high copies dropped, low kept", { 120, 100 }, up, 2, { 100, 120, 112, 100 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto h = playChord(c.pressed, c.mode, c.octaves, (int) c.expected.size());
        EXPECT_EQ(h.onNotes(), c.expected);
    }
}

TEST(ArpPattern, ChordModeSendsTheWholeChordEachStepClimbingOctaves)
{
    const auto h = playChord({ 64, 60, 67 }, chord, 3, 5);
    const std::vector<std::vector<int>> expected {
        { 60, 64, 67 }, { 72, 76, 79 }, { 84, 88, 91 }, { 60, 64, 67 }, { 72, 76, 79 }
    };
    EXPECT_EQ(h.onChords(), expected);
}

TEST(ArpPattern, ChordModeDropsNotesAboveTheTopOfTheRange)
{
    // The second step moves the chord up 12: 60 becomes 72, while 120 would become 132 and is left
    // out, so 72 sounds alone.
    const auto h = playChord({ 120, 60 }, chord, 2, 3);
    const std::vector<std::vector<int>> expected { { 60, 120 }, { 72 }, { 60, 120 } };
    EXPECT_EQ(h.onChords(), expected);
}

TEST(ArpPattern, RandomModePicksOneNoteOfThePatternEachStep)
{
    // With four notes to pick from evenly, 200 steps make it practically impossible for one never
    // to appear.
    const auto h = playChord({ 60, 64 }, randomOrder, 2, 200);
    const auto notes = h.onNotes();
    ASSERT_EQ(notes.size(), 200u);
    EXPECT_EQ(h.onChords().size(), 200u);
    const std::set<int> pattern { 60, 64, 72, 76 };
    EXPECT_EQ(std::set<int>(notes.begin(), notes.end()), pattern);
}

TEST(ArpPattern, OutputUsesChannelOneAndFixedVelocity)
{
    ArpHarness h;
    h.press(0, 60, 9);
    h.runUntil(20000, 512);
    // Without any events the loop below would check nothing and still pass.
    ASSERT_FALSE(h.events.empty());
    for (const auto& e : h.events)
    {
        EXPECT_EQ(e.channel, 1);
        EXPECT_EQ(e.velocity, e.on ? 100 : 0);
    }
}

} // namespace zt::test

/*
 * Covers the two sources of timed MIDI events, a chord given as note numbers and a MIDI file, and
 * the cursor that hands such events to the renderer block by block. Both sources yield a list with
 * absolute sample positions and an end sample; the cursor turns those positions into offsets
 * within each block. The tests check positions at block borders, across a tempo change and between
 * tracks, and the messages for files that can't be read.
 */
#include "render/MidiFileEvents.h"
#include "render/RenderError.h"
#include "render/RenderEvents.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

namespace zt::render
{
namespace
{

using testing::TemporaryFolder;

// One note event reduced to what the cursor test compares. The equality operator lets whole
// vectors of them be compared in one EXPECT_EQ.
struct Placed
{
    int offset;
    int note;
    bool on;
    bool operator==(const Placed& other) const
    {
        return offset == other.offset && note == other.note && on == other.on;
    }
};

// Flattens a block's buffer in its own order. Offsets count from the start of the block, and a
// message that is not a note-on is recorded with on = false.
std::vector<Placed> placedNotes(const juce::MidiBuffer& midi)
{
    std::vector<Placed> placed;
    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        placed.push_back({ metadata.samplePosition, message.getNoteNumber(), message.isNoteOn() });
    }
    return placed;
}

TEST(RenderEvents, ChordHoldsEveryNoteForTheGivenTime)
{
    const auto list = chordEvents({ 48, 52, 55 }, 0.5, 44100.0);
    EXPECT_EQ(list.endSample, 22050);
    ASSERT_EQ(list.events.size(), 6u);
    // The three note-ons come first and the three note-offs after them, so index i + 3 is the
    // release of the group. They fall at 0.5 s * 44100 = 22050, which is also the end of the list.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(list.events[(size_t) i].samplePosition, 0);
        EXPECT_TRUE(list.events[(size_t) i].message.isNoteOn());
        EXPECT_EQ(list.events[(size_t) i + 3].samplePosition, 22050);
        EXPECT_TRUE(list.events[(size_t) i + 3].message.isNoteOff());
    }
}

TEST(RenderEvents, CursorPlacesEventsInTheirBlocksAtTheirOffsets)
{
    EventList list;
    // The positions sit on both sides of a block border: 511 is the last sample of the first block
    // and 512 the first of the second.
    for (const auto& [position, note] : std::vector<std::pair<int, int>> {
             { 0, 40 }, { 100, 41 }, { 511, 42 }, { 512, 43 }, { 1000, 44 }, { 1200, 45 } })
        list.events.push_back({ position, juce::MidiMessage::noteOn(1, note, (juce::uint8) 100) });
    list.endSample = 1200;

    // 1200 samples in blocks of 512: the last block (176 samples) ends exactly on the final event,
    // which must still be delivered, at the block's end.
    EventCursor cursor(list);
    juce::MidiBuffer midi;
    // Offsets are the absolute position minus the block start: 1000 - 512 = 488 and 1200 - 1024 =
    // 176.
    const std::vector<std::vector<Placed>> expected {
        { { 0, 40, true }, { 100, 41, true }, { 511, 42, true } },
        { { 0, 43, true }, { 488, 44, true } },
        { { 176, 45, true } },
    };
    for (int block = 0; block < 3; ++block)
    {
        // The buffer is reused, so it is emptied first to keep the events of the previous block
        // out of the comparison.
        midi.clear();
        const int length = block < 2 ? 512 : 176;
        // The last argument marks the final block. Offsets in a block of 176 samples run from 0 to
        // 175, so the event at 176 is delivered only because of that mark.
        cursor.fillBlock(midi, block * 512, length, block == 2);
        EXPECT_EQ(placedNotes(midi), expected[(size_t) block]) << "block " << block;
    }
}

// A file written by the framework itself: a tempo change halfway, a note on a second track and
// a meta event that must not reach the instrument.
juce::File writeTwoTempoMidiFile(const juce::File& file)
{
    constexpr int ticksPerQuarter = 96;
    // The tempo changes stand in a track of their own, so the loader has to apply them to the
    // notes in the other tracks.
    juce::MidiMessageSequence tempoTrack;
    tempoTrack.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0);  // 120 bpm: 0.5 s per beat
    tempoTrack.addEvent(juce::MidiMessage::tempoMetaEvent(250000), 48); // 240 bpm from beat 0.5 (0.25 s)
    tempoTrack.addEvent(juce::MidiMessage::textMetaEvent(3, "tempo"), 0);

    juce::MidiMessageSequence notes;
    notes.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 90), 0);
    notes.addEvent(juce::MidiMessage::noteOn(2, 64, (juce::uint8) 90), 48);
    notes.addEvent(juce::MidiMessage::noteOff(2, 64), 96); // 0.25 s + half a beat at 240 = 0.375 s
    notes.addEvent(juce::MidiMessage::noteOff(1, 60), 96);

    juce::MidiMessageSequence control;
    // Same tick as the second note-on but in a later track, which makes the order of simultaneous
    // events visible.
    control.addEvent(juce::MidiMessage::controllerEvent(1, 1, 64), 48);

    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote(ticksPerQuarter);
    midiFile.addTrack(tempoTrack);
    midiFile.addTrack(notes);
    midiFile.addTrack(control);

    juce::FileOutputStream stream(file);
    // EXPECT is used because ASSERT can't be used in a function that returns a value. The stream
    // closes when the function returns, so the data is on disk before the caller loads the file.
    EXPECT_TRUE(stream.openedOk());
    EXPECT_TRUE(midiFile.writeTo(stream));
    return file;
}

TEST(MidiFileEvents, PlacesEventsByTheFilesTempoMapWithTracksMerged)
{
    TemporaryFolder folder;
    const auto list = loadMidiFileEvents(writeTwoTempoMidiFile(folder.file("song.mid")), 48000.0);

    ASSERT_EQ(list.events.size(), 5u); // no meta events
    struct Expected
    {
        std::int64_t position;
        bool noteOn;
        bool controller;
    };
    // Seconds times 48000: 0.25 s is sample 12000 and 0.375 s is 18000. A row with both flags
    // false stands for a note-off.
    const Expected expected[] = { { 0, true, false },
                                  { 12000, true, false },  // beat 0.5 = 0.25 s
                                  { 12000, false, true },  // same time, later track
                                  { 18000, false, false }, // 0.375 s
                                  { 18000, false, false } };
    for (size_t i = 0; i < list.events.size(); ++i)
    {
        EXPECT_EQ(list.events[i].samplePosition, expected[i].position) << i;
        EXPECT_EQ(list.events[i].message.isNoteOn(), expected[i].noteOn) << i;
        EXPECT_EQ(list.events[i].message.isController(), expected[i].controller) << i;
        EXPECT_FALSE(list.events[i].message.isMetaEvent()) << i;
    }
    EXPECT_EQ(list.endSample, 18000);
}

TEST(MidiFileEvents, RejectsMissingAndForeignFiles)
{
    TemporaryFolder folder;
    // One file has content that isn't MIDI and the other has no bytes at all; both must give the
    // same message.
    folder.file("notes.txt").replaceWithText("C3 E3 G3\n");
    folder.file("empty.mid").create();

    const std::pair<juce::File, const char*> cases[] = {
        { folder.file("absent.mid"), "no such file" },
        { folder.folder, "it is a folder" },
        { folder.file("notes.txt"), "is not a standard MIDI file" },
        { folder.file("empty.mid"), "is not a standard MIDI file" },
    };
    for (const auto& [file, messagePart] : cases)
    {
        try
        {
            loadMidiFileEvents(file, 48000.0);
            // Records the failure without leaving the loop, so the remaining files are still
            // tried.
            ADD_FAILURE() << file.getFileName() << " accepted";
        }
        catch (const RenderError& error)
        {
            EXPECT_NE(std::string(error.what()).find(messagePart), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace zt::render

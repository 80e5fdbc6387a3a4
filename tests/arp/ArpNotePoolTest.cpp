// What the held keys do to the pattern: release, latch, retrigger, switching off, other messages.
#include "ArpHarness.h"

#include <gtest/gtest.h>

namespace zt::test
{
namespace
{
// 120 BPM, sixteenths: a step every 6000 samples from the first note.
ArpHarness freeAt120()
{
    ArpHarness h;
    h.host.reportsTempo = true;
    return h;
}

std::vector<int> notesBetween(const ArpHarness& h, int64_t from, int64_t to)
{
    std::vector<int> notes;
    for (const auto& e : h.events)
        if (e.on && e.sample >= from && e.sample < to)
            notes.push_back(e.note);
    return notes;
}

// Latch on, C and E played at sample 0 and let go at `releasedAt`.
ArpHarness latchedChord(int64_t releasedAt)
{
    auto h = freeAt120();
    h.settings.latch = true;
    for (int note : { 60, 64 })
    {
        h.press(0, note);
        h.release(releasedAt, note);
    }
    return h;
}
} // namespace

TEST(ArpNotePool, ReleasedKeysLeaveThePatternButTheirNotesStillEnd)
{
    auto h = freeAt120();
    h.press(0, 60);
    h.press(0, 64);
    h.release(13000, 64); // after the step at 12000 started 60 ... pattern 60 64 60
    h.release(19000, 60); // after the step at 18000 started 60
    h.runUntil(40000, 512);

    EXPECT_EQ(h.onNotes(), (std::vector<int> { 60, 64, 60, 60 }));
    // The last note ends at its gate although the pool is empty by then.
    EXPECT_NEAR((double) h.offAfter(60, 18000), 18000 + 3600, 1.0);
    EXPECT_TRUE(h.arp.sounding.empty());
    EXPECT_TRUE(h.arp.offs.empty());
}

TEST(ArpNotePool, KeyPressedTwiceAppearsOnceInThePattern)
{
    auto h = freeAt120();
    h.press(0, 60);
    h.press(0, 64);
    h.press(100, 60);
    h.runUntil(4 * 6000 - 1, 512);
    EXPECT_EQ(h.onNotes(), (std::vector<int> { 60, 64, 60, 64 }));
    EXPECT_EQ(h.arp.pool, (std::vector<int> { 60, 64 }));
}

TEST(ArpNotePool, VelocityZeroNoteOnReleases)
{
    auto h = freeAt120();
    h.press(0, 60);
    h.send(3000, juce::MidiMessage::noteOn(1, 60, (juce::uint8) 0));
    h.runUntil(20000, 512);
    EXPECT_EQ(h.onNotes(), (std::vector<int> { 60 }));
}

TEST(ArpNotePool, LatchKeepsThePatternAndANewChordReplacesIt)
{
    auto h = latchedChord(3000);
    // Steps 1..3 still play the latched chord. A key pressed while none are held starts anew.
    h.press(21000, 67);
    h.press(21500, 72); // pressed while 67 is held: joins the new chord
    h.runUntil(42000, 512);

    EXPECT_EQ(notesBetween(h, 0, 24000), (std::vector<int> { 60, 64, 60, 64 }));
    EXPECT_EQ(notesBetween(h, 24000, 42000), (std::vector<int> { 67, 72, 67 }));
}

TEST(ArpNotePool, LatchSwitchedOffKeepsLatchedNotesUntilPlayedAgain)
{
    auto h = latchedChord(1000);
    h.runUntil(12000, 512);

    h.settings.latch = false;
    h.runUntil(24000, 512);
    EXPECT_EQ(notesBetween(h, 12000, 24000), (std::vector<int> { 60, 64 }));

    // Pressing and releasing 64 with latch off takes it out of the pool; 60 stays latched.
    h.press(25000, 64);
    h.release(26000, 64);
    h.runUntil(48000, 512);
    EXPECT_EQ(notesBetween(h, 30000, 48000), (std::vector<int> { 60, 60, 60 }));
}

TEST(ArpNotePool, SameNoteOnConsecutiveStepsIsStruckAgain)
{
    // With swing the odd step's gate reaches past the next step: the still sounding note is ended
    // and started again at the same sample, in that order.
    auto h = freeAt120();
    h.settings.gate = 1.0f;
    h.settings.swing = 1.0f;
    h.press(0, 60);
    h.runUntil(12001, 512);

    // Step 1 at 8000 sounds until 8000 + 5880; step 2 at 12000 strikes it again.
    std::vector<std::pair<int64_t, bool>> at12000;
    for (const auto& e : h.events)
        if (e.sample == 12000)
            at12000.emplace_back(e.sample, e.on);
    ASSERT_EQ(at12000.size(), 2u);
    EXPECT_FALSE(at12000[0].second);
    EXPECT_TRUE(at12000[1].second);
    // Its earlier end was cancelled, not left to cut the new note short.
    EXPECT_EQ(h.arp.offs.size(), 1u);
    EXPECT_EQ(h.arp.sounding, (std::vector<int> { 60 }));
    h.runUntil(20000, 512);
    EXPECT_NEAR((double) h.offAfter(60, 12001), 12000 + 5880, 1.0);
}

TEST(ArpNotePool, SwitchingOffEndsEverySoundingNoteAndPassesMidiAgain)
{
    auto h = freeAt120();
    h.settings.gate = 0.98f;
    h.settings.mode = 5; // chord: three notes sounding at once
    h.press(0, 60);
    h.press(0, 64);
    h.press(0, 67);
    h.runUntil(6100, 6100);
    ASSERT_EQ(h.arp.sounding.size(), 3u);

    h.settings.on = false;
    h.press(6200, 50);
    h.runBlock(512);
    std::vector<std::pair<int, bool>> block;
    for (const auto& e : h.blockEvents)
        block.emplace_back(e.note, e.on);
    // Ends at sample 0 first, then the played note untouched at its own position.
    const std::vector<std::pair<int, bool>> expected { { 60, false }, { 64, false }, { 67, false }, { 50, true } };
    EXPECT_EQ(block, expected);
    EXPECT_EQ(h.blockEvents[0].sample, 0);
    EXPECT_EQ(h.blockEvents[3].sample, 100);
    EXPECT_TRUE(h.arp.sounding.empty());
    EXPECT_TRUE(h.arp.pool.empty());

    // Later blocks pass the MIDI through as it came, channel and velocity included.
    h.send(7000, juce::MidiMessage::noteOn(5, 52, (juce::uint8) 33));
    h.runBlock(512);
    ASSERT_EQ(h.blockEvents.size(), 1u);
    EXPECT_EQ(h.blockEvents[0].channel, 5);
    EXPECT_EQ(h.blockEvents[0].velocity, 33);

    // Keys held while off are not in the pool once it is switched back on.
    const auto eventsBefore = h.events.size();
    h.settings.on = true;
    h.runUntil(30000, 512);
    EXPECT_EQ(h.events.size(), eventsBefore);
}

TEST(ArpNotePool, OtherMessagesPassAtTheirPositions)
{
    auto h = freeAt120();
    h.send(50, juce::MidiMessage::controllerEvent(1, 1, 64));
    h.send(70, juce::MidiMessage::pitchWheel(2, 9000));
    h.press(60, 60);
    h.runUntil(512, 512);
    ASSERT_EQ(h.otherMessages.size(), 2u);
    EXPECT_EQ(h.otherMessages[0].first, 50);
    EXPECT_TRUE(h.otherMessages[0].second.isControllerOfType(1));
    EXPECT_EQ(h.otherMessages[1].first, 70);
    EXPECT_TRUE(h.otherMessages[1].second.isPitchWheel());
    EXPECT_EQ(h.onSamples(), (std::vector<int64_t> { 60 }));
}

TEST(ArpNotePool, NoteOffPositionedPastTheBlockStillReleases)
{
    // A host may hand over an event stamped at or beyond the block's end; the key must not stay
    // in the pool for ever.
    Arpeggiator arp;
    arp.prepare(48000.0);
    ArpSettings settings;
    settings.on = true;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 90), 0);
    arp.process(midi, 256, settings, false, false, 0.0, false, 0.0);
    midi.clear();
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 300);
    arp.process(midi, 256, settings, false, false, 0.0, false, 0.0);
    EXPECT_TRUE(arp.pool.empty());
    EXPECT_TRUE(arp.held.empty());
}

TEST(ArpNotePool, ReleaseOfAKeyNeverTakenInPassesThroughAndOnlyThat)
{
    auto h = freeAt120();
    h.press(0, 60);
    h.release(7000, 72); // pressed before the arpeggiator was on
    h.release(9000, 60); // taken in: its release stays with the arpeggiator
    h.runUntil(12000, 512);

    EXPECT_EQ(h.offAfter(72, 0), 7000);
    EXPECT_EQ(h.onNotes(), (std::vector<int> { 60, 60 }));
    // 60's only note-offs are the ends of its own steps, never the key's release at 9000.
    for (const auto& e : h.events)
        if (!e.on && e.note == 60)
        {
            EXPECT_NE(e.sample, 9000);
        }
}

} // namespace zt::test

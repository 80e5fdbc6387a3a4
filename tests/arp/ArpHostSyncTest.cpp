// Following the host: the beat grid while the transport plays, and what a stop, a start or a
// jump of the song position does to the notes that sound.
#include "ArpHarness.h"

#include <gtest/gtest.h>

namespace zt::test
{
namespace
{
// Host at 120 BPM and 48 kHz, transport playing from beat 0: a sixteenth every 6000 samples.
ArpHarness playingHost()
{
    ArpHarness h;
    h.host.reportsTempo = true;
    h.host.playing = true;
    h.host.reportsBeat = true;
    h.settings.gate = 0.98f; // keeps a note sounding almost all the time
    return h;
}

void pressChord(ArpHarness& h, int64_t sample)
{
    for (int note : { 60, 64, 67 })
        h.press(sample, note);
}

std::vector<ArpEvent> eventsAt(const ArpHarness& h, int64_t sample)
{
    std::vector<ArpEvent> found;
    for (const auto& e : h.events)
        if (e.sample == sample)
            found.push_back(e);
    return found;
}
} // namespace

TEST(ArpHostSync, SyncedOnlyWhilePlayingWithABeatPosition)
{
    struct Case
    {
        bool playing;
        bool reportsBeat;
        bool synced;
    };
    for (const Case c : { Case { true, true, true }, Case { true, false, false }, Case { false, true, false },
                          Case { false, false, false } })
    {
        ArpHarness h;
        h.host.playing = c.playing;
        h.host.reportsBeat = c.reportsBeat;
        h.runBlock(64);
        EXPECT_EQ(h.arp.synced, c.synced) << c.playing << c.reportsBeat;
    }
}

TEST(ArpHostSync, StepsSitOnTheHostGridAndThePatternFollowsTheSongPosition)
{
    auto h = playingHost();
    pressChord(h, 1000); // no restart while synced: the next grid step plays
    h.runUntil(24001, 512);
    EXPECT_EQ(h.onSamples(), (std::vector<int64_t> { 6000, 12000, 18000, 24000 }));
    EXPECT_EQ(h.onNotes(), (std::vector<int> { 64, 67, 60, 64 }));
}

TEST(ArpHostSync, StartingMidSongPicksThePatternPositionOfThatBeat)
{
    struct Case
    {
        const char* name;
        double beatAtStart;
        float swing;
        std::vector<int64_t> onSamples;
        std::vector<int> onNotes;
    };
    const Case cases[] = {
        // The first grid step is beat 1.25, step index 5: pool[5 mod 3].
        { "mid-song", 1.1, 0.0f, { 3600, 9600, 15600 }, { 67, 60, 64 } },
        // A count-in before beat 0: step -2 plays pool[1], swing delays odd step -1 as well.
        { "count-in with swing", -0.5, 1.0f, { 0, 8000, 12000, 20000 }, { 64, 67, 60, 64 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto h = playingHost();
        h.settings.gate = 0.3f;
        h.settings.swing = c.swing;
        h.host.beatOrigin = c.beatAtStart;
        pressChord(h, 0);
        h.runUntil(21000, 512);
        EXPECT_EQ(h.onSamples(), c.onSamples);
        EXPECT_EQ(h.onNotes(), c.onNotes);
    }
}

TEST(ArpHostSync, TransportStopEndsNotesAndContinuesFree)
{
    auto h = playingHost();
    h.press(0, 60);
    h.press(0, 64);
    h.runUntil(20000, 1000); // the step at 18000 still sounds 64
    ASSERT_EQ(h.arp.sounding, (std::vector<int> { 64 }));

    h.host.playing = false;
    h.runUntil(32000, 1000);
    const auto atStop = eventsAt(h, 20000);
    // The sounding note ends first; the free clock then resumes from where it last stood
    // (beat 0, never advanced while synced), so its step 0 falls on that same sample.
    ASSERT_EQ(atStop.size(), 2u);
    EXPECT_FALSE(atStop[0].on);
    EXPECT_EQ(atStop[0].note, 64);
    EXPECT_TRUE(atStop[1].on);
    EXPECT_EQ(atStop[1].note, 60);
    EXPECT_FALSE(h.arp.synced);
    EXPECT_DOUBLE_EQ(h.arp.lastHostBeat, -1.0);
    ASSERT_FALSE(eventsAt(h, 26000).empty());
    EXPECT_EQ(eventsAt(h, 26000).back().note, 64);
}

TEST(ArpHostSync, TransportStartEndsFreeNotesAndLocksToTheGrid)
{
    auto h = playingHost();
    h.host.playing = false;
    h.press(100, 60);
    h.press(100, 64);
    h.runUntil(3000, 1000); // free step 0 at 100 sounds 60
    ASSERT_EQ(h.arp.sounding, (std::vector<int> { 60 }));

    h.host.playing = true;
    h.host.beatOrigin = 0.5 - 3000.0 / 24000.0; // beat 0.5 at the block that starts playing
    h.runUntil(10000, 1000);
    const auto atStart = eventsAt(h, 3000);
    ASSERT_EQ(atStart.size(), 2u);
    EXPECT_FALSE(atStart[0].on); // the free note ends
    EXPECT_EQ(atStart[0].note, 60);
    EXPECT_EQ(atStart[1].note, 60); // grid step 2 plays pool[2 mod 2]
    EXPECT_TRUE(atStart[1].on);
    EXPECT_EQ(eventsAt(h, 9000).back().note, 64);
}

TEST(ArpHostSync, PositionJumpBeyondFourSamplesEndsSoundingNotes)
{
    const double samplesPerBeat = 24000.0;
    struct Case
    {
        const char* name;
        double jumpBeats;
        bool flushes;
    };
    const Case cases[] = { { "three samples late", 3.0 / samplesPerBeat, false },
                           { "three samples early", -3.0 / samplesPerBeat, false },
                           { "five samples late", 5.0 / samplesPerBeat, true },
                           { "loop back half a beat", -0.5, true },
                           { "locate eight beats on", 8.0, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto h = playingHost();
        pressChord(h, 0);
        h.runUntil(13000, 1000); // 67 from the step at 12000 sounds
        ASSERT_EQ(h.arp.sounding, (std::vector<int> { 67 }));

        h.host.beatOrigin += c.jumpBeats;
        h.runBlock(1000);
        const bool endedAtBlockStart = !eventsAt(h, 13000).empty();
        EXPECT_EQ(endedAtBlockStart, c.flushes);
        EXPECT_EQ(h.arp.sounding.empty(), c.flushes);
    }
}

TEST(ArpHostSync, AfterALocateThePatternFollowsTheNewPosition)
{
    auto h = playingHost();
    pressChord(h, 0);
    h.runUntil(13000, 1000);
    h.host.beatOrigin += 8.0; // beat 8.5417 at sample 13000: next step index 35, at sample 18000
    h.runUntil(19000, 1000);
    ASSERT_FALSE(eventsAt(h, 18000).empty());
    EXPECT_EQ(eventsAt(h, 18000).back().note, 67);
    EXPECT_TRUE(eventsAt(h, 18000).back().on);
}

} // namespace zt::test

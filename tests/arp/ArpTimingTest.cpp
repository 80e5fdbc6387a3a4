// Step timing of the free-running clock: step length, gate, swing, restarts and block sizes.
#include "ArpHarness.h"

#include <gtest/gtest.h>

namespace zt::test
{
namespace
{
constexpr int rateSixteenth = 3;
constexpr int rateEighth = 1;

// 120 BPM at 48 kHz: one beat is 24000 samples, a sixteenth step 6000.
ArpHarness freeAt120()
{
    ArpHarness h;
    h.host.reportsTempo = true;
    h.host.bpm = 120.0;
    h.settings.rate = rateSixteenth;
    return h;
}

// A note-off computed from a beat difference may land one sample early through rounding.
void expectOffNear(int64_t actual, int64_t expected)
{
    EXPECT_GE(actual, expected - 1);
    EXPECT_LE(actual, expected);
}
} // namespace

TEST(ArpTiming, FirstNoteStartsTheFreeClockOnItsOwnSample)
{
    for (int blockSize : { 512, 4096, 20000 })
    {
        SCOPED_TRACE(blockSize);
        auto h = freeAt120();
        h.press(100, 60);
        h.runUntil(20000, blockSize);

        EXPECT_EQ(h.onSamples(), (std::vector<int64_t> { 100, 6100, 12100, 18100 }));
        expectOffNear(h.offAfter(60, 100), 3700);
        expectOffNear(h.offAfter(60, 6100), 9700);
    }
}

TEST(ArpTiming, PanelTempoAppliesWithoutAHostTempo)
{
    for (double hostBpm : { 0.0, 1.0, 150.0 })
    {
        SCOPED_TRACE(hostBpm);
        ArpHarness h;
        h.settings.bpm = 60.0f; // one beat = 48000 samples, a sixteenth 12000
        h.host.reportsTempo = hostBpm > 0.0;
        h.host.bpm = hostBpm;
        h.press(0, 60);
        h.runUntil(30000, 512);

        const int64_t expectedStep = hostBpm > 1.0 ? 4800 : 12000;
        ASSERT_GE(h.onSamples().size(), 2u);
        EXPECT_EQ(h.onSamples()[1], expectedStep);
        EXPECT_DOUBLE_EQ(h.arp.bpm, hostBpm > 1.0 ? hostBpm : 60.0);
        EXPECT_FALSE(h.arp.synced);
    }
}

TEST(ArpTiming, EveryRateGivesItsStepLength)
{
    const double quarters[] = { 1.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125, 1.5, 0.75, 2.0, 4.0 };
    for (int rate = 0; rate < 10; ++rate)
    {
        SCOPED_TRACE(rate);
        auto h = freeAt120();
        h.settings.rate = rate;
        h.press(0, 60);
        h.runUntil((int64_t) (24000 * quarters[rate] * 2) + 1, 4096);
        ASSERT_EQ(h.onSamples().size(), 3u);
        EXPECT_EQ(h.onSamples()[1], (int64_t) std::llround(24000 * quarters[rate]));
    }
}

TEST(ArpTiming, SwingDelaysOnlyOddStepsByAThirdOfAStep)
{
    auto h = freeAt120();
    h.settings.rate = rateEighth; // 12000 samples per step
    h.settings.swing = 1.0f;
    h.press(100, 60);
    h.runUntil(50000, 512);

    EXPECT_EQ(h.onSamples(), (std::vector<int64_t> { 100, 16100, 24100, 40100, 48100 }));
}

TEST(ArpTiming, GateIsClampedToItsRange)
{
    struct Case
    {
        float gate;
        int64_t length; // samples from note-on to note-off, 6000 per step
    };
    const Case cases[] = { { 0.0f, 300 },   { 0.03f, 300 }, { 0.05f, 300 }, { 0.5f, 3000 },
                           { 0.98f, 5880 }, { 1.0f, 5880 }, { 2.0f, 5880 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gate);
        auto h = freeAt120();
        h.settings.gate = c.gate;
        h.press(0, 60);
        h.runUntil(12000, 512);

        ASSERT_EQ(h.onSamples(), (std::vector<int64_t> { 0, 6000 }));
        expectOffNear(h.offAfter(60, 0), c.length);
        // The longest gate still ends the note before the next step starts it again.
        EXPECT_LT(h.offAfter(60, 0), 6000);
    }
}

TEST(ArpTiming, ClockRestartsOnlyWhenThePoolWasEmpty)
{
    auto h = freeAt120();
    h.press(100, 60);
    h.release(30000, 60);
    // The pool is empty again: the next note restarts the clock on its own sample.
    h.press(40000, 64);
    // Played into a non-empty pool: joins the running pattern on the next step.
    h.press(41000, 67);
    h.runUntil(60000, 512);

    EXPECT_EQ(h.onSamples(), (std::vector<int64_t> { 100, 6100, 12100, 18100, 24100, 40000, 46000, 52000, 58000 }));
    EXPECT_EQ(h.onNotes(), (std::vector<int> { 60, 60, 60, 60, 60, 64, 67, 64, 67 }));
}

TEST(ArpTiming, NoteReleasedBeforeItsGateEndsStillEndsOnTimeAfterARestart)
{
    // The pool empties while the last step still sounds; a new chord within the gate restarts
    // the clock, and the old note must keep its own end instead of hanging on.
    auto h = freeAt120();
    h.settings.gate = 0.9f; // 5400 samples
    h.press(0, 60);
    h.release(7000, 60); // the step at 6000 sounds until about 11400
    h.press(9000, 64);   // next block, pool empty: restart at 9000
    h.runUntil(20000, 1000);

    expectOffNear(h.offAfter(60, 6000), 11400);
    EXPECT_EQ(h.onSamples(), (std::vector<int64_t> { 0, 6000, 9000, 15000 }));
}

TEST(ArpTiming, BlockSizeDoesNotMoveAnyEvent)
{
    // A busy script: a chord over two octaves with swing, notes leaving and joining, at a gate
    // whose ends fall between samples, so that no event sits on a rounding edge. (The pool never
    // empties: a restart happens on a block's first note, which does depend on the blocks.)
    auto runWith = [](int blockSize)
    {
        auto h = freeAt120();
        h.settings.octaves = 2;
        h.settings.swing = 0.4f;
        h.settings.gate = 0.6131f;
        h.settings.mode = 2;
        h.press(777, 60);
        h.press(777, 67);
        h.press(5000, 64);
        h.release(26000, 67);
        h.press(49321, 62);
        h.release(50001, 60);
        h.release(50001, 64);
        h.runUntil(90000, blockSize);
        return h.events;
    };

    const auto reference = runWith(90000);
    ASSERT_GT(reference.size(), 20u);
    for (int blockSize : { 1, 64, 333, 512, 4096 })
    {
        SCOPED_TRACE(blockSize);
        const auto events = runWith(blockSize);
        ASSERT_EQ(events.size(), reference.size());
        for (size_t i = 0; i < events.size(); ++i)
        {
            EXPECT_EQ(events[i].sample, reference[i].sample) << "event " << i;
            EXPECT_EQ(events[i].note, reference[i].note) << "event " << i;
            EXPECT_EQ(events[i].on, reference[i].on) << "event " << i;
        }
    }
}

TEST(ArpTiming, StepsFollowTheSampleRate)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE(rate);
        ArpHarness h(rate);
        h.host.reportsTempo = true;
        h.host.bpm = 120.0;
        h.press(10, 60);
        h.runUntil((int64_t) rate, 512);
        // A sixteenth at 120 BPM is an eighth of a second.
        ASSERT_GE(h.onSamples().size(), 2u);
        EXPECT_EQ(h.onSamples()[1], 10 + (int64_t) (rate / 8));
    }
}

} // namespace zt::test

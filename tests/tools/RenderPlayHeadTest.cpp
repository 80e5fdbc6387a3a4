/*
 * Checks what the render reports while it runs: the transport position given to the plugin and the
 * progress line shown to the user. The play head is told the start sample of a block and then
 * derives tempo, beats, bar start and time from it. The progress bar writes to a stream, here a
 * string, so its redraws can be counted.
 */
#include "render/ProgressBar.h"
#include "render/RenderPlayHead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace zt::render
{
namespace
{

TEST(RenderPlayHead, PlayingTransportCountsBeatsFromTheFirstSample)
{
    RenderPlayHead playHead(48000.0, 90.0, true);

    struct Case
    {
        std::int64_t sample;
        double beats;
        double lastBarStart;
    };
    // At 90 bpm a beat lasts 2/3 s = 32000 samples.
    const Case cases[] = { { 0, 0.0, 0.0 }, { 16000, 0.5, 0.0 }, { 128000, 4.0, 4.0 }, { 200000, 6.25, 4.0 } };
    for (const auto& c : cases)
    {
        playHead.setBlockStart(c.sample);
        const auto position = playHead.getPosition();
        ASSERT_TRUE(position.hasValue());
        EXPECT_TRUE(position->getIsPlaying());
        EXPECT_EQ(*position->getBpm(), 90.0);
        EXPECT_NEAR(*position->getPpqPosition(), c.beats, 1.0e-9) << c.sample;
        EXPECT_NEAR(*position->getPpqPositionOfLastBarStart(), c.lastBarStart, 1.0e-9) << c.sample;
        EXPECT_EQ(*position->getTimeInSamples(), c.sample);
        EXPECT_NEAR(*position->getTimeInSeconds(), (double) c.sample / 48000.0, 1.0e-12);
    }
}

TEST(RenderPlayHead, PlayWithoutTempoUsesTheDocumentedDefault)
{
    RenderPlayHead playHead(44100.0, std::nullopt, true);
    playHead.setBlockStart(22050);
    const auto position = playHead.getPosition();
    EXPECT_EQ(*position->getBpm(), RenderPlayHead::tempoWhenPlayingWithoutBpm);
    // Sample 22050 at 44100 Hz is half a second. The expected beats use the class's own constant,
    // so the test follows if the default tempo changes.
    EXPECT_NEAR(*position->getPpqPosition(), 0.5 * RenderPlayHead::tempoWhenPlayingWithoutBpm / 60.0, 1.0e-9);
}

TEST(RenderPlayHead, StoppedTransportReportsNoPositionAndTempoOnlyWhenGiven)
{
    for (const auto bpm : { std::optional<double> {}, std::optional<double> { 133.0 } })
    {
        RenderPlayHead playHead(48000.0, bpm, false);
        // A start well past zero shows that the position is missing because the transport is
        // stopped, not because nothing has been rendered yet.
        playHead.setBlockStart(96000);
        const auto position = playHead.getPosition();
        ASSERT_TRUE(position.hasValue());
        EXPECT_FALSE(position->getIsPlaying());
        EXPECT_FALSE(position->getPpqPosition().hasValue());
        EXPECT_FALSE(position->getTimeInSamples().hasValue());
        EXPECT_EQ(position->getBpm().hasValue(), bpm.has_value());
        // Without a tempo the optional is empty, and reading it would be undefined.
        if (bpm)
        {
            EXPECT_EQ(*position->getBpm(), *bpm);
        }
    }
}

TEST(ProgressBar, RedrawsOnlyWhenThePercentageMovesAndEndsTheLine)
{
    std::ostringstream out;
    // 1000 samples at 100 per second make 10 s, and one percent is 10 samples. That is why 9 still
    // counts as 0% and 504 as 50%.
    ProgressBar bar(out, 1000, 100.0);
    bar.update(0);
    bar.update(1);   // still 0%
    bar.update(9);   // still 0%
    bar.update(500); // 50%
    bar.update(504); // still 50%
    // Taken before finish(), so the count below covers only the updates. Each redraw returns to
    // the start of the line with '\r', once for 0% and once for 50%.
    const auto drawn = out.str();
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\r'), 2);
    EXPECT_NE(drawn.find(" 50%"), std::string::npos);
    EXPECT_NE(drawn.find("5.0 s / 10.0 s"), std::string::npos);

    // The last update stood at 50%, yet finish() has to draw the full bar and end the line so that
    // later output starts on a new one.
    bar.finish();
    const auto text = out.str();
    EXPECT_NE(text.find("[########################################] 100%"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

} // namespace
} // namespace zt::render

// A host that breaks its side of the contract, met by the processor itself: blocks before
// prepareToPlay, blocks longer than announced, empty blocks, and a prepare at a new rate and
// block size between runs. Each plays or stays silent, but never breaks the instrument.
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct Played
{
    // Once a sample is infinite or not a number this stays false for the rest of the run.
    bool finite = true;
    float peak = 0.0f;
};

// Presses a three-note chord in the middle of the first block and never releases it, so the keys
// are still down when a later call on the same processor begins.
Played playChord(ZTProcessor& proc, int channels, int blockSize, int blocks)
{
    Played played;
    juce::AudioBuffer<float> buffer(channels, blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        // With one-sample and empty blocks, blockSize / 2 is 0. In an empty block the chord then
        // lies at the block's very end.
        if (b == 0)
            for (int note : { 48, 52, 55 })
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), blockSize / 2);
        buffer.clear();
        proc.processBlock(buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                // Kept apart from the peak because std::max(peak, NaN) returns the old peak, so a
                // NaN would go unnoticed there.
                played.finite = played.finite && std::isfinite(buffer.getSample(ch, i));
                played.peak = std::max(played.peak, std::abs(buffer.getSample(ch, i)));
            }
    }
    return played;
}

// Called right after construction, so the bus is as wide as the buffers playChord makes. It
// returns void because ASSERT_TRUE requires that.
void useOutput(ZTProcessor& proc, int channels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add(channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    ASSERT_TRUE(proc.setBusesLayout(layout));
}

class HostContract : public testing::TestWithParam<int> // output channels
{
};

TEST_P(HostContract, BlocksBeforePrepareToPlaySound)
{
    ZTProcessor proc;
    useOutput(proc, GetParam());
    const auto played = playChord(proc, GetParam(), 512, 20);
    EXPECT_TRUE(played.finite);
    EXPECT_GT(played.peak, 1.0e-3f) << "an unprepared instrument plays at its constructed rate";
}

TEST_P(HostContract, BlocksLongerThanAnnouncedAndEmptyBlocksSound)
{
    ZTProcessor proc;
    useOutput(proc, GetParam());
    proc.prepareToPlay(48000.0, 64);
    // No samples are inspected here, so finite stays true by itself; the point is that the calls
    // return and leave the processor able to play the next run.
    EXPECT_TRUE(playChord(proc, GetParam(), 0, 3).finite);
    const auto longer = playChord(proc, GetParam(), 8192, 4); // 128 times what was announced
    EXPECT_TRUE(longer.finite);
    EXPECT_GT(longer.peak, 1.0e-3f);
    EXPECT_TRUE(playChord(proc, GetParam(), 64, 20).finite);
}

TEST_P(HostContract, RateAndBlockSizeChangesBetweenRuns)
{
    ZTProcessor proc;
    useOutput(proc, GetParam());
    struct Run
    {
        double sampleRate;
        int blockSize;
    };
    // One processor goes through all four runs, so state or buffers sized for one run meet the
    // next: from blocks of 4096 down to 1, then up to 333.
    for (const auto run : { Run { 192000.0, 4096 }, Run { 22050.0, 1 }, Run { 44100.0, 333 }, Run { 96000.0, 64 } })
    {
        proc.releaseResources();
        proc.prepareToPlay(run.sampleRate, run.blockSize);
        // About 0.2 s at each rate, since the chord needs time to rise: 9 blocks of 4096 at 192
        // kHz, 4410 blocks of one sample at 22.05 kHz.
        const auto played =
            playChord(proc, GetParam(), run.blockSize, juce::jmax(4, (int) (0.2 * run.sampleRate) / run.blockSize));
        EXPECT_TRUE(played.finite) << run.sampleRate;
        EXPECT_GT(played.peak, 1.0e-3f) << run.sampleRate;
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, HostContract, testing::Values(1, 2),
                         [](const auto& info)
                         { return info.param == 1 ? std::string("mono") : std::string("stereo"); });

} // namespace

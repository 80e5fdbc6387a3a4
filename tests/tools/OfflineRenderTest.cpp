/*
 * Checks that the offline renderer feeds a processor block by block, puts events on their exact
 * samples, ends tails at the right sample and leaves nothing behind when stopped. Small processors
 * take the place of the instrument: the renderer advances the play head and calls processBlock,
 * the processor records what it got, and WavOutput takes the audio. The play head must be set on
 * the processor before rendering, as processBlock dereferences it. The file is read back only
 * after commit and after the output has gone out of scope.
 */
#include "render/OfflineRender.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

namespace zt::render
{
namespace
{

using testing::TemporaryFolder;

// Stands in for the instrument: records what a host hands it and writes a marker into the left
// channel at every note-on, so the written file shows where each event landed.
class RecordingProcessor : public juce::AudioProcessor
{
public:
    // Stereo out and no input, matching the two channels given to WavOutput in these tests.
    RecordingProcessor() : AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    // Counted from the start of the render, not of the block, so the list can be compared directly
    // with the positions sent in.
    std::vector<std::int64_t> eventSamples;
    std::vector<int> blockLengths;

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const auto position = getPlayHead()->getPosition();
        const std::int64_t blockStart = *position->getTimeInSamples();
        // Compared before this block is added to the count, so a play head that is moved too late,
        // too early or by the wrong length shows up at once.
        EXPECT_EQ(blockStart, totalRendered) << "play head out of step with the rendered samples";

        for (const auto metadata : midi)
        {
            eventSamples.push_back(blockStart + metadata.samplePosition);
            // An event placed past the end of its block is still recorded above but must not be
            // written outside the buffer.
            if (metadata.samplePosition < buffer.getNumSamples())
                buffer.setSample(0, metadata.samplePosition, (float) metadata.getMessage().getNoteNumber() / 128.0f);
        }
        blockLengths.push_back(buffer.getNumSamples());
        totalRendered += buffer.getNumSamples();
    }

    const juce::String getName() const override { return "recorder"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

private:
    // Nothing resets this, not even prepareToPlay, so a processor serves for one render only.
    std::int64_t totalRendered = 0;
};

TEST(OfflineRender, LengthIsTheEndOfTheEventsPlusTheRelease)
{
    EventList list;
    list.endSample = 18000;
    // 18000 + 0.25 * 48000 = 30000.
    EXPECT_EQ(renderLength(list, 0.25, 48000.0), 30000);
    EXPECT_EQ(renderLength(list, 0.0, 48000.0), 18000);
}

TEST(OfflineRender, EventsLandOnTheirSamplesAcrossBlocks)
{
    TemporaryFolder folder;
    const auto target = folder.file("markers.wav");

    EventList list;
    // Chosen around the edges of blocks of 100: 99 is the last sample of the first block, 100 and
    // 101 open the second, 250 occurs twice and 999 ends the tenth.
    const std::vector<std::int64_t> positions { 0, 99, 100, 101, 250, 250, 999 };
    // The note number grows with the index, so a marker identifies its event: the one at 999 is 26
    // / 128.
    for (size_t i = 0; i < positions.size(); ++i)
        list.events.push_back({ positions[i], juce::MidiMessage::noteOn(1, 20 + (int) i, (juce::uint8) 100) });
    list.endSample = 999;

    RecordingProcessor processor;
    RenderPlayHead playHead(48000.0, 120.0, true);
    processor.setPlayHead(&playHead);
    processor.prepareToPlay(48000.0, 100);
    std::vector<std::int64_t> progress;
    {
        // The inner scope destroys the output before the file is opened for reading.
        WavOutput output(target, 48000.0, 2, true);
        renderBlocks(processor, playHead, list, 1030, 100, output,
                     [&](std::int64_t done) { progress.push_back(done); });
        output.commit();
    }

    EXPECT_EQ(processor.eventSamples, positions);
    // 1030 = 10 * 100 + 30: the last block is cut short and not padded.
    EXPECT_EQ(processor.blockLengths, (std::vector<int> { 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 30 }));
    EXPECT_EQ(progress.back(), 1030);

    juce::WavAudioFormat wav;
    // The reader takes ownership of the stream, and the true flag has it deleted even if no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(new juce::FileInputStream(target), true));
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->lengthInSamples, 1030);
    juce::AudioBuffer<float> written(2, 1030);
    reader->read(&written, 0, 1030, 0, true, true);
    for (size_t i = 0; i < positions.size(); ++i)
    {
        // Two events at sample 250: the later marker overwrites the earlier one.
        if (positions[i] == 250 && i == 4)
            continue;
        EXPECT_FLOAT_EQ(written.getSample(0, (int) positions[i]), (float) (20 + (int) i) / 128.0f) << positions[i];
    }
    // The recorder writes only at events, so silence here also shows that the buffer arrives
    // cleared.
    EXPECT_EQ(written.getSample(0, 1), 0.0f);
}

// Sounds a steady level until a given sample, then falls silent: shows exactly where a tail that
// waits for quiet ends.
class ToneUntilProcessor : public RecordingProcessor
{
public:
    explicit ToneUntilProcessor(std::int64_t silentFrom) : silentFrom(silentFrom) {}

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        // Taken from the play head because the base class keeps its own count private and has
        // already advanced it by the time the loop runs.
        const std::int64_t blockStart = *getPlayHead()->getPosition()->getTimeInSamples();
        // Called first for its checks and records; the loop then overwrites any markers it wrote
        // on both channels.
        RecordingProcessor::processBlock(buffer, midi);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample(channel, i, blockStart + i < silentFrom ? level : 0.0f);
    }

    static constexpr float level = 1.0e-4f; // about -80 dBFS: still sounding
    // The first silent sample, counted from the start of the render.
    std::int64_t silentFrom;
};

TEST(OfflineRender, QuietTailEndsAfterTheOutputHasStayedQuietLongEnough)
{
    struct Case
    {
        const char* name;
        std::int64_t silentFrom;
        // The later of the played part's end and silentFrom, plus 100, but no more than 1000 +
        // 5000. For 5900 that is exactly 6000, and it still counts as having gone quiet.
        std::int64_t expectedLength;
        bool wentQuiet;
    };
    // Played part 1000 samples, 100 quiet samples wanted, at most 5000 samples of tail.
    const Case cases[] = {
        { "sounds past the played part", 2345, 2345 + 100, true },
        { "silent already: quiet counts only after the played part", 0, 1000 + 100, true },
        { "falls silent inside the played part", 700, 1000 + 100, true },
        { "never quiet in time: cut at the longest tail", 99999, 1000 + 5000, false },
        { "quiet just in time at the limit", 5900, 6000, true },
    };
    for (const auto& c : cases)
    {
        // The end must not be rounded to whole blocks: 2445 is 38 blocks of 64 and 13 samples
        // more. 4096 puts the played part and the start of the tail in one block.
        for (const int blockSize : { 64, 512, 4096 })
        {
            TemporaryFolder folder;
            ToneUntilProcessor processor(c.silentFrom);
            RenderPlayHead playHead(48000.0, 120.0, true);
            processor.setPlayHead(&playHead);
            EventList list;
            list.endSample = 1000;
            // The threshold, about -90 dBFS, has to lie below the level of the tone, or the tone
            // itself would count as quiet.
            const QuietTail tail { 3.16e-5f, 100, 5000 };

            QuietTailResult result;
            {
                WavOutput output(folder.file("tail.wav"), 48000.0, 2, true);
                result = renderUntilQuiet(processor, playHead, list, tail, blockSize, output, [](std::int64_t) {});
                output.commit();
            }
            EXPECT_EQ(result.samplesRendered, c.expectedLength) << c.name << ", blocks of " << blockSize;
            EXPECT_EQ(result.wentQuiet, c.wentQuiet) << c.name;
            EXPECT_EQ(testing::readWavFacts(folder.file("tail.wav")).lengthInSamples, c.expectedLength) << c.name;
        }
    }
}

TEST(OfflineRender, StoppingHalfWayLeavesNoFile)
{
    TemporaryFolder folder;
    RecordingProcessor processor;
    RenderPlayHead playHead(48000.0, 120.0, true);
    processor.setPlayHead(&playHead);

    // A type of its own, so that the test passes only if the callback's exception comes through
    // unchanged.
    struct Stop
    {
    };
    {
        WavOutput output(folder.file("out.wav"), 48000.0, 2, false);
        EXPECT_THROW(renderBlocks(processor, playHead, {}, 4800, 480, output,
                                  [](std::int64_t done)
                                  {
                                      // Reached after the second block, 2 * 480 = 960. Exactly two
                                      // recorded blocks show that progress is reported after a
                                      // block and that nothing is rendered once it throws.
                                      if (done >= 960)
                                          throw Stop {};
                                  }),
                     Stop);
    }
    EXPECT_EQ(processor.blockLengths.size(), 2u);
    // The output is destroyed without commit; neither the target nor a temporary file may remain.
    EXPECT_TRUE(folder.fileNames().isEmpty());
}

} // namespace
} // namespace zt::render

#include "render/RenderError.h"
#include "render/WavOutput.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

namespace zt::render
{
namespace
{

using testing::readWavFacts;
using testing::TemporaryFolder;

juce::AudioBuffer<float> ramp(int numSamples)
{
    juce::AudioBuffer<float> buffer(2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        buffer.setSample(0, i, (float) i / (float) numSamples - 0.5f);
        buffer.setSample(1, i, 0.25f);
    }
    return buffer;
}

TEST(WavOutput, FileAppearsOnlyOnCommitWithEverySample)
{
    for (const bool floatSamples : { false, true })
    {
        TemporaryFolder folder;
        const auto target = folder.file("out.wav");
        const auto buffer = ramp(300);
        {
            WavOutput output(target, 44100.0, 2, floatSamples);
            output.write(buffer, 300);
            output.write(buffer, 123);
            EXPECT_FALSE(target.exists()) << "visible before it is complete";
            // The hidden temporary file is listed, so the checks for leftovers below can see one.
            EXPECT_EQ(folder.fileNames().size(), 1);
            output.commit();
        }
        const auto facts = readWavFacts(target);
        ASSERT_TRUE(facts.readable);
        EXPECT_EQ(facts.lengthInSamples, 423);
        EXPECT_EQ(facts.sampleRate, 44100.0);
        EXPECT_EQ(facts.numChannels, 2);
        EXPECT_EQ(facts.bitsPerSample, floatSamples ? 32 : 24);
        EXPECT_EQ(facts.floatingPoint, floatSamples);
        EXPECT_EQ(folder.fileNames(), juce::StringArray { "out.wav" }) << "temporary file left behind";

        // The samples themselves survive the trip (24-bit keeps them to within one step).
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(new juce::FileInputStream(target), true));
        juce::AudioBuffer<float> back(2, 423);
        reader->read(&back, 0, 423, 0, true, true);
        for (int i : { 0, 150, 299, 300, 422 })
        {
            EXPECT_NEAR(back.getSample(0, i), buffer.getSample(0, i % 300), 1.0e-6) << i;
            EXPECT_NEAR(back.getSample(1, i), 0.25f, 1.0e-6) << i;
        }
    }
}

TEST(WavOutput, AbandonedOutputLeavesNoFileAndKeepsAnOlderOne)
{
    TemporaryFolder folder;
    const auto target = folder.file("out.wav");
    target.replaceWithText("an older file");
    {
        WavOutput output(target, 48000.0, 2, false);
        output.write(ramp(64), 64);
    } // never committed, as when a render stops half-way
    EXPECT_EQ(folder.fileNames(), juce::StringArray { "out.wav" });
    EXPECT_EQ(target.loadFileAsString(), "an older file");
}

TEST(WavOutput, RefusesTargetsThatCannotBeWritten)
{
    TemporaryFolder folder;
    const std::pair<juce::File, const char*> cases[] = {
        { folder.folder, "it is a folder" },
        { folder.file("missing").getChildFile("out.wav"), "does not exist" },
    };
    for (const auto& [target, messagePart] : cases)
    {
        try
        {
            WavOutput output(target, 48000.0, 2, false);
            ADD_FAILURE() << target.getFullPathName() << " accepted";
        }
        catch (const RenderError& error)
        {
            EXPECT_NE(std::string(error.what()).find(messagePart), std::string::npos) << error.what();
        }
    }
    EXPECT_TRUE(folder.fileNames().isEmpty());
}

} // namespace
} // namespace zt::render

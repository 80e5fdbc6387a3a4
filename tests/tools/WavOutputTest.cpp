/*
 * Checks the WAV writer end to end in temporary folders. The tests open a WavOutput on a target,
 * write blocks of a known ramp, and either commit or let the object go out of scope; then the
 * folder listing and the file itself are compared with what was written. The output lives in an
 * inner scope wherever leftovers are looked for, because its destructor has to run first. Content
 * is read back through JUCE's WAV reader, and the header of a float file also by walking its raw
 * chunks.
 */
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

// Channel 0 climbs from -0.5 to just under 0.5 and channel 1 holds 0.25, so swapped channels or
// shifted frames show up as wrong values.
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
            // Takes just the first 123 frames of the same buffer: the file must hold 300 + 123 =
            // 423 frames, not 600.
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
        // The reader takes ownership of the stream; the true argument deletes it as well if no
        // reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(new juce::FileInputStream(target), true));
        juce::AudioBuffer<float> back(2, 423);
        reader->read(&back, 0, 423, 0, true, true);
        // Frames 299 and 300 lie on either side of the join between the two writes. The second
        // write starts the ramp again, so frame 300 is compared with sample 0 and frame 422 with
        // sample 122.
        for (int i : { 0, 150, 299, 300, 422 })
        {
            EXPECT_NEAR(back.getSample(0, i), buffer.getSample(0, i % 300), 1.0e-6) << i;
            EXPECT_NEAR(back.getSample(1, i), 0.25f, 1.0e-6) << i;
        }
    }
}

// The chunks of a RIFF file in order: name and payload size.
std::vector<std::pair<std::string, juce::uint32>> chunksOf(const juce::File& file, juce::MemoryBlock& data)
{
    std::vector<std::pair<std::string, juce::uint32>> chunks;
    file.loadFileAsData(data);
    const auto* bytes = static_cast<const char*>(data.getData());
    // Starts after the 12 bytes of RIFF, size and WAVE. The condition needs a full 8-byte chunk
    // header, so a short tail ends the loop instead of being read.
    for (size_t position = 12; position + 8 <= data.getSize();)
    {
        const auto size = juce::ByteOrder::littleEndianInt(bytes + position + 4);
        chunks.emplace_back(std::string(bytes + position, 4), size);
        // RIFF pads an odd payload with one byte that its size field does not count: a 5-byte
        // chunk moves the position by 8 + 5 + 1 = 14.
        position += 8 + size + (size & 1);
    }
    return chunks;
}

TEST(WavOutput, FloatFilesCarryTheFormatExtensionSizeAndAFactChunk)
{
    TemporaryFolder folder;
    const auto target = folder.file("float.wav");
    {
        WavOutput output(target, 48000.0, 2, true);
        output.write(ramp(777), 777);
        output.commit();
    }
    juce::MemoryBlock data;
    const auto chunks = chunksOf(target, data);
    ASSERT_GE(chunks.size(), 3u);
    const auto* bytes = static_cast<const char*>(data.getData());

    // fmt first: IEEE float, an 18-byte chunk whose extension size is 0.
    EXPECT_EQ(chunks[0], std::make_pair(std::string("fmt "), juce::uint32(18)));
    EXPECT_EQ(juce::ByteOrder::littleEndianShort(bytes + 20), 3); // WAVE_FORMAT_IEEE_FLOAT
    EXPECT_EQ(juce::ByteOrder::littleEndianShort(bytes + 20 + 16), 0);
    // fact: the length in frames.
    EXPECT_EQ(chunks[1], std::make_pair(std::string("fact"), juce::uint32(4)));
    // 12 bytes of RIFF header, 26 of fmt chunk (8 + 18) and 8 of fact header put the frame count
    // at byte 46.
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 12 + 26 + 8), 777u);
    EXPECT_EQ(chunks.back(), std::make_pair(std::string("data"), juce::uint32(777 * 2 * 4)));
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), data.getSize() - 8) << "RIFF size";

    // The samples are still where the framework's reader finds them.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(new juce::FileInputStream(target), true));
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> read(2, 777);
    reader->read(&read, 0, 777, 0, true, true);
    const auto expected = ramp(777);
    // Compared exactly, without a tolerance, since 32-bit floats need no conversion on the way to
    // the file and back.
    for (int i = 0; i < 777; i += 111)
        EXPECT_EQ(read.getSample(0, i), expected.getSample(0, i)) << i;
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
    // The same single name as before the write: the older file stays and the temporary one is
    // gone.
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
            // Reached only if the constructor did not throw, so a refusal that came as late as
            // write or commit would fail here.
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

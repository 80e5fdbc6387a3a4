// Runs the built zo3100-render program itself, as a user would, to check what only a separate
// process shows: its exit status, what it prints and the files it leaves.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

namespace zt::render
{
namespace
{

using testing::lineCount;
using testing::readWavFacts;
using testing::TemporaryFolder;

struct ProcessResult
{
    bool started = false;
    juce::uint32 status = 0;
    std::string output;
};

ProcessResult runBinary(juce::StringArray arguments)
{
    arguments.insert(0, ZO_RENDER_BINARY);
    juce::ChildProcess process;
    ProcessResult result;
    result.started = process.start(arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    if (result.started)
    {
        result.output = process.readAllProcessOutput().toStdString();
        process.waitForProcessToFinish(60000);
        result.status = process.getExitCode();
    }
    return result;
}

TEST(RenderBinary, RendersAChordToA24BitWav)
{
    TemporaryFolder folder;
    const auto result = runBinary({ "--notes", "C3 E3 G3", "--seconds", "0.1", "--release", "0.1", "--rate", "44100",
                                    "--out", folder.file("chord.wav").getFullPathName() });
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, 0u) << result.output;

    const auto facts = readWavFacts(folder.file("chord.wav"));
    EXPECT_TRUE(facts.readable);
    EXPECT_EQ(facts.lengthInSamples, 8820);
    EXPECT_EQ(facts.sampleRate, 44100.0);
    EXPECT_EQ(facts.bitsPerSample, 24);
    EXPECT_FALSE(facts.floatingPoint);
}

TEST(RenderBinary, BadInputExitsWithStatusTwoAndOneLine)
{
    TemporaryFolder folder;
    const auto result = runBinary({ "--notes", "C3", "--set", "nope=1", "--out", folder.file("x.wav").getFullPathName() });
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, 2u);
    EXPECT_EQ(lineCount(result.output), 1) << result.output;
    EXPECT_NE(result.output.find("unknown parameter identifier 'nope'"), std::string::npos) << result.output;
    EXPECT_TRUE(folder.fileNames().isEmpty());
}

} // namespace
} // namespace zt::render

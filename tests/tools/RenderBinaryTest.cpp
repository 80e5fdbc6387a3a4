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

// When the program could not be started, status keeps its initial 0, which looks like success;
// only started tells the two apart.
struct ProcessResult
{
    bool started = false;
    juce::uint32 status = 0;
    std::string output;
};

// Puts the program's path in front of the arguments, runs it to its end and collects the outcome.
// The list is taken by value, so the caller's copy stays as it was.
ProcessResult runBinary(juce::StringArray arguments)
{
    arguments.insert(0, ZO_RENDER_BINARY);
    juce::ChildProcess process;
    ProcessResult result;
    // Both streams are captured into one text, so a line count covers errors and notes as well as
    // normal output.
    result.started = process.start(arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr);
    if (result.started)
    {
        // Read before waiting: a child that fills the pipe stalls until somebody reads it, and
        // waiting first could then use up the whole 60 seconds. The exit code is asked for last,
        // since it means something only once the process has ended.
        result.output = process.readAllProcessOutput().toStdString();
        process.waitForProcessToFinish(60000);
        result.status = process.getExitCode();
    }
    return result;
}

TEST(RenderBinary, RendersAChordToA24BitWav)
{
    TemporaryFolder folder;
    // An explicit --release makes the length predictable; without it the tail lasts as long as the
    // sound does.
    const auto result = runBinary({ "--notes", "C3 E3 G3", "--seconds", "0.1", "--release", "0.1", "--rate", "44100",
                                    "--out", folder.file("chord.wav").getFullPathName() });
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, 0u) << result.output;

    const auto facts = readWavFacts(folder.file("chord.wav"));
    EXPECT_TRUE(facts.readable);
    // 0.1 s of notes and 0.1 s of release at 44100 Hz are 4410 + 4410 samples.
    EXPECT_EQ(facts.lengthInSamples, 8820);
    EXPECT_EQ(facts.sampleRate, 44100.0);
    EXPECT_EQ(facts.bitsPerSample, 24);
    EXPECT_FALSE(facts.floatingPoint);
}

TEST(RenderBinary, BadInputExitsWithStatusTwoAndOneLine)
{
    TemporaryFolder folder;
    const auto result =
        runBinary({ "--notes", "C3", "--set", "nope=1", "--out", folder.file("x.wav").getFullPathName() });
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, 2u);
    EXPECT_EQ(lineCount(result.output), 1) << result.output;
    EXPECT_NE(result.output.find("unknown parameter identifier 'nope'"), std::string::npos) << result.output;
    // A refused command must leave nothing behind, not even an empty file at the --out path.
    EXPECT_TRUE(folder.fileNames().isEmpty());
}

TEST(RenderBinary, VersionIsTheBuildsOwn)
{
    const auto result = runBinary({ "--version" });
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.status, 0u);
    // Only the start of the line is fixed: the tool's version, then the same version for the
    // instrument. What follows inside the parentheses may vary.
    EXPECT_EQ(
        result.output.rfind(std::string("zo3100-render ") + ZO_PROJECT_VERSION + " (ZO-3100 " + ZO_PROJECT_VERSION, 0),
        0u)
        << result.output;
    EXPECT_EQ(lineCount(result.output), 1);
}

TEST(RenderBinary, ListsTheParametersAndSuggestsForAnUnknownOne)
{
    const auto listing = runBinary({ "--list-params" });
    ASSERT_TRUE(listing.started);
    EXPECT_EQ(listing.status, 0u);
    // One heading and 106 parameters, the same count the ParameterCatalogue test expects from the
    // listing function.
    EXPECT_EQ(lineCount(listing.output), 1 + 106) << listing.output;
    EXPECT_NE(listing.output.find("  7  fc          Cutoff"), std::string::npos);

    TemporaryFolder folder;
    // "Cutoff" is the display name, not the identifier, so it is refused, but the message leads to
    // fc.
    const auto unknown =
        runBinary({ "--notes", "C3", "--set", "Cutoff=0.3", "--out", folder.file("x.wav").getFullPathName() });
    EXPECT_EQ(unknown.status, 2u);
    EXPECT_NE(unknown.output.find("did you mean fc (Cutoff)"), std::string::npos) << unknown.output;
}

// The messages a user meets most, from the program itself: what it prints and its status.
TEST(RenderBinary, SaysWhatHappenedInOneLine)
{
    TemporaryFolder folder;
    const auto out = folder.file("out.wav").getFullPathName();
    const auto state = folder.file("s.state").getFullPathName();
    // Each row gives a command line, the exit status and a piece of text that has to occur
    // somewhere in the output. Rows that leave out lines expect exactly one; only the folding
    // note, printed in addition to the summary, needs two.
    const struct
    {
        juce::StringArray arguments;
        juce::uint32 status;
        std::string expected;
        int lines = 1;
    } cases[] = {
        // The folding note on standard error, then the usual summary.
        { { "--notes", "C1 E3", "--seconds", "0.05", "--release", "0.05", "--out", out },
          0,
          "zo3100-render: notes outside the keyboard (C2..B5) fold by octaves: C1 -> C2\n",
          2 },
        { { "--program", "coro sommerso", "--notes", "C3", "--seconds", "0.05", "--release", "0.05", "--set",
            "wave=Square", "--set", "fxRevOn=off", "--out", out },
          0,
          "wrote " },
        { { "--save-state", state }, 0, "saved the state to " + state.toStdString() },
        { { "--notes", "C3", "--notes", "E3", "--out", out }, 2, "zo3100-render: --notes given twice" },
        { { "--midi", folder.folder.getFullPathName(), "--out", out }, 2, "it is a folder" },
        { { "--notes", "C3", "--set", "arpRate=1/7", "--out", out },
          2,
          "'1/7' is not a choice of arpRate: 0 1/4, 1 1/8" },
    };
    // The rows run in order and share the same output path, so a later row may find the file of an
    // earlier one already there.
    for (const auto& c : cases)
    {
        const auto result = runBinary(c.arguments);
        ASSERT_TRUE(result.started);
        EXPECT_EQ(result.status, c.status) << c.arguments.joinIntoString(" ") << "\n" << result.output;
        EXPECT_EQ(lineCount(result.output), c.lines) << c.arguments.joinIntoString(" ") << "\n" << result.output;
        EXPECT_NE(result.output.find(c.expected), std::string::npos) << result.output;
    }
}

// sox is the reader users most often meet; it warns about float headers it finds incomplete.
TEST(RenderBinary, FloatFilesPassSoxWithoutAWarning)
{
    // The path is fixed when the tests are built. A machine without soxi skips this test instead
    // of failing it.
    const juce::String soxi = ZO_SOXI;
    if (soxi.isEmpty())
        GTEST_SKIP() << "soxi is not installed";

    TemporaryFolder folder;
    const auto wav = folder.file("float.wav").getFullPathName();
    // Stop here if the render failed, or soxi would report on a missing file and hide the real
    // cause.
    ASSERT_EQ(runBinary({ "--notes", "C3", "--seconds", "0.05", "--release", "0.05", "--float", "--out", wav }).status,
              0u);

    juce::ChildProcess process;
    // Started directly because runBinary would put the render program in front. Standard error is
    // needed too, as sox writes its warnings there.
    ASSERT_TRUE(process.start(juce::StringArray { soxi, wav },
                              juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto report = process.readAllProcessOutput();
    process.waitForProcessToFinish(20000);
    EXPECT_EQ(process.getExitCode(), 0u);
    EXPECT_FALSE(report.containsIgnoreCase("warn")) << report;
    EXPECT_TRUE(report.contains("32-bit Floating Point PCM")) << report;
}

} // namespace
} // namespace zt::render

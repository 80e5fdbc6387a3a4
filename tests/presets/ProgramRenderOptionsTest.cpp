// The renderer's factory-program options: choosing a program, rendering the whole bank, and
// carrying a sound between runs as a saved state.
#include "mapping/TemporaryHome.h"
#include "render/FactoryPrograms.h"
#include "render/RenderError.h"
#include "render/RenderOptions.h"
#include "render/RendererApp.h"
#include "tools/RenderTestSupport.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zt::render
{
namespace
{

TEST(RenderPrograms, ProgramsAreFoundByNumberFromOneOrNameInAnyCase)
{
    // Players count from 1; the index the processor takes stays 0-based.
    EXPECT_EQ(findFactoryProgram("1"), 0);
    // Leading zeros are accepted, which matches the two-digit numbers in the rendered file names.
    EXPECT_EQ(findFactoryProgram("01"), 0);
    EXPECT_EQ(findFactoryProgram("43"), 42);
    EXPECT_EQ(findFactoryProgram("Nebbia"), 0);
    EXPECT_EQ(findFactoryProgram("Battito d'accordo"), 25);
    EXPECT_EQ(findFactoryProgram("Vactrol S&H"), 21);
    EXPECT_EQ(findFactoryProgram("nebbia"), 0);
    EXPECT_EQ(findFactoryProgram("CORO SOMMERSO"), 29);
    EXPECT_EQ(findFactoryProgram("vactrol s&h"), 21);

    // Digits outside 1 to 43 get the range in reply. -1 is reported as an unknown program, and 1e1
    // and 0x2 are refused instead of being read as 10 and 2. A trailing space is not trimmed away.
    // For coro two sounds begin alike, Coro di polvere and Coro sommerso, so only their shared
    // start is checked.
    const struct
    {
        const char* typed;
        // Text that must occur somewhere in the error message; --list-programs is required in each
        // message besides.
        const char* messagePart;
    } unknown[] = {
        { "0", "give a number 1 to 43" },
        { "44", "give a number 1 to 43" },
        { "-1", "unknown program '-1' (give a number" },
        { "", "unknown program ''" },
        { "1e1", "--list-programs" },
        { "0x2", "--list-programs" },
        { "nebia", "unknown program 'nebia': did you mean Nebbia?" },
        { "Nebbia ", "did you mean Nebbia?" },
        { "coro", "did you mean Coro " },
        { "zzzzzz", "unknown program 'zzzzzz' (give a number 1 to 43 or a name, see --list-programs)" },
    };
    for (const auto& c : unknown)
    {
        try
        {
            findFactoryProgram(c.typed);
            // Reached only when the lookup returns normally, since a RenderError jumps straight to
            // the handler.
            ADD_FAILURE() << "accepted '" << c.typed << "'";
        }
        catch (const RenderError& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("--list-programs"), std::string::npos) << error.what();
        }
    }
}

TEST(RenderPrograms, ListingAndFileNamesCountFromOne)
{
    const auto listing = juce::StringArray::fromLines(programListing());
    // The trim leaves any padding before the number out of the comparison.
    EXPECT_EQ(listing[0].trim(), juce::String("1  Pad                Nebbia"));
    EXPECT_TRUE(listing[42].startsWith("43  Base") && listing[42].endsWith("Init")) << listing[42];

    // The number is the index plus one, padded to two digits, so index 0 gives 01 and index 16
    // gives 17.
    EXPECT_EQ(programFileName(0), "01-Nebbia.wav");
    EXPECT_EQ(programFileName(16), "17-Casa d'inverno.wav");
    // The expected name goes through JUCE's own filter for legal file names, so the check holds
    // whatever that does to the ampersand.
    EXPECT_EQ(programFileName(21), juce::File::createLegalFileName("22-Vactrol S&H.wav"));
    EXPECT_EQ(programFileName(42), "43-Init.wav");
}

TEST(RenderPrograms, OptionsCombineAsDocumented)
{
    // The option accepts a name or a number from 1, but the parsed field holds the 0-based index:
    // Carillon gives 24.
    EXPECT_EQ(parseOptions({ "--program", "Carillon", "--notes", "C3", "--out", "a.wav" }).program, 24);
    EXPECT_TRUE(parseOptions({ "--list-programs" }).listPrograms);
    EXPECT_EQ(parseOptions({ "--all-programs", "bank" }).allProgramsFolder, "bank");
    // Saving a state counts as output, so no --out is needed here, whereas --program alone is
    // refused below.
    EXPECT_EQ(parseOptions({ "--save-state", "s.bin", "--program", "3" }).saveStateFile, "s.bin");

    // --all-programs brings its own folder and its own choice of sounds, so an --out file or a
    // single --program beside it is refused.
    EXPECT_THROW(parseOptions({ "--all-programs", "bank", "--out", "a.wav" }), RenderError);
    EXPECT_THROW(parseOptions({ "--all-programs", "bank", "--program", "3" }), RenderError);
    EXPECT_THROW(parseOptions({ "--program", "nope", "--notes", "C3", "--out", "a.wav" }), RenderError);
    EXPECT_THROW(parseOptions({ "--program", "3" }), RenderError) << "nowhere to write";
    EXPECT_NO_THROW(parseOptions({ "--program", "3", "--out", "a.wav" })) << "plays the audition phrase";
    EXPECT_NO_THROW(parseOptions({ "--state", "s.bin", "--out", "a.wav" })) << "plays the audition phrase";
    EXPECT_THROW(parseOptions({ "--state", "s.bin" }), RenderError) << "nowhere to write";
}

TEST(RenderPrograms, ASavedStateCarriesTheSoundToTheNextRun)
{
    TemporaryHome home;
    testing::TemporaryFolder folder;
    std::ostringstream out, err;

    // Deriva's row does not name vol, so finding 0.5 again below shows that the state holds the
    // edited value and not just a program number.
    ASSERT_EQ(runRenderer({ "--program", "Deriva", "--set", "vol=0.5", "--save-state", folder.path("deriva.state") },
                          out, err),
              exitSuccess)
        << err.str();

    ZTProcessor restored;
    const auto block = readStateFile(folder.path("deriva.state"));
    restored.setStateInformation(block.getData(), (int) block.getSize());
    // A new processor reports Init, 42, so 39 can only come from the restored state.
    EXPECT_EQ(restored.getCurrentProgram(), 39);
    EXPECT_FLOAT_EQ(restored.v("fxDlyTime"), 1.3f);
    EXPECT_FLOAT_EQ(restored.v("vol"), 0.5f);

    ASSERT_EQ(runRenderer({ "--state", folder.path("deriva.state"), "--notes", "C3", "--seconds", "0.05", "--release",
                            "0", "--out", folder.path("a.wav") },
                          out, err),
              exitSuccess)
        << err.str();
    // A saved sound alone plays the same audition phrase as a factory program.
    ASSERT_EQ(runRenderer({ "--state", folder.path("deriva.state"), "--rate", "8000", "--release", "0", "--out",
                            folder.path("phrase.wav") },
                          out, err),
              exitSuccess)
        << err.str();
    // With a release of 0 the file ends exactly where the phrase does, counted in samples at the
    // 8000 Hz asked for.
    EXPECT_EQ(testing::readWavFacts(folder.file("phrase.wav")).lengthInSamples, auditionPhrase(8000.0).endSample);

    // A missing file and one with foreign contents both end as bad input, and neither run leaves
    // b.wav behind.
    EXPECT_EQ(runRenderer({ "--state", folder.path("missing.state"), "--notes", "C3", "--out", folder.path("b.wav") },
                          out, err),
              exitBadInput);
    ASSERT_TRUE(folder.file("text.state").replaceWithText("not a state"));
    EXPECT_EQ(
        runRenderer({ "--state", folder.path("text.state"), "--notes", "C3", "--out", folder.path("b.wav") }, out, err),
        exitBadInput);
    EXPECT_NE(err.str().find("--save-state"), std::string::npos) << err.str();
    EXPECT_FALSE(folder.file("b.wav").exists());
}

TEST(RenderPrograms, AllProgramsWritesOneFilePerSoundWithTheSamePhrase)
{
    TemporaryHome home;
    testing::TemporaryFolder folder;
    std::ostringstream out, err;

    ASSERT_EQ(runRenderer({ "--all-programs", folder.path("bank"), "--notes", "C3 G3", "--seconds", "0.02", "--release",
                            "0.01" },
                          out, err),
              exitSuccess)
        << err.str();

    const auto bank = folder.file("bank");
    EXPECT_EQ(bank.getNumberOfChildFiles(juce::File::findFiles), 43);
    for (int program = 0; program < 43; ++program)
    {
        // Reading by the expected name ties this to the count above: 43 files, 43 distinct names,
        // nothing extra.
        const auto facts = testing::readWavFacts(bank.getChildFile(programFileName(program)));
        EXPECT_TRUE(facts.readable) << programFileName(program);
        EXPECT_EQ(facts.lengthInSamples, 1440) << programFileName(program); // 0.03 s at 48 kHz
    }
}

} // namespace
} // namespace zt::render

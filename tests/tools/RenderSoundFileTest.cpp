// The renderer and the user's sound library: --state takes a ".ztsuono" file, --list-sounds
// lists the library.
#include "render/RendererApp.h"

#include "RenderTestSupport.h"
#include "mapping/TemporaryHome.h"
#include "plugin/PluginProcessor.h"
#include "library/SoundLibrary.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zt::render
{
namespace
{

using testing::TemporaryFolder;

// Passes an empty environment, so no stop flag is set, and overwrites out and err, so one pair of
// strings can serve several runs.
int run(const std::vector<std::string>& arguments, std::string& out, std::string& err)
{
    std::ostringstream o, e;
    const int status = runRenderer(arguments, o, e, {});
    out = o.str();
    err = e.str();
    return status;
}

// A file that cannot be read leaves the block empty, and two empty blocks compare equal, so
// render() checks the exit status before its files get here.
juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
}

// Each test gets a fresh home and folder. The home is declared first, so it is in place before a
// test body builds a processor or asks for the library's folder.
struct RenderSounds : ::testing::Test
{
    TemporaryHome home; // the library lives in this home
    TemporaryFolder folder;
    std::string out, err;

    // A sound far from the defaults, saved to the library; the same state also as a raw block.
    void saveSound(const juce::String& name)
    {
        ZTProcessor processor;
        processor.setCurrentProgram(29);
        auto* cutoff = processor.apvts.getParameter("fc");
        // The value is the normalised position from 0 to 1, not a cutoff in the parameter's own
        // units.
        cutoff->setValueNotifyingHost(0.2f);
        // A failed ASSERT leaves only this helper and the test goes on, which is why the first
        // test checks again that the sound file exists.
        ASSERT_TRUE(ztpresets::save(processor, "ZO-3100", name));
        juce::MemoryBlock block;
        processor.getStateInformation(block);
        ASSERT_TRUE(folder.file("same.state").replaceWithData(block.getData(), block.getSize()));
    }

    // An empty state leaves --state out, so the render starts from the defaults.
    juce::File render(const std::string& state, const char* wav)
    {
        std::vector<std::string> arguments { "--notes",   "C3 G3", "--seconds", "0.2",
                                             "--release", "0.1",   "--out",     folder.path(wav) };
        if (!state.empty())
            arguments.insert(arguments.begin(), { "--state", state });
        // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void.
        EXPECT_EQ(run(arguments, out, err), exitSuccess) << err;
        return folder.file(wav);
    }
};

TEST_F(RenderSounds, ASavedSoundRendersLikeItsStateBlock)
{
    saveSound("Nebbia mia");
    const auto soundFile = ztpresets::soundFile("ZO-3100", "Nebbia mia");
    ASSERT_TRUE(soundFile.existsAsFile());

    const auto fromSound = render(soundFile.getFullPathName().toStdString(), "sound.wav");
    const auto fromBlock = render(folder.path("same.state"), "block.wav");
    // The control: if --state were ignored, the first two files would still match, but they would
    // also match this one.
    const auto fromDefaults = render("", "defaults.wav");
    EXPECT_EQ(bytesOf(fromSound), bytesOf(fromBlock));
    EXPECT_NE(bytesOf(fromSound), bytesOf(fromDefaults));
}

TEST_F(RenderSounds, ABadSoundFileIsOneLineOfComplaint)
{
    folder.file("rotto.ztsuono").replaceWithText("<ZTSUONO>12.!!</ZTSUONO>");
    // A properly encoded block with a foreign root tag, so the complaint has to come from looking
    // at the state itself.
    juce::XmlElement other("ALTRO");
    juce::MemoryBlock otherBlock;
    juce::AudioProcessor::copyXmlToBinary(other, otherBlock);
    folder.file("altro.ztsuono")
        .replaceWithText("<ZTSUONO plugin=\"X\">" + otherBlock.toBase64Encoding() + "</ZTSUONO>");

    const struct
    {
        const char* file;
        const char* message;
    } cases[] = {
        { "rotto.ztsuono", "is not a sound saved with SUONI" },
        { "altro.ztsuono", "is not a ZO-3100 state" },
        { "assente.ztsuono", "cannot read the sound file" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(run({ "--state", folder.path(c.file), "--notes", "C3", "--out", folder.path("x.wav") }, out, err),
                  exitBadInput);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(folder.file("x.wav").exists());
    }
}

TEST_F(RenderSounds, ListsTheLibraryInTheMenusOrder)
{
    EXPECT_EQ(run({ "--list-sounds" }, out, err), exitSuccess);
    EXPECT_EQ(out, "") << "nothing a script would take for a sound";
    EXPECT_EQ(err, "zo3100-render: no sounds saved yet; the SUONI button saves them into "
                       + ztpresets::folderFor("ZO-3100").getFullPathName().toStdString() + "\n");
    // Saved as 10 then 2, and plain text order also puts "10" before "2", so the expected 2, 10
    // can only come from comparing the numbers.
    saveSound("Suono 10");
    saveSound("Suono 2");
    EXPECT_EQ(run({ "--list-sounds" }, out, err), exitSuccess) << err;
    const auto library = ztpresets::folderFor("ZO-3100");
    EXPECT_EQ(out, "Suono 2\t" + library.getChildFile("Suono 2.ztsuono").getFullPathName().toStdString() + "\n"
                       + "Suono 10\t" + library.getChildFile("Suono 10.ztsuono").getFullPathName().toStdString()
                       + "\n");
    EXPECT_TRUE(err.empty());
}

} // namespace
} // namespace zt::render

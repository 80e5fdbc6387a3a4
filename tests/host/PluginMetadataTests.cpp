#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

// What a host lists about the built VST3 before loading it: maker, version and category.
namespace
{

TEST(HostedVst3Metadata, HostsSeeTheMakerAndTheBuildsVersion)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // The binary sits in <bundle>/Contents/x86_64-linux; the host is given the bundle.
    const auto bundle = juce::File(ZO_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
    format.findAllTypesForFile(types, bundle.getFullPathName());
    ASSERT_EQ(types.size(), 1);

    const auto& description = *types[0];
    EXPECT_EQ(description.name, "ZO-3100");
    EXPECT_EQ(description.manufacturerName, "ZO Strumenti");
    EXPECT_EQ(description.version, ZO_PROJECT_VERSION);
    EXPECT_TRUE(description.isInstrument);
}

} // namespace

#include "HostSupport.h"
#include "support/ExpectedParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>

// Loads the built plug-in from disk in each format, as a host would, and checks what a host sees.
namespace
{

using namespace zohost;

class HostedPlugin : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        plugin = loadPrepared(GetParam());
        ASSERT_NE(plugin, nullptr) << "no " << formatName(GetParam()) << " plug-in found";
    }

    void processSilence() { zohost::processSilence(*plugin); }

    // Plays a held chord for a few blocks and returns the peak of the output.
    float playChord()
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        float peak = 0.0f;
        for (int block = 0; block < 40; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                for (int note : { 48, 52, 55 })
                    midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 17);
            buffer.clear();
            plugin->processBlock(buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const float x = buffer.getSample(ch, i);
                    EXPECT_TRUE(std::isfinite(x));
                    peak = std::max(peak, std::abs(x));
                }
        }
        return peak;
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// The parameter identifiers in the order the LV2 description lists them to a host.
std::vector<juce::String> lv2WritableOrder()
{
    const auto ttl = juce::File(ZO_LV2_BUNDLE).getChildFile("dsp.ttl").loadFileAsString();
    const auto list =
        ttl.fromFirstOccurrenceOf("patch:writable", false, false).upToFirstOccurrenceOf(";", false, false);
    std::vector<juce::String> ids;
    for (auto item : juce::StringArray::fromTokens(list, ",", ""))
        if (item.trim().startsWith("plug:"))
            ids.push_back(item.trim().fromFirstOccurrenceOf("plug:", false, false));
    return ids;
}

TEST_P(HostedPlugin, ShowsTheParametersInOrderWithTheirNamesAndDefaults)
{
    const auto& params = plugin->getParameters();
    const auto& rows = zotest::expectedRows();
    ASSERT_GE(params.size(), numOwnParameters);
    if (GetParam() == Format::VST3)
    {
        for (int i = 0; i < numOwnParameters; ++i)
            EXPECT_EQ(params[i]->getName(100), juce::String(rows[(size_t) i].name)) << "index " << i;
    }
    else
    {
        // JUCE's LV2 host lists parameters by name; the plug-in's own order is the one its
        // description gives to every LV2 host.
        for (const auto& row : rows)
            EXPECT_NE(findByName(*plugin, row.name), nullptr) << row.name;
        const auto order = lv2WritableOrder();
        ASSERT_EQ(order.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(order[i], juce::String(rows[i].id)) << "index " << i;
    }

    auto* ensemble = findByName(*plugin, "Ensemble");
    auto* sync = findByName(*plugin, "Delay Sync");
    auto* time = findByName(*plugin, "Delay Time");
    ASSERT_TRUE(ensemble && sync && time);
    EXPECT_FLOAT_EQ(ensemble->getValue(), 1.0f);
    EXPECT_FLOAT_EQ(sync->getValue(), 1.0f);
    if (GetParam() == Format::VST3)
    {
        EXPECT_EQ(time->getText(0.5f, 16), "350 ms");
    }
    else
    {
        // LV2 parameters carry plain values on a linear range, so the skew cannot travel; the
        // range and default still must.
        EXPECT_NEAR(time->getText(0.0f, 16).getFloatValue(), 0.02f, 1e-3);
        EXPECT_NEAR(time->getText(1.0f, 16).getFloatValue(), 1.8f, 1e-3);
        EXPECT_NEAR(time->getText(time->getDefaultValue(), 16).getFloatValue(), 0.4f, 1e-3);
    }
}

// What an automation lane or a generic editor shows: the plug-in's own value texts, with units,
// and typed text read back by them. LV2 has no call for a value's text: there a host shows the
// plain value with the unit the description gives, and the texts of choices and switches as
// their scale points (both checked through lilv in Lv2DescriptionTests); only the names are
// checked here.
TEST_P(HostedPlugin, ReportsEveryValueAsTextWithItsUnit)
{
    struct Case
    {
        const char* name;
        float normalised;
        const char* vst3Text;
    };
    const Case cases[] = {
        { "Cutoff", 0.5f, "807 Hz" },           { "Attack", 0.5f, "141 ms" },
        { "EQ Bass", 0.25f, "-6.0 dB" },        { "Waveform", 0.2f, "Sawtooth" },
        { "Delay Rate", 7.0f / 9.0f, "1/8." },  { "Ensemble", 1.0f, "On" },
        { "Freq Mod 1 Source", 1.0f, "Wheel" }, { "Arp Octaves", 1.0f / 3.0f, "2 ottave" },
    };
    for (const auto& c : cases)
    {
        auto* parameter = findByName(*plugin, c.name);
        ASSERT_NE(parameter, nullptr) << c.name;
        if (GetParam() == Format::VST3)
        {
            EXPECT_EQ(parameter->getText(c.normalised, 32), c.vst3Text) << c.name;
            EXPECT_NEAR(parameter->getValueForText(c.vst3Text), c.normalised, 1.0e-3f) << c.name;
        }
    }
    if (GetParam() == Format::VST3)
    {
        auto* cutoff = findByName(*plugin, "Cutoff");
        cutoff->setValueNotifyingHost(cutoff->getValueForText("1.2kHz"));
        EXPECT_EQ(cutoff->getCurrentValueAsText(), "1.20 kHz");
    }
}

TEST_P(HostedPlugin, SetsAParameterAndRestoresItsSavedState)
{
    auto* cutoff = findByName(*plugin, "Cutoff");
    auto* wave = findByName(*plugin, "Waveform");
    ASSERT_TRUE(cutoff && wave);

    cutoff->setValueNotifyingHost(0.25f);
    wave->setValueNotifyingHost(0.6f); // "Pulse 25%", index 3 of 6
    EXPECT_NEAR(cutoff->getValue(), 0.25f, 1e-6);
    processSilence();

    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    ASSERT_GT(state.getSize(), 8u);

    cutoff->setValueNotifyingHost(0.9f);
    wave->setValueNotifyingHost(0.0f);
    if (GetParam() == Format::VST3)
    {
        plugin->setStateInformation(state.getData(), (int) state.getSize());
        EXPECT_NEAR(cutoff->getValue(), 0.25f, 1e-6);
        EXPECT_NEAR(wave->getValue(), 0.6f, 1e-6);
        return;
    }

    // JUCE's LV2 host does not refresh its view of patch parameters on a restore; what a host
    // relies on is that the restored plug-in saves the same state again.
    processSilence();
    juce::MemoryBlock changed;
    plugin->getStateInformation(changed);
    EXPECT_NE(changed, state);
    plugin->setStateInformation(state.getData(), (int) state.getSize());
    juce::MemoryBlock restored;
    plugin->getStateInformation(restored);
    EXPECT_EQ(restored.toString(), state.toString());
}

TEST_P(HostedPlugin, PlaysMidiIntoFiniteAudibleOutput)
{
    EXPECT_GT(playChord(), 1.0e-3f);
}

// A host project brings back the program and the controller assignments too: the mapping is
// taught through the user's default file, saved with the project, and then restored into an
// instance whose user has no default mapping at all.
TEST(HostedVst3, ProjectStateRestoresProgramAndControllerMapping)
{
    const auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("zo3100-host-home-" + juce::Uuid().toString());
    const auto mapFile = home.getChildFile(".config/Application Support/ZO-3100/midimap.xml");
    ASSERT_TRUE(mapFile.getParentDirectory().createDirectory());
    ASSERT_TRUE(mapFile.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<MIDIMAP><CC ch=\"1\" cc=\"74\" param=\"fc\"/></MIDIMAP>\n"));
    const juce::String previousHome = juce::SystemStats::getEnvironmentVariable("HOME", {});
    ::setenv("HOME", home.getFullPathName().toRawUTF8(), 1);

    const auto sweepCutoffWithController = [](juce::AudioPluginInstance& plugin, int value)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 74, value), 0);
        plugin.processBlock(buffer, midi);
        return savedVst3Parameter(plugin, "fc");
    };

    juce::MemoryBlock project;
    {
        auto plugin = loadPrepared(Format::VST3);
        ASSERT_NE(plugin, nullptr);
        EXPECT_EQ(plugin->getNumPrograms(), 43);
        plugin->setCurrentProgram(5);
        EXPECT_EQ(plugin->getCurrentProgram(), 5);
        EXPECT_NEAR(sweepCutoffWithController(*plugin, 127), 1.0f, 1e-6) << "controller 74 drives the cutoff";
        sweepCutoffWithController(*plugin, 0);
        plugin->getStateInformation(project);
        plugin->releaseResources();
    }

    ASSERT_TRUE(mapFile.deleteFile());
    {
        auto plugin = loadPrepared(Format::VST3);
        ASSERT_NE(plugin, nullptr);
        EXPECT_NEAR(sweepCutoffWithController(*plugin, 127), 0.5f, 1e-6) << "no mapping without the project";

        plugin->setStateInformation(project.getData(), (int) project.getSize());
        EXPECT_EQ(plugin->getCurrentProgram(), 5);
        EXPECT_NEAR(savedVst3Parameter(*plugin, "fc"), 0.0f, 1e-6);
        EXPECT_NEAR(sweepCutoffWithController(*plugin, 127), 1.0f, 1e-6) << "the project's mapping is back";
        plugin->releaseResources();
    }

    ::setenv("HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedPlugin, testing::Values(Format::VST3, Format::LV2),
                         [](const auto& info) { return formatName(info.param); });

} // namespace

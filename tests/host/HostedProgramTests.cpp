#include "HostSupport.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// What a host shows after programs change and states are restored: every hosted parameter must
// read the value the plug-in itself holds, or the host displays and automates stale values.
namespace
{

using namespace zohost;
using zotest::Kind;
using zotest::Row;

// A raw value as the host's parameter holds it, normalised. A VST3 host receives the plug-in's
// own normalisation, skewed ranges included; LV2 carries plain values on linear ranges.
float hostNormalised(const Row& row, float raw, Format format)
{
    if (format == Format::VST3 && row.centre > 0.0f)
    {
        juce::NormalisableRange<float> range(row.start, row.end);
        range.setSkewForCentre(row.centre);
        return range.convertTo0to1(raw);
    }
    return (raw - row.start) / (row.end - row.start);
}

juce::AudioProcessorParameter* hostParameter(juce::AudioPluginInstance& plugin, Format format, size_t rowIndex)
{
    if (format == Format::VST3)
        return plugin.getParameters()[(int) rowIndex];
    return findByName(plugin, zotest::expectedRows()[rowIndex].name);
}

// Compares the host's view of every parameter with the given raw values.
void expectHostShows(juce::AudioPluginInstance& plugin, Format format, const std::map<juce::String, float>& values,
                     const std::string& context)
{
    const auto& rows = zotest::expectedRows();
    ASSERT_EQ(values.size(), rows.size()) << context;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto* parameter = hostParameter(plugin, format, i);
        ASSERT_NE(parameter, nullptr) << rows[i].name;
        const float raw = values.at(rows[i].id);
        EXPECT_NEAR(parameter->getValue(), hostNormalised(rows[i], raw, format), 1.0e-4f)
            << context << ": the host reads a stale " << rows[i].name << " (the plug-in holds " << raw << ")";
    }
}

void expectHostShowsThePluginsValues(juce::AudioPluginInstance& plugin, Format format, const std::string& context)
{
    expectHostShows(plugin, format, ownParameterValues(plugin, format), context);
}

// What a host does after the user's action: the plug-in processes on, and the event loop runs.
void settle(juce::AudioPluginInstance& plugin)
{
    for (int i = 0; i < 2; ++i)
    {
        processSilence(plugin);
        runMessageLoop();
    }
}

int programNumber(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName(i) == name)
            return i;
    return -1;
}

void selectProgram(juce::AudioPluginInstance& plugin, int program)
{
    plugin.setCurrentProgram(program);
    settle(plugin);
}

class HostedPrograms : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        plugin = loadPrepared(GetParam());
        ASSERT_NE(plugin, nullptr) << "no " << formatName(GetParam()) << " plug-in found";
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    float ownValue(const juce::String& id) { return ownParameterValues(*plugin, GetParam()).at(id); }

    // Any value in range, switches and choices included, through the host's own parameters.
    void writeRandomValues(juce::Random& random)
    {
        for (const auto& row : zotest::expectedRows())
            findByName(*plugin, row.name)->setValueNotifyingHost(random.nextFloat());
        settle(*plugin);
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        plugin->getStateInformation(block);
        return block;
    }

    void restore(const juce::MemoryBlock& block)
    {
        plugin->setStateInformation(block.getData(), (int) block.getSize());
        settle(*plugin);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

// The first program of the bank is chosen on a fresh instance; then programs follow one another,
// with and without effect settings of their own.
//
// JUCE's VST3 wrapper on Linux runs its own message thread until the host lends it an event loop
// (with the editor open). A program the host selects from its thread then reaches the host as
// parameter changes in the next processed block's output, which JUCE's VST3 host hands to the
// plug-in's controller but not to its own parameter view: that view is checked through the LV2,
// and through the VST3 after a restore, when the host reads every value back.
TEST_P(HostedPrograms, AfterEachProgramChangeThePluginHoldsItAndTheHostSaysSo)
{
    struct Step
    {
        const char* program;
        float release, cutoff;
    };
    const Step steps[] = {
        { "Nebbia", 0.87f, 0.4f }, { "Coro sommerso", 0.92f, 0.44f }, { "Divisori nudi", 0.15f, 1.0f },
        { "Init", 0.5f, 0.5f },    { "Nebbia", 0.87f, 0.4f },
    };
    for (const auto& step : steps)
    {
        const int program = programNumber(*plugin, step.program);
        ASSERT_GE(program, 0) << step.program;
        selectProgram(*plugin, program);

        EXPECT_NEAR(ownValue("rel"), step.release, 1.0e-6f) << step.program << " is loaded";
        EXPECT_NEAR(ownValue("fc"), step.cutoff, 1.0e-6f) << step.program << " is loaded";
        EXPECT_EQ(plugin->getCurrentProgram(), program) << step.program;
        if (GetParam() == Format::LV2)
        {
            EXPECT_NEAR(findByName(*plugin, "Release")->getValue(), step.release, 1.0e-6f) << step.program;
            expectHostShowsThePluginsValues(*plugin, GetParam(), step.program);
        }
    }
}

// A restored state is a program change too: the host must read its values and, where the format
// lets a plug-in say so, its program.
TEST_P(HostedPrograms, AfterARestoreTheHostShowsTheRestoredValues)
{
    selectProgram(*plugin, programNumber(*plugin, "Coro sommerso"));
    const auto coro = save();
    selectProgram(*plugin, programNumber(*plugin, "Divisori nudi"));
    ASSERT_NEAR(ownValue("rel"), 0.15f, 1.0e-6f);

    restore(coro);
    EXPECT_NEAR(ownValue("rel"), 0.92f, 1.0e-6f);
    EXPECT_NEAR(findByName(*plugin, "Release")->getValue(), 0.92f, 1.0e-6f);
    expectHostShowsThePluginsValues(*plugin, GetParam(), "restored Coro sommerso");
    if (GetParam() == Format::VST3)
    {
        EXPECT_EQ(plugin->getCurrentProgram(), programNumber(*plugin, "Coro sommerso"));
    }
}

// What a validator does to the state: in-between values everywhere (a switch at 0.13 means off),
// save, other values, restore. Every parameter, as the host reads it, must hold what the state
// holds, whatever the values were.
TEST_P(HostedPrograms, AfterARestoreEveryParameterReadsWhatTheStateHolds)
{
    juce::Random random(4711);
    for (int round = 0; round < 4; ++round)
    {
        writeRandomValues(random);
        const auto block = save();
        const auto stored = ownParameterValues(*plugin, GetParam());
        writeRandomValues(random);
        restore(block);
        const auto restored = ownParameterValues(*plugin, GetParam());
        for (const auto& [id, value] : stored)
            EXPECT_NEAR(restored.at(id), value, 1.0e-5f * std::max(1.0f, std::abs(value))) << id << ", round " << round;
        expectHostShows(*plugin, GetParam(), stored, "round " + std::to_string(round));
    }
}

// With its editor open, a VST3 host on Linux lends the plug-in its event loop, and the host's own
// thread becomes the plug-in's message thread: a program the host selects then shows in its
// parameter view, and the plug-in's news of the change reaches the host on that thread.
TEST(HostedVst3WithEditor, AProgramTheHostSelectsShowsInItsParameterView)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs a display: runs as host_tests_with_editor under xvfb-run";
    auto plugin = loadPrepared(Format::VST3);
    ASSERT_NE(plugin, nullptr);
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    editor->addToDesktop(0);
    editor->setVisible(true);
    runMessageLoop(300);

    for (const auto* name : { "Nebbia", "Coro sommerso", "Divisori nudi" })
    {
        selectProgram(*plugin, programNumber(*plugin, name));
        expectHostShowsThePluginsValues(*plugin, Format::VST3, name);
    }
    EXPECT_NEAR(findByName(*plugin, "Release")->getValue(), 0.15f, 1.0e-6f);

    plugin->editorBeingDeleted(editor.get());
    editor.reset();
    runMessageLoop(100);
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P(Formats, HostedPrograms, testing::Values(Format::VST3, Format::LV2),
                         [](const auto& info) { return formatName(info.param); });

} // namespace

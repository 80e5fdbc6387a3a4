// The built LV2 hosted through lilv the way a DAW hosts it. A DAW's controls and automation lanes
// show the values the plug-in reports: a fresh instance, a reopened project and a program change
// must each leave the host holding the plug-in's real value for every parameter.
#include "lv2/LilvHost.h"

#include "plugin/PluginProcessor.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

namespace
{

using zotest::Lv2Instance;
using zotest::Lv2World;

// Every parameter of the table must have been reported with the value the oracle gives.
template <typename ValueOf>
void expectReportedValues(const Lv2Instance& host, ValueOf&& expected, const std::string& when)
{
    for (const auto& row : zotest::expectedRows())
    {
        const auto found = host.reported().find(row.id);
        if (found == host.reported().end())
        {
            ADD_FAILURE() << when << ": the host was never told " << row.name;
            continue;
        }
        EXPECT_NEAR(found->second, expected(row), 1.0e-5f) << when << ": " << row.name;
    }
}

class HostedLv2 : public testing::Test
{
protected:
    Lv2World world { ZO_LV2_BUNDLE, ZO_LV2_URI };
    juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("zo3100-lv2-" + juce::Uuid().toString());

    void SetUp() override
    {
        ASSERT_NE(world.plugin, nullptr) << "no " << ZO_LV2_URI << " in " << ZO_LV2_BUNDLE;
        ASSERT_TRUE(folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }
};

// A DAW asks for the values with a patch:Get. The framework's wrapper does not answer it, so the
// instance tells them unasked with its first block.
TEST_F(HostedLv2, AFreshInstanceReportsItsDefaultsWithItsFirstBlock)
{
    Lv2Instance host(world);
    ASSERT_TRUE(host.isValid());
    host.sendPatchGet();
    host.run();

    expectReportedValues(
        host, [](const zotest::Row& row) { return row.defaultValue; }, "fresh instance");
    EXPECT_FLOAT_EQ(host.reported().at("fc"), 0.5f);
    EXPECT_FLOAT_EQ(host.reported().at("ensOn"), 1.0f);
}

TEST_F(HostedLv2, AReopenedProjectShowsTheSavedValues)
{
    const auto project = folder.getFullPathName().toStdString();
    {
        Lv2Instance host(world);
        ASSERT_TRUE(host.isValid());
        host.sendPatchSet("fc", 0.2f);
        host.sendPatchSet("ensOn", 0.0f);
        host.sendPatchSet("wave", 3.0f);
        host.run();
        host.saveState(project);
    }
    ASSERT_TRUE(folder.getChildFile("state.ttl").existsAsFile());

    Lv2Instance reopened(world);
    ASSERT_TRUE(reopened.isValid());
    reopened.restoreState(project);
    reopened.run();

    const auto saved = [](const zotest::Row& row)
    {
        const std::string id = row.id;
        return id == "fc" ? 0.2f : id == "ensOn" ? 0.0f : id == "wave" ? 3.0f : row.defaultValue;
    };
    expectReportedValues(reopened, saved, "reopened project");
}

// Every factory program in turn, as a host's preset menu chooses them; the processor in this
// process, given the same programs in the same order, says what each one holds.
TEST_F(HostedLv2, EveryProgramShowsItsOwnValues)
{
    Lv2Instance host(world);
    ASSERT_TRUE(host.isValid());
    host.run();

    ZTProcessor oracle;
    const auto labels = host.presetLabels();
    ASSERT_EQ((int) labels.size(), oracle.getNumPrograms());
    for (int program = 0; program < oracle.getNumPrograms(); ++program)
    {
        const auto name = oracle.getProgramName(program).toStdString();
        ASSERT_TRUE(host.loadPreset(name)) << name;
        host.run();
        oracle.setCurrentProgram(program);
        expectReportedValues(
            host, [&](const zotest::Row& row) { return oracle.v(row.id); }, "program " + name);
    }
}

} // namespace

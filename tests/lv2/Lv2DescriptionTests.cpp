// The built bundle's description of its parameters, read through lilv as a host reads it: a host
// builds its controls, menus and value lists from it before the plug-in runs.
#include "lv2/LilvHost.h"

#include "plugin/PluginProcessor.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace
{

using zotest::Kind;
using zotest::Lv2World;

juce::RangedAudioParameter* parameterOf(ZTProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
            ranged && ranged->getParameterID() == id)
            return ranged;
    return nullptr;
}

class Lv2Description : public testing::Test
{
protected:
    Lv2World world { ZO_LV2_BUNDLE, ZO_LV2_URI };

    void SetUp() override { ASSERT_NE(world.plugin, nullptr) << "no " << ZO_LV2_URI << " in " << ZO_LV2_BUNDLE; }

    LilvNode* property(const zotest::Row& row) { return world.uri((world.pluginUri + ":" + row.id).c_str()); }

    bool hasPortProperty(const LilvNode* subject, const char* value)
    {
        return lilv_world_ask(world.world, subject, world.uri(LV2_CORE__portProperty), world.uri(value));
    }

    // The (value, label) pairs of a property's scale points, in value order.
    std::vector<std::pair<float, std::string>> scalePoints(const LilvNode* subject)
    {
        std::vector<std::pair<float, std::string>> points;
        LilvNodes* found = lilv_world_find_nodes(world.world, subject, world.uri(LV2_CORE__scalePoint), nullptr);
        LILV_FOREACH(nodes, i, found)
        {
            const LilvNode* point = lilv_nodes_get(found, i);
            points.emplace_back(world.floatOf(point, LILV_NS_RDF "value", -1000.0f),
                                world.stringOf(point, LILV_NS_RDFS "label"));
        }
        lilv_nodes_free(found);
        std::sort(points.begin(), points.end());
        return points;
    }
};

// Ranges and defaults travel as plain values for every parameter; a host that builds its controls
// from the declared type shows switches as switches and choices in whole steps.
TEST_F(Lv2Description, DeclaresEveryParameterWithItsTypeRangeAndDefault)
{
    for (const auto& row : zotest::expectedRows())
    {
        SCOPED_TRACE(row.name);
        const auto* subject = property(row);
        EXPECT_EQ(world.stringOf(subject, LILV_NS_RDFS "label"), row.name);
        EXPECT_NEAR(world.floatOf(subject, LV2_CORE__minimum, -1000.0f), row.start, 1.0e-5f);
        EXPECT_NEAR(world.floatOf(subject, LV2_CORE__maximum, -1000.0f), row.end, 1.0e-5f);
        EXPECT_NEAR(world.floatOf(subject, LV2_CORE__default, -1000.0f), row.defaultValue, 1.0e-5f);

        const auto type = world.stringOf(subject, LILV_NS_RDFS "range");
        const char* expected = row.kind == Kind::Bool     ? LV2_ATOM__Bool
                               : row.kind == Kind::Choice ? LV2_ATOM__Int
                                                          : LV2_ATOM__Float;
        EXPECT_EQ(type, expected);
    }
}

// A host that offers a choice or a switch as a list sets the value of the entry chosen: the
// entries are the plug-in's own texts, one for each whole value of the range.
TEST_F(Lv2Description, ListsEveryChoiceAndSwitchWithItsPlainValues)
{
    ZTProcessor processor;
    for (const auto& row : zotest::expectedRows())
    {
        if (row.kind != Kind::Choice && row.kind != Kind::Bool)
            continue;
        SCOPED_TRACE(row.name);
        const auto* subject = property(row);
        // Port properties belong to ports: the type and the scale points say what the parameter is.
        EXPECT_FALSE(hasPortProperty(subject, LV2_CORE__enumeration));
        EXPECT_FALSE(hasPortProperty(subject, LV2_CORE__toggled));

        auto* parameter = parameterOf(processor, row.id);
        ASSERT_NE(parameter, nullptr);
        const auto points = scalePoints(subject);
        ASSERT_EQ(points.size(), (size_t) (row.end - row.start) + 1);
        for (size_t i = 0; i < points.size(); ++i)
        {
            const float value = row.start + (float) i;
            EXPECT_FLOAT_EQ(points[i].first, value) << "entry " << i;
            EXPECT_EQ(points[i].second, parameter->getText(parameter->convertTo0to1(value), 100).toStdString())
                << "entry " << i;
        }
    }
}

// A host labels a value with its unit where the value that travels is a quantity in that unit;
// positions from 0 to 1 and indices carry none.
TEST_F(Lv2Description, GivesTheUnitOfEveryValueThatIsAQuantity)
{
    const std::pair<const char*, const char*> quantities[] = {
        { "fxEqBass", "db" }, { "fxEqTreb", "db" }, { "fxEqLmG", "db" }, { "fxEqHmG", "db" },
        { "fxCmpOut", "db" }, { "fxDlyTime", "s" }, { "arpBpm", "bpm" },
    };
    for (const auto& row : zotest::expectedRows())
    {
        SCOPED_TRACE(row.name);
        std::string expected;
        for (const auto& [id, unit] : quantities)
            if (std::string(id) == row.id)
                expected = std::string("http://lv2plug.in/ns/extensions/units#") + unit;
        EXPECT_EQ(world.stringOf(property(row), "http://lv2plug.in/ns/extensions/units#unit"), expected);
    }
}

} // namespace

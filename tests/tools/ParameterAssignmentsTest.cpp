/*
 * Checks how a list of id-and-value assignments reaches the plugin's parameters, and what the
 * error says when one is refused. The tests go through one fixture that owns a real processor:
 * accepted input is applied and read back from it, refused input is turned into its message and
 * compared. A value arrives either as a number in the parameter's own units or as text, which may
 * be a choice name, a switch word or a quantity with a unit.
 */
#include "render/ParameterAssignments.h"
#include "render/RenderError.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace zt::render
{
namespace
{

// GoogleTest builds a new fixture, and so a new processor, for each TEST_F, so no value carries
// over from one test to another. Within a test the processor stays, and the rows of a table are
// applied one after the other to the same state.
class ParameterAssignments : public ::testing::Test
{
protected:
    ZTProcessor processor;

    void apply(std::vector<ParameterAssignment> assignments) { applyAssignments(processor.apvts, assignments); }

    // Turns the outcome into text: the message of the RenderError, or "accepted" when nothing was
    // thrown, so input that wrongly passes shows plainly in the failed comparison. An exception of
    // another type is not caught here and fails the test.
    std::string errorFor(ParameterAssignment assignment)
    {
        try
        {
            apply({ assignment });
        }
        catch (const RenderError& error)
        {
            return error.what();
        }
        return "accepted";
    }
};

TEST_F(ParameterAssignments, ValuesArriveInTheParametersOwnUnits)
{
    struct Case
    {
        const char* id;
        double value;
    };
    // A plain float, a bipolar dB gain, the skewed delay time at its centre and at its end, a
    // choice index, a switch turned off, a whole-number setting and the stepped tempo.
    const Case cases[] = { { "fc", 0.3 },        { "fxEqBass", -6.0 }, { "fxDlyTime", 0.35 }, { "fxDlyTime", 1.8 },
                           { "wave", 2.0 },      { "ensOn", 0.0 },     { "arpOct", 3.0 },     { "arpBpm", 137.0 },
                           { "fxEqTreb", 12.0 }, { "t11", -1.0 } };
    for (const auto& c : cases)
    {
        apply({ { c.id, c.value } });
        // The tolerance grows with the value but never falls below 0.0001: 137.0 may be off by
        // 0.0137, while 0.3 and 0.0 get 0.0001.
        EXPECT_NEAR(processor.v(c.id), c.value, 1.0e-4 * std::max(1.0, std::abs(c.value))) << c.id;
    }
}

TEST_F(ParameterAssignments, LaterAssignmentOfTheSameParameterWins)
{
    // One list names peak twice with fc in between, so the repeat is not adjacent. The list has to
    // be applied in order for 0.4 to remain.
    apply({ { "peak", 0.9 }, { "fc", 0.2 }, { "peak", 0.4 } });
    EXPECT_NEAR(processor.v("peak"), 0.4f, 1.0e-6);
    EXPECT_NEAR(processor.v("fc"), 0.2f, 1.0e-6);
}

TEST_F(ParameterAssignments, RejectsUnknownIdentifiersAndValuesOffTheRange)
{
    // rfind with position 0 can match only at the start, so this pins the beginning of the message
    // and the first suggestion, and leaves open what follows.
    EXPECT_EQ(errorFor({ "cutoff", 0.5 }).rfind("unknown parameter identifier 'cutoff': did you mean fc (Cutoff)", 0),
              0u)
        << errorFor({ "cutoff", 0.5 });
    EXPECT_EQ(errorFor({ "qqqq", 0.5 }), "unknown parameter identifier 'qqqq' (see --list-params)");
    EXPECT_EQ(errorFor({ "fc", 1.01 }), "value 1.01 out of range for fc (0 to 1)");
    EXPECT_EQ(errorFor({ "fxEqBass", -13.0 }), "value -13 out of range for fxEqBass (-12 to 12)");
    // The six waveforms have indices 0 to 5, so 6 is the first one past the end.
    EXPECT_EQ(errorFor({ "wave", 6.0 }), "value 6 out of range for wave (0 to 5)");
    EXPECT_EQ(errorFor({ "arpOct", 0.0 }), "value 0 out of range for arpOct (1 to 4)");
    EXPECT_EQ(errorFor({ "fxDlyTime", 0.01 }), "value 0.01 out of range for fxDlyTime (0.02 to 1.8)");
    // These three values lie inside their ranges (1.5 in 0 to 5, for example), so the refusal has
    // to come from the step check and not from the range check.
    EXPECT_NE(errorFor({ "wave", 1.5 }).find("not a whole step"), std::string::npos);
    EXPECT_NE(errorFor({ "hold", 0.5 }).find("not a whole step"), std::string::npos);
    EXPECT_NE(errorFor({ "arpBpm", 100.5 }).find("not a whole step"), std::string::npos);
}

TEST_F(ParameterAssignments, ChoicesByNameInAnyCaseAndSwitchesByOnOrOff)
{
    struct Case
    {
        const char* id;
        const char* name;
        float expected;
    };
    const Case cases[] = {
        { "wave", "square", 2.0f },
        { "wave", "PWM", 5.0f },
        { "arpRate", "1/8T", 2.0f },
        { "arpRate", "1 BAR", 9.0f },
        { "oct", "16'", 0.0f },
        { "arpMode", "come suonato", 4.0f },
        { "amSrc", "S&H", 6.0f },
        { "fxRevOn", "On", 1.0f },
        { "ensOn", "off", 0.0f },
        // The arpeggiator's modes as the panel writes them, with their accents, and in plain letters.
        { "arpMode", "Giù", 1.0f },
        { "arpMode", "su-giù", 2.0f },
        { "arpMode", "Giu", 1.0f },
        { "arpMode", "SU-GIU", 2.0f },
    };
    for (const auto& c : cases)
    {
        // The 0.0 only fills the number's place; the text in the third member decides the value.
        apply({ { c.id, 0.0, c.name } });
        EXPECT_EQ(processor.v(c.id), c.expected) << c.id << "=" << c.name;
    }
}

TEST_F(ParameterAssignments, AWordThatNamesNoValueSaysWhatWouldDo)
{
    // A name must match in full: "Squar" is not completed to "Square", and the message lists the
    // choices with their indices.
    EXPECT_EQ(errorFor({ "wave", 0.0, "Squar" }),
              "'Squar' is not a choice of wave: 0 Triangle, 1 Sawtooth, 2 Square, 3 Pulse 25%, 4 Pulse 12.5%, 5 PWM");
    EXPECT_EQ(errorFor({ "hold", 0.0, "yes please" }), "bad value 'yes please' for hold: give 1 or on, 0 or off");
    EXPECT_EQ(errorFor({ "fc", 0.0, "high" }),
              "bad value 'high' for parameter fc: give a number in 0 to 1 (30.0 Hz to 21.7 kHz), or one with a unit");
    // "3 dB" is a number with a unit, but not one that a frequency takes, so it gets the same
    // answer as a plain word.
    EXPECT_EQ(errorFor({ "fc", 0.0, "3 dB" }),
              "bad value '3 dB' for parameter fc: give a number in 0 to 1 (30.0 Hz to 21.7 kHz), or one with a unit");
    EXPECT_EQ(errorFor({ "arpOct", 0.0, "two" }), "bad value 'two' for parameter arpOct: give a number in 1 to 4, "
                                                  "whole numbers (1 ottava to 4 ottave), or one with a unit");
}

TEST_F(ParameterAssignments, AValueWithAUnitIsReadInTheUnitsThePanelShows)
{
    struct Case
    {
        const char* id;
        const char* text;
        const char* shown; // the text the parameter then shows
    };
    const Case cases[] = {
        { "fc", "1.2kHz", "1.20 kHz" },     { "fc", "807 Hz", "807 Hz" },       { "atk", "50ms", "50.0 ms" },
        { "fxDlyTime", "350ms", "350 ms" }, { "fxEqBass", "-6dB", "-6.0 dB" },  { "pw", "65%", "65%" },
        { "mg2d", "off", "off" },           { "arpBpm", "120 BPM", "120 BPM" },
    };
    for (const auto& c : cases)
    {
        apply({ { c.id, 0.0, c.text } });
        // Comparing the shown text tests both directions, from text to value and back. For fc,
        // "807 Hz" has to become a position between 0 and 1 and then read as 807 Hz again.
        EXPECT_EQ(processor.apvts.getParameter(c.id)->getCurrentValueAsText(), c.shown) << c.id << "=" << c.text;
    }
    // A quantity off the range is refused as a bare number off the range is.
    EXPECT_NE(errorFor({ "fxEqBass", 0.0, "20 dB" }).find("out of range"), std::string::npos);
}

} // namespace
} // namespace zt::render

/*
 * Checks a freshly built processor's parameter list against a table of expected rows, then checks
 * the texts, conversions and number readings that depend on it. The first test walks the
 * processor's list and the table side by side, so position matters as much as content. The later
 * tests look parameters up by identifier through the value tree and cover what the table leaves
 * out: choice texts, the delay time's curve, tempo steps, the rate table and rounding. Each test
 * builds its own processor, so a value changed in one cannot reach another.
 */
#include "plugin/PluginProcessor.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

namespace
{

using namespace zotest;

TEST(ParameterLayout, EveryParameterInHostOrderWithItsNameRangeAndDefault)
{
    ZTProcessor proc;
    const auto& params = proc.getParameters();
    const auto& rows = expectedRows();
    // Both counts are asserted before the loop, which is bounded by the rows alone but uses the
    // same index into the processor's list.
    ASSERT_EQ(rows.size(), 106u);
    ASSERT_EQ(params.size(), 106);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE(row.id);
        // The range and the conversions belong to RangedAudioParameter, not to the base type in
        // the list. A failed cast ends the test here, before p is used.
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(params[(int) i]);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getParameterID(), juce::String(row.id));
        EXPECT_EQ(p->getName(100), juce::String(row.name));
        EXPECT_EQ(p->getVersionHint(), 1);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, row.start);
        EXPECT_FLOAT_EQ(range.end, row.end);
        // getDefaultValue() is normalised to 0..1, so it is converted to the plain value that the
        // table holds.
        EXPECT_NEAR(p->convertFrom0to1(p->getDefaultValue()), row.defaultValue, 1e-6);
        // With nothing set yet, the processor's own read by identifier must already give the
        // default.
        EXPECT_FLOAT_EQ(proc.v(row.id), row.defaultValue);

        switch (row.kind)
        {
            case Kind::Float:
                EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(p), nullptr);
                EXPECT_FLOAT_EQ(range.interval, row.interval);
                // The delay time is the one float with a curved range; its skew is checked in a
                // test of its own below.
                if (std::string(row.id) != "fxDlyTime")
                {
                    EXPECT_FLOAT_EQ(range.skew, 1.0f);
                }
                break;
            case Kind::Choice: EXPECT_NE(dynamic_cast<juce::AudioParameterChoice*>(p), nullptr); break;
            case Kind::Bool: EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(p), nullptr); break;
            case Kind::Int: EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(p), nullptr); break;
        }
    }
}

TEST(ParameterLayout, ChoiceListsReadAsTheirTexts)
{
    ZTProcessor proc;
    // The parameters still hold their defaults, so the text returned is the default choice. The id
    // must name a choice parameter, as the cast result is used directly.
    const auto choiceText = [&](const char* id)
    { return dynamic_cast<juce::AudioParameterChoice*>(proc.apvts.getParameter(id))->getCurrentChoiceName(); };
    EXPECT_EQ(choiceText("wave"), "Sawtooth");
    EXPECT_EQ(choiceText("oct"), "8'");
    EXPECT_EQ(choiceText("grain"), "Standard");
    EXPECT_EQ(choiceText("amSrc"), "MG2");
    EXPECT_EQ(choiceText("shSrc"), "Noise");
    EXPECT_EQ(choiceText("arpMode"), "Su");
    EXPECT_EQ(choiceText("arpRate"), "1/16");
    EXPECT_EQ(choiceText("fxDlyRate"), "1/8.");

    const auto choices = [&](const char* id)
    { return dynamic_cast<juce::AudioParameterChoice*>(proc.apvts.getParameter(id))->choices; };
    EXPECT_EQ(choices("wave"),
              juce::StringArray({ "Triangle", "Sawtooth", "Square", "Pulse 25%", "Pulse 12.5%", "PWM" }));
    EXPECT_EQ(choices("oct"), juce::StringArray({ "16'", "8'", "4'" }));
    EXPECT_EQ(choices("grain"), juce::StringArray({ "Fine", "Standard", "Coarse" }));
    EXPECT_EQ(choices("shSrc"), juce::StringArray({ "Noise", "MG1" }));
    // These selectors must offer one shared list, because the stored value is an index into it.
    // The default "MG2" of amSrc, for example, is index 5. The streamed id tells which selector
    // differs.
    for (const char* id : { "pm1s", "pm2s", "pwms", "cm1s", "cm2s", "rm1s", "rm2s", "v1s", "amSrc" })
        EXPECT_EQ(choices(id), ZTProcessor::sourceNames()) << id;
    EXPECT_EQ(choices("arpMode"), zt::Arpeggiator::modeNames());
    EXPECT_EQ(choices("arpRate"), zt::Arpeggiator::rateNames());
    EXPECT_EQ(choices("fxDlyRate"), zt::Arpeggiator::rateNames());

    EXPECT_EQ(ZTProcessor::sourceNames(), juce::StringArray({ "Off", "MG1 Tri", "MG1 Saw", "MG1 Ramp", "MG1 Square",
                                                              "MG2", "S&H", "GEG", "Noise", "Wheel" }));
    EXPECT_EQ(zt::Arpeggiator::modeNames(),
              juce::StringArray({ "Su", "Giu", "Su-Giu", "Casuale", "Come suonato", "Accordo" }));
    // The display names carry an accented letter, so they are built with fromUTF8; the list used
    // for the parameter's choices above stays plain ASCII. Both lists need the same order to
    // describe the same index.
    EXPECT_EQ(zt::Arpeggiator::modeDisplayNames(),
              juce::StringArray(juce::String("Su"), juce::String::fromUTF8("Giù"), juce::String::fromUTF8("Su-Giù"),
                                "Casuale", "Come suonato", "Accordo"));
    EXPECT_EQ(zt::Arpeggiator::rateNames(),
              juce::StringArray({ "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/4.", "1/8.", "1/2", "1 bar" }));
}

TEST(ParameterLayout, DelayTimeIsCentredOnItsMiddleValueAndTempoMovesInWholeBeats)
{
    ZTProcessor proc;
    auto* time = proc.apvts.getParameter("fxDlyTime");
    // The knob's halfway point must read 0.35. JUCE raises the knob position to the power 1/skew,
    // so 0.5 becomes 0.5^(1/0.4113), about 0.185: the value lies roughly 18.5 % of the way along
    // the range.
    EXPECT_NEAR(time->convertFrom0to1(0.5f), 0.35f, 1e-5);
    EXPECT_NEAR(time->getNormalisableRange().skew, 0.41130f, 1e-4);

    auto* bpm = proc.apvts.getParameter("arpBpm");
    // Going to the normalised value and back snaps to the whole-number step, so 123.4 returns as
    // 123. The next two lines pin the ends of the range, 40 and 240.
    EXPECT_FLOAT_EQ(bpm->convertFrom0to1(bpm->convertTo0to1(123.4f)), 123.0f);
    EXPECT_FLOAT_EQ(bpm->convertFrom0to1(0.0f), 40.0f);
    EXPECT_FLOAT_EQ(bpm->convertFrom0to1(1.0f), 240.0f);
}

TEST(ParameterLayout, RateTableInQuarterNotesClampsItsIndex)
{
    // Lengths in quarter notes, in the order of rateNames(): "1/8T" is 1/3 as three fill a
    // quarter, "1/4." is 1 + 1/2 = 1.5, and "1 bar" is 4.
    const double expected[] = { 1.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125, 1.5, 0.75, 2.0, 4.0 };
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(zt::Arpeggiator::rateQuarters(i), expected[i]) << i;
    // An index outside 0..9 takes the nearest end: -3 reads entry 0 and 42 reads entry 9.
    EXPECT_DOUBLE_EQ(zt::Arpeggiator::rateQuarters(-3), 1.0);
    EXPECT_DOUBLE_EQ(zt::Arpeggiator::rateQuarters(42), 4.0);
}

TEST(ParameterAccess, ReadsRawValuesRoundsHalfAwayAndRejectsUnknownIdentifiers)
{
    ZTProcessor proc;
    EXPECT_EQ(proc.vi("oct"), 1);
    // The engine's settings are filled by pullParams(). The defaults "8'" and "Standard" are both
    // index 1, and both must arrive in the engine as a centred 0.
    proc.pullParams();
    EXPECT_EQ(proc.engine.settings.octave, 0);
    EXPECT_EQ(proc.engine.settings.dividerOffset, 0);

    auto* tune = proc.apvts.getParameter("tune");
    // Halves distinguish the rounding rules: -0.5 must give -1 and 0.5 must give 1, whereas
    // truncation or rounding to even would give 0 for both.
    tune->setValueNotifyingHost(tune->convertTo0to1(-0.5f));
    EXPECT_EQ(proc.vi("tune"), -1);
    tune->setValueNotifyingHost(tune->convertTo0to1(0.5f));
    EXPECT_EQ(proc.vi("tune"), 1);

    // An identifier that is not found must throw, through the float read and the rounded read
    // alike, instead of yielding some default.
    EXPECT_THROW(proc.v("nope"), std::out_of_range);
    EXPECT_THROW(proc.vi(""), std::out_of_range);
}

} // namespace

// The display laws: every law's text at telling values, the unit writers at their boundaries,
// typed text back to values, and for every parameter that text survives the way back.
#include "params/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>

namespace
{

using namespace zt::params;

const Row& row(const char* id)
{
    const Row* found = find(id);
    EXPECT_NE(found, nullptr) << id;
    return found != nullptr ? *found : table().front();
}

struct TextCase
{
    const char* id;
    double raw;
    const char* expected;
};

// One or more parameters of each law; the ids name which law.
const TextCase textCases[] = {
    { "arpOct", 2.0, "2 ottave" },
    { "arpOct", 1.0, "1 ottava" },
    { "arpOct", 4.0, "4 ottave" },
    { "arpBpm", 120.0, "120 BPM" },
    { "arpBpm", 120.5, "120 BPM" },
    { "arpBpm", 121.5, "122 BPM" }, // ties to even
    { "pw", 0.65, "65%" },
    { "pw", 0.125, "12%" },
    { "pw", 0.375, "38%" },
    { "vol", 1.0, "100%" },
    { "arpGate", 0.05, "5%" },
    { "egInt", 0.25, "+25%" },
    { "egInt", -0.004, "0%" },
    { "egInt", 0.006, "+1%" },
    { "wheel", -0.5, "-50%" },
    { "pm1a", 0.0, "0%" },
    { "atk", 0.5, "141 ms" },
    { "atk", 0.0, "2.00 ms" },
    { "rel", 1.0, "10.0 s" },
    { "gegA", 0.8, "1.82 s" },
    { "fc", 1.0, "21.7 kHz" },
    { "fc", 0.0, "30.0 Hz" },
    { "fc", 0.5, "807 Hz" },
    { "fc", 0.8, "5.82 kHz" },
    { "r1f", 0.0, "50.0 Hz" },
    { "r3f", 1.0, "9.05 kHz" },
    { "mg1f", 0.5, "1.60 Hz" },
    { "mg1f", 0.0, "0.0500 Hz" },
    { "shf", 1.0, "51.2 Hz" },
    { "t0", 0.24, "+12 ct" },
    { "t11", -1.0, "-50 ct" },
    { "t5", 0.0, "0 ct" },
    { "tune", -0.07, "-7 ct" },
    { "tune", 1.0, "+100 ct" },
    { "oct", 0.0, "16'" },
    { "oct", 1.0, "8'" },
    { "oct", 2.0, "4'" },
    { "oct", 3.0, "4'" },
    { "oct", -1.0, "16'" }, // clamped to the three footages
    { "mg2d", 0.0009, "off" },
    { "mg2d", 0.0, "off" },
    { "mg2d", 0.3, "1.50 s" },
    { "mg2d", 1.0, "5.00 s" },
    { "mg2d", 0.01, "50.0 ms" },
    { "fxEqBass", 3.5, "+3.5 dB" },
    { "fxEqBass", 3.54, "+3.5 dB" },
    { "fxCmpOut", -12.0, "-12.0 dB" },
    { "fxEqLmG", -0.04, "0.0 dB" },
    { "fxEqHmG", 0.04, "0.0 dB" },
    { "fxEqTreb", 0.25, "+0.3 dB" },
    { "fxEqTreb", -0.25, "-0.3 dB" }, // halves away from zero
    { "fxDlyTime", 0.375, "375 ms" },
    { "fxDlyTime", 0.05, "50.0 ms" },
    { "fxDlyTime", 1.5, "1.50 s" },
    { "fxDlyTime", 0.46875, "469 ms" },
    { "fxEqLmF", 0.5, "295 Hz" },
    { "fxEqLmF", 0.0, "20.0 Hz" },
    { "fxEqLmF", 1.0, "2.22 kHz" },
    { "fxEqHmF", 0.5, "1.40 kHz" },
    { "fxEqHmF", 0.0, "600 Hz" },
    { "wave", 1.0, "Sawtooth" },
    { "fxDlyRate", 7.0, "1/8." },
    { "pm1s", 9.0, "Wheel" },
    { "ensOn", 1.0, "On" },
    { "hold", 0.0, "Off" },
};

TEST(ValueText, EveryLawWritesItsUnit)
{
    for (const auto& c : textCases)
        EXPECT_EQ(valueText(row(c.id), c.raw), c.expected) << c.id << " at " << c.raw;
}

TEST(ValueText, ThreeFiguresAcrossTheUnitBoundaries)
{
    struct Case
    {
        std::string (*writer)(double);
        double value;
        const char* expected;
    };
    const Case cases[] = {
        { hertzText, 999.4, "999 Hz" },     { hertzText, 999.6, "1.00 kHz" }, // rounding carries into kilohertz
        { hertzText, 1000.0, "1.00 kHz" },  { hertzText, 9.996, "10.0 Hz" },   { hertzText, 99.96, "100 Hz" },
        { hertzText, 807.261, "807 Hz" },   { hertzText, 8234.0, "8.23 kHz" }, { hertzText, 0.05, "0.0500 Hz" },
        { hertzText, 21720.4, "21.7 kHz" }, { secondsText, 0.05, "50.0 ms" },  { secondsText, 0.0999, "99.9 ms" },
        { secondsText, 0.1, "100 ms" },     { secondsText, 0.9996, "1.00 s" }, { secondsText, 0.999, "999 ms" },
        { secondsText, 1.2, "1.20 s" },     { secondsText, 12.345, "12.3 s" }, { secondsText, 0.141421, "141 ms" },
        { secondsText, 0.002, "2.00 ms" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.writer(c.value), c.expected) << c.value;
}

struct ParseCase
{
    const char* id;
    const char* text;
    double raw;
};

TEST(ValueText, TypedTextGivesTheRawValue)
{
    const ParseCase cases[] = {
        { "fc", "1.2kHz", std::log2(1200.0 / 30.0) / 9.5 },
        { "fc", "807 Hz", std::log2(807.0 / 30.0) / 9.5 },
        { "fc", "807", std::log2(807.0 / 30.0) / 9.5 },        // a bare number is in the law's own unit
        { "fc", " 1,2 KHZ ", std::log2(1200.0 / 30.0) / 9.5 }, // decimal comma, letter case, blanks
        { "atk", "141 ms", std::log(0.141 / 0.002) / std::log(5000.0) },
        { "atk", "1.2 s", std::log(1.2 / 0.002) / std::log(5000.0) },
        { "fxDlyTime", "375ms", 0.375 },
        { "fxDlyTime", "0.4", 0.4 },
        { "fxEqBass", "-6 dB", -6.0 },
        { "fxEqBass", "+3.5", 3.5 },
        { "pw", "65%", 0.65 },
        { "egInt", "-25 %", -0.25 },
        { "tune", "-7 ct", -0.07 },
        { "t3", "+12 ct", 0.24 },
        { "mg2d", "off", 0.0 },
        { "mg2d", "1.5 s", 0.3 },
        { "fxEqLmF", "295 Hz", std::cbrt(275.0 / 2200.0) },
        { "arpBpm", "120 BPM", 120.0 },
        { "arpOct", "2 ottave", 2.0 },
        { "wave", "square", 2.0 },
        { "wave", "4", 4.0 },
        { "fxDlyRate", "1/8.", 7.0 },
        { "ensOn", "off", 0.0 },
        { "ensOn", "On", 1.0 },
        { "hold", "1", 1.0 },
    };
    for (const auto& c : cases)
    {
        const auto raw = valueFromText(row(c.id), c.text);
        ASSERT_TRUE(raw.has_value()) << c.id << " '" << c.text << "'";
        EXPECT_NEAR(*raw, c.raw, 1.0e-9) << c.id << " '" << c.text << "'";
    }
}

TEST(ValueText, TextThatMeansNoValueIsRefused)
{
    const ParseCase cases[] = {
        { "fc", "bright", 0 }, { "fc", "3 dB", 0 },      { "fc", "-5 Hz", 0 }, // no frequency is negative
        { "atk", "0 s", 0 },   { "pw", "65 Hz", 0 },     { "wave", "Sine", 0 },
        { "fxEqBass", "", 0 }, { "fxEqBass", "inf", 0 }, { "ensOn", "maybe", 0 },
    };
    for (const auto& c : cases)
        EXPECT_FALSE(valueFromText(row(c.id), c.text).has_value()) << c.id << " '" << c.text << "'";
}

TEST(ValueText, EveryParametersTextSurvivesTheWayBack)
{
    // Across each range, text to value to text must give the same text: what a host shows, a
    // player may type back. Values are floats, as the host's parameters hold them.
    for (const auto& r : table())
    {
        const int points =
            r.isStepped() ? (int) std::lround((r.end - r.start) / (r.interval > 0 ? r.interval : 1.0f)) : 40;
        for (int i = 0; i <= points; ++i)
        {
            const float raw = r.start + (r.end - r.start) * (float) i / (float) points;
            const auto text = valueText(r, raw);
            const auto back = valueFromText(r, text);
            ASSERT_TRUE(back.has_value()) << r.id << " '" << text << "'";
            const float clamped = std::clamp((float) *back, r.start, r.end);
            EXPECT_EQ(valueText(r, clamped), text) << r.id << " at " << raw;
        }
    }
}

TEST(ValueText, AUnitTellsATypedQuantityFromABareNumber)
{
    EXPECT_TRUE(hasUnit("1.2kHz"));
    EXPECT_TRUE(hasUnit("-6 dB"));
    EXPECT_FALSE(hasUnit("0.3"));
    EXPECT_FALSE(hasUnit("Square"));
}

// A locale that writes decimal commas, as many hosts' users have.
struct DecimalComma : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

TEST(ValueText, TextsDoNotFollowTheProcessLocale)
{
    // Some hosts switch the whole process to their user's locale; decimal commas must not reach
    // the texts, and typed points must still read.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
    const auto hz = hertzText(1.6), ms = secondsText(0.46875), db = valueText(row("fxEqBass"), 3.5);
    const auto typed = valueFromText(row("fxEqBass"), "3.5 dB");
    std::locale::global(previous);
    EXPECT_EQ(hz, "1.60 Hz");
    EXPECT_EQ(ms, "469 ms");
    EXPECT_EQ(db, "+3.5 dB");
    ASSERT_TRUE(typed.has_value());
    EXPECT_DOUBLE_EQ(*typed, 3.5);
}

} // namespace

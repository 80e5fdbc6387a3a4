#include "ui/Formatters.h"

#include <gtest/gtest.h>

#include <locale>

namespace
{

struct FormatCase
{
    int format;
    double value;
    const char* expected;
};

// The value texts, through the slider that shows them.
const FormatCase formatCases[] = {
    { 0, 2.0, "2 ottave" },       { 0, 1.0, "1 ottava" },       { 0, 0.0, "0 ottave" },
    { 0, 2.5, "2 ottave" },       // ties go to even
    { 1, 120.0, "120 BPM" },      { 1, 120.5, "120 BPM" },      { 1, 121.5, "122 BPM" },
    { 2, 0.65, "65%" },           { 2, 0.125, "12%" },          { 2, 0.375, "38%" },
    { 2, 1.0, "100%" },
    { 3, 0.25, "+25%" },          { 3, -0.004, "0%" },          { 3, 0.006, "+1%" },
    { 3, -0.5, "-50%" },          { 3, 0.0, "0%" },
    { 4, 0.5, "141.421 ms" },     { 4, 0.0, "2.0 ms" },         { 4, 1.0, "10.00 s" },
    { 5, 1.0, "21.72 kHz" },      { 5, 0.0, "30.0 Hz" },
    { 6, 0.0, "50.0 Hz" },        { 6, 1.0, "9.05 kHz" },
    { 7, 0.5, "1.60 Hz" },        { 7, 0.0, "0.05 Hz" },        { 7, 1.0, "51.2 Hz" },
    { 8, 0.24, "+12 ct" },        { 8, -1.0, "-50 ct" },        { 8, 0.0, "0 ct" },
    { 9, -0.07, "-7 ct" },        { 9, 1.0, "+100 ct" },
    { 10, 0.0, "16'" },           { 10, 1.0, "8'" },            { 10, 2.0, "4'" },
    { 10, 3.0, "4'" },            { 10, -1.0, "16'" },          // clamped to the three footages
    { 11, 0.0009, "off" },        { 11, 0.0, "off" },           { 11, 0.3, "1.50 s" },
    { 11, 1.0, "5.00 s" },
    { 13, 3.5, "+3.5 dB" },       { 13, 3.54, "+3.5 dB" },      { 13, -12.0, "-12.0 dB" },    { 13, -0.04, "0.0 dB" },
    { 13, 0.04, "0.0 dB" },       { 13, 0.25, "+0.3 dB" },      { 13, -0.25, "-0.3 dB" }, // halves away from zero
    { 14, 0.375, "375 ms" },      { 14, 0.05, "50.0 ms" },      { 14, 1.5, "1.50 s" },
    { 14, 0.46875, "468.75 ms" },
    { 15, 0.5, "295 Hz" },        { 15, 0.0, "20.0 Hz" },       { 15, 1.0, "2.22 kHz" },
    { 16, 0.5, "1.40 kHz" },      { 16, 0.0, "600 Hz" },
};

TEST(Formatters, EveryFormatWritesItsUnit)
{
    for (const auto& c : formatCases)
    {
        juce::Slider slider;
        slider.textFromValueFunction = ui::formatter(c.format, slider);
        EXPECT_EQ(slider.getTextFromValue(c.value), juce::String(c.expected))
            << "format " << c.format << " at " << c.value;
    }
}

struct UnitCase
{
    juce::String (*writer)(double);
    double value;
    const char* expected;
};

TEST(Formatters, HertzAndTimeWritersAtTheirBoundaries)
{
    const UnitCase cases[] = {
        { ui::fmtHz, 999.9996, "1000 Hz" }, // six significant digits round up, still hertz
        { ui::fmtHz, 1000.0, "1.00 kHz" },
        { ui::fmtHz, 9.999, "10.00 Hz" },   // two decimals because the value is below 10
        { ui::fmtHz, 99.96, "100.0 Hz" },   // one decimal because the value is below 100
        { ui::fmtHz, 440.0, "440 Hz" },
        { ui::fmtHz, 523.2511, "523.251 Hz" },
        { ui::fmtHz, 21720.4, "21.72 kHz" },
        { ui::fmtTime, 0.05, "50.0 ms" },
        { ui::fmtTime, 0.46875, "468.75 ms" },
        { ui::fmtTime, 0.0999, "99.9 ms" },
        { ui::fmtTime, 0.1, "100 ms" },
        { ui::fmtTime, 0.999, "999 ms" },
        { ui::fmtTime, 1.0, "1.00 s" },
        { ui::fmtTime, 12.345, "12.35 s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.writer(c.value), juce::String(c.expected)) << c.value;
}

// A locale that writes decimal commas, as many hosts' users have.
struct DecimalComma : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

TEST(Formatters, TextsDoNotFollowTheProcessLocale)
{
    // Some hosts switch the whole process to their user's locale; decimal commas must not reach
    // the panel.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new DecimalComma));
    const auto hz = ui::fmtHz(1.6), ms = ui::fmtTime(0.46875), db = ui::formatter(13)(3.5);
    std::locale::global(previous);
    EXPECT_EQ(hz, "1.60 Hz");
    EXPECT_EQ(ms, "468.75 ms");
    EXPECT_EQ(db, "+3.5 dB");
}

} // namespace

/*
 * Tests reading typed text as a control value, both against fixed results and against the text a
 * control displays. ui::valueFromText parses for a given format number and gives an empty optional
 * for refused text; ui::formatter supplies the opposite direction, from value to text. The last
 * test joins the two in a loop from value to text to value to text. The tests share no state.
 */
#include "ui/Formatters.h"
#include "ui/ValueParsing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct TypedCase
{
    int format;
    const char* text;
    double expected;
};

TEST(ValueParsing, TextsInEachFormatsUnitsGiveTheControlsValue)
{
    // The formulas invert each format's scale. In format 15, for instance, 295 Hz is 20 + 2200 *
    // v^3, so v is cbrt(275 / 2200) = 0.5.
    const TypedCase cases[] = {
        { 0, "3 ottave", 3.0 },        { 0, "1", 1.0 },
        { 1, "120 BPM", 120.0 },       { 1, "96.5", 96.5 },
        { 2, "65%", 0.65 },            { 2, " 40 ", 0.4 },
        { 3, "+25%", 0.25 },           { 3, "-100 %", -1.0 },
        { 4, "350 ms", std::log(0.35 / 0.002) / std::log(5000.0) },
        { 4, "1,2 s", std::log(1.2 / 0.002) / std::log(5000.0) },
        { 5, "1.2 kHz", std::log2(1200.0 / 30.0) / 9.5 }, { 5, "440", std::log2(440.0 / 30.0) / 9.5 },
        { 5, "2k", std::log2(2000.0 / 30.0) / 9.5 },
        { 6, "50.0 Hz", 0.0 },
        { 7, "1.60 HZ", std::log2(1.6 / 0.05) / 10.0 },
        { 8, "+12 ct", 0.24 },         { 8, "-50", -1.0 },
        { 9, "-7 ct", -0.07 },
        { 10, "16'", 0.0 },            { 10, "4", 2.0 },
        { 11, "off", 0.0 },            { 11, "1.50 s", 0.3 },    { 11, "500 ms", 0.1 },
        { 13, "-6 dB", -6.0 },         { 13, "+3,5db", 3.5 },
        { 14, "375 ms", 0.375 },       { 14, "1.3 s", 1.3 },
        { 15, "295 Hz", std::cbrt(275.0 / 2200.0) },
        { 16, "1.40 kHz", std::cbrt(800.0 / 6400.0) },
    };
    for (const auto& c : cases)
    {
        const auto value = ui::valueFromText(c.format, c.text);
        // ASSERT ends the test here, because the next line dereferences the optional.
        ASSERT_TRUE(value.has_value()) << c.format << " '" << c.text << "'";
        EXPECT_NEAR(*value, c.expected, 1e-9) << c.format << " '" << c.text << "'";
    }
}

TEST(ValueParsing, TextsThatAreNoValueOfTheFormatAreRefused)
{
    const std::pair<int, const char*> cases[] = {
        { 2, "" }, { 2, "abc" }, { 2, "12 parsecs" }, { 2, "1.2.3" }, { 2, "+" },
        { 5, "-5 Hz" }, { 5, "0 Hz" }, { 5, "3 dB" }, { 4, "0 ms" }, { 4, "2 Hz" },
        { 10, "2'" }, { 10, "8 ottave" }, { 13, "6 dBFS" }, { 11, "never" },
    };
    for (const auto& [format, text] : cases)
        EXPECT_FALSE(ui::valueFromText(format, text).has_value()) << format << " '" << text << "'";
}

TEST(ValueParsing, TypingWhatAControlShowsGivesBackWhatItShows)
{
    const int formats[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16 };
    for (const int format : formats)
    {
        const auto show = ui::formatter(format);
        for (double v : { 0.0, 0.013, 0.25, 0.5, 0.77, 1.0 })
        {
            // These formats take whole values: 0.77 becomes 3, or 63 in format 1.
            if (format == 0 || format == 1 || format == 10)
                v = std::round(v * 4.0) + (format == 1 ? 60.0 : 0.0);
            // In format 10 the value 3 would stand for 2', which the test above expects to be
            // refused.
            if (format == 10 && v > 2.0)
                continue;
            const auto shown = show(v);
            const auto typed = ui::valueFromText(format, shown);
            ASSERT_TRUE(typed.has_value()) << format << " '" << shown << "'";
            // Texts are compared, not values, since rounding for display may drop digits of v.
            EXPECT_EQ(show(*typed), shown) << format << " at " << v;
        }
    }
}

} // namespace

/*
 * Pins the printed list of parameters and the suggestions offered for a mistyped one, both taken
 * from a real processor. The listing is split into lines and sample rows are compared character by
 * character, so a change to a column width, range, default or parameter order shows up here.
 */
#include "render/ParameterCatalogue.h"

#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zt::render
{
namespace
{

// Splits at newlines. A newline at the very end adds no empty line, so the count below is the
// number of printed lines.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

TEST(ParameterCatalogue, ListsEveryParameterInHostOrderWithValuesAndDefault)
{
    ZTProcessor processor;
    const auto lines = linesOf(parameterListing(processor));
    ASSERT_EQ(lines.size(), 1u + 106u) << "a heading, then one line per parameter";

    // The heading takes index 0, so a line's index equals the number printed at its start.
    struct Row
    {
        std::size_t line;
        const char* expected;
    };
    // The rows cover the different layouts. The delay time alone among them names its mid-travel
    // value, since its scale is skewed: the middle is 0.35, where an even scale from 0.02 to 1.8
    // would give 0.91.
    const Row rows[] = {
        { 1, "  1  wave        Waveform                 0 Triangle, 1 Sawtooth, 2 Square, 3 Pulse 25%, 4 Pulse 12.5%, "
             "5 PWM; default 1 (Sawtooth)" },
        { 7, "  7  fc          Cutoff                   0 to 1 (30.0 Hz to 21.7 kHz); default 0.5 (807 Hz)" },
        { 57, " 57  ensOn       Ensemble                 0 off, 1 on; default 1 (on)" },
        { 64, " 64  arpOct      Arp Octaves              1 to 4, whole numbers (1 ottava to 4 ottave); default 1 (1 "
              "ottava)" },
        { 67, " 67  arpBpm      Arp Tempo (senza DAW)    40 to 240 in steps of 1 (40 BPM to 240 BPM); default 100 (100 "
              "BPM)" },
        { 81, " 81  fxEqBass    EQ Bass                  -12 to 12 (-12.0 dB to +12.0 dB); default 0 (0.0 dB)" },
        { 94, " 94  fxDlyTime   Delay Time               0.02 to 1.8 (20.0 ms to 1.80 s, 0.35 at mid-travel); default "
              "0.4 (400 ms)" },
        { 105, "105  fxRevMix    Reverb Mix               0 to 1 (0% to 100%); default 0.3 (30%)" },
        { 106, "106  prsCut      Pressure Cutoff          -1 to 1 (-100% to +100%); default 0 (0%)" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(lines[row.line], row.expected);
}

TEST(ParameterCatalogue, SuggestsTheClosestIdentifiersAndNames)
{
    ZTProcessor processor;
    struct Case
    {
        const char* typed;
        const char* best;
    };
    const Case cases[] = {
        { "Cutoff", "fc (Cutoff)" },                // the display name instead of the identifier
        { "FC", "fc (Cutoff)" },                    // letter case
        { "delay time", "fxDlyTime (Delay Time)" }, // blanks
        { "fxDlyTim", "fxDlyTime (Delay Time)" },   // one letter short
        { "atack", "atk (Attack)" },                // a typing error in the name
        { "reverb", "fxRevOn (Reverb On)" },        // part of several names: the first in host order
        { "waveform", "wave (Waveform)" },
    };
    for (const auto& c : cases)
    {
        const auto suggestions = closestParameters(processor, c.typed);
        // front() on an empty vector is undefined, so the test has to stop here when there is no
        // suggestion.
        ASSERT_FALSE(suggestions.empty()) << c.typed;
        EXPECT_LE(suggestions.size(), 3u);
        EXPECT_EQ(suggestions.front(), c.best) << c.typed;
    }
    // Nothing is close enough to suggest, and an empty list is the right answer, not three poor
    // guesses.
    EXPECT_TRUE(closestParameters(processor, "qqqq").empty());
}

} // namespace
} // namespace zt::render

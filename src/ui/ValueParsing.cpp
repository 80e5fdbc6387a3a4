/*
 * Turns typed text into the number a control holds. The text is split into a number and a
 * lower-case unit, the unit is checked and, for times and frequencies, brought to seconds or
 * hertz, and the law of the given format is then inverted. Empty optionals carry a failure through
 * each stage, so a wrong unit ends as no value. Octave footages and the word "off" are matched
 * before the split, as they are not a number with a unit.
 */
#include "ValueParsing.h"

#include <cmath>

namespace ui
{

namespace
{
    // A number and what follows it: "1,2 kHz" is 1.2 and "khz".
    struct Quantity
    {
        double number;
        juce::String unit;
    };

    std::optional<Quantity> quantityOf(const juce::String& typed)
    {
        // The comma becomes a point before the scan, so "1,200 hz" reads as 1.2, not 1200.
        const auto text = typed.trim().replaceCharacter(',', '.').toLowerCase();
        int end = 0;
        if (end < text.length() && (text[end] == '+' || text[end] == '-'))
            ++end;
        int digits = 0, points = 0;
        for (; end < text.length(); ++end)
        {
            const auto c = text[end];
            if (c == '.')
                ++points;
            else if (juce::CharacterFunctions::isDigit(c))
                ++digits;
            else
                break;
        }
        // A sign or a point alone is no number, and "1.2.3" is refused rather than cut to 1.2.
        if (digits == 0 || points > 1)
            return std::nullopt;
        const double number = text.substring(0, end).getDoubleValue();
        if (! std::isfinite(number))
            return std::nullopt;
        return Quantity { number, text.substring(end).trim() };
    }

    // Matches whole words only; a list that holds "" is what lets a bare number through.
    bool unitIs(const juce::String& unit, std::initializer_list<const char*> accepted)
    {
        for (const auto* word : accepted)
            if (unit == word)
                return true;
        return false;
    }

    std::optional<double> hertz(const Quantity& q)
    {
        if (unitIs(q.unit, { "", "hz" }))
            return q.number;
        if (unitIs(q.unit, { "k", "khz" }))
            return 1000.0 * q.number;
        return std::nullopt;
    }

    std::optional<double> seconds(const Quantity& q)
    {
        if (unitIs(q.unit, { "", "ms" }))
            return q.number / 1000.0;
        if (unitIs(q.unit, { "s", "sec" }))
            return q.number;
        return std::nullopt;
    }

    std::optional<double> plain(const Quantity& q, std::initializer_list<const char*> units, double scale)
    {
        if (! unitIs(q.unit, units))
            return std::nullopt;
        return q.number / scale;
    }

    // A position 0..1 from a frequency on an exponential law base * 2^(octaves * v).
    std::optional<double> octavesAbove(std::optional<double> f, double base, double octaves)
    {
        // Zero and negative frequencies have no logarithm, so they have no position on this law.
        if (! f || *f <= 0.0)
            return std::nullopt;
        return std::log2(*f / base) / octaves;
    }

    // A position 0..1 from a frequency on a cubic law offset + span * v^3.
    std::optional<double> cubic(std::optional<double> f, double offset, double span)
    {
        if (! f)
            return std::nullopt;
        // The cube root also takes negatives, so a frequency below the offset gives a position
        // below 0 instead of NaN.
        return std::cbrt((*f - offset) / span);
    }
} // namespace

std::optional<double> valueFromText(int format, const juce::String& typed)
{
    const auto word = typed.trim().toLowerCase();
    if (format == 10)
    {
        // Octave footage: "16'", "8'", "4'", with or without the mark.
        static const char* const footages[] = { "16", "8", "4" };
        for (int i = 0; i < 3; ++i)
            if (word == footages[i] || word == juce::String(footages[i]) + "'")
                return (double) i;
        return std::nullopt;
    }
    if (format == 11 && word == "off")
        return 0.0;

    const auto q = quantityOf(typed);
    if (! q)
        return std::nullopt;
    switch (format)
    {
        case 0: return plain(*q, { "", "ottava", "ottave" }, 1.0);
        case 1: return plain(*q, { "", "bpm" }, 1.0);
        case 2:
        case 3: return plain(*q, { "", "%" }, 100.0);
        case 4:
        {
            const auto t = seconds(*q);
            if (! t || *t <= 0.0)
                return std::nullopt;
            // 2 ms gives 0 and 10 s gives 1, as 10 / 0.002 = 5000; 350 ms gives ln 175 / ln 5000,
            // about 0.61.
            return std::log(*t / 0.002) / std::log(5000.0);
        }
        // 30 Hz gives 0 and 1.2 kHz gives log2(40) / 9.5, about 0.56.
        case 5: return octavesAbove(hertz(*q), 30.0, 9.5);
        case 6: return octavesAbove(hertz(*q), 50.0, 7.5);
        case 7: return octavesAbove(hertz(*q), 0.05, 10.0);
        case 8: return plain(*q, { "", "ct", "cent" }, 50.0);
        case 9: return plain(*q, { "", "ct", "cent" }, 100.0);
        case 11:
        {
            // Shown in seconds, so a bare number is seconds here.
            const auto t = q->unit.isEmpty() ? std::optional<double>(q->number) : seconds(*q);
            if (! t)
                return std::nullopt;
            // "2.5" and "2500 ms" both give 0.5.
            return *t / 5.0;
        }
        case 13: return plain(*q, { "", "db" }, 1.0);
        case 14: return seconds(*q);
        // 20 Hz gives 0 and 2220 Hz gives 1.
        case 15: return cubic(hertz(*q), 20.0, 2200.0);
        case 16: return cubic(hertz(*q), 600.0, 6400.0);
        default: return plain(*q, { "" }, 1.0);
    }
}

} // namespace ui

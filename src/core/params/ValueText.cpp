/*
 * Converts between a parameter's raw value and the text a user reads or types. Each law pairs a
 * display function with its inverse and names a unit; valueText applies the first and formats by
 * unit, while valueFromText parses a number, scales it by its suffix and applies the second. Named
 * choices and switches bypass the law's functions and go through nameText and nameValue. Numbers
 * are formatted and parsed in the classic locale, so the texts do not depend on the user's
 * settings.
 */
#include "ValueText.h"

#include "ParameterTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace zt::params
{

namespace
{

double identity(double x)
{
    return x;
}
double hundredTimes(double x)
{
    return 100.0 * x;
}
double hundredth(double x)
{
    return x / 100.0;
}

} // namespace

// The two functions of a law must stay inverses of each other, or a value typed back from its own
// text would land elsewhere. Change both sides together.
const Law namesLaw { Unit::names, identity, identity };
const Law percentLaw { Unit::percent, hundredTimes, hundredth };
const Law signedPercentLaw { Unit::signedPercent, hundredTimes, hundredth };
// Exponential from 2 ms at 0 to 10 s at 1. The midpoint is the geometric mean: 0.002 * sqrt(5000)
// is about 0.141 s, shown as "141 ms".
const Law envelopeTimeLaw { Unit::seconds, [](double v) { return 0.002 * std::pow(5000.0, v); },
                            [](double t) { return std::log(t / 0.002) / std::log(5000.0); } };
// Spans 9.5 octaves upwards from 30 Hz, so equal travel gives equal intervals: 0.5 is about 807 Hz
// and 1 is about 21.7 kHz.
const Law cutoffLaw { Unit::hertz, [](double v) { return 30.0 * std::exp2(9.5 * v); },
                      [](double f) { return std::log2(f / 30.0) / 9.5; } };
const Law resonatorLaw { Unit::hertz, [](double v) { return 50.0 * std::exp2(7.5 * v); },
                         [](double f) { return std::log2(f / 50.0) / 7.5; } };
// Ten octaves from 0.05 Hz to 51.2 Hz; the midpoint is 0.05 * 32 = 1.6 Hz.
const Law modRateLaw { Unit::hertz, [](double v) { return 0.05 * std::exp2(10.0 * v); },
                       [](double f) { return std::log2(f / 0.05) / 10.0; } };
const Law temperamentLaw { Unit::cents, [](double v) { return 50.0 * v; }, [](double c) { return c / 50.0; } };
const Law tuneLaw { Unit::cents, hundredTimes, hundredth };
// The last value is the raw threshold under which the text is "off" instead of a time. It also
// lets valueFromText accept "off".
const Law mg2DelayLaw { Unit::seconds, [](double v) { return 5.0 * v; }, [](double t) { return t / 5.0; }, 0.001 };
const Law decibelLaw { Unit::decibels, identity, identity };
const Law secondsLaw { Unit::seconds, identity, identity };
// A cubic curve from 20 Hz to 2220 Hz that gives the low end more travel: 0.5 is 2200 * 0.125 + 20
// = 295 Hz.
const Law lowMidLaw { Unit::hertz, [](double v) { return 2200.0 * v * v * v + 20.0; },
                      [](double f) { return std::cbrt((f - 20.0) / 2200.0); } };
const Law highMidLaw { Unit::hertz, [](double v) { return 6400.0 * v * v * v + 600.0; },
                       [](double f) { return std::cbrt((f - 600.0) / 6400.0); } };
const Law bpmLaw { Unit::bpm, identity, identity };
const Law octavesLaw { Unit::octaves, identity, identity };

namespace
{

std::ostringstream classicStream()
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    return out;
}

// Nearest integer, ties to even (the default rounding of the floating-point environment).
long long roundEven(double x) noexcept
{
    return (long long) std::nearbyint(x);
}

// Takes the already rounded integer, so -0.4 arrives as 0 and reads "0", with no sign.
std::string signedText(long long n)
{
    return (n > 0 ? "+" : "") + std::to_string(n);
}

// x to three significant figures as its three digits and the decimal exponent of the first, both
// after rounding: 999.7 is "100" with exponent 3. The library rounds, so no power of ten is
// computed here.
struct Figures
{
    std::string digits;
    int exponent;
};

// The sign is dropped. The text has a fixed shape, so 807.3 becomes "8.07e+02" and yields "807"
// with exponent 2; zero yields "000" with exponent 0. The input must be finite, since an infinity
// prints without an exponent to parse.
Figures threeFigures(double x)
{
    auto out = classicStream();
    out << std::scientific << std::setprecision(2) << std::abs(x);
    const auto text = out.str(); // d.dde+XX
    return { text.substr(0, 1) + text.substr(2, 2), std::stoi(text.substr(text.find('e') + 1)) };
}

// The figures written out with the first digit at 10^exponent.
std::string placed(const std::string& digits, int exponent)
{
    // Three cases by where the point falls: "217" at 4 becomes "21700", "807" at 1 becomes "80.7",
    // and "807" at -2 becomes "0.0807".
    if (exponent >= 2)
        return digits + std::string((size_t) (exponent - 2), '0');
    if (exponent >= 0)
        return digits.substr(0, (size_t) exponent + 1) + "." + digits.substr((size_t) exponent + 1);
    return "0." + std::string((size_t) (-exponent - 1), '0') + digits;
}

// Tenths of a decibel, halves away from zero; the sign follows the rounded value, so a near-zero
// gain reads "0.0 dB".
std::string decibelText(double dB)
{
    const double tenths = std::round(10.0 * dB);
    auto out = classicStream();
    // Adding 0.0 turns a negative zero into a positive one. Without it, -0.04 dB would round to
    // -0.0 and print a minus sign.
    out << std::fixed << std::setprecision(1) << tenths / 10.0 + 0.0;
    return (tenths > 0.0 ? "+" : "") + out.str() + " dB";
}

std::string nameText(const Row& row, double raw)
{
    const long long index = std::llround(raw);
    if (row.kind == Kind::toggle)
        return raw > 0.5 ? "On" : "Off";
    // Without a list the index itself is the text. This test must precede the clamp, whose upper
    // bound would otherwise be -1, below its lower bound.
    if (row.choices.count == 0)
        return std::to_string(index);
    return row.choices.items[std::clamp<long long>(index, 0, row.choices.count - 1)];
}

std::string lowered(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char) std::tolower(c); });
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A leading number and what follows it, in lower case without blanks; a decimal comma is taken
// for a point.
struct Number
{
    double value;
    std::string unit;
};

// Reads "1,5 kHz" as 1.5 with unit "khz". Text that does not start with a finite number gives
// nullopt; trailing text is kept as the unit, known or not, and left for the caller to judge.
std::optional<Number> leadingNumber(const std::string& text)
{
    std::string s = trimmed(text);
    std::replace(s.begin(), s.end(), ',', '.');
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    double value = 0.0;
    if (!(in >> value) || !std::isfinite(value))
        return std::nullopt;
    std::string rest;
    // The null delimiter makes getline take the rest of the text, line breaks included.
    std::getline(in, rest, '\0');
    return Number { value, lowered(trimmed(rest)) };
}

// What a unit's suffix multiplies the number by to give the law's display quantity; 0 for a
// suffix the unit does not know. No suffix is the law's own unit.
double suffixScale(Unit unit, const std::string& suffix)
{
    if (suffix.empty())
        return 1.0;
    switch (unit)
    {
        case Unit::hertz: return suffix == "hz" ? 1.0 : suffix == "khz" ? 1000.0 : 0.0;
        case Unit::seconds: return suffix == "s" ? 1.0 : suffix == "ms" ? 0.001 : 0.0;
        case Unit::percent:
        case Unit::signedPercent: return suffix == "%" ? 1.0 : 0.0;
        case Unit::cents: return suffix == "ct" || suffix == "cent" || suffix == "cents" ? 1.0 : 0.0;
        case Unit::decibels: return suffix == "db" ? 1.0 : 0.0;
        case Unit::bpm: return suffix == "bpm" ? 1.0 : 0.0;
        case Unit::octaves: return suffix == "ottava" || suffix == "ottave" ? 1.0 : 0.0;
        case Unit::names: return 0.0;
    }
    return 0.0;
}

std::optional<double> nameValue(const Row& row, const std::string& text)
{
    const auto typed = lowered(trimmed(text));
    if (row.kind == Kind::toggle)
    {
        if (typed == "on")
            return 1.0;
        if (typed == "off")
            return 0.0;
    }
    // Names are tried before numbers because some begin with digits: "16'" must select index 0,
    // not be read as a number. A switch has an empty list and falls through to the number.
    for (int i = 0; i < row.choices.count; ++i)
        if (typed == lowered(row.choices.items[i]))
            return (double) i;
    const auto number = leadingNumber(text);
    // A bare number is returned as it is, neither rounded nor limited to the list.
    if (number && number->unit.empty())
        return number->value;
    return std::nullopt;
}

} // namespace

// The unit is chosen after rounding, so 999.7 reads "1.00 kHz" and not "1000 Hz". Lowering the
// exponent by 3 divides by a thousand without touching the digits.
std::string hertzText(double hertz)
{
    const auto figures = threeFigures(hertz);
    if (figures.exponent >= 3)
        return placed(figures.digits, figures.exponent - 3) + " kHz";
    return placed(figures.digits, figures.exponent) + " Hz";
}

std::string secondsText(double seconds)
{
    const auto figures = threeFigures(seconds);
    if (figures.exponent >= 0)
        return placed(figures.digits, figures.exponent) + " s";
    return placed(figures.digits, figures.exponent + 3) + " ms";
}

// The threshold is compared with the raw value, before the law is applied.
std::string valueText(const Row& row, double raw)
{
    const Law& law = *row.law;
    if (raw < law.offBelow)
        return "off";
    const double shown = law.toDisplay(raw);
    switch (law.unit)
    {
        case Unit::names: return nameText(row, raw);
        case Unit::hertz: return hertzText(shown);
        case Unit::seconds: return secondsText(shown);
        case Unit::percent: return std::to_string(roundEven(shown)) + "%";
        case Unit::signedPercent: return signedText(roundEven(shown)) + "%";
        case Unit::cents: return signedText(roundEven(shown)) + " ct";
        case Unit::decibels: return decibelText(shown);
        case Unit::bpm: return std::to_string(roundEven(shown)) + " BPM";
        case Unit::octaves:
        {
            const auto n = roundEven(shown);
            return std::to_string(n) + (n == 1 ? " ottava" : " ottave");
        }
    }
    return {};
}

// For the cutoff, "1,5 kHz" becomes 1500 Hz and then log2(50) / 9.5, about 0.594. The result is
// not limited to the row's range, so the caller has to do that.
std::optional<double> valueFromText(const Row& row, const std::string& text)
{
    const Law& law = *row.law;
    if (law.unit == Unit::names)
        return nameValue(row, text);
    if (std::isfinite(law.offBelow) && lowered(trimmed(text)) == "off")
        return 0.0;
    const auto number = leadingNumber(text);
    if (!number)
        return std::nullopt;
    const double scale = suffixScale(law.unit, number->unit);
    if (scale == 0.0)
        return std::nullopt;
    const double raw = law.fromDisplay(number->value * scale);
    // Logarithmic laws give an infinity or NaN for zero or negative input, so "0 Hz" as a cutoff
    // is refused here.
    if (!std::isfinite(raw))
        return std::nullopt;
    return raw;
}

// Any text after the number counts, even a suffix that suffixScale would reject.
bool hasUnit(const std::string& text)
{
    const auto number = leadingNumber(text);
    return number && !number->unit.empty();
}

} // namespace zt::params

#include "Formatters.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace ui
{
namespace
{

// Nearest integer, ties to even (the default rounding of the floating-point environment).
long long roundEven(double x) noexcept
{
    return (long long) std::nearbyint(x);
}

juce::String integer(long long n)
{
    return juce::String((juce::int64) n);
}

juce::String signedInteger(long long n)
{
    return (n > 0 ? "+" : "") + integer(n);
}

// Numbers are written by a stream in the classic locale: a host that switches the process to a
// locale with decimal commas must not change the panel's texts. Adding 0.0 turns a negative
// zero into zero, so nothing reads "-0.0".
juce::String streamed(double x, bool fixed, int precision)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    if (fixed)
        out << std::fixed;
    out << std::setprecision(precision) << x + 0.0;
    return juce::String(out.str());
}

// Fixed-point with exactly `decimalPlaces` decimals.
juce::String decimals(double x, int decimalPlaces)
{
    return streamed(x, true, decimalPlaces);
}

// At most six significant digits, no trailing zeros and no trailing point.
juce::String general(double x)
{
    return streamed(x, false, 6);
}

juce::String octaves(double v)
{
    const auto n = roundEven(v);
    return integer(n) + (n == 1 ? " ottava" : " ottave");
}

juce::String footage(double v)
{
    static const char* const names[] = { "16'", "8'", "4'" };
    return names[juce::jlimit(0LL, 2LL, roundEven(v))];
}

juce::String mg2Delay(double v)
{
    return v < 0.001 ? juce::String("off") : decimals(5.0 * v, 2) + " s";
}

// Decibels to a tenth, the sign decided on the rounded value so a near-zero gain reads "0.0 dB".
juce::String decibels(double v)
{
    const double g = std::round(10.0 * v) / 10.0;
    return (g > 0.0 ? "+" : "") + decimals(g, 1) + " dB";
}

} // namespace

juce::String fmtHz(double hertz)
{
    if (hertz >= 1000.0)
        return decimals(hertz / 1000.0, 2) + " kHz";
    if (hertz < 10.0)
        return decimals(hertz, 2) + " Hz";
    if (hertz < 100.0)
        return decimals(hertz, 1) + " Hz";
    return general(hertz) + " Hz";
}

juce::String fmtTime(double seconds)
{
    if (seconds >= 1.0)
        return decimals(seconds, 2) + " s";
    if (seconds < 0.1)
        return decimals(1000.0 * seconds, 1) + " ms";
    return general(1000.0 * seconds) + " ms";
}

ValueFormat formatter(int format)
{
    switch (format)
    {
        case 0:  return octaves;
        case 1:  return [](double v) { return integer(roundEven(v)) + " BPM"; };
        case 2:  return [](double v) { return integer(roundEven(100.0 * v)) + "%"; };
        case 3:  return [](double v) { return signedInteger(roundEven(100.0 * v)) + "%"; };
        case 4:  return [](double v) { return fmtTime(0.002 * std::pow(5000.0, v)); };
        case 5:  return [](double v) { return fmtHz(30.0 * std::exp2(9.5 * v)); };
        case 6:  return [](double v) { return fmtHz(50.0 * std::exp2(7.5 * v)); };
        case 7:  return [](double v) { return fmtHz(0.05 * std::exp2(10.0 * v)); };
        case 8:  return [](double v) { return signedInteger(roundEven(50.0 * v)) + " ct"; };
        case 9:  return [](double v) { return signedInteger(roundEven(100.0 * v)) + " ct"; };
        case 10: return footage;
        case 11: return mg2Delay;
        case 13: return decibels;
        case 14: return [](double v) { return fmtTime(v); };
        case 15: return [](double v) { return fmtHz(2200.0 * v * v * v + 20.0); };
        case 16: return [](double v) { return fmtHz(6400.0 * v * v * v + 600.0); };
        default: return general;
    }
}

ValueFormat formatter(int format, juce::Slider&)
{
    return formatter(format);
}

} // namespace ui

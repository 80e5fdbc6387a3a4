#pragma once

#include <limits>
#include <optional>
#include <string>

// How a parameter's value is shown to a player and read back from typed text: one display law per
// kind of control, used alike by the host (its automation lanes and typed values), the panel's
// value bubbles and the renderer. Texts are written in the classic locale whatever the process's
// locale is, so a host that switches to decimal commas never changes them.
namespace zt::params
{

// The unit a law writes its display quantity in.
enum class Unit
{
    names,         // a choice's name, a switch's "On" / "Off"
    hertz,         // three significant figures: "807 Hz", "8.23 kHz"
    seconds,       // three significant figures: "141 ms", "1.20 s"
    percent,       // whole percent: "65%"
    signedPercent, // whole percent with its sign: "+25%", "0%", "-50%"
    cents,         // whole cents with their sign: "+12 ct"
    decibels,      // tenths of a decibel with their sign: "+3.5 dB", "0.0 dB"
    bpm,           // whole beats per minute: "120 BPM"
    octaves        // whole octaves: "1 ottava", "2 ottave"
};

// A display law: the parameter's raw value v maps to a quantity in `unit` and back. The two maps
// are inverse to each other over the parameter's range.
struct Law
{
    Unit unit;
    double (*toDisplay)(double raw);
    double (*fromDisplay)(double shown);
    // Below this raw value the control is off and says so ("off"); by default it never is.
    double offBelow = -std::numeric_limits<double>::infinity();
};

// The laws of the instrument's controls.
extern const Law namesLaw;   // choices and switches
extern const Law percentLaw; // 0..1 as 0..100%
extern const Law signedPercentLaw;
extern const Law envelopeTimeLaw; // 0.002 * 5000^v seconds
extern const Law cutoffLaw;       // 30 * 2^(9.5 v) Hz
extern const Law resonatorLaw;    // 50 * 2^(7.5 v) Hz
extern const Law modRateLaw;      // 0.05 * 2^(10 v) Hz
extern const Law temperamentLaw;  // -1..1 as -50..+50 cents
extern const Law tuneLaw;         // -1..1 as -100..+100 cents
extern const Law mg2DelayLaw;     // 5 v seconds, off near zero
extern const Law decibelLaw;      // the value is in dB
extern const Law secondsLaw;      // the value is in seconds
extern const Law lowMidLaw;       // 2200 v^3 + 20 Hz
extern const Law highMidLaw;      // 6400 v^3 + 600 Hz
extern const Law bpmLaw;          // the value is in beats per minute
extern const Law octavesLaw;      // the value is a number of octaves

// A frequency in hertz to three significant figures: "0.0500 Hz", "50.0 Hz", "807 Hz", "8.23 kHz".
std::string hertzText(double hertz);
// A time in seconds to three significant figures: "2.00 ms", "141 ms", "1.20 s", "10.0 s".
std::string secondsText(double seconds);

struct Row;

// The text of raw value `raw` of the parameter in `row`.
std::string valueText(const Row& row, double raw);

// The raw value a typed text stands for: a number, optionally followed by a unit of the
// parameter's law ("1.2kHz", "450 Hz", "-6 dB", "20ms"); a bare number is taken in the law's own
// unit (Hz, s, %, ct, dB, BPM, octaves). A choice or switch takes its name in any letter case or
// its number. Nothing for text that means no value of this parameter. The result is not limited
// to the parameter's range.
std::optional<double> valueFromText(const Row& row, const std::string& text);

// Whether `text` is a number followed by a unit (so a caller that takes bare numbers in another
// scale, as the renderer's raw values, knows to read it through the law instead).
bool hasUnit(const std::string& text);

} // namespace zt::params

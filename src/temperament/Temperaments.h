#pragma once

#include <array>
#include <string_view>

// Historical temperaments for the twelve master oscillators. A divider instrument is tuned the
// way a tuner sets a harpsichord: each master gets its own trim, and every key of that pitch
// class follows. The tables here are computed from the temperaments' definitions (fifths narrowed
// by fractions of a comma, or whole-number ratios), never typed in as cent values.
namespace zt::temperament
{

constexpr int pitchClasses = 12;
constexpr int pitchClassA = 9;
// How far one master's trim reaches either way, in cents: the trim parameter runs -1..1.
constexpr double trimReachCents = 50.0;

// Deviation of each master from equal temperament, in cents, by pitch class C (0) to B (11).
using Cents = std::array<double, pitchClasses>;

enum class Builtin
{
    equal,
    pythagorean,
    quarterCommaMeantone,
    werckmeisterIII,
    kirnbergerIII,
    vallotti,
    youngII,
    justIntonation
};

struct BuiltinInfo
{
    Builtin which;
    const char* id;   // what the renderer's --temperament takes
    const char* name; // what the panel's menu shows
};

// Every built-in temperament, in menu order.
const std::array<BuiltinInfo, 8>& builtins();
const BuiltinInfo* findBuiltin(std::string_view idOrName); // letter case ignored; null when unknown

// The temperament on C, its deviations made relative to A so that A keeps its pitch.
Cents deviations(Builtin which);

// The temperament moved so that what it tunes on C lies on `root` (0..11), again relative to A.
Cents onRoot(const Cents& onC, int root);

// The same tuning shifted as a whole so that `pitchClass` deviates by exactly `cents`.
Cents centredOn(const Cents& tuning, int pitchClass, double cents = 0.0);

// Trim parameter values (-1..1) and the deviations they stand for.
double trimFor(double cents);
double centsFor(double trim);

// True when every deviation is within `toleranceCents` of the other tuning.
bool sameTuning(const Cents& a, const Cents& b, double toleranceCents);

// Pitch-class names in sharps ("C", "C#", ... "B"), as the panel labels the trims.
const char* pitchClassName(int pitchClass);

} // namespace zt::temperament

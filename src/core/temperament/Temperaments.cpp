#include "Temperaments.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace zt::temperament
{

namespace
{
double centsOfRatio(double ratio)
{
    return 1200.0 * std::log2(ratio);
}

// The commas a fifth is narrowed by. The Pythagorean comma is what twelve pure fifths
// overshoot seven octaves by; the syntonic comma what four pure fifths overshoot a pure
// major third (plus two octaves) by; the schisma is the difference of the two.
enum class Comma
{
    pythagorean,
    syntonic,
    schisma
};

double commaCents(Comma comma)
{
    const double pythagorean = centsOfRatio(531441.0 / 524288.0);
    const double syntonic = centsOfRatio(81.0 / 80.0);
    switch (comma)
    {
        case Comma::pythagorean: return pythagorean;
        case Comma::syntonic: return syntonic;
        case Comma::schisma: return pythagorean - syntonic;
    }
    return 0.0;
}

// How much one fifth is narrowed: a fraction of a comma (0 for a pure fifth).
struct Narrowing
{
    int numerator = 0;
    int denominator = 1;
    Comma comma = Comma::pythagorean;

    double cents() const { return commaCents(comma) * numerator / denominator; }
};

// The eleven fifths of a chain from Eb up to G# (Eb-Bb, Bb-F, F-C, C-G, G-D, D-A, A-E, E-B,
// B-F#, F#-C#, C#-G#). The twelfth fifth, G#-Eb, takes whatever is left of the circle: the
// wolf of the Pythagorean and meantone tunings, a pure or tempered fifth in the others.
using FifthChain = std::array<Narrowing, 11>;
constexpr int chainStart = 3; // Eb

constexpr Narrowing pure {};
constexpr Narrowing quarterPythagorean { 1, 4, Comma::pythagorean };
constexpr Narrowing sixthPythagorean { 1, 6, Comma::pythagorean };
constexpr Narrowing quarterSyntonic { 1, 4, Comma::syntonic };
constexpr Narrowing schisma { 1, 1, Comma::schisma };

FifthChain chainOf(Builtin which)
{
    const auto& p = pure;
    const auto& q = quarterPythagorean;
    const auto& s = sixthPythagorean;
    const auto& m = quarterSyntonic;
    switch (which)
    {
        //                                  Eb-Bb Bb-F F-C C-G G-D D-A A-E E-B B-F# F#-C# C#-G#
        case Builtin::pythagorean: return { p, p, p, p, p, p, p, p, p, p, p };
        case Builtin::quarterCommaMeantone: return { m, m, m, m, m, m, m, m, m, m, m };
        case Builtin::werckmeisterIII: return { p, p, p, q, q, q, p, p, q, p, p };
        case Builtin::kirnbergerIII: return { p, p, p, m, m, m, m, p, p, schisma, p };
        case Builtin::vallotti: return { p, p, s, s, s, s, s, s, p, p, p };
        case Builtin::youngII: return { p, p, p, s, s, s, s, s, s, p, p };
        default: return {};
    }
}

// Pitch above Eb, within one octave, of every note of the chain.
Cents fromChain(const FifthChain& chain)
{
    const double pureFifth = centsOfRatio(1.5);
    Cents aboveStart {};
    double position = 0.0;
    int pitchClass = chainStart;
    for (const auto& fifth : chain)
    {
        position = std::fmod(position + pureFifth - fifth.cents(), 1200.0);
        pitchClass = (pitchClass + 7) % pitchClasses;
        aboveStart[(size_t) pitchClass] = position;
    }
    Cents deviation {};
    for (int p = 0; p < pitchClasses; ++p)
    {
        const int stepsAboveStart = (p - chainStart + pitchClasses) % pitchClasses;
        deviation[(size_t) p] = aboveStart[(size_t) p] - 100.0 * stepsAboveStart;
    }
    return deviation;
}

// 5-limit just intonation on C: the ratios of the major and minor triads on C, F and G and
// their neighbours.
Cents justOnC()
{
    static constexpr std::array<std::array<int, 2>, pitchClasses> ratios { { { 1, 1 },
                                                                             { 16, 15 },
                                                                             { 9, 8 },
                                                                             { 6, 5 },
                                                                             { 5, 4 },
                                                                             { 4, 3 },
                                                                             { 45, 32 },
                                                                             { 3, 2 },
                                                                             { 8, 5 },
                                                                             { 5, 3 },
                                                                             { 9, 5 },
                                                                             { 15, 8 } } };
    Cents deviation {};
    for (int p = 0; p < pitchClasses; ++p)
        deviation[(size_t) p] = centsOfRatio((double) ratios[(size_t) p][0] / ratios[(size_t) p][1]) - 100.0 * p;
    return deviation;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(),
                         [](char x, char y)
                         { return std::tolower((unsigned char) x) == std::tolower((unsigned char) y); });
}
} // namespace

const std::array<BuiltinInfo, 8>& builtins()
{
    static const std::array<BuiltinInfo, 8> table { {
        { Builtin::equal, "equal", "Equabile" },
        { Builtin::pythagorean, "pythagorean", "Pitagorico" },
        { Builtin::quarterCommaMeantone, "meantone", "Mesotonico 1/4 di comma" },
        { Builtin::werckmeisterIII, "werckmeister3", "Werckmeister III" },
        { Builtin::kirnbergerIII, "kirnberger3", "Kirnberger III" },
        { Builtin::vallotti, "vallotti", "Vallotti" },
        { Builtin::youngII, "young2", "Young II (1800)" },
        { Builtin::justIntonation, "just", "Naturale (5-limite)" },
    } };
    return table;
}

const BuiltinInfo* findBuiltin(std::string_view idOrName)
{
    for (const auto& info : builtins())
        if (equalIgnoringCase(idOrName, info.id) || equalIgnoringCase(idOrName, info.name))
            return &info;
    return nullptr;
}

Cents deviations(Builtin which)
{
    switch (which)
    {
        case Builtin::equal: return {};
        case Builtin::justIntonation: return centredOn(justOnC(), pitchClassA);
        default: return centredOn(fromChain(chainOf(which)), pitchClassA);
    }
}

Cents onRoot(const Cents& onC, int root)
{
    root = ((root % pitchClasses) + pitchClasses) % pitchClasses;
    Cents moved {};
    for (int p = 0; p < pitchClasses; ++p)
        moved[(size_t) ((p + root) % pitchClasses)] = onC[(size_t) p];
    return centredOn(moved, pitchClassA);
}

Cents centredOn(const Cents& tuning, int pitchClass, double cents)
{
    const double shift = cents - tuning[(size_t) pitchClass];
    Cents centred {};
    for (int p = 0; p < pitchClasses; ++p)
        centred[(size_t) p] = tuning[(size_t) p] + shift;
    return centred;
}

double trimFor(double cents)
{
    return std::clamp(cents / trimReachCents, -1.0, 1.0);
}

double centsFor(double trim)
{
    return trim * trimReachCents;
}

bool sameTuning(const Cents& a, const Cents& b, double toleranceCents)
{
    for (int p = 0; p < pitchClasses; ++p)
        if (std::abs(a[(size_t) p] - b[(size_t) p]) > toleranceCents)
            return false;
    return true;
}

const char* pitchClassName(int pitchClass)
{
    static constexpr const char* names[pitchClasses] = {
        "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"
    };
    return names[((pitchClass % pitchClasses) + pitchClasses) % pitchClasses];
}

} // namespace zt::temperament

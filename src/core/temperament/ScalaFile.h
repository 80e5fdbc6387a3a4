#pragma once

#include "Temperaments.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The Scala tuning formats, read and written by the instrument itself: a scale file (.scl) of
// twelve degrees and an optional keyboard mapping (.kbm). Text in, text out: the caller reads and
// writes the files. Anything the twelve trims cannot take is refused with the line at fault, and
// a refused file yields no tuning at all, so nothing is ever half applied.
namespace zt::temperament
{

enum class ScalaFileKind
{
    scale,
    keyboardMap
};

enum class ScalaFault
{
    // scale file
    noDegreeCount,
    badDegreeCount,
    notTwelveDegrees,
    missingDegree,
    badPitch,
    ratioNotPositive,
    numberTooLong,
    periodNotOctave,
    // keyboard mapping
    missingField,
    badWholeNumber,
    noteOutOfRange,
    badFrequency,
    mapSizeNotTwelve,
    unmappedKey,
    degreeOutOfScale,
    octaveDegreeNotTwelve,
    // the tuning as a whole
    beyondTrimReach
};

// What is wrong, and where: the file, its line (from 1), and for beyondTrimReach the master and
// how far it would have to go.
struct ScalaProblem
{
    ScalaFileKind file = ScalaFileKind::scale;
    int line = 0;
    ScalaFault fault = ScalaFault::badPitch;
    int pitchClass = -1;
    double cents = 0.0;
    int item = 0; // notTwelveDegrees: the count given; missingField: which field (see KeyboardMap)
};

template <typename Value>
struct ScalaResult
{
    Value value {};
    std::optional<ScalaProblem> problem;

    bool ok() const { return !problem.has_value(); }
};

// A scale of twelve degrees: degree 0 is the implicit 1/1, degrees 1..11 come from the file, and
// the file's twelfth entry must be the octave.
struct ScalaScale
{
    std::string description;
    std::array<double, pitchClasses> degreeCents {}; // above degree 0
    std::array<int, pitchClasses> degreeLines {};    // the line each degree was read from (0 for degree 0)
};

// The keys of a mapping this instrument can follow: the key that plays degree 0, the key whose
// frequency is given, and which degree each of the twelve keys from the middle one plays.
struct KeyboardMap
{
    int middleNote = 60;
    int referenceNote = 69;
    double referenceHz = 440.0;
    int referenceLine = 0; // where the frequency was read, for a refusal that it causes
    std::array<int, pitchClasses> degreeOfKey { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
};

ScalaResult<ScalaScale> parseScale(std::string_view text);
ScalaResult<KeyboardMap> parseKeyboardMap(std::string_view text);

// The masters' deviations from equal temperament (at A = 440 Hz) for a scale. Without a mapping,
// degree 0 is C and A keeps its pitch; with one, degree 0 lies on the middle key's pitch class and
// the reference key sounds at the frequency given.
ScalaResult<Cents> tuningOf(const ScalaScale& scale, const KeyboardMap* map = nullptr);

// A scale file of the tuning, degree 0 on C, and the mapping that keeps its absolute pitch (A's
// own deviation travels as the reference frequency). Imported together they give back the tuning.
std::string scaleText(const Cents& tuning, std::string_view description);
std::string keyboardMapText(const Cents& tuning);

// The problem in the panel's Italian ("riga 4: ...") or in English for the renderer ("line 4: ...").
enum class Language
{
    italian,
    english
};
std::string describe(const ScalaProblem& problem, Language language);

} // namespace zt::temperament

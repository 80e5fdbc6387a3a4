/*
 * Reads Scala scale files and keyboard maps into plain structures, turns a scale with an optional
 * map into twelve deviations from equal temperament, writes a tuning back as the same two texts,
 * and words refusals in Italian or English. Both parsers first split the text into numbered lines
 * without comments, then take fields strictly by position and stop at the first fault. Their
 * results go to tuningOf, which trusts the index ranges the parsers have checked, so test ok()
 * before passing a value on. Line numbers stored while parsing let tuningOf blame a line long
 * after the text was read. No state is kept between calls.
 */
#include "ScalaFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace zt::temperament
{

namespace
{
// Longer numbers than this are no tuning anyone wrote by hand or by program; refusing them
// keeps every conversion below within its type.
constexpr std::size_t longestNumber = 32;
// Nine digits reach at most 999999999, which fits an int, so the narrowing casts made by the
// parsers lose nothing.
constexpr std::size_t longestWholeNumber = 9;
// Lets an octave written in rounded cents pass: 1200.0005 is accepted, 1200.01 is refused.
constexpr double octaveToleranceCents = 0.001;
// A deviation computed at exactly the trims' reach may land a rounding above it.
constexpr double reachToleranceCents = 1e-6;

// The text is a view into the caller's buffer, so a Line must not outlive the text being parsed.
struct Line
{
    // Counts from 1 and includes the comment lines that were skipped.
    int number;
    std::string_view text;
};

bool isBlank(char c)
{
    // The carriage return is here so that files with CRLF line ends read the same: lines are cut
    // at the newline alone and keep the return at their end.
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Every line that is not a comment, numbered as a text editor numbers them.
std::vector<Line> meaningfulLines(std::string_view text)
{
    // A UTF-8 byte order mark would hide a '!' in the first column, and the opening comment would
    // then be taken for data.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    std::vector<Line> lines;
    int number = 0;
    while (!text.empty())
    {
        // Counted before the comment test, otherwise every number after a comment would be too
        // low.
        ++number;
        const auto end = text.find('\n');
        // On a last line without a newline, end is npos and substr takes all that is left.
        const auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view {} : text.substr(end + 1);
        // Only a '!' in the very first column makes a comment; after a space it is data, which
        // scaleText relies on for descriptions.
        if (!line.empty() && line.front() == '!')
            continue;
        // Empty lines are kept, since an empty description still holds its place. A newline at the
        // very end of the text adds no extra line.
        lines.push_back({ number, line });
    }
    return lines;
}

// Gives the line on which the text ends, the place to report something absent: "a\nb\n" gives 3
// and "a\nb" gives 2. It works on the raw text, so trailing comments count too.
int lineAfterTheLast(std::string_view text)
{
    int count = 1;
    for (char c : text)
        count += c == '\n' ? 1 : 0;
    return count;
}

// The value of a line is its first word; what follows it is a remark.
std::string_view firstWord(std::string_view line)
{
    line = trimmed(line);
    std::size_t end = 0;
    while (end < line.size() && !isBlank(line[end]))
        ++end;
    return line.substr(0, end);
}

bool allDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!isDigit(c))
            return false;
    return true;
}

// Accepts an optional minus and one to nine digits. An empty word, a lone "-", "+5", "3.0" and a
// tenth digit, even a leading zero, all give nothing.
std::optional<long long> wholeNumber(std::string_view word)
{
    bool negative = false;
    if (!word.empty() && word.front() == '-')
    {
        negative = true;
        word.remove_prefix(1);
    }
    if (!allDigits(word) || word.size() > longestWholeNumber)
        return std::nullopt;
    long long value = 0;
    // The conversion's own error result can be ignored because the word is known to be one to nine
    // digits.
    std::from_chars(word.data(), word.data() + word.size(), value);
    return negative ? -value : value;
}

// Digits with one decimal point, at least one digit, optionally signed: "701.955", "-5.",
// ".5". No exponent, as the format has none.
bool isDecimal(std::string_view word, bool allowSign)
{
    // A sign is stripped only where the caller allows one; elsewhere it reaches the loop and is
    // refused as a stray character.
    if (allowSign && !word.empty() && (word.front() == '-' || word.front() == '+'))
        word.remove_prefix(1);
    int points = 0, digits = 0;
    for (char c : word)
    {
        if (c == '.')
            ++points;
        else if (isDigit(c))
            ++digits;
        else
            return false;
    }
    return points <= 1 && digits > 0;
}

// Expects a word that isDecimal has accepted and that is no longer than longestNumber; a failed
// conversion would silently leave 0.0.
double decimalValue(std::string_view word)
{
    // from_chars understands a leading minus but not a plus, so the plus has to go first.
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    double value = 0.0;
    std::from_chars(word.data(), word.data() + word.size(), value, std::chars_format::fixed);
    return value;
}

ScalaProblem scaleProblem(int line, ScalaFault fault)
{
    return { ScalaFileKind::scale, line, fault };
}
ScalaProblem mapProblem(int line, ScalaFault fault)
{
    return { ScalaFileKind::keyboardMap, line, fault };
}

// One pitch of a scale: cents when it has a decimal point, otherwise a ratio ("3/2") or a
// whole number ("2", meaning 2/1).
std::optional<ScalaFault> readPitch(std::string_view word, double& cents)
{
    // A blank line where a degree is due ends up here, because blank lines are not skipped.
    if (word.empty())
        return ScalaFault::badPitch;
    if (word.size() > longestNumber)
        return ScalaFault::numberTooLong;
    // The point alone decides the meaning: "700.0" is 700 cents, while "700" is the ratio 700/1.
    if (word.find('.') != std::string_view::npos)
    {
        if (!isDecimal(word, true))
            return ScalaFault::badPitch;
        cents = decimalValue(word);
        return std::nullopt;
    }
    // Tested before the digits so that "-3/2" is reported as not positive and not as unreadable.
    if (word.front() == '-')
        return ScalaFault::ratioNotPositive;
    const auto slash = word.find('/');
    const auto numeratorText = word.substr(0, slash);
    // "3/" leaves an empty denominator and "3/2/1" leaves a second slash in it; the digit check
    // below refuses both.
    const auto denominatorText = slash == std::string_view::npos ? std::string_view { "1" } : word.substr(slash + 1);
    if (!allDigits(numeratorText) || !allDigits(denominatorText))
        return ScalaFault::badPitch;
    // 18 digits fit a 64-bit integer; a double holds the ratio well enough for any tuning.
    if (numeratorText.size() > 18 || denominatorText.size() > 18)
        return ScalaFault::numberTooLong;
    unsigned long long numerator = 0, denominator = 0;
    std::from_chars(numeratorText.data(), numeratorText.data() + numeratorText.size(), numerator);
    std::from_chars(denominatorText.data(), denominatorText.data() + denominatorText.size(), denominator);
    // Zero must stop here, since its logarithm is minus infinity.
    if (numerator == 0 || denominator == 0)
        return ScalaFault::ratioNotPositive;
    // For 3/2 this is 1200 * (1.58496 - 1), about 701.955 cents. For 2/1 it is exactly 1200.
    cents = 1200.0 * (std::log2((double) numerator) - std::log2((double) denominator));
    return std::nullopt;
}
} // namespace

// After a refusal the value still holds whatever was read before the fault, so look at ok() first.
ScalaResult<ScalaScale> parseScale(std::string_view text)
{
    ScalaResult<ScalaScale> result;
    const auto lines = meaningfulLines(text);
    const int missingLine = lineAfterTheLast(text);

    // The first line that is no comment describes the scale, and may be empty.
    if (lines.size() < 2)
    {
        result.problem = scaleProblem(missingLine, ScalaFault::noDegreeCount);
        return result;
    }
    result.value.description = std::string(trimmed(lines[0].text));

    const auto& countLine = lines[1];
    const auto count = wholeNumber(firstWord(countLine.text));
    if (!count || *count < 0)
    {
        result.problem = scaleProblem(countLine.number, ScalaFault::badDegreeCount);
        return result;
    }
    // Other counts are well-formed Scala but cannot be laid on twelve pitch classes, hence a fault
    // of their own that carries the count for the message.
    if (*count != pitchClasses)
    {
        result.problem = scaleProblem(countLine.number, ScalaFault::notTwelveDegrees);
        result.problem->item = (int) *count;
        return result;
    }

    for (int degree = 1; degree <= pitchClasses; ++degree)
    {
        // lines[0] is the description and lines[1] the count, so degree 1 is lines[2] and degree
        // 12 is lines[13]. Anything after that is ignored.
        const std::size_t index = 1 + (std::size_t) degree;
        if (index >= lines.size())
        {
            result.problem = scaleProblem(missingLine, ScalaFault::missingDegree);
            return result;
        }
        const auto& line = lines[index];
        double cents = 0.0;
        if (const auto fault = readPitch(firstWord(line.text), cents))
        {
            result.problem = scaleProblem(line.number, *fault);
            return result;
        }
        // The twelfth entry is checked but not stored: the arrays end at degree 11.
        if (degree == pitchClasses)
        {
            // The last entry is the period the scale repeats at; the masters repeat at the octave.
            if (std::abs(cents - 1200.0) > octaveToleranceCents)
            {
                result.problem = scaleProblem(line.number, ScalaFault::periodNotOctave);
                result.problem->cents = cents;
            }
            return result;
        }
        result.value.degreeCents[(std::size_t) degree] = cents;
        result.value.degreeLines[(std::size_t) degree] = line.number;
    }
    return result;
}

// Walks the lines with one cursor, so the fields must be read in exactly the file's order.
ScalaResult<KeyboardMap> parseKeyboardMap(std::string_view text)
{
    ScalaResult<KeyboardMap> result;
    auto& map = result.value;
    const auto lines = meaningfulLines(text);
    const int missingLine = lineAfterTheLast(text);
    std::size_t next = 0;

    // The fields in file order; `field` numbers them for a missingField refusal.
    enum Field
    {
        // These values index values[] below and the two tables in fieldName, so a change of order
        // must be made in all of them.
        mapSize,
        firstNote,
        lastNote,
        middleNote,
        referenceNote,
        referenceFrequency,
        octaveDegree,
        // One number stands for all twelve entries, so a refusal says that an entry is missing but
        // not which.
        mapEntry
    };
    // Records the problem and returns a copy of the result, so a caller can refuse in a single
    // return statement.
    auto fail = [&](int line, ScalaFault fault, int field = 0)
    {
        result.problem = mapProblem(line, fault);
        result.problem->item = field;
        return result;
    };
    // Only tests that a line is left and records the refusal if not; the caller moves the cursor
    // afterwards with next++.
    auto present = [&](int field)
    {
        if (next < lines.size())
            return true;
        fail(missingLine, ScalaFault::missingField, field);
        return false;
    };

    // Sized by the first field that is not a whole number, which leaves one slot for each of the
    // five before it.
    long long values[referenceFrequency] {};
    for (int field = mapSize; field < referenceFrequency; ++field)
    {
        if (!present(field))
            return result;
        const auto& line = lines[next++];
        const auto value = wholeNumber(firstWord(line.text));
        if (!value)
            return fail(line.number, ScalaFault::badWholeNumber);
        if (field == mapSize && *value != 0 && *value != pitchClasses)
            return fail(line.number, ScalaFault::mapSizeNotTwelve);
        // The first and last notes are range-checked here and then go unused. For the middle and
        // reference notes the check also keeps the later remainders from being negative.
        if (field != mapSize && (*value < 0 || *value > 127))
            return fail(line.number, ScalaFault::noteOutOfRange);
        values[field] = *value;
    }
    map.middleNote = (int) values[middleNote];
    map.referenceNote = (int) values[referenceNote];

    if (!present(referenceFrequency))
        return result;
    const auto& frequencyLine = lines[next++];
    const auto frequencyWord = firstWord(frequencyLine.text);
    // The order matters: length and form are checked before the conversion. "440" without a point
    // is accepted, a signed number is not, and zero is refused because tuningOf takes the
    // logarithm of this value.
    if (frequencyWord.size() > longestNumber || !isDecimal(frequencyWord, false) || decimalValue(frequencyWord) <= 0.0)
        return fail(frequencyLine.number, ScalaFault::badFrequency);
    map.referenceHz = decimalValue(frequencyWord);
    map.referenceLine = frequencyLine.number;

    if (!present(octaveDegree))
        return result;
    const auto& octaveLine = lines[next++];
    const auto octave = wholeNumber(firstWord(octaveLine.text));
    if (!octave)
        return fail(octaveLine.number, ScalaFault::badWholeNumber);
    // A size of 0 means a linear map: degreeOfKey keeps its default of key i playing degree i, no
    // entries are read, and the octave degree may be any whole number.
    const bool linear = values[mapSize] == 0;
    if (!linear && *octave != pitchClasses)
        return fail(octaveLine.number, ScalaFault::octaveDegreeNotTwelve);

    for (int key = 0; !linear && key < pitchClasses; ++key)
    {
        if (!present(mapEntry))
            return result;
        const auto& line = lines[next++];
        const auto word = firstWord(line.text);
        if (word == "x" || word == "X")
            return fail(line.number, ScalaFault::unmappedKey);
        const auto degree = wholeNumber(word);
        if (!degree)
            return fail(line.number, ScalaFault::badWholeNumber);
        // tuningOf uses the degree as an array index, so this bound must hold. Two keys may share
        // a degree.
        if (*degree < 0 || *degree >= pitchClasses)
            return fail(line.number, ScalaFault::degreeOutOfScale);
        map.degreeOfKey[(std::size_t) key] = (int) *degree;
    }
    return result;
}

// Works out each pitch class's deviation, shifts them all together until the reference has its
// pitch, then refuses the tuning if any exceeds the reach. A map passed in must have notes of 0 or
// more and degrees from 0 to 11, as a successful parse gives.
ScalaResult<Cents> tuningOf(const ScalaScale& scale, const KeyboardMap* map)
{
    const KeyboardMap plain {};
    const auto& keys = map != nullptr ? *map : plain;
    // A middle note of 62 gives root 2, so degree 0 lies on D.
    const int root = map != nullptr ? keys.middleNote % pitchClasses : 0;

    // Key i above the middle key plays its degree; the master of that key's pitch class takes
    // the degree's distance from the equal-tempered step.
    Cents deviation {};
    // Remembered so that a refusal further down can find the file line behind a pitch class.
    std::array<int, pitchClasses> degreeOfPitchClass {};
    for (int key = 0; key < pitchClasses; ++key)
    {
        const int pitchClass = (root + key) % pitchClasses;
        const int degree = keys.degreeOfKey[(std::size_t) key];
        degreeOfPitchClass[(size_t) pitchClass] = degree;
        // The step subtracted is that of the key, not of the degree: key 7 playing a degree of
        // 701.955 cents deviates by +1.955.
        deviation[(size_t) pitchClass] = scale.degreeCents[(std::size_t) degree] - 100.0 * key;
    }

    // Without a mapping, A keeps 440 Hz; with one, the reference key sounds at its frequency.
    const int referencePitchClass = map != nullptr ? keys.referenceNote % pitchClasses : pitchClassA;
    double referenceCents = 0.0;
    if (map != nullptr)
    {
        // MIDI note 69 is A at 440 Hz; note 60 gives 440 * 2^(-9/12), about 261.63 Hz.
        const double equalTempered = 440.0 * std::pow(2.0, (keys.referenceNote - 69) / 12.0);
        // A reference of 442 Hz on note 69 gives about +7.85 cents.
        referenceCents = 1200.0 * std::log2(keys.referenceHz / equalTempered);
    }

    ScalaResult<Cents> result;
    auto beyondReach = [&](ScalaFileKind file, int line, int pitchClass, double cents) {
        result.problem = ScalaProblem { file, line, ScalaFault::beyondTrimReach, pitchClass, cents };
    };
    // The reference key would stand at exactly this deviation, so the frequency line is to blame
    // whatever the scale holds, and it is tested before the scale is applied.
    if (std::abs(referenceCents) > trimReachCents + reachToleranceCents)
    {
        beyondReach(ScalaFileKind::keyboardMap, keys.referenceLine, referencePitchClass, referenceCents);
        return result;
    }
    // One shift is added to every pitch class, so the intervals stay as they were. With no map and
    // an A of 905.865 cents, A moves from +5.865 to 0 and C from 0 to -5.865.
    result.value = centredOn(deviation, referencePitchClass, referenceCents);

    // Degree 0 has no line of its own: a refusal it causes names the line of the degree that was
    // held at the reference pitch, which is what moved it. It is checked first, since a degree
    // that moves it too far moves every other degree with it.
    for (int key = 0; key < pitchClasses; ++key)
    {
        const int pitchClass = (root + key) % pitchClasses;
        const double cents = result.value[(size_t) pitchClass];
        if (std::abs(cents) <= trimReachCents + reachToleranceCents)
            continue;
        const int degree = degreeOfPitchClass[(size_t) pitchClass];
        // If both degrees are 0 no scale line can be named, and the frequency line is blamed. That
        // takes a map, since without one A plays degree 9.
        const int referenceDegree = degreeOfPitchClass[(size_t) referencePitchClass];
        if (degree != 0)
            beyondReach(ScalaFileKind::scale, scale.degreeLines[(std::size_t) degree], pitchClass, cents);
        else if (referenceDegree != 0)
            beyondReach(ScalaFileKind::scale, scale.degreeLines[(std::size_t) referenceDegree], pitchClass, cents);
        else
            beyondReach(ScalaFileKind::keyboardMap, keys.referenceLine, pitchClass, cents);
        // Clears the rejected deviations; the problem recorded just before is a separate member
        // and stays.
        result.value = {};
        return result;
    }
    // Removes the rounding excess that the tolerance let through, so what leaves here is strictly
    // within the reach.
    for (auto& cents : result.value)
        cents = std::clamp(cents, -trimReachCents, trimReachCents);
    return result;
}

namespace
{
// Fixed-point text that does not depend on the process's locale.
std::string fixed(double value, int decimals)
{
    // With a sign, a point and nine decimals there is still room for 53 digits before the point.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

// Nine decimals of a cent keep every float trim exactly through a write and a read.
constexpr int writtenDecimals = 9;
} // namespace

// Writes a text that parseScale reads back. Degrees are relative to C, so the tuning's absolute
// pitch is not in it and needs keyboardMapText.
std::string scaleText(const Cents& tuning, std::string_view description)
{
    std::string text = "! ZO-3100: i 12 master, grado 0 sul Do\n";
    // One line; a description that begins like a comment is moved off the line's first column.
    const auto firstLine = trimmed(description.substr(0, description.find('\n')));
    // The line is written even when the description is empty; without it the reader would take the
    // degree count for the description.
    text += (!firstLine.empty() && firstLine.front() == '!' ? " " : "") + std::string(firstLine) + "\n";
    text += " 12\n!\n";
    // Subtracting C's own deviation makes degree 0 the zero point: with C at -5.865 and G at
    // -3.910, G is written as 700 - 3.910 + 5.865 = 701.955.
    for (int degree = 1; degree < pitchClasses; ++degree)
        text += " " + fixed(100.0 * degree + tuning[(size_t) degree] - tuning[0], writtenDecimals) + "\n";
    // Written as a ratio, the octave reads back as exactly 1200 cents.
    text += " 2/1\n";
    return text;
}

// Only A's deviation is used; the other eleven travel in the scale text. The values must stay in
// the order parseKeyboardMap reads them.
std::string keyboardMapText(const Cents& tuning)
{
    // The inverse of the reference calculation in tuningOf: a deviation of +10 cents gives about
    // 442.55 Hz.
    const double referenceHz = 440.0 * std::pow(2.0, tuning[(size_t) pitchClassA] / 1200.0);
    std::string text = "! ZO-3100: mappa lineare, grado 0 sul Do, La di riferimento\n";
    // Size 0 declares a linear map, so no entries have to follow the octave degree.
    text += "! tasti della mappa (0 = lineare)\n0\n";
    text += "! prima e ultima nota MIDI\n0\n127\n";
    text += "! nota del grado 0 (Do 4)\n60\n";
    text += "! nota di riferimento (La 4) e la sua frequenza\n69\n" + fixed(referenceHz, writtenDecimals) + "\n";
    text += "! grado dell'ottava\n12\n";
    return text;
}

namespace
{
const char* fieldName(int field, Language language)
{
    static constexpr const char* italian[] = { "il numero dei tasti della mappa",
                                               "la prima nota",
                                               "l'ultima nota",
                                               "la nota del grado 0",
                                               "la nota di riferimento",
                                               "la frequenza di riferimento",
                                               "il grado dell'ottava",
                                               "una voce della mappa" };
    static constexpr const char* english[] = { "the map size",         "the first note",     "the last note",
                                               "the note of degree 0", "the reference note", "the reference frequency",
                                               "the octave degree",    "a map entry" };
    // A number outside the tables falls back to the last name, the map entry.
    const int index = field < 0 || field > 7 ? 7 : field;
    return language == Language::italian ? italian[index] : english[index];
}

// A minus comes from the number itself, so only the plus is added; zero gets no sign.
std::string signedCents(double cents)
{
    return (cents > 0.0 ? "+" : "") + fixed(cents, 1);
}
} // namespace

// Names the line but not which of the two files it belongs to; a caller that handles both has to
// tell that from problem.file.
std::string describe(const ScalaProblem& problem, Language language)
{
    const bool it = language == Language::italian;
    std::string text = (it ? "riga " : "line ") + std::to_string(problem.line) + ": ";
    // Each case returns, so a fault added without a case here would yield nothing but the line
    // prefix.
    switch (problem.fault)
    {
        case ScalaFault::noDegreeCount:
            return text + (it ? "manca il numero dei gradi" : "the number of degrees is missing");
        case ScalaFault::badDegreeCount:
            return text
                   + (it ? "il numero dei gradi non e' un numero intero"
                         : "the number of degrees is not a whole number");
        case ScalaFault::notTwelveDegrees:
            return text
                   + (it ? "la scala ha " + std::to_string(problem.item) + " gradi, i master sono 12"
                         : "the scale has " + std::to_string(problem.item) + " degrees; the instrument has 12 masters");
        case ScalaFault::missingDegree:
            return text + (it ? "mancano dei gradi: ne servono 12" : "degrees are missing: 12 are needed");
        case ScalaFault::badPitch:
            return text
                   + (it ? "valore illeggibile (cent con il punto, o un rapporto come 3/2)"
                         : "unreadable pitch (cents with a decimal point, or a ratio such as 3/2)");
        case ScalaFault::ratioNotPositive:
            return text + (it ? "il rapporto deve essere positivo" : "the ratio must be positive");
        case ScalaFault::numberTooLong: return text + (it ? "numero troppo lungo" : "number too long");
        case ScalaFault::periodNotOctave:
            return text
                   + (it ? "l'ultimo grado deve essere l'ottava (2/1 o 1200.0)"
                         : "the last degree must be the octave (2/1 or 1200.0)");
        // For this fault item holds the position of the absent field, as set by parseKeyboardMap.
        case ScalaFault::missingField: return text + (it ? "manca " : "missing ") + fieldName(problem.item, language);
        case ScalaFault::badWholeNumber: return text + (it ? "serve un numero intero" : "a whole number is needed");
        case ScalaFault::noteOutOfRange: return text + (it ? "nota MIDI fuori da 0-127" : "MIDI note outside 0-127");
        case ScalaFault::badFrequency: return text + (it ? "frequenza non valida" : "invalid frequency");
        case ScalaFault::mapSizeNotTwelve:
            return text + (it ? "la mappa deve avere 0 o 12 tasti" : "the map must have 0 or 12 keys");
        case ScalaFault::unmappedKey:
            return text
                   + (it ? "un tasto senza grado (x): qui ogni tasto suona"
                         : "an unmapped key (x): every key of this instrument sounds");
        case ScalaFault::degreeOutOfScale:
            return text + (it ? "grado fuori dalla scala (0-11)" : "degree outside the scale (0-11)");
        case ScalaFault::octaveDegreeNotTwelve:
            return text + (it ? "il grado dell'ottava deve essere 12" : "the octave degree must be 12");
        case ScalaFault::beyondTrimReach:
            return text + pitchClassName(problem.pitchClass) + " " + signedCents(problem.cents)
                   + (it ? " ct, oltre i 50 ct dei trimmer" : " cents, beyond the trims' 50 cents");
    }
    return text;
}

} // namespace zt::temperament

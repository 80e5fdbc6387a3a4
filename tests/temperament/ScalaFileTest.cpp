/*
 * Checks that scale and keyboard-map text turns into cents per note, that bad text is refused with
 * a fault and a line, and that exported text reads back to the same tuning. Text goes through
 * parseScale, and parseKeyboardMap when there is a map; the parsed values then meet in tuningOf,
 * which can still refuse what the parsers accepted. Without a map A keeps its pitch, so its
 * deviation is taken off the other notes. The lines expected for scales built by scaleOf depend on
 * the five lines it puts before the first degree.
 */
#include "temperament/ScalaFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace zt::temperament
{
namespace
{

// Degrees 1 to 11 and the period, one per line, under a description and the count.
std::string scaleOf(const std::string& degrees, const std::string& count = "12")
{
    return "! test.scl\n!\nA test scale\n " + count + "\n!\n" + degrees;
}

// The spelling varies on purpose: "200." has nothing after its point, and the period is a ratio
// among cents values.
const std::string equalDegrees = "100.0\n200.\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n900.0\n1000.0\n1100.0\n2/1\n";
// The period is a bare "2", which has to read as the ratio 2/1 and not as two cents, since only a
// value with a point is in cents.
const std::string justDegrees = "16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2\n";

// Runs the whole path from text to cents for input expected to be good. It returns a value, so it
// cannot use the ASSERT macros, which return nothing; a refusal is recorded by EXPECT and the test
// goes on. The problem is dereferenced only on failure, because the macros evaluate the streamed
// message only then.
Cents tuningOfText(const std::string& scl, const std::string* kbm = nullptr)
{
    const auto scale = parseScale(scl);
    EXPECT_TRUE(scale.ok()) << describe(*scale.problem, Language::english);
    std::optional<KeyboardMap> map;
    if (kbm != nullptr)
    {
        const auto parsed = parseKeyboardMap(*kbm);
        EXPECT_TRUE(parsed.ok()) << describe(*parsed.problem, Language::english);
        map = parsed.value;
    }
    // A null map means the default placement: degree 0 on C and A at its usual pitch.
    const auto tuning = tuningOf(scale.value, map ? &*map : nullptr);
    EXPECT_TRUE(tuning.ok()) << describe(*tuning.problem, Language::english);
    return tuning.value;
}

TEST(ScalaFile, WellFormedScalesGiveTheirTuning)
{
    struct Case
    {
        const char* name;
        std::string text;
        Cents expected;
    };
    // With A fixed, a note's result is its own deviation minus that of A. In the last case A is at
    // 870 cents, 30 flat, so C becomes 0 - (-30) = +30 and A itself 0. In the third case the blank
    // line is the description, so it is accepted there, although a blank line among the degrees is
    // refused.
    const Case cases[] = {
        { "equal in cents", scaleOf(equalDegrees), {} },
        { "just in ratios, A kept", scaleOf(justDegrees), deviations(Builtin::justIntonation) },
        { "CR LF lines, a byte-order mark, remarks after the values and blank description",
          "\xEF\xBB\xBF! x\r\n\r\n  12   notes\r\n 100.0 semitone\r\n200.0\r\n300.0\r\n400.0\r\n500.0\r\n600.0\r\n"
          "700.0\r\n800.0\r\n900.0\r\n1000.0\r\n1100.0\r\n1200.0 octave\r\n",
          {} },
        { "comments between degrees, signed cents, no final newline",
          "desc\n12\n+100.0\n!\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n900.0\n1000.0\n1100.0\n2/1",
          {} },
        { "one degree 20 cents sharp, others pure",
          scaleOf("100.0\n220.0\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n900.0\n1000.0\n1100.0\n2/1\n"),
          { 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "degree 0 moved by A: A 30 cents flat",
          scaleOf("100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n870.0\n1000.0\n1100.0\n2/1\n"),
          { 30, 30, 30, 30, 30, 30, 30, 30, 30, 0, 30, 30 } },
    };
    for (const auto& c : cases)
    {
        const auto tuning = tuningOfText(c.text);
        for (int p = 0; p < pitchClasses; ++p)
            EXPECT_NEAR(tuning[(size_t) p], c.expected[(size_t) p], 1e-9) << c.name << " " << pitchClassName(p);
    }
    EXPECT_EQ(parseScale(scaleOf(equalDegrees)).value.description, "A test scale");
}

// A file the reader refuses: what it must say is wrong, and on which line.
struct RefusalCase
{
    const char* name;
    std::string text;
    ScalaFault fault;
    // Counted from 1, comments included. When the text ends too early it is the line where the
    // next entry would have stood, so empty text gives 1.
    int line;
};

// The parser is a template parameter so that the scale and the map reader share these checks;
// their results need only ok() and a problem with fault, line and file.
template <typename Parse>
void expectRefusals(const std::vector<RefusalCase>& cases, Parse parse, ScalaFileKind file)
{
    for (const auto& c : cases)
    {
        const auto result = parse(c.text);
        // Must be an ASSERT, as the next lines dereference the problem. It leaves only this
        // helper: the cases after an accepted one are skipped, but the calling test continues.
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.problem->fault, c.fault) << c.name << ": " << describe(*result.problem, Language::english);
        EXPECT_EQ(result.problem->line, c.line) << c.name;
        EXPECT_EQ(result.problem->file, file) << c.name;
    }
}

TEST(ScalaFile, MalformedFilesAreRefusedNamingTheLine)
{
    const std::string eleven = "100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n900.0\n1000.0\n1100.0\n";
    // Some cases pin which fault wins. A count of 7 is a number but the wrong one, while the huge
    // count is not accepted as a number at all. The overlong ratio would still fit a signed 64-bit
    // integer, so the length limit is tighter than that type.
    expectRefusals(
        {
            { "empty file", "", ScalaFault::noDegreeCount, 1 },
            { "only comments and a description", "! a\nname\n", ScalaFault::noDegreeCount, 3 },
            { "count not a number", scaleOf(equalDegrees, "twelve"), ScalaFault::badDegreeCount, 4 },
            { "negative count", scaleOf(equalDegrees, "-12"), ScalaFault::badDegreeCount, 4 },
            { "seven degrees", scaleOf(equalDegrees, "7"), ScalaFault::notTwelveDegrees, 4 },
            { "huge count", scaleOf(equalDegrees, "99999999999999"), ScalaFault::badDegreeCount, 4 },
            { "a degree short", scaleOf(eleven), ScalaFault::missingDegree, 17 },
            { "a word for a pitch", scaleOf("100.0\nfifth\n" + eleven), ScalaFault::badPitch, 7 },
            { "two decimal points", scaleOf("100.0.0\n" + eleven), ScalaFault::badPitch, 6 },
            { "a lone point", scaleOf(".\n" + eleven), ScalaFault::badPitch, 6 },
            { "an exponent", scaleOf("1e2\n" + eleven), ScalaFault::badPitch, 6 },
            { "a blank line among the degrees", scaleOf("100.0\n\n" + eleven), ScalaFault::badPitch, 7 },
            { "a ratio with two slashes", scaleOf("3/2/1\n" + eleven), ScalaFault::badPitch, 6 },
            { "zero denominator", scaleOf("3/0\n" + eleven), ScalaFault::ratioNotPositive, 6 },
            { "zero ratio", scaleOf("0/5\n" + eleven), ScalaFault::ratioNotPositive, 6 },
            { "negative ratio", scaleOf("-3/2\n" + eleven), ScalaFault::ratioNotPositive, 6 },
            { "overlong ratio", scaleOf("1234567890123456789/2\n" + eleven), ScalaFault::numberTooLong, 6 },
            { "overlong cents", scaleOf("100.00000000000000000000000000000000001\n" + eleven),
              ScalaFault::numberTooLong, 6 },
            { "period a fifth", scaleOf(eleven + "3/2\n"), ScalaFault::periodNotOctave, 17 },
            { "period a tritave", scaleOf(eleven + "1901.955\n"), ScalaFault::periodNotOctave, 17 },
        },
        parseScale, ScalaFileKind::scale);
}

TEST(ScalaFile, ADegreeBeyondTheTrimsIsRefusedAtItsLine)
{
    // E at 460 cents is 60 cents sharp; A at 960 cents moves C (degree 0) 60 cents flat.
    const auto sharpE =
        parseScale(scaleOf("100.0\n200.0\n300.0\n460.0\n500.0\n600.0\n700.0\n800.0\n900.0\n1000.0\n1100.0\n2/1\n"));
    // The text is well formed, so parsing has to succeed; only tuningOf compares the result with
    // the reach of the trims.
    ASSERT_TRUE(sharpE.ok());
    const auto refusedE = tuningOf(sharpE.value);
    ASSERT_FALSE(refusedE.ok());
    EXPECT_EQ(refusedE.problem->fault, ScalaFault::beyondTrimReach);
    // E is degree 4, and 5 + 4 = 9: the parsed scale must remember the line of its degrees for
    // this to be reported.
    EXPECT_EQ(refusedE.problem->line, 9);
    EXPECT_EQ(refusedE.problem->pitchClass, 4);
    EXPECT_NEAR(refusedE.problem->cents, 60.0, 1e-9);
    EXPECT_EQ(describe(*refusedE.problem, Language::italian), "riga 9: E +60.0 ct, oltre i 50 ct dei trimmer");
    EXPECT_EQ(refusedE.value, Cents {}) << "a refused tuning carries nothing to apply";

    const auto sharpA =
        parseScale(scaleOf("100.0\n200.0\n300.0\n400.0\n500.0\n600.0\n700.0\n800.0\n960.0\n1000.0\n1100.0\n2/1\n"));
    const auto refusedA = tuningOf(sharpA.value);
    ASSERT_FALSE(refusedA.ok());
    EXPECT_EQ(refusedA.problem->line, 14) << "the line of A, which pushed the others";

    // At exactly 50 cents the trims still reach.
    const auto edge =
        parseScale(scaleOf("100.0\n200.0\n300.0\n450.0\n500.0\n600.0\n700.0\n800.0\n900.0\n1000.0\n1100.0\n2/1\n"));
    // E at 450 is exactly 50 cents sharp, so the comparison with the limit has to be inclusive.
    EXPECT_TRUE(tuningOf(edge.value).ok());
}

// After the comment come the map size, first and last note, middle note, reference note, its
// frequency and the octave degree. Size 0 means a linear map with no key entries after them.
const std::string linearMapOnD = "! d.kbm\n0\n0\n127\n62\n69\n440.0\n12\n";

TEST(ScalaFile, AKeyboardMapPlacesDegreeZeroAndTheReference)
{
    // Degree 0 on D, A kept at 440 Hz: the just scale lies on D.
    const auto onD = tuningOfText(scaleOf(justDegrees), &linearMapOnD);
    // Note 62 is pitch class 62 % 12 = 2, hence the root 2. A map and a change of root must agree
    // on where the scale lies.
    EXPECT_TRUE(sameTuning(onD, onRoot(deviations(Builtin::justIntonation), 2), 1e-9));

    // Degree 0 on C with C4 as the reference at its equal-tempered frequency: C keeps its pitch.
    const std::string onC = "0\n0\n127\n60\n60\n261.6255653006\n12\n";
    const auto keepC = tuningOfText(scaleOf(justDegrees), &onC);
    // Without the map A would be the fixed note and C would sit 15.641 cents sharp. Here C is the
    // fixed one, so G shows its plain just value, 701.955 - 700 = 1.955.
    EXPECT_NEAR(keepC[0], 0.0, 1e-6);
    EXPECT_NEAR(keepC[7], 1.955, 0.001);

    // A reference frequency 10 cents sharp moves the whole tuning by 10 cents.
    const std::string sharp = "0\n0\n127\n60\n69\n" + std::to_string(440.0 * std::pow(2.0, 10.0 / 1200.0)) + "\n12\n";
    // std::to_string keeps six decimals, about 442.549 Hz here. That rounding can move the pitch
    // by some 2e-6 cents, so the tolerance is wider than in the other checks.
    const auto raised = tuningOfText(scaleOf(equalDegrees), &sharp);
    for (double cents : raised)
        EXPECT_NEAR(cents, 10.0, 1e-4);

    // A full map of twelve keys that plays the degrees in order is the linear map.
    const std::string full = "12\n0\n127\n60\n69\n440\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n";
    EXPECT_TRUE(sameTuning(tuningOfText(scaleOf(justDegrees), &full), deviations(Builtin::justIntonation), 1e-9));
}

TEST(ScalaFile, MalformedMapsAreRefusedNamingTheLine)
{
    expectRefusals(
        {
            { "empty", "", ScalaFault::missingField, 1 },
            { "stops before the frequency", "0\n0\n127\n60\n69\n", ScalaFault::missingField, 6 },
            { "map size seven", "7\n0\n127\n60\n69\n440\n12\n", ScalaFault::mapSizeNotTwelve, 1 },
            { "map size a word", "none\n0\n127\n60\n69\n440\n12\n", ScalaFault::badWholeNumber, 1 },
            { "middle note 200", "0\n0\n127\n200\n69\n440\n12\n", ScalaFault::noteOutOfRange, 4 },
            { "negative reference note", "0\n0\n127\n60\n-1\n440\n12\n", ScalaFault::noteOutOfRange, 5 },
            { "zero frequency", "0\n0\n127\n60\n69\n0.0\n12\n", ScalaFault::badFrequency, 6 },
            { "negative frequency", "0\n0\n127\n60\n69\n-440\n12\n", ScalaFault::badFrequency, 6 },
            { "frequency a word", "0\n0\n127\n60\n69\nA440\n12\n", ScalaFault::badFrequency, 6 },
            { "octave degree a word", "0\n0\n127\n60\n69\n440\noctave\n", ScalaFault::badWholeNumber, 7 },
            { "full map, octave degree 7", "12\n0\n127\n60\n69\n440\n7\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
              ScalaFault::octaveDegreeNotTwelve, 7 },
            { "full map, an unmapped key", "12\n0\n127\n60\n69\n440\n12\n0\n1\nx\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
              ScalaFault::unmappedKey, 10 },
            { "full map, degree 12", "12\n0\n127\n60\n69\n440\n12\n0\n1\n12\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
              ScalaFault::degreeOutOfScale, 10 },
            { "full map, entries missing", "! m\n12\n0\n127\n60\n69\n440\n12\n0\n1\n", ScalaFault::missingField, 11 },
        },
        parseKeyboardMap, ScalaFileKind::keyboardMap);
    // A map whose reference pitch lies beyond the trims is refused at the frequency's line.
    const auto baroque = parseKeyboardMap("0\n0\n127\n60\n69\n415.0\n12\n");
    ASSERT_TRUE(baroque.ok());
    // 415 Hz lies about 101 cents below 440, twice the reach. The map alone is valid and so is the
    // scale; only their combination is refused, and the file field tells which of the two to
    // blame.
    const auto refused = tuningOf(parseScale(scaleOf(equalDegrees)).value, &baroque.value);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.problem->file, ScalaFileKind::keyboardMap);
    EXPECT_EQ(refused.problem->line, 6);
}

TEST(ScalaFile, AnExportedTuningImportsBackToTheSameTrims)
{
    // A fixed seed, so a failure comes back on the next run with the same standard library.
    std::mt19937 random(3100);
    std::uniform_real_distribution<float> trim(-1.0f, 1.0f);
    std::vector<Cents> tunings { {},
                                 deviations(Builtin::werckmeisterIII),
                                 onRoot(deviations(Builtin::justIntonation), 5) };
    for (int i = 0; i < 50; ++i)
    {
        // Trims as the parameters hold them (floats), with one master at either end of its travel.
        Cents cents {};
        for (auto& c : cents)
            c = centsFor(trim(random));
        // Twelve is even, so a pitch class gets the same end each time: even classes +50 cents,
        // odd ones -50. A, class 9, is thus at -50 in some tunings, which puts notes up to 100
        // cents from it; the scale alone could not bring those back, and the map has to carry the
        // pitch of A.
        cents[(size_t) (i % pitchClasses)] = centsFor(i % 2 == 0 ? 1.0 : -1.0);
        tunings.push_back(cents);
    }
    for (const auto& tuning : tunings)
    {
        const auto scl = scaleText(tuning, "scambio");
        const auto kbm = keyboardMapText(tuning);
        const auto back = tuningOfText(scl, &kbm);
        // A trim's float holds a cent to about 3e-6 near full travel: the text carries far more.
        for (int p = 0; p < pitchClasses; ++p)
            EXPECT_NEAR(back[(size_t) p], tuning[(size_t) p], 1e-7) << scl << kbm;
        // Exact comparison is meant: the built-in tunings put A at exactly 0. Only then does
        // reading without a map, which holds A at its pitch, give the original tuning back.
        if (tuning[(size_t) pitchClassA] == 0.0)
        {
            EXPECT_TRUE(sameTuning(tuningOfText(scl), tuning, 1e-6)) << "centred on A, the scale alone suffices";
        }
    }
    // A description takes one line. If the line break were written out, "righe" would stand where
    // the degree count is read and the file would be refused.
    EXPECT_EQ(parseScale(scaleText({}, "due\nrighe")).value.description, "due");
    // Written as it stands, this line would pass for a comment and the count would be taken as the
    // description, so the text must keep it readable as a description.
    EXPECT_EQ(parseScale(scaleText({}, "! non un commento")).value.description, "! non un commento");
}

} // namespace
} // namespace zt::temperament

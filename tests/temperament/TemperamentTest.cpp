/*
 * Checks the built-in temperaments, their transposition to other roots, the lookup by name and the
 * conversion between cents and trim values. A tuning is held as twelve deviations from equal
 * temperament, indexed from C, with A at 0. That anchor is why the published tables, which count
 * from C, pass through relativeToA before the comparison, and why changing the root also shifts
 * the notes by a common amount.
 */
#include "temperament/Temperaments.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zt::temperament
{
namespace
{

// Published tables give each note in cents above C, to a thousandth of a cent.
struct PublishedCase
{
    Builtin which;
    std::array<double, pitchClasses> centsAboveC;
};

// The same table as deviations from equal temperament with A kept at its pitch.
Cents relativeToA(const std::array<double, pitchClasses>& centsAboveC)
{
    // Werckmeister III has A at 888.270, which is 11.730 flat, so C becomes 0 - (-11.730) =
    // +11.730 and A becomes 0.
    Cents deviation {};
    for (int p = 0; p < pitchClasses; ++p)
        deviation[(size_t) p] =
            centsAboveC[(size_t) p] - 100.0 * p - (centsAboveC[(size_t) pitchClassA] - 100.0 * pitchClassA);
    return deviation;
}

TEST(Temperaments, EveryBuiltinMatchesItsPublishedTable)
{
    // C, C#, D, Eb, E, F, F#, G, G#, A, Bb, B.
    const PublishedCase cases[] = {
        { Builtin::equal, { 0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100 } },
        { Builtin::pythagorean,
          { 0, 113.685, 203.910, 294.135, 407.820, 498.045, 611.730, 701.955, 815.640, 905.865, 996.090, 1109.775 } },
        { Builtin::quarterCommaMeantone,
          { 0, 76.049, 193.157, 310.265, 386.314, 503.422, 579.471, 696.578, 772.627, 889.735, 1006.843, 1082.892 } },
        { Builtin::werckmeisterIII,
          { 0, 90.225, 192.180, 294.135, 390.225, 498.045, 588.270, 696.090, 792.180, 888.270, 996.090, 1092.180 } },
        { Builtin::kirnbergerIII,
          { 0, 90.225, 193.157, 294.135, 386.314, 498.045, 590.224, 696.578, 792.180, 889.735, 996.090, 1088.269 } },
        { Builtin::vallotti,
          { 0, 94.135, 196.090, 298.045, 392.180, 501.955, 592.180, 698.045, 796.090, 894.135, 1000.000, 1090.225 } },
        { Builtin::youngII,
          { 0, 90.225, 196.090, 294.135, 392.180, 498.045, 588.270, 698.045, 792.180, 894.135, 996.090, 1090.225 } },
        { Builtin::justIntonation,
          { 0, 111.731, 203.910, 315.641, 386.314, 498.045, 590.224, 701.955, 813.686, 884.359, 1017.596, 1088.269 } },
    };
    // A temperament added to the list without a table here stops the test.
    ASSERT_EQ(std::size(cases), builtins().size());
    for (const auto& c : cases)
    {
        const auto computed = deviations(c.which);
        const auto expected = relativeToA(c.centsAboveC);
        // Both the note and A are rounded to a thousandth in the tables, up to 0.0005 each, so an
        // exact result may differ by 0.001; the tolerance sits just above that.
        for (int p = 0; p < pitchClasses; ++p)
            EXPECT_NEAR(computed[(size_t) p], expected[(size_t) p], 0.0015)
                << builtins()[(size_t) c.which].name << " " << pitchClassName(p);
        EXPECT_EQ(computed[(size_t) pitchClassA], 0.0) << "A keeps its pitch";
    }
}

TEST(Temperaments, TheWolfOfPythagoreanAndMeantoneLiesBetweenGSharpAndEFlat)
{
    // The fifth G#-Eb (Eb an octave up) is the one left over from the closed chain.
    auto fifthAbove = [](const Cents& t, int from)
    {
        // Wraps within the octave, F# (6) to C# (1) for example. The size still comes out right
        // because only deviations are subtracted, around the 700 cents of an equal fifth.
        const int to = (from + 7) % pitchClasses;
        return 700.0 + t[(size_t) to] - t[(size_t) from];
    };
    const double pure = 1200.0 * std::log2(1.5);
    for (const auto which : { Builtin::pythagorean, Builtin::quarterCommaMeantone })
    {
        const auto t = deviations(which);
        // Simply the fifth on C, used as the yardstick for the ten others outside the wolf; it is
        // not a computed minimum. The Pythagorean wolf is narrower than it.
        const double narrowest = fifthAbove(t, 0);
        constexpr int gSharp = 8;
        for (int from = 0; from < pitchClasses; ++from)
        {
            if (from == gSharp)
                continue;
            EXPECT_NEAR(fifthAbove(t, from), narrowest, 1e-9) << pitchClassName(from);
        }
        // The wolf errs in opposite directions, hence the absolute value: about 678.5 cents in
        // Pythagorean, 23.5 too narrow, and about 737.6 in meantone, 35.7 too wide.
        EXPECT_GT(std::abs(fifthAbove(t, gSharp) - pure), 20.0) << "the wolf is off by about a comma";
    }
}

TEST(Temperaments, EveryBuiltinFitsTheTrimsOnEveryRoot)
{
    // Fitting on C is not enough, since the note that lands on A decides the common shift.
    // Meantone on C# brings the low G# to A, and E, which receives the old Eb, ends up 10.265 +
    // 27.373 = 37.638 cents sharp.
    for (const auto& info : builtins())
        for (int root = 0; root < pitchClasses; ++root)
            for (double cents : onRoot(deviations(info.which), root))
                EXPECT_LE(std::abs(cents), trimReachCents) << info.name << " on " << pitchClassName(root);
}

TEST(Temperaments, ARootMovesTheTemperamentAndKeepsAOnPitch)
{
    const auto onC = deviations(Builtin::quarterCommaMeantone);
    // G lands on A here (7 + 2 = 9). It was 6.843 cents sharp in the tuning on C, so the notes
    // drop by that much to bring A back to 0.
    const auto onD = onRoot(onC, 2);
    // What C is to the temperament on C, D is to it on D (up to the common shift to keep A).
    const double shift = onD[2] - onC[0];
    for (int p = 0; p < pitchClasses; ++p)
        EXPECT_NEAR(onD[(size_t) ((p + 2) % pitchClasses)], onC[(size_t) p] + shift, 1e-9) << pitchClassName(p);
    EXPECT_EQ(onD[(size_t) pitchClassA], 0.0);
    EXPECT_TRUE(sameTuning(onRoot(onC, 0), onC, 1e-12));
    EXPECT_TRUE(sameTuning(onRoot(onC, 12), onC, 1e-12)) << "roots wrap by octaves";
    // -10 and 2 are the same root modulo 12, so negative roots must wrap upwards; a plain % would
    // leave a negative index.
    EXPECT_TRUE(sameTuning(onRoot(onC, -10), onD, 1e-12));
}

TEST(Temperaments, NamesAndTrimValues)
{
    EXPECT_EQ(findBuiltin("WERCKMEISTER3")->which, Builtin::werckmeisterIII);
    EXPECT_EQ(findBuiltin("mesotonico 1/4 di comma")->which, Builtin::quarterCommaMeantone);
    // Part of a name is no match, and an unknown name gives a null pointer.
    EXPECT_EQ(findBuiltin("werckmeister"), nullptr);
    EXPECT_EQ(findBuiltin(""), nullptr);
    // A trim of 1 stands for 50 cents: 25 / 50 = 0.5. -80 would give -1.6 and is clamped to -1, so
    // only values within reach survive the round trip.
    EXPECT_DOUBLE_EQ(trimFor(25.0), 0.5);
    EXPECT_DOUBLE_EQ(trimFor(-80.0), -1.0);
    EXPECT_DOUBLE_EQ(centsFor(trimFor(-13.686)), -13.686);
    EXPECT_STREQ(pitchClassName(10), "A#");
}

} // namespace
} // namespace zt::temperament

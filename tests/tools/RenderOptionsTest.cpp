/*
 * Checks how the command line becomes an options structure: defaults, both spellings, the split
 * between numeric and named parameter values, the help text and the refusals. Parsing works on the
 * words alone, so no file has to exist and parameter identifiers are not looked up here. Bad input
 * throws a RenderError, and its one-line message is compared in part.
 */
#include "render/RenderError.h"
#include "render/RenderOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zt::render
{
namespace
{

using Arguments = std::vector<std::string>;

// The smallest complete command line; each case adds to it.
Arguments withChord(Arguments extra)
{
    // The extra words come after the complete ones, so an added --notes is a second one and an
    // added --midi conflicts with the chord.
    Arguments arguments { "--notes", "C3", "--out", "out.wav" };
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
}

TEST(RenderOptions, DefaultsWhenOnlyInputAndOutputAreGiven)
{
    const auto options = parseOptions(withChord({}));
    // C3 is 48 because C4 counts as MIDI note 60, as the help text says.
    EXPECT_EQ(options.notes, std::vector<int> { 48 });
    EXPECT_EQ(options.outputPath, "out.wav");
    EXPECT_EQ(options.sampleRate, 48000.0);
    EXPECT_EQ(options.blockSize, 512);
    EXPECT_EQ(options.noteSeconds, 2.0);
    // Left out is different from 0: the empty optional asks for an automatic tail, while a number
    // fixes its length.
    EXPECT_FALSE(options.releaseSeconds.has_value()) << "without --release the tail ends when the sound has";
    EXPECT_FALSE(options.bpm.has_value());
    EXPECT_FALSE(options.playing);
    EXPECT_FALSE(options.floatOutput);
    EXPECT_TRUE(options.assignments.empty());
    EXPECT_TRUE(options.midiFile.empty());
}

TEST(RenderOptions, ReadsEveryOptionInBothSpellings)
{
    // A value may follow as the next word or after an equals sign. In "--set=fxEqBass=-6" the
    // first equals sign ends the option name and the second separates the identifier from its
    // value.
    const auto options = parseOptions({ "--midi=song.mid", "--out", "x.wav", "--rate", "44100", "--block=64",
                                        "--release", "0.5", "--set", "fc=0.3", "--set=fxEqBass=-6", "--set", "fc=0.4",
                                        "--bpm", "93.5", "--play", "--float", "--seconds", "1.25" });
    EXPECT_EQ(options.midiFile, "song.mid");
    EXPECT_EQ(options.outputPath, "x.wav");
    EXPECT_EQ(options.sampleRate, 44100.0);
    EXPECT_EQ(options.blockSize, 64);
    // The fallback of -1.0 makes a missing value fail the comparison instead of throwing.
    EXPECT_EQ(options.releaseSeconds.value_or(-1.0), 0.5);
    EXPECT_EQ(options.noteSeconds, 1.25);
    // The checks below index into the list, so its size must be right before they run.
    ASSERT_EQ(options.assignments.size(), 3u);
    EXPECT_EQ(options.assignments[0].id, "fc");
    EXPECT_DOUBLE_EQ(options.assignments[0].value, 0.3);
    EXPECT_EQ(options.assignments[1].id, "fxEqBass");
    EXPECT_DOUBLE_EQ(options.assignments[1].value, -6.0);
    EXPECT_DOUBLE_EQ(options.assignments[2].value, 0.4); // kept in order: the later one wins
    EXPECT_EQ(options.bpm, 93.5);
    EXPECT_TRUE(options.playing);
    EXPECT_TRUE(options.floatOutput);
}

TEST(RenderOptions, NamesOfChoicesWaitForTheParameterNumbersAreReadAtOnce)
{
    // "1/8T" and "16'" start like numbers but are choice names; the parameter decides later.
    const auto options = parseOptions(
        withChord({ "--set", "wave=Square", "--set", "arpRate=1/8T", "--set", "oct=16'", "--set", "fc=0.25" }));
    ASSERT_EQ(options.assignments.size(), 4u);
    // A filled valueName means the text is kept for the parameter to interpret; for a plain number
    // it stays empty and value holds the result, as with fc=0.25 below.
    EXPECT_EQ(options.assignments[0].valueName, "Square");
    EXPECT_EQ(options.assignments[1].valueName, "1/8T");
    EXPECT_EQ(options.assignments[2].valueName, "16'");
    EXPECT_TRUE(options.assignments[3].valueName.empty());
    EXPECT_DOUBLE_EQ(options.assignments[3].value, 0.25);
}

TEST(RenderOptions, HelpNeedsNothingElseAndListsEveryOption)
{
    // Each of these three is a complete command by itself, so the usual demand for an input and an
    // output must not apply.
    EXPECT_TRUE(parseOptions({ "--help" }).showHelp);
    EXPECT_TRUE(parseOptions({ "--version" }).showVersion);
    EXPECT_TRUE(parseOptions({ "--list-params" }).listParameters);

    const auto help = helpText();
    // Runs over the parser's own option table, so an option added there is checked without
    // changing this test. The help of each option must appear word for word, which also means it
    // can't be broken up by line wrapping.
    for (const auto& option : optionTable())
    {
        EXPECT_NE(help.find(option.name), std::string::npos) << option.name;
        EXPECT_NE(help.find(option.help), std::string::npos) << option.name;
    }
    EXPECT_NE(help.find("C4 = MIDI 60"), std::string::npos);
    // The tail without --release, with its limit.
    EXPECT_NE(help.find("below -90 dBFS for 100 ms, at most 90 s"), std::string::npos) << help;
}

// The name only labels a failure; messagePart has to occur somewhere in the error text.
struct BadCase
{
    const char* name;
    Arguments arguments;
    const char* messagePart;
};

TEST(RenderOptions, BadCommandLinesNameWhatIsWrong)
{
    // Two rows mark out what counts as a value: after --out, the word "--float" is taken as the
    // next option, so the value is missing, while after --seconds, "-1" is taken as a number and
    // refused by the range check. Numbers must be used up entirely and be finite, so "1s" and
    // "inf" are both bad.
    const BadCase cases[] = {
        { "unknown option", withChord({ "--loud" }), "unknown option '--loud'" },
        { "stray word", withChord({ "fc=0.3" }), "unknown option 'fc=0.3'" },
        { "missing value", { "--notes", "C3", "--out" }, "--out needs a value" },
        { "value forgotten", { "--notes", "C3", "--out", "--float" }, "--out needs a value" },
        { "value on a switch", withChord({ "--play=yes" }), "--play takes no value" },
        { "bad note", { "--notes", "C3 X9", "--out", "o.wav" }, "bad note name 'X9'" },
        { "bad number", withChord({ "--seconds", "two" }), "bad number 'two' for --seconds" },
        { "trailing junk", withChord({ "--release", "1s" }), "bad number '1s'" },
        { "not finite", withChord({ "--bpm", "inf" }), "bad number 'inf'" },
        { "fractional rate", withChord({ "--rate", "44100.5" }), "bad whole number" },
        { "rate too low", withChord({ "--rate", "1000" }), "--rate 1000 is out of range" },
        { "block zero", withChord({ "--block", "0" }), "--block 0 is out of range" },
        { "negative seconds", withChord({ "--seconds", "-1" }), "--seconds -1 is out of range" },
        { "tempo zero", withChord({ "--bpm", "0" }), "--bpm 0 is out of range" },
        { "set without value", withChord({ "--set", "fc" }), "--set needs id=value" },
        { "set without id", withChord({ "--set", "=1" }), "--set needs id=value" },
        { "set empty value", withChord({ "--set", "fc=" }), "bad number '' for parameter fc" },
        { "second chord", withChord({ "--notes", "E3" }), "--notes given twice" },
        { "second MIDI file", { "--midi", "a.mid", "--midi", "b.mid", "--out", "o.wav" }, "--midi given twice" },
        { "both inputs", withChord({ "--midi", "a.mid" }), "either --midi or --notes" },
        { "no input", { "--out", "o.wav" }, "nothing to play" },
        { "no output", { "--notes", "C3" }, "no output file" },
    };

    for (const auto& c : cases)
    {
        try
        {
            parseOptions(c.arguments);
            // Does not end the test, so every row is tried even after one was wrongly accepted.
            ADD_FAILURE() << c.name << ": accepted";
        }
        catch (const RenderError& error)
        {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.messagePart), std::string::npos) << c.name << ": " << message;
            // The program promises one line for an error, so the message itself must not contain a
            // line break.
            EXPECT_EQ(message.find('\n'), std::string::npos) << c.name;
        }
    }
}

} // namespace
} // namespace zt::render

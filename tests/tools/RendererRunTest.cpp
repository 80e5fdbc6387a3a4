/*
 * Runs the whole renderer in-process, from argument list to finished files, and checks exit
 * status, both text streams and what is left on disk. Most tests go through run(), which collects
 * the status and the text; the WAV files are then read back for their header facts or their
 * samples. Temporary folders keep the tests apart, and listing them shows stray files as well as
 * missing ones. Interruption is tested without signals: the environment carries a pointer to a
 * stop flag, which a test sets beforehand or while output is being printed.
 */
#include "render/RendererApp.h"

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace zt::render
{
namespace
{

using testing::lineCount;
using testing::readWavFacts;
using testing::TemporaryFolder;

struct Run
{
    int status;
    std::string out;
    std::string err;
};

// The default environment has no stop flag, so only the tests that pass their own can interrupt a
// run.
Run run(const std::vector<std::string>& arguments, const RunEnvironment& environment = {})
{
    std::ostringstream out, err;
    const int status = runRenderer(arguments, out, err, environment);
    return { status, out.str(), err.str() };
}

// One render and the length it must have: seconds plus release, times the rate. The two times are
// text because they go straight into the argument list.
struct LengthCase
{
    int rate;
    int block;
    bool floatOutput;
    const char* seconds;
    const char* release;
    std::int64_t expectedSamples;
};

TEST(RendererRun, WritesAWavOfTheRequestedLengthRateAndDepth)
{
    // The first case is (0.1 + 0.05) * 48000 = 7200 samples. The third gives 4800, so blocks of
    // 1000 leave a last one of 800 that must not be padded. The last comes to 220.5 samples and
    // has to be rounded up to 221.
    const LengthCase cases[] = {
        { 48000, 512, false, "0.1", "0.05", 7200 },   // defaults: 24-bit PCM
        { 44100, 64, true, "0.1", "0", 4410 },        // 32-bit float, no tail
        { 96000, 1000, false, "0.02", "0.03", 4800 }, // block longer than a note, length not a multiple
        { 22050, 1, false, "0", "0.01", 221 },        // one-sample blocks; chord on and off at once
    };
    for (const auto& c : cases)
    {
        TemporaryFolder folder;
        std::vector<std::string> arguments { "--notes",   "C3 E3 G3",
                                             "--seconds", c.seconds,
                                             "--release", c.release,
                                             "--rate",    std::to_string(c.rate),
                                             "--block",   std::to_string(c.block),
                                             "--set",     "fc=0.8",
                                             "--out",     folder.path("chord.wav") };
        if (c.floatOutput)
            arguments.push_back("--float");

        const auto result = run(arguments);
        ASSERT_EQ(result.status, exitSuccess) << result.err;
        EXPECT_TRUE(result.err.empty()) << result.err;
        EXPECT_NE(result.out.find("wrote "), std::string::npos);

        const auto facts = readWavFacts(folder.file("chord.wav"));
        ASSERT_TRUE(facts.readable) << c.rate;
        EXPECT_EQ(facts.lengthInSamples, c.expectedSamples) << c.rate;
        EXPECT_EQ(facts.sampleRate, (double) c.rate);
        EXPECT_EQ(facts.numChannels, 2);
        EXPECT_EQ(facts.bitsPerSample, c.floatOutput ? 32 : 24);
        EXPECT_EQ(facts.floatingPoint, c.floatOutput);
        // The list includes hidden files, so a temporary file left beside the result fails the
        // test.
        EXPECT_EQ(folder.fileNames(), juce::StringArray { "chord.wav" });
    }
}

TEST(RendererRun, MidiFileRoundTripLastsUntilTheLastEventPlusTheRelease)
{
    TemporaryFolder folder;
    juce::MidiMessageSequence track;
    // The tempo belongs to the file: 240 of 960 ticks is a quarter of a beat, which at one beat
    // per second lasts 0.25 s, or 12000 samples at 48 kHz.
    track.addEvent(juce::MidiMessage::tempoMetaEvent(1000000), 0); // 60 bpm: a beat per second
    track.addEvent(juce::MidiMessage::noteOn(1, 48, (juce::uint8) 100), 0);
    track.addEvent(juce::MidiMessage::noteOn(1, 55, (juce::uint8) 100), 120);
    track.addEvent(juce::MidiMessage::noteOff(1, 48), 240); // quarter of a beat at 960 ticks
    track.addEvent(juce::MidiMessage::noteOff(1, 55), 240);
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote(960);
    midiFile.addTrack(track);
    {
        // The inner scope closes the stream, so the song is fully on disk before the renderer
        // opens it.
        juce::FileOutputStream stream(folder.file("song.mid"));
        ASSERT_TRUE(midiFile.writeTo(stream));
    }

    // The --bpm of 140 must not change the song's timing: at that tempo a quarter of a beat would
    // last about 0.107 s, and the file would come out shorter than expected.
    const auto result = run({ "--midi", folder.path("song.mid"), "--release", "0.1", "--rate", "48000", "--bpm", "140",
                              "--play", "--out", folder.path("song.wav") });
    ASSERT_EQ(result.status, exitSuccess) << result.err;
    const auto facts = readWavFacts(folder.file("song.wav"));
    EXPECT_EQ(facts.lengthInSamples, 12000 + 4800); // 0.25 s of song, 0.1 s of tail
}

// Measures the first channel only. Times are cut down to whole samples, and the range must lie
// inside the buffer, so callers keep to the rendered length.
float peakBetween(const juce::AudioBuffer<float>& audio, double sampleRate, double fromSeconds, double toSeconds)
{
    const int from = (int) (fromSeconds * sampleRate);
    return audio.getMagnitude(0, from, (int) (toSeconds * sampleRate) - from);
}

TEST(RendererRun, HostTempoAndTransportDriveTheArpeggiator)
{
    // Quarter-note steps at half gate, with a near-instant release: each step sounds from its
    // start and is silent well before the next, so the steps show where the host's beats fall.
    for (const double bpm : { 120.0, 60.0 })
    {
        TemporaryFolder folder;
        // One beat in seconds: 0.5 at 120 bpm and 1.0 at 60. The note is held for two beats, so
        // the loop below has two steps to check.
        const double step = 60.0 / bpm;
        const auto result = run({ "--notes",   "C4",
                                  "--seconds", std::to_string(2 * step),
                                  "--release", "0",
                                  "--set",     "arpOn=1",
                                  "--set",     "arpRate=0",
                                  "--set",     "arpGate=0.5",
                                  "--set",     "atk=0",
                                  "--set",     "rel=0",
                                  "--bpm",     std::to_string(bpm),
                                  "--play",    "--float",
                                  "--out",     folder.path("arp.wav") });
        ASSERT_EQ(result.status, exitSuccess) << result.err;

        juce::WavAudioFormat wav;
        // The reader takes ownership of the stream; the true has it deleted also when no reader
        // can be made.
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(new juce::FileInputStream(folder.file("arp.wav")), true));
        ASSERT_NE(reader, nullptr);
        juce::AudioBuffer<float> audio(2, (int) reader->lengthInSamples);
        reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);

        for (int beat = 0; beat < 2; ++beat)
        {
            const double start = beat * step;
            // For beat 1 at 120 bpm the step starts at 0.5 s: it must sound between 0.51 and 0.56
            // s and be silent between 0.9 and 0.975 s. The half gate ends at 0.75 s, and stopping
            // at 0.95 of the step keeps the next note out of the window.
            EXPECT_GT(peakBetween(audio, 48000.0, start + 0.01, start + 0.06), 0.01f) << bpm << " bpm, beat " << beat;
            EXPECT_LT(peakBetween(audio, 48000.0, start + 0.8 * step, start + 0.95 * step), 1.0e-3f)
                << bpm << " bpm, beat " << beat;
        }
    }
}

// A refused command line with a part of the message it must give; the name only labels a failure.
struct BadInput
{
    const char* name;
    std::vector<std::string> arguments;
    const char* messagePart;
};

TEST(RendererRun, BadInputExitsWithTwoOneLineAndNoFile)
{
    TemporaryFolder folder;
    // Serves as the non-MIDI input and, being the only file in the folder, as the exact listing
    // expected after each case.
    folder.file("song.txt").replaceWithText("not a MIDI file");
    const auto out = folder.path("out.wav");

    // Each case has one thing wrong, so the message can be tied to it. Several fix a rule: a value
    // between two steps is refused rather than rounded, programs count from 1, and the output's
    // extension is checked even when written in capitals. Only the options that make sense once
    // are refused when repeated: --notes is, while --set appears many times in other tests.
    const BadInput cases[] = {
        { "unknown parameter",
          { "--notes", "C3", "--set", "cutof=0.3", "--out", out },
          "unknown parameter identifier 'cutof'" },
        { "value out of range",
          { "--notes", "C3", "--set", "fxEqBass=-20", "--out", out },
          "out of range for fxEqBass" },
        { "between steps", { "--notes", "C3", "--set", "wave=2.5", "--out", out }, "not a whole step" },
        { "bad note name", { "--notes", "C3 J3", "--out", out }, "bad note name 'J3'" },
        { "bad number", { "--notes", "C3", "--block", "lots", "--out", out }, "bad whole number 'lots'" },
        { "unknown option", { "--notes", "C3", "--gain", "2", "--out", out }, "unknown option '--gain'" },
        { "missing MIDI file", { "--midi", folder.path("absent.mid"), "--out", out }, "no such file" },
        { "non-MIDI file", { "--midi", folder.path("song.txt"), "--out", out }, "is not a standard MIDI file" },
        { "output folder missing", { "--notes", "C3", "--out", folder.path("none/out.wav") }, "does not exist" },
        { "output is a folder",
          { "--notes", "C3", "--out", folder.folder.getFullPathName().toStdString() },
          "is a folder" },
        { "nothing to render",
          { "--notes", "C3", "--seconds", "0", "--release", "0", "--out", out },
          "nothing to render" },
        { "MIDI file is a folder",
          { "--midi", folder.folder.getFullPathName().toStdString(), "--out", out },
          "it is a folder" },
        { "second --notes", { "--notes", "C3", "--notes", "E3", "--out", out }, "--notes given twice" },
        { "choice name unknown",
          { "--notes", "C3", "--set", "wave=Sine", "--out", out },
          "'Sine' is not a choice of wave" },
        { "parameter by its name",
          { "--notes", "C3", "--set", "Cutoff=0.3", "--out", out },
          "did you mean fc (Cutoff)" },
        { "program misspelt", { "--program", "nebia", "--out", out }, "unknown program 'nebia': did you mean Nebbia?" },
        { "program zero", { "--program", "0", "--out", out }, "give a number 1 to 43" },
        { "MP3 output", { "--notes", "C3", "--out", folder.path("out.mp3") }, "only WAV files are written" },
        { "FLAC output", { "--program", "1", "--out", folder.path("out.FLAC") }, "give a name ending in .wav" },
    };
    for (const auto& c : cases)
    {
        const auto result = run(c.arguments);
        EXPECT_EQ(result.status, exitBadInput) << c.name;
        EXPECT_EQ(lineCount(result.err), 1) << c.name << ": " << result.err;
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the message begins with the program's name.
        EXPECT_EQ(result.err.rfind("zo3100-render: ", 0), 0u) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.messagePart), std::string::npos) << c.name << ": " << result.err;
        EXPECT_TRUE(result.out.empty()) << c.name;
        EXPECT_EQ(folder.fileNames(), juce::StringArray { "song.txt" }) << c.name;
    }
}

TEST(RendererRun, InterruptedRenderRemovesItsFileAndKeepsTheOlderOne)
{
    TemporaryFolder folder;
    folder.file("out.wav").replaceWithText("older");
    // The flag is set before the run begins, so the result does not depend on timing. It must
    // outlive the run, since the environment holds only its address.
    const volatile std::sig_atomic_t stop = 1;
    RunEnvironment environment;
    environment.stopRequested = &stop;

    const auto result = run({ "--notes", "C3", "--seconds", "0.05", "--out", folder.path("out.wav") }, environment);
    EXPECT_EQ(result.status, exitInterrupted);
    EXPECT_NE(result.err.find("interrupted"), std::string::npos);
    EXPECT_EQ(folder.fileNames(), juce::StringArray { "out.wav" });
    // The old text has to survive, so an unfinished render may not have written into the target
    // itself.
    EXPECT_EQ(folder.file("out.wav").loadFileAsString(), "older");
}

// Lets a test stop a run at a chosen point: sets the stop flag once the renderer has printed a
// given number of lines, as Ctrl-C after that many finished files would.
class StopAfterLines : public std::stringbuf
{
public:
    // Keeps a reference to the flag, which must therefore outlive this buffer.
    StopAfterLines(volatile std::sig_atomic_t& flag, int lines) : flag(flag), linesLeft(lines) {}

protected:
    int overflow(int c) override
    {
        // The count passes zero once, so the flag is set at exactly the given line; later newlines
        // only take it below zero. With 3 lines, the third newline sets it.
        if (c == '\n' && --linesLeft == 0)
            flag = 1;
        return std::stringbuf::overflow(c);
    }
    // A string buffer normally copies a run of text without calling overflow(), and its newlines
    // would go uncounted; so the text is fed through one character at a time.
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        for (std::streamsize i = 0; i < count; ++i)
            overflow(text[i]);
        // Reporting the full count matters: a smaller one would put the stream into a failed
        // state.
        return count;
    }

private:
    volatile std::sig_atomic_t& flag;
    int linesLeft;
};

TEST(RendererRun, InterruptedBankRenderSaysHowManyFilesWereWritten)
{
    TemporaryFolder folder;
    volatile std::sig_atomic_t stop = 0;
    // Relies on the renderer printing one line for each finished file, so the stop falls between
    // the third and the fourth.
    StopAfterLines lines(stop, 3);
    std::ostream out(&lines);
    std::ostringstream err;
    RunEnvironment environment;
    environment.stopRequested = &stop;

    // Very short notes at a low rate keep the bank cheap to render.
    const int status = runRenderer({ "--all-programs", folder.path("bank"), "--notes", "C3", "--seconds", "0.01",
                                     "--release", "0.02", "--rate", "8000" },
                                   out, err, environment);
    EXPECT_EQ(status, exitInterrupted);
    const auto bank = folder.folder.getChildFile("bank");
    // Finished files and hidden ones are counted apart: three must be there, and nothing whose
    // name starts with a dot.
    EXPECT_EQ(bank.getNumberOfChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles), 3);
    EXPECT_EQ(bank.getNumberOfChildFiles(juce::File::findFiles, ".*"), 0) << "no temporary file left";
    // The message must name the first file that was not written: after three of 43, that is number
    // 04.
    const std::string expected = "interrupted, 3 files of 43 written into " + bank.getFullPathName().toStdString()
                                 + "; 04-Vetro soffiato.wav was not";
    EXPECT_NE(err.str().find(expected), std::string::npos) << err.str();
}

// Returns the samples of all channels as floats, or an empty buffer if the file cannot be read as
// a WAV; callers check the length or the run's status first.
juce::AudioBuffer<float> readWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(new juce::FileInputStream(file), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// The loudest sample of any channel, so a sound on one side only still counts. The range must lie
// inside the buffer.
float peakOf(const juce::AudioBuffer<float>& audio, int from, int count)
{
    float peak = 0.0f;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        peak = std::max(peak, audio.getMagnitude(channel, from, count));
    return peak;
}

TEST(RendererRun, WithoutReleaseTheTailEndsOnceTheSoundHasDiedAway)
{
    TemporaryFolder folder;
    // No --release here, so the renderer has to find the end itself. With --float the samples are
    // stored without rounding to 24 bits, which keeps the comparison at the threshold exact.
    const auto result = run(
        { "--notes", "C3 G3", "--seconds", "0.2", "--set", "rel=0.3", "--float", "--out", folder.path("tail.wav") });
    ASSERT_EQ(result.status, exitSuccess) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;

    const auto audio = readWav(folder.file("tail.wav"));
    const int quiet = 4800; // 100 ms at 48 kHz
    const float threshold = juce::Decibels::decibelsToGain(-90.0f);
    // The notes end at 0.2 s, sample 9600. This is an ASSERT because the checks below count back
    // from the end and need at least that many samples.
    ASSERT_GT(audio.getNumSamples(), 9600 + quiet) << "the release must sound past the note-off";
    EXPECT_LT(audio.getNumSamples(), 48000 * 5) << "a short release ends well before the limit";
    EXPECT_LT(peakOf(audio, audio.getNumSamples() - quiet, quiet), threshold) << "the file ends in 100 ms of quiet";
    // The sample just before the quiet stretch must still reach -90 dB on some channel. Together
    // with the check above, this pins the end of the file to a single sample.
    EXPECT_GE(peakOf(audio, audio.getNumSamples() - quiet - 1, 1), threshold) << "and not a sample later than that";
}

TEST(RendererRun, ATailThatNeverDiesAwayStopsAtTheLimitAndSaysSo)
{
    TemporaryFolder folder;
    // With hold on, the note goes on after its note-off, so only the limit can end the render. The
    // rate of 8000 keeps 90 s of tail small.
    const auto result = run({ "--notes", "C3", "--seconds", "0.1", "--set", "hold=on", "--rate", "8000", "--out",
                              folder.path("held.wav") });
    ASSERT_EQ(result.status, exitSuccess) << result.err;
    // The note's 0.1 s gives 800 samples and the full tail 720000, so the file holds 720800.
    EXPECT_EQ(readWavFacts(folder.file("held.wav")).lengthInSamples, 800 + 90 * 8000);
    EXPECT_EQ(lineCount(result.err), 1) << result.err;
    EXPECT_NE(result.err.find("held.wav still sounds after the longest tail, 90 s"), std::string::npos) << result.err;
}

TEST(RendererRun, APcmFileThatClippedSaysSoOnceAndStillSucceeds)
{
    // A chord driven past full scale by the compressor's output stage.
    const std::vector<std::string> loud { "--notes",   "C2 G2 C3 E3 G3 B3 D4 G4",
                                          "--seconds", "0.3",
                                          "--release", "0",
                                          "--set",     "vol=1",
                                          "--set",     "fxCmpOn=1",
                                          "--set",     "fxCmpOut=12" };
    // The same chord goes through both formats: float can store values above 1.0, while 24-bit PCM
    // cannot, so only the PCM run has something to warn about.
    for (const bool floatOutput : { false, true })
    {
        SCOPED_TRACE(floatOutput ? "float" : "24-bit");
        TemporaryFolder folder;
        auto arguments = loud;
        arguments.insert(arguments.end(), { "--out", folder.path("loud.wav") });
        if (floatOutput)
            arguments.push_back("--float");
        const auto result = run(arguments);
        ASSERT_EQ(result.status, exitSuccess) << result.err;
        if (floatOutput)
        {
            // 14400 samples are the whole file: 0.3 s at 48 kHz without a tail.
            EXPECT_GT(peakOf(readWav(folder.file("loud.wav")), 0, 14400), 1.0f) << "the float file keeps the overs";
            EXPECT_TRUE(result.err.empty()) << result.err;
            continue;
        }
        // Many samples may go over, but the warning must come as one line for the file.
        EXPECT_EQ(lineCount(result.err), 1) << result.err;
        EXPECT_NE(result.err.find("loud.wav clipped: its peak is "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(" dBFS; write it with --float or lower the \"Volume\""), std::string::npos)
            << result.err;
    }
}

// Puts the messages 240 ticks apart, the first at tick 240. No tempo is written, so the MIDI
// default of 120 bpm applies and each gap lasts 0.125 s. The file must not exist yet, because the
// output stream appends to one that does.
void writeMidiFile(const juce::File& file, const std::vector<juce::MidiMessage>& messages)
{
    juce::MidiMessageSequence track;
    double tick = 0.0;
    for (const auto& message : messages)
        track.addEvent(message, tick += 240.0);
    juce::MidiFile midiFile;
    midiFile.setTicksPerQuarterNote(960);
    midiFile.addTrack(track);
    juce::FileOutputStream stream(file);
    midiFile.writeTo(stream);
}

TEST(RendererRun, SaysWhichNotesFoldOntoTheKeyboardOnce)
{
    TemporaryFolder folder;
    // Note 24 appears twice but must be reported once, and note 60 lies on the keyboard, so it
    // must not be listed at all.
    writeMidiFile(folder.file("wide.mid"),
                  { juce::MidiMessage::noteOn(1, 24, (juce::uint8) 90), juce::MidiMessage::noteOff(1, 24),
                    juce::MidiMessage::noteOn(1, 60, (juce::uint8) 90), juce::MidiMessage::noteOff(1, 60),
                    juce::MidiMessage::noteOn(1, 97, (juce::uint8) 90),
                    juce::MidiMessage::noteOn(1, 24, (juce::uint8) 90) });
    // Notes move by whole octaves until they fit between C2 and B5: 127 is G9 and drops four
    // octaves to 79, G5, while C1 rises one to C2. The bank case renders the same note for each
    // program and must still warn only once.
    const struct
    {
        std::vector<std::string> arguments;
        const char* expectedLine;
    } cases[] = {
        { { "--notes", "C1 C3 C#7 127", "--seconds", "0.05" }, "fold by octaves: C1 -> C2, C#7 -> C#5, G9 -> G5\n" },
        { { "--midi", folder.path("wide.mid") }, "fold by octaves: C1 -> C2, C#7 -> C#5\n" },
        { { "--all-programs", folder.path("bank"), "--notes", "B1", "--seconds", "0.01", "--rate", "8000" },
          "fold by octaves: B1 -> B2\n" },
    };
    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        arguments.insert(arguments.end(), { "--release", "0.01" });
        // A bank render already has its folder as destination; the other cases need a file to
        // write.
        if (c.arguments[0] != "--all-programs")
            arguments.insert(arguments.end(), { "--out", folder.path("out.wav") });
        const auto result = run(arguments);
        ASSERT_EQ(result.status, exitSuccess) << result.err;
        EXPECT_EQ(lineCount(result.err), 1) << result.err;
        EXPECT_EQ(result.err.rfind("zo3100-render: notes outside the keyboard (C2..B5)", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(c.expectedLine), std::string::npos) << result.err;
    }
}

TEST(RendererRun, AMidiFileWithoutNotesRendersButWarns)
{
    TemporaryFolder folder;
    // Two controller changes give the song a length but nothing to play, so the renderer must warn
    // without treating the file as an error.
    writeMidiFile(folder.file("knobs.mid"),
                  { juce::MidiMessage::controllerEvent(1, 74, 20), juce::MidiMessage::controllerEvent(1, 74, 90) });
    const auto result =
        run({ "--midi", folder.path("knobs.mid"), "--release", "0.1", "--out", folder.path("out.wav") });
    EXPECT_EQ(result.status, exitSuccess);
    EXPECT_EQ(lineCount(result.err), 1) << result.err;
    EXPECT_NE(result.err.find("warning: " + folder.path("knobs.mid") + " holds no notes"), std::string::npos)
        << result.err;
    EXPECT_TRUE(readWavFacts(folder.file("out.wav")).readable);
}

TEST(RendererRun, SavingAStateAloneSaysWhereItWent)
{
    TemporaryFolder folder;
    // Neither notes nor an output file are given: saving the state is a complete job by itself,
    // and its confirmation is the only text expected.
    const auto result = run({ "--program", "nebbia", "--set", "fc=0.2", "--save-state", folder.path("nebbia.state") });
    ASSERT_EQ(result.status, exitSuccess) << result.err;
    EXPECT_EQ(result.out, "saved the state to " + folder.path("nebbia.state") + "\n");
    EXPECT_TRUE(result.err.empty()) << result.err;
    EXPECT_TRUE(folder.file("nebbia.state").existsAsFile());
}

TEST(RendererRun, HelpGoesToStandardOutput)
{
    // Help that was asked for is a result, not a complaint, so it has to leave the error stream
    // empty and exit with success.
    const auto result = run({ "--help" });
    EXPECT_EQ(result.status, exitSuccess);
    EXPECT_NE(result.out.find("Usage: zo3100-render"), std::string::npos);
    EXPECT_TRUE(result.err.empty());
}

} // namespace
} // namespace zt::render

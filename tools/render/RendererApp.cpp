/*
 * Carries a run from its arguments to finished WAV files and an exit status. A question such as
 * help or a listing is answered first and ends the run. Otherwise the settings are tried on a
 * throwaway processor, the events are built once, and each output is rendered by a processor of
 * its own, which is configured, prepared, played and then committed to disk. Failures and
 * interruptions travel as exceptions up to runRenderer, which turns them into a message and a
 * status.
 */
#include "RendererApp.h"

#include "FactoryPrograms.h"
#include "MidiFileEvents.h"
#include "NoteNames.h"
#include "OfflineRender.h"
#include "ParameterAssignments.h"
#include "ParameterCatalogue.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "RenderOptions.h"
#include "RenderPlayHead.h"
#include "TemperamentOption.h"
#include "UserSounds.h"
#include "WavOutput.h"

#include "plugin/PluginProcessor.h"
#include "plugin/TemperamentFiles.h"
#include "presets/FactoryPresets.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>

namespace zt::render
{

namespace
{
constexpr const char* programName = "zo3100-render";

// Thrown after a block when a stop was requested; says what was and was not written.
struct Interrupted
{
    std::string whatWasWritten;
};

std::string fullPath(const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path).getFullPathName().toStdString();
}

// Everything that shapes the sound before the first block; settings given later on the command
// line override earlier ones.
void configureProcessor(ZTProcessor& processor, const RenderOptions& options, std::optional<int> program,
                        std::ostream& out)
{
    // This order is the precedence, wherever the options stood on the command line: the program
    // goes on top of the loaded state, the temperament follows, and the single assignments come
    // last, so --set can still change a trim that the temperament has just set.
    if (!options.stateFile.empty())
    {
        const auto block = readStateFile(options.stateFile);
        processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
    }
    if (program)
        processor.setCurrentProgram(*program);
    if (const auto tuning = temperamentToApply(options))
        applyTrimTuning(processor.apvts, *tuning);
    applyAssignments(processor.apvts, options.assignments);
    if (!options.saveStateFile.empty())
    {
        writeStateFile(processor, options.saveStateFile);
        out << "saved the state to " << fullPath(options.saveStateFile) << "\n";
    }
}

EventList eventsToPlay(const RenderOptions& options)
{
    // A MIDI file is taken ahead of a note list, and with neither the audition phrase is played.
    // The sample rate is passed on because events are placed in samples.
    if (!options.midiFile.empty())
        return loadMidiFileEvents(juce::File::getCurrentWorkingDirectory().getChildFile(options.midiFile),
                                  options.sampleRate);
    if (!options.notes.empty())
        return chordEvents(options.notes, options.noteSeconds, options.sampleRate);
    return auditionPhrase(options.sampleRate);
}

// The instrument folds notes outside its 48 keys onto them by octaves; one line says which,
// so a bass line an octave higher than written is no surprise.
void reportFoldedNotes(const EventList& events, std::ostream& err)
{
    // A set names a note once however often it is struck, and lists the notes from low to high.
    std::set<int> folded;
    for (const auto& event : events.events)
        if (event.message.isNoteOn())
            if (const int note = event.message.getNoteNumber(); note < lowestKeyNote || note > highestKeyNote)
                folded.insert(note);
    if (folded.empty())
        return;

    std::string line;
    // keyForNote counts from the lowest key, so lowestKeyNote is added to get back to a note
    // number that can be named.
    for (const int note : folded)
        line += (line.empty() ? "" : ", ") + noteName(note) + " -> "
                + noteName(lowestKeyNote + ZTProcessor::keyForNote(note));
    err << programName << ": notes outside the keyboard (" << noteName(lowestKeyNote) << ".."
        << noteName(highestKeyNote) << ") fold by octaves: " << line << "\n";
}

void warnIfNothingSounds(const EventList& events, const RenderOptions& options, std::ostream& err)
{
    // One note-on is enough to skip the warning. JUCE does not count a note-on of velocity 0,
    // which stands for a note-off.
    for (const auto& event : events.events)
        if (event.message.isNoteOn())
            return;
    err << programName << ": warning: " << fullPath(options.midiFile) << " holds no notes: the render is silent\n";
}

QuietTail quietTail(double sampleRate)
{
    // The level becomes a linear gain and the times become sample counts: -90 dB is about
    // 0.0000316, and at 48000 Hz 0.1 s is 4800 samples and 90 s is 4320000.
    return { static_cast<float>(juce::Decibels::decibelsToGain(quietTailLevelDb)),
             std::llround(quietTailSeconds * sampleRate), std::llround(longestQuietTailSeconds * sampleRate) };
}

std::string summary(const juce::File& output, std::int64_t samples, const RenderOptions& options)
{
    // Only the figures go through the fixed buffer; the path is joined outside it, so a long one
    // cannot cut them short. 96000 samples at 48000 Hz read "2.000 s, 48000 Hz, 24-bit PCM".
    char text[256];
    std::snprintf(text, sizeof(text), "%.3f s, %.0f Hz, %s", static_cast<double>(samples) / options.sampleRate,
                  options.sampleRate, options.floatOutput ? "32-bit float" : "24-bit PCM");
    return "wrote " + output.getFullPathName().toStdString() + " (" + text + ")";
}

void render(const RenderOptions& options, std::optional<int> program, const EventList& events, const juce::File& target,
            std::ostream& out, std::ostream& err, const RunEnvironment& environment)
{
    auto processor = std::make_unique<ZTProcessor>();
    configureProcessor(*processor, options, program, out);
    if (options.outputPath.empty() && options.allProgramsFolder.empty())
        return; // only --save-state

    const auto rate = options.sampleRate;
    // With --release this is the exact length. Without it, it is an upper bound: events ending at
    // sample 96000 at 48000 Hz give 96000 + 4320000 = 4416000 samples, and the real length is
    // known only after rendering.
    const std::int64_t longest = options.releaseSeconds ? renderLength(events, *options.releaseSeconds, rate)
                                                        : events.endSample + quietTail(rate).longestSamples;
    if (longest <= 0)
        throw RenderError("nothing to render: the input ends at 0 s and --release is 0");

    // Opened before playing, so a target that cannot be written fails before time is spent on the
    // render. Samples go to a temporary file until commit; an exception before that deletes it and
    // leaves an existing target as it was.
    WavOutput output(target, rate, processor->getTotalNumOutputChannels(), options.floatOutput);

    RenderPlayHead playHead(rate, options.bpm, options.playing);
    // The offline flag, the rate, the block size and the play head are all in place before
    // prepareToPlay, so the processor can rely on them while it prepares.
    processor->setNonRealtime(true);
    processor->setRateAndBufferSizeDetails(rate, options.blockSize);
    processor->setPlayHead(&playHead);
    processor->prepareToPlay(rate, options.blockSize);

    std::optional<ProgressBar> progress;
    // Only the length of the events decides whether a bar is worth showing, although the bar's
    // total includes the tail.
    if (environment.errorStreamIsTerminal
        && static_cast<double>(events.endSample) / rate > ProgressBar::shortestRenderSeconds)
        progress.emplace(err, longest, rate);

    // Both render loops call this after a block. Throwing here leaves render before commit, which
    // is why the message can say that no file was written.
    const auto afterBlock = [&](std::int64_t samplesDone)
    {
        if (environment.stopRequested != nullptr && *environment.stopRequested != 0)
            throw Interrupted { "no file written" };
        if (progress)
            progress->update(samplesDone);
    };
    std::int64_t rendered = longest;
    bool cutWhileSounding = false;
    if (options.releaseSeconds)
    {
        renderBlocks(*processor, playHead, events, longest, options.blockSize, output, afterBlock);
    }
    else
    {
        const auto result =
            renderUntilQuiet(*processor, playHead, events, quietTail(rate), options.blockSize, output, afterBlock);
        // Replaces the upper bound, so that the summary reports the length actually rendered.
        rendered = result.samplesRendered;
        cutWhileSounding = !result.wentQuiet;
    }

    processor->releaseResources();
    // The play head is a local destroyed before the processor, so the processor must not keep its
    // pointer.
    processor->setPlayHead(nullptr);
    if (progress)
        progress->finish();

    const bool clipped = output.clipped();
    // The target appears only here, after the temporary file has been read back and checked, so
    // the summary below never announces a file that failed. The warnings that follow leave the
    // file in place and the exit status at success.
    output.commit();
    out << summary(target, rendered, options) << "\n";
    if (clipped)
        err << programName << ": warning: " << target.getFileName() << " clipped: its peak is "
            << juce::String(juce::Decibels::gainToDecibels(output.peak()), 2) << " dBFS; write it with --float "
            << "or lower the \"Volume\" (--set vol=...)\n";
    if (cutWhileSounding)
        err << programName << ": " << target.getFileName() << " still sounds after the longest tail, "
            << longestQuietTailSeconds << " s (held by hold, the sustain pedal or a latched arpeggio?): "
            << "give --release S for a tail of your own\n";
}

// Every factory program into its own file. An interruption keeps the files already finished
// and says how many there are.
void renderAllPrograms(const RenderOptions& options, const EventList& events, std::ostream& out, std::ostream& err,
                       const RunEnvironment& environment)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(options.allProgramsFolder);
    // An existing folder is accepted too, and files in it with the same names are replaced.
    if (!folder.createDirectory())
        throw RenderError("cannot create the folder '" + options.allProgramsFolder + "'");

    const int count = static_cast<int>(zt::presets().size());
    for (int program = 0; program < count; ++program)
    {
        const auto target = folder.getChildFile(programFileName(program));
        try
        {
            // The loop's program is passed in place of options.program. A RenderError is not
            // caught here, so it ends the series, while files already committed stay.
            render(options, program, events, target, out, err, environment);
        }
        catch (const Interrupted&)
        {
            // Programs count from 0, so the index of the interrupted one equals the number of
            // files finished: a stop during program 3 reports 3 files.
            const std::string files = program == 1 ? "1 file" : std::to_string(program) + " files";
            throw Interrupted { files + " of " + std::to_string(count) + " written into "
                                + folder.getFullPathName().toStdString() + "; " + target.getFileName().toStdString()
                                + " was not" };
        }
    }
}

// Bad settings are found before a folder is made or a long render starts.
void checkAssignments(const RenderOptions& options)
{
    ZTProcessor processor;
    // The tuning itself is dropped; the call is made for the RenderError it throws on an unknown
    // name or a refused file.
    temperamentToApply(options);
    applyAssignments(processor.apvts, options.assignments);
}

std::string versionText()
{
    // JUCE's version text starts with "JUCE v", so only what follows the "v" is kept and the name
    // is not printed twice.
    return std::string(programName) + " " + JucePlugin_VersionString + " (ZO-3100 " + JucePlugin_VersionString
           + ", JUCE " + juce::SystemStats::getJUCEVersion().fromFirstOccurrenceOf("v", false, false).toStdString()
           + ")\n";
}

// An empty listing would look like a failure: say where the sounds would be.
void listSounds(std::ostream& out, std::ostream& err)
{
    const auto listing = soundListing();
    // The hint goes to the error stream, so a script reading the listing gets empty output rather
    // than a sentence.
    if (listing.empty())
        err << programName << ": no sounds saved yet; the SUONI button saves them into "
            << soundLibraryFolder().getFullPathName() << "\n";
    out << listing;
}

// Options that answer a question instead of rendering; true when one was asked.
bool answerQuestion(const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    // Only the first match is answered, so help wins over the version, and both win over the
    // listings.
    if (options.showHelp)
        out << helpText();
    else if (options.showVersion)
        out << versionText();
    else if (options.listPrograms)
        out << programListing();
    else if (options.listParameters)
        out << parameterListing(ZTProcessor());
    else if (options.listSounds)
        listSounds(out, err);
    else
        return false;
    return true;
}
} // namespace

int runRenderer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                const RunEnvironment& environment)
{
    try
    {
        const RenderOptions options = parseOptions(arguments);
        if (answerQuestion(options, out, err))
            return exitSuccess;

        checkAssignments(options);
        const EventList events = eventsToPlay(options);
        reportFoldedNotes(events, err);
        if (!options.midiFile.empty())
            warnIfNothingSounds(events, options, err);

        // The folder takes precedence over a single output. With only --save-state the output path
        // is empty, and render returns before it uses the target built from it.
        if (!options.allProgramsFolder.empty())
            renderAllPrograms(options, events, out, err, environment);
        else
            render(options, options.program, events,
                   juce::File::getCurrentWorkingDirectory().getChildFile(options.outputPath), out, err, environment);
        return exitSuccess;
    }
    catch (const RenderError& error)
    {
        // Also covers output failures such as a full disk, since WavOutput reports them as
        // RenderError. Handlers are tried in order, so this one must stay ahead of the general one
        // below.
        err << programName << ": " << error.what() << "\n";
        return exitBadInput;
    }
    catch (const Interrupted& interruption)
    {
        // Interrupted has no base class, so the std::exception handler would not catch it. The
        // leading line break moves the message off a progress bar's line.
        err << "\n" << programName << ": interrupted, " << interruption.whatWasWritten << "\n";
        return exitInterrupted;
    }
    catch (const std::exception& error)
    {
        err << programName << ": internal error: " << error.what() << "\n";
        return exitInternalError;
    }
}

} // namespace zt::render

#include "RendererApp.h"

#include "FactoryPrograms.h"
#include "MidiFileEvents.h"
#include "OfflineRender.h"
#include "ParameterAssignments.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "RenderOptions.h"
#include "RenderPlayHead.h"
#include "UserSounds.h"
#include "WavOutput.h"

#include "plugin/PluginProcessor.h"
#include "presets/FactoryPresets.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace zt::render
{

namespace
{
    constexpr const char* programName = "zo3100-render";

    struct Interrupted
    {
    };

    // Everything that shapes the sound before the first block; settings given later on the command
    // line override earlier ones.
    void configureProcessor(ZTProcessor& processor, const RenderOptions& options, std::optional<int> program)
    {
        if (! options.stateFile.empty())
        {
            const auto block = readStateFile(options.stateFile);
            processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
        }
        if (program)
            processor.setCurrentProgram(*program);
        applyAssignments(processor.apvts, options.assignments);
        if (! options.saveStateFile.empty())
            writeStateFile(processor, options.saveStateFile);
    }

    EventList eventsToPlay(const RenderOptions& options)
    {
        if (! options.midiFile.empty())
            return loadMidiFileEvents(juce::File::getCurrentWorkingDirectory().getChildFile(options.midiFile),
                                      options.sampleRate);
        if (! options.notes.empty())
            return chordEvents(options.notes, options.noteSeconds, options.sampleRate);
        return auditionPhrase(options.sampleRate);
    }

    std::string summary(const juce::File& output, std::int64_t samples, const RenderOptions& options)
    {
        char text[256];
        std::snprintf(text, sizeof(text), "%.3f s, %.0f Hz, %s", static_cast<double>(samples) / options.sampleRate,
                      options.sampleRate, options.floatOutput ? "32-bit float" : "24-bit PCM");
        return "wrote " + output.getFullPathName().toStdString() + " (" + text + ")";
    }

    void render(const RenderOptions& options, std::optional<int> program, const juce::File& target, std::ostream& out,
                std::ostream& err, const RunEnvironment& environment)
    {
        auto processor = std::make_unique<ZTProcessor>();
        configureProcessor(*processor, options, program);
        if (options.outputPath.empty() && options.allProgramsFolder.empty())
            return; // only --save-state

        const EventList events = eventsToPlay(options);
        const std::int64_t totalSamples = renderLength(events, options.releaseSeconds, options.sampleRate);
        if (totalSamples <= 0)
            throw RenderError("nothing to render: the input ends at 0 s and --release is 0");

        WavOutput output(target, options.sampleRate, processor->getTotalNumOutputChannels(), options.floatOutput);

        RenderPlayHead playHead(options.sampleRate, options.bpm, options.playing);
        processor->setNonRealtime(true);
        processor->setRateAndBufferSizeDetails(options.sampleRate, options.blockSize);
        processor->setPlayHead(&playHead);
        processor->prepareToPlay(options.sampleRate, options.blockSize);

        std::optional<ProgressBar> progress;
        if (environment.errorStreamIsTerminal
            && static_cast<double>(totalSamples) / options.sampleRate > ProgressBar::shortestRenderSeconds)
            progress.emplace(err, totalSamples, options.sampleRate);

        renderBlocks(*processor, playHead, events, totalSamples, options.blockSize, output,
                     [&](std::int64_t samplesDone) {
                         if (environment.stopRequested != nullptr && *environment.stopRequested != 0)
                             throw Interrupted {};
                         if (progress)
                             progress->update(samplesDone);
                     });

        processor->releaseResources();
        processor->setPlayHead(nullptr);
        if (progress)
            progress->finish();

        output.commit();
        out << summary(target, totalSamples, options) << "\n";
    }
} // namespace

int runRenderer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                const RunEnvironment& environment)
{
    try
    {
        const RenderOptions options = parseOptions(arguments);
        if (options.showHelp)
        {
            out << helpText();
            return exitSuccess;
        }
        if (options.listPrograms)
        {
            out << programListing();
            return exitSuccess;
        }
        if (options.listSounds)
        {
            out << soundListing();
            return exitSuccess;
        }
        const auto here = juce::File::getCurrentWorkingDirectory();
        if (! options.allProgramsFolder.empty())
        {
            const auto folder = here.getChildFile(options.allProgramsFolder);
            if (! folder.createDirectory())
                throw RenderError("cannot create the folder '" + options.allProgramsFolder + "'");
            for (int program = 0; program < static_cast<int>(zt::presets().size()); ++program)
                render(options, program, folder.getChildFile(programFileName(program)), out, err, environment);
            return exitSuccess;
        }
        render(options, options.program, here.getChildFile(options.outputPath), out, err, environment);
        return exitSuccess;
    }
    catch (const RenderError& error)
    {
        err << programName << ": " << error.what() << "\n";
        return exitBadInput;
    }
    catch (const Interrupted&)
    {
        err << "\n" << programName << ": interrupted, no file written\n";
        return exitInterrupted;
    }
    catch (const std::exception& error)
    {
        err << programName << ": internal error: " << error.what() << "\n";
        return exitInternalError;
    }
}

} // namespace zt::render

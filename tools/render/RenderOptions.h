#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zt::render
{

// One --set id=value: a parameter identifier and a value in the parameter's own units (the raw
// value: dB for the equaliser gains, the index for a choice, 0 or 1 for a switch). A value that
// is not a number is kept as valueName: a choice by its name ("Square"), or a switch's "on" or
// "off", looked up when the parameter is known.
struct ParameterAssignment
{
    std::string id;
    double value = 0.0;
    std::string valueName {};
};

// The tail when no --release is given: it ends once the output has stayed below this level for
// this long, and at the latest this long after the last event. The slowest factory sound, with
// its long tape echo and reverb, needs about 56 s after its audition phrase.
constexpr double quietTailLevelDb = -90.0;
constexpr double quietTailSeconds = 0.1;
constexpr double longestQuietTailSeconds = 90.0;

// Everything the command line asks for. Defaults are the renderer's defaults.
struct RenderOptions
{
    // Input: a MIDI file, or a chord held for noteSeconds. Exactly one of the two is given.
    std::string midiFile;
    std::vector<int> notes;
    double noteSeconds = 2.0;
    // Tail rendered after the last note-off (note list) or the last event (MIDI file). Without
    // --release the tail lasts until the output has gone quiet (see quietTail in RendererApp).
    std::optional<double> releaseSeconds;

    double sampleRate = 48000.0;
    int blockSize = 512;

    // Applied in command-line order, so a later --set of the same parameter wins.
    std::vector<ParameterAssignment> assignments;

    // Where the sound starts from, before the assignments: a state saved with --save-state, then
    // a factory program.
    std::string stateFile;
    std::optional<int> program;
    // A temperament for the twelve trims, applied after the program and before the assignments:
    // a built-in one by name (moved to temperamentRoot, 0 = C .. 11 = B) or a Scala .scl file.
    std::string temperament;
    std::optional<int> temperamentRoot;

    // The state after every setting is applied (written before playing), every factory program
    // rendered into a folder instead of one file, or just the list of programs.
    std::string saveStateFile;
    std::string allProgramsFolder;
    bool listPrograms = false;
    bool listParameters = false;
    bool listSounds = false;

    // Host transport: tempo when given, and a playing transport with --play.
    std::optional<double> bpm;
    bool playing = false;

    std::string outputPath;
    bool floatOutput = false;

    bool showHelp = false;
    bool showVersion = false;
};

// One row of the option table. A switch has no valueName; an option with a value reads it from
// the next argument or after '=' (--rate=44100). `apply` checks the value and stores it.
struct OptionSpec
{
    const char* name;
    const char* valueName;
    const char* help;
    void (*apply)(RenderOptions& options, const std::string& value);
};

// The one table of options: parsing and --help both read it, so a new option is one row here
// (and a field in RenderOptions).
const std::vector<OptionSpec>& optionTable();

// Reads the arguments after the program name. Throws RenderError naming the first bad argument,
// or the missing or conflicting options, unless --help was asked for.
RenderOptions parseOptions(const std::vector<std::string>& arguments);

std::string helpText();

} // namespace zt::render

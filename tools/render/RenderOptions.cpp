/*
 * Turns the command line into a RenderOptions value and writes the help text, both from one table
 * of options. parseOptions splits the arguments into names and values, finds each name in the
 * table and calls the row's apply function, which converts the value and stores it. Checks on a
 * single value happen there, as it is read. Checks across options wait until the arguments have
 * been consumed, so the order in which they were typed does not affect them. Bad input leaves by
 * RenderError, and no partly filled options are returned.
 */
#include "RenderOptions.h"

#include "FactoryPrograms.h"
#include "NoteNames.h"
#include "NumberParsing.h"
#include "RenderError.h"
#include "TemperamentOption.h"

#include <sstream>

namespace zt::render
{

namespace
{
// Upper limit for both --seconds and --release.
constexpr double longestSeconds = 3600.0;

// Both limits are inclusive. The message quotes the text as typed and prints the limits through a
// stream, which drops trailing zeros: "--bpm 0.5 is out of range (1 to 999)".
double numberInRange(const std::string& text, const char* option, double lowest, double highest)
{
    const double value = parseNumber(text, option);
    if (value < lowest || value > highest)
    {
        std::ostringstream message;
        message << option << " " << text << " is out of range (" << lowest << " to " << highest << ")";
        throw RenderError(message.str());
    }
    return value;
}

// The range is tested while the value is still a long long, so the narrowing to int for --block
// happens after it is known to lie between 1 and 65536.
long long wholeNumberInRange(const std::string& text, const char* option, long long lowest, long long highest)
{
    const long long value = parseWholeNumber(text, option);
    if (value < lowest || value > highest)
        throw RenderError(std::string(option) + " " + text + " is out of range (" + std::to_string(lowest) + " to "
                          + std::to_string(highest) + ")");
    return value;
}

// A value that is not a number may name a choice ("Square", "1/16", "16'") or a switch
// position, so it is kept as text and looked up once the parameter is known.
ParameterAssignment parseAssignment(const std::string& text)
{
    // The split is at the first equals sign, so a value may contain further ones. An equals sign
    // at position 0 means an empty identifier and is refused along with a missing one.
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw RenderError("--set needs id=value, got '" + text + "'");
    const std::string id = text.substr(0, equals);
    const std::string value = text.substr(equals + 1);
    try
    {
        // "fc=0.3" becomes the number 0.3 with an empty valueName. applyAssignments looks at
        // valueName to tell the two forms apart, so it has to stay empty here.
        return { id, parseNumber(value, "parameter " + id), {} };
    }
    catch (const RenderError&)
    {
        // Text that parseNumber refuses may still be a name, but an empty value as in "fc=" cannot
        // be, so the number error is passed on as it was.
        if (value.empty())
            throw;
        // For "wave=Square" the number stays 0.0 and valueName holds "Square"; applyAssignments
        // replaces the number once it has looked the name up.
        return { id, 0.0, value };
    }
}

// Given twice, these would silently replace what the first one asked to play.
void refuseSecondInput(bool alreadyGiven, const char* option, const char* hint)
{
    // alreadyGiven is worked out by the caller from the stored option, so the call must come
    // before the new value is stored.
    if (alreadyGiven)
        throw RenderError(std::string(option) + " given twice: " + hint);
}

// A name ending in .mp3 or .flac would get WAV bytes under a misleading name: only WAV is
// written, so any other extension is refused (a name without one is taken as it is).
std::string checkedWavPath(const std::string& path)
{
    // The path is resolved against the working directory just to read its extension; the text is
    // returned as typed. The extension is what follows the last dot, so "take.WAV" and "take" pass
    // while "mix.v2" is refused.
    const auto extension = juce::File::getCurrentWorkingDirectory().getChildFile(path).getFileExtension();
    if (extension.isNotEmpty() && !extension.equalsIgnoreCase(".wav") && !extension.equalsIgnoreCase(".wave"))
        throw RenderError("--out " + path + ": only WAV files are written, give a name ending in .wav");
    return path;
}

const OptionSpec* findOption(const std::string& name)
{
    // Names must match exactly, including letter case. The pointer returned refers to a row of the
    // static table, so it stays valid after the call.
    for (const auto& option : optionTable())
        if (name == option.name)
            return &option;
    return nullptr;
}

// What a render needs. Options that do something else instead of rendering (such as --help)
// skip this check; see parseOptions.
void checkCombination(const RenderOptions& options)
{
    // The tests run from the general to the particular, and two of them return early, so moving
    // one changes which combinations are accepted. The conflict between --midi and --notes comes
    // first because it holds for --all-programs as well.
    const bool hasMidi = !options.midiFile.empty();
    const bool hasNotes = !options.notes.empty();
    if (hasMidi && hasNotes)
        throw RenderError("give either --midi or --notes, not both");
    if (options.temperamentRoot && options.temperament.empty())
        throw RenderError("--temperament-root moves a temperament: give --temperament NAME as well");
    // This mode names its own output files and goes through the factory programs itself, so it
    // must return before the tests below, which would demand --out.
    if (!options.allProgramsFolder.empty())
    {
        if (!options.outputPath.empty() || options.program || !options.saveStateFile.empty())
            throw RenderError(
                "--all-programs writes one file per factory program: leave out --out, --program and --save-state");
        return; // plays --midi, --notes or the built-in phrase
    }
    // Saving a state needs nothing to play.
    if (!options.saveStateFile.empty() && !hasMidi && !hasNotes && options.outputPath.empty())
        return;
    // A factory program or a saved sound alone plays the audition phrase of --all-programs.
    if (!hasMidi && !hasNotes && !options.program && options.stateFile.empty())
        throw RenderError("nothing to play: give --midi FILE, --notes \"C3 E3 G3\", --program or --state (see --help)");
    // Reached when there is something to play. "--program 1 --save-state FILE" has already
    // returned above, as it just saves, while "--midi FILE --save-state FILE" without --out is
    // refused here because a MIDI file asks for a render.
    if (options.outputPath.empty())
        throw RenderError("no output file: give --out FILE.wav");
}
} // namespace

// The rows drive both the parser and the help, and the help prints them in this order. A null
// value name marks a switch that takes no value. When an option is repeated the last value wins,
// except that --set collects its values and --midi and --notes refuse a second one. The table is
// built on the first call and shared after that.
const std::vector<OptionSpec>& optionTable()
{
    static const std::vector<OptionSpec> table {
        { "--midi", "FILE", "play a standard MIDI file (all tracks merged, its own tempo map)",
          [](RenderOptions& o, const std::string& v)
          {
              // Must run before the assignment below, or the first --midi would be taken for a
              // second one.
              refuseSecondInput(!o.midiFile.empty(), "--midi", "the renderer plays one MIDI file");
              o.midiFile = v;
          } },
        { "--notes", "\"NOTES\"", "play a chord instead: names such as \"C3 E3 G3\", \"C#3 Db3\" or MIDI numbers",
          [](RenderOptions& o, const std::string& v)
          {
              refuseSecondInput(!o.notes.empty(), "--notes",
                                "list every note in one --notes, e.g. --notes \"C3 E3 G3\"");
              o.notes = parseNoteList(v);
          } },
        { "--seconds", "S", "how long the --notes chord is held (default 2)",
          [](RenderOptions& o, const std::string& v)
          { o.noteSeconds = numberInRange(v, "--seconds", 0.0, longestSeconds); } },
        { "--release", "S",
          "tail of exactly S seconds after the chord or the file's last event (default: until the sound has died away, "
          "see below)",
          [](RenderOptions& o, const std::string& v)
          { o.releaseSeconds = numberInRange(v, "--release", 0.0, longestSeconds); } },
        { "--rate", "HZ", "sample rate (default 48000)",
          [](RenderOptions& o, const std::string& v)
          { o.sampleRate = static_cast<double>(wholeNumberInRange(v, "--rate", 8000, 384000)); } },
        { "--block", "N", "samples per processing block (default 512)",
          [](RenderOptions& o, const std::string& v)
          { o.blockSize = static_cast<int>(wholeNumberInRange(v, "--block", 1, 65536)); } },
        { "--set", "ID=VALUE",
          "set a parameter in its own units, e.g. fc=0.3, fxEqBass=-6, ensOn=1, or in the units the panel shows, e.g. "
          "fc=1.2kHz, atk=50ms; a choice by number or name, e.g. wave=2 or wave=Square (repeatable)",
          [](RenderOptions& o, const std::string& v) { o.assignments.push_back(parseAssignment(v)); } },
        { "--bpm", "BPM", "host tempo for the arpeggiator and the delay sync (default: none reported)",
          [](RenderOptions& o, const std::string& v) { o.bpm = numberInRange(v, "--bpm", 1.0, 999.0); } },
        { "--play", nullptr, "report a playing transport from beat 0 (at 120 bpm unless --bpm is given)",
          [](RenderOptions& o, const std::string&) { o.playing = true; } },
        { "--list-params", nullptr,
          "list the parameters (number, identifier, name, values with their units, default) and exit",
          [](RenderOptions& o, const std::string&) { o.listParameters = true; } },
        { "--program", "N|NAME",
          "start from a factory sound, by number or name in any case, e.g. 1 or \"Nebbia\" (plays a chord and a melody "
          "unless --notes or --midi is given)",
          [](RenderOptions& o, const std::string& v) { o.program = findFactoryProgram(v); } },
        { "--temperament", "NAME|FILE",
          "tune the twelve masters: a built-in temperament (see below) or a Scala .scl file, with a .kbm of the same "
          "name beside it if there is one",
          [](RenderOptions& o, const std::string& v) { o.temperament = v; } },
        { "--temperament-root", "NOTE",
          "move a built-in temperament onto another root, C to B, e.g. D or Eb (default C)",
          [](RenderOptions& o, const std::string& v)
          {
              // The result is stored before it is tested; that does no harm, because the throw
              // abandons the options being built.
              o.temperamentRoot = parsePitchClass(v);
              if (!o.temperamentRoot)
                  throw RenderError("--temperament-root " + v + " is no note name: give C to B, e.g. F# or Bb");
          } },
        { "--list-programs", nullptr, "list the factory sounds (number, category, name) and exit",
          [](RenderOptions& o, const std::string&) { o.listPrograms = true; } },
        { "--list-sounds", nullptr, "list the sounds saved with the SUONI button (name, file) and exit",
          [](RenderOptions& o, const std::string&) { o.listSounds = true; } },
        { "--state", "FILE",
          "start from a state saved with --save-state or a SUONI sound (.ztsuono), before --program and --set (plays a "
          "chord and a melody unless --notes or --midi is given)",
          [](RenderOptions& o, const std::string& v) { o.stateFile = v; } },
        { "--save-state", "FILE", "write the plug-in state once all settings are applied (nothing to play needed)",
          [](RenderOptions& o, const std::string& v) { o.saveStateFile = v; } },
        { "--all-programs", "DIR",
          "render every factory sound into DIR as NN-name.wav (default: a chord, then a melody)",
          [](RenderOptions& o, const std::string& v) { o.allProgramsFolder = v; } },
        { "--out", "FILE", "WAV file to write (stereo, 24-bit PCM)",
          [](RenderOptions& o, const std::string& v) { o.outputPath = checkedWavPath(v); } },
        { "--float", nullptr, "write 32-bit float samples instead of 24-bit PCM",
          [](RenderOptions& o, const std::string&) { o.floatOutput = true; } },
        { "--help", nullptr, "show this help and exit",
          [](RenderOptions& o, const std::string&) { o.showHelp = true; } },
        { "--version", nullptr, "show the version and exit",
          [](RenderOptions& o, const std::string&) { o.showVersion = true; } },
    };
    return table;
}

RenderOptions parseOptions(const std::vector<std::string>& arguments)
{
    RenderOptions options;

    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        std::string name = arguments[i];
        std::optional<std::string> value;
        // Accepts the joined form "--out=a.wav". Only arguments starting with two dashes are
        // split, and at the first equals sign, so "--set=fc=0.3" gives the name "--set" and the
        // value "fc=0.3".
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos)
        {
            // The value has to be taken first, since the next statement cuts it off the name.
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }

        const OptionSpec* option = findOption(name);
        if (option == nullptr)
            throw RenderError("unknown option '" + arguments[i] + "' (see --help)");

        // A switch refuses a joined value, so "--float=1" is an error and is not read as turning
        // the option on.
        if (option->valueName == nullptr)
        {
            if (value)
                throw RenderError(name + " takes no value");
            option->apply(options, {});
            continue;
        }

        // An empty joined value, as in "--out=", still counts as given, so the next argument is
        // not swallowed in its place. The joined form also skips the test below, which lets a
        // value look like an option name.
        if (!value)
        {
            // "--out --float" is a forgotten value, not a file named "--float".
            if (i + 1 >= arguments.size() || findOption(arguments[i + 1]) != nullptr)
                throw RenderError(name + " needs a value " + option->valueName);
            // Advancing i consumes the value, so the loop does not go on to read it as an option
            // name.
            value = arguments[++i];
        }
        option->apply(options, *value);
    }

    // The options that print something and exit need no input or output file, so "--help" works on
    // its own. Errors in single values have been thrown by now: "--help --block 0" still fails.
    if (!options.showHelp && !options.showVersion && !options.listPrograms && !options.listParameters
        && !options.listSounds)
        checkCombination(options);
    return options;
}

std::string helpText()
{
    std::ostringstream text;
    text << "Usage: zo3100-render (--midi FILE | --notes \"NOTES\") --out FILE.wav [options]\n"
            "       zo3100-render (--program N|NAME | --state FILE) --out FILE.wav [options]\n"
            "       zo3100-render --all-programs DIR [options]\n"
            "       zo3100-render --list-programs | --list-params | --version\n"
            "\n"
            "Plays the ZO-3100 offline, exactly as the plug-in plays in a host, and writes a WAV file.\n"
            "\n"
            "Options:\n";

    for (const auto& option : optionTable())
    {
        // The name and its value form the left column. "  --out FILE" has 12 characters and gets
        // 12 blanks, so its help starts at column 24. "  --temperament-root NOTE" has 25 and gets
        // a single blank; testing the size first also keeps the unsigned subtraction from wrapping
        // around.
        std::string left = std::string("  ") + option.name;
        if (option.valueName != nullptr)
            left += std::string(" ") + option.valueName;
        constexpr std::size_t helpColumn = 24;
        text << left << std::string(left.size() < helpColumn ? helpColumn - left.size() : 1, ' ') << option.help
             << "\n";
    }

    // The quiet-tail figures come from the named constants, so the help follows when they change.
    // The quiet time is held in seconds and multiplied by 1000 for display: 0.5 would read as 500
    // ms.
    text << "\n"
            "Note names: middle C is C4 = MIDI 60 (the keyboard's 48 keys are C2..B5 = 36..83); sharps\n"
            "and flats as in C#3 or Db3; octaves -1..9; plain numbers 0..127 are MIDI notes.\n"
            "Parameter settings are applied in order (a later --set wins) before playing starts;\n"
            "--list-params shows every identifier with its range or choices.\n"
            "Temperaments: "
         << builtinTemperamentNames()
         << ".\n"
            "Each keeps A at its pitch. A Scala file without a .kbm has its degree 0 on C and keeps A too;\n"
            "with one, its middle note is degree 0 and its reference note sounds at the frequency given.\n"
            "The twelve trims reach 50 cents either way; a file that needs more is refused.\n"
            "Notes outside the keyboard fold by octaves onto it, as in the plug-in; the renderer says which.\n"
            "Without --play the transport is stopped and no beat position is reported.\n"
            "Without --release the tail lasts until the output has stayed below "
         << quietTailLevelDb << " dBFS for " << quietTailSeconds * 1000.0 << " ms, at most " << longestQuietTailSeconds
         << " s\n"
            "after the last event.\n"
            "\n"
            "The WAV appears only when the render has finished; bad input leaves no file.\n"
            "Exit status: 0 on success, 2 on bad input or an output that cannot be written, 130 when\n"
            "interrupted (the files already finished are kept).\n";
    return text.str();
}

} // namespace zt::render

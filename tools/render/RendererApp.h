#pragma once

#include <csignal>
#include <ostream>
#include <string>
#include <vector>

namespace zt::render
{

// Exit statuses of the renderer.
enum ExitStatus : int
{
    exitSuccess = 0,
    exitInternalError = 1,
    exitBadInput = 2,
    exitInterrupted = 130 // as a shell reports a run stopped by Ctrl-C
};

// What the renderer learns from the process it runs in.
struct RunEnvironment
{
    // Standard error is a terminal, so a progress bar can be redrawn in place.
    bool errorStreamIsTerminal = false;
    // Set by a signal handler; checked after every block. May be null.
    const volatile std::sig_atomic_t* stopRequested = nullptr;
};

// The whole renderer behind main(): reads the arguments (without the program name), plays the
// instrument and writes the WAV. Messages go to `out` (help, the closing summary) and `err` (one
// line per failure, and the progress bar). Needs a JUCE GUI initialiser alive in the process.
int runRenderer(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                const RunEnvironment& environment = {});

} // namespace zt::render

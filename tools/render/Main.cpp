// zo3100-render: plays the ZO-3100 offline and writes a WAV file. See --help.

#include "RendererApp.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int)
{
    stopRequested = 1;
}
} // namespace

int main(int argc, char* argv[])
{
    // The parameter tree relies on the message manager (timers, async updates) even offline.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // Ctrl-C or a kill ends the render after the current block, so the temporary file is removed.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    zt::render::RunEnvironment environment;
    environment.errorStreamIsTerminal = isatty(STDERR_FILENO) != 0;
    environment.stopRequested = &stopRequested;

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return zt::render::runRenderer(arguments, std::cout, std::cerr, environment);
}

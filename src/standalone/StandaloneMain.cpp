// The standalone app's entry point: the framework's standalone application, started only once
// it is clear that a window can be shown.

#include "DisplayCheck.h"
#include "StandaloneApp.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

// The framework's standalone wrapper refers to this factory; the app is the project's own.
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return zo::standalone::createApplication();
}

int main(int argc, char* argv[])
{
    if (const auto problem = zo::standalone::displayProblem(); !problem.empty())
    {
        std::fprintf(stderr, "no display: %s\n", problem.c_str());
        return EXIT_FAILURE;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

// For tests that need real windows. Their fixtures are named "...OnDisplay": CTest runs them
// under a virtual display when xvfb-run is installed, and they skip themselves elsewhere.
namespace on_display
{

// Without a window manager the X server refuses some window properties; Xlib's default handler
// would end the process over them (the framework installs its own only in applications).
inline void ignoreXErrors()
{
    juce::Desktop::getInstance().getDisplays(); // opens the X connection
    if (void* x11 = dlopen("libX11.so.6", RTLD_LAZY))
    {
        using Handler = int (*)(void*, void*);
        using SetHandler = Handler (*)(Handler);
        if (auto* setHandler = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler")))
            setHandler([](void*, void*) { return 0; });
    }
}

// True when windows can be opened; then X errors are ignored from here on.
inline bool available()
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        return false;
    ignoreXErrors();
    return true;
}

} // namespace on_display

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include <memory>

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

// Key presses sent to a window through a connection of the test's own, as the X server would
// deliver the user's typing (OnDisplay.cpp: Xlib's names clash with the framework's, so it lives
// in a file of its own).
class KeySender
{
public:
    KeySender();
    ~KeySender();
    bool isOpen() const noexcept;

    // The key whose symbol is `keysym` (for a letter or punctuation: its character) goes down or
    // up in the component's window.
    void send(juce::Component& target, unsigned long keysym, bool down)
    {
        sendToWindow((unsigned long) (juce::pointer_sized_uint) target.getPeer()->getNativeHandle(), keysym, down);
    }

private:
    void sendToWindow(unsigned long window, unsigned long keysym, bool down);
    struct Connection;
    std::unique_ptr<Connection> connection;
};

// True when windows can be opened; then X errors are ignored from here on.
inline bool available()
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        return false;
    ignoreXErrors();
    return true;
}

} // namespace on_display

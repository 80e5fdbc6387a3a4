// Xlib without the framework's headers: its macro names (KeyPress, None, Status, ...) would clash.
#include "OnDisplay.h"

#include <X11/Xlib.h>

namespace on_display
{

struct KeySender::Connection
{
    // Member initialisers run before the constructor body, so the library handle is there when
    // find() looks up the functions.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY);
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    KeyCode (*keysymToKeycode)(Display*, KeySym) = nullptr;
    Status (*sendEvent)(Display*, Window, Bool, long, XEvent*) = nullptr;
    int (*flush)(Display*) = nullptr;
    Display* display = nullptr;

    template <typename Function>
    void find(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(dlsym(x11, name));
    }

    Connection()
    {
        if (x11 == nullptr)
            return;
        find(openDisplay, "XOpenDisplay");
        find(closeDisplay, "XCloseDisplay");
        find(keysymToKeycode, "XKeysymToKeycode");
        find(sendEvent, "XSendEvent");
        find(flush, "XFlush");
        // The connection is opened only when all five functions were found, so a non-null display
        // also means that the pointers can be called. A null name selects the display named by
        // DISPLAY.
        if (openDisplay && closeDisplay && keysymToKeycode && sendEvent && flush)
            display = openDisplay(nullptr);
    }

    ~Connection()
    {
        if (display != nullptr)
            closeDisplay(display);
    }
};

KeySender::KeySender() : connection(std::make_unique<Connection>()) {}
// Defined here because unique_ptr can destroy Connection only where its type is complete; the
// header just declares it.
KeySender::~KeySender() = default;

bool KeySender::isOpen() const noexcept
{
    return connection->display != nullptr;
}

// Call only after isOpen() has returned true: the function pointers are used unchecked.
void KeySender::sendToWindow(unsigned long window, unsigned long keysym, bool down)
{
    auto& c = *connection;
    XEvent event {};
    event.xkey.type = down ? KeyPress : KeyRelease;
    event.xkey.display = c.display;
    event.xkey.window = (Window) window;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = c.keysymToKeycode(c.display, (KeySym) keysym);
    c.sendEvent(c.display, (Window) window, False, down ? KeyPressMask : KeyReleaseMask, &event);
    // XSendEvent only queues the request in the client's buffer; the flush sends it now.
    c.flush(c.display);
}

} // namespace on_display

#include "DisplayCheck.h"

#include <cstdlib>
#include <dlfcn.h>

namespace zo::standalone
{

namespace
{
// The framework loads the X library at run time as well, so the app does not link it: the
// same library, opened the same way, answers whether a window could appear.
constexpr const char* xLibrary = "libX11.so.6";

using OpenDisplay = void* (*) (const char*);
using CloseDisplay = int (*)(void*);

const char* const advice = "start ZO-3100 from a desktop session (or under xvfb-run); "
                           "to render without a screen use zo3100-render";
} // namespace

std::string displayProblem()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return std::string("DISPLAY is not set; ") + advice;

    void* library = dlopen(xLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr)
        return std::string("the X library ") + xLibrary + " is not installed; " + advice;

    std::string problem;
    const auto open = reinterpret_cast<OpenDisplay>(dlsym(library, "XOpenDisplay"));
    const auto close = reinterpret_cast<CloseDisplay>(dlsym(library, "XCloseDisplay"));
    if (open == nullptr || close == nullptr)
        problem = std::string("the X library ") + xLibrary + " is unusable; " + advice;
    else if (void* connection = open(nullptr); connection == nullptr)
        problem = std::string("cannot open the X display '") + display + "'; " + advice;
    else
        close(connection);

    dlclose(library);
    return problem;
}

} // namespace zo::standalone

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

namespace
{

// A bare virtual display has no window manager, and Xlib's default handler ends the process on
// the errors that opening a plug-in window can raise there: the tests with an editor ignore them.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    XSetErrorHandler(ignoreXError);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#pragma once

#include "plugin/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{

// The status line under the title bar, a row of its own across the panel. It shows, in this
// order: the learn prompt while a control is armed or a quick map runs, the last message for
// three seconds, and the standing message (the standalone app's "no audio device").
class StatusLine : public juce::Label
{
public:
    StatusLine();

    // A message for three seconds, unless a learn prompt takes precedence.
    void post(const juce::String& text);
    // Shows what is due now for the processor's learn state with `learnTarget` armed (or -1).
    void refresh(const ZTProcessor& processor, int learnTarget);

    // A message every status line shows whenever nothing else is due; empty removes it.
    // Message thread only.
    static void setStandingMessage(const juce::String& text);

private:
    juce::String message;
    juce::uint32 messageUntil = 0;
};

} // namespace ui

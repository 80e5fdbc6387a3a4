#pragma once

#include "JuceCompat.h"

// Tells the host that a program change or a restored state rewrote the parameters, so that its
// parameter view, its automation lanes and its program display read the plug-in's values again.
// The framework's wrappers expect this news on the message thread. A host may select a program
// or restore a state from a thread of its own (a VST3 host on Linux does so whenever it has not
// lent the plug-in its event loop, and LV2 hosts restore states from theirs): the news is then
// posted to the message thread.
class HostRefresh : private juce::AsyncUpdater
{
public:
    explicit HostRefresh(juce::AudioProcessor& processor);
    ~HostRefresh() override;

    // Called right after a program or a saved state was loaded into the parameters, on any
    // thread but the audio thread.
    void parametersRewritten();

private:
    void handleAsyncUpdate() override;
    void tellHost();

    juce::AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE(HostRefresh)
};

#include "HostRefresh.h"

HostRefresh::HostRefresh(juce::AudioProcessor& processorToRefresh) : processor(processorToRefresh) {}

HostRefresh::~HostRefresh()
{
    cancelPendingUpdate();
}

void HostRefresh::parametersRewritten()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        tellHost();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void HostRefresh::handleAsyncUpdate()
{
    tellHost();
}

// The values themselves are not repeated here: the VST3 wrapper would pass them on as edits made
// by the user, reaching the host behind its own newer changes (the LV2 side has its own report).
void HostRefresh::tellHost()
{
    processor.updateHostDisplay(
        juce::AudioProcessor::ChangeDetails().withProgramChanged(true).withParameterInfoChanged(true));
}

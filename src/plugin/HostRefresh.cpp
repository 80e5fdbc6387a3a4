#include "HostRefresh.h"

HostRefresh::HostRefresh(juce::AudioProcessor& processorToRefresh,
                         const std::vector<juce::RangedAudioParameter*>& allParameters)
    : processor(processorToRefresh), parameters(allParameters)
{
}

HostRefresh::~HostRefresh()
{
    cancelPendingUpdate();
}

// Told from another thread, the wrappers could not pass every value on:
// - a VST3 wrapper only queues a program's parameter changes for the next processed block's
//   output, which some hosts (JUCE's own among them) hand to the controller without updating what
//   they display. After a restore a VST3 host reads every value back from the controller itself,
//   and repeating them there would only echo stale values into newer ones.
// - an LV2 wrapper reports only the parameters whose value moved, so a host that wrote an
//   in-between value into a switch or a choice keeps showing it when the restored or loaded value
//   means the same.
// The values are then repeated from the message thread, where the wrapper passes each one
// straight to the host.
void HostRefresh::programLoaded()
{
    post(true);
}

void HostRefresh::stateRestored()
{
    post(processor.wrapperType != juce::AudioProcessor::wrapperType_VST3);
}

void HostRefresh::post(bool repeatValues)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        tellHost();
        return;
    }
    if (repeatValues)
        valuesToRepeat.store(true);
    triggerAsyncUpdate();
}

void HostRefresh::handleAsyncUpdate()
{
    if (valuesToRepeat.exchange(false))
        for (auto* parameter : parameters)
            parameter->sendValueChangedMessageToListeners(parameter->getValue());
    tellHost();
}

void HostRefresh::tellHost()
{
    processor.updateHostDisplay(juce::AudioProcessor::ChangeDetails().withProgramChanged(true).withParameterInfoChanged(true));
}

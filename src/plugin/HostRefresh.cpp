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

void HostRefresh::tellHost()
{
    // An LV2 wrapper passes on only the parameters whose value moved, so a host that wrote an
    // in-between value into a switch or a choice would keep showing it when the loaded value
    // means the same: every value is repeated. A VST3 wrapper gets no repetition: it would reach
    // the host as edits made by the user, behind the host's own newer changes.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_LV2)
        for (auto* parameter : parameters)
            parameter->sendValueChangedMessageToListeners(parameter->getValue());

    processor.updateHostDisplay(juce::AudioProcessor::ChangeDetails().withProgramChanged(true).withParameterInfoChanged(true));
}

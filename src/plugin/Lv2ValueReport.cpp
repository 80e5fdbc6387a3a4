// What an LV2 host is told of the parameter values.
#include "plugin/PluginProcessor.h"

// JUCE's LV2 wrapper tells its host a parameter's value (a patch:Set on the plug-in's output
// port) only when the parameter reports a change, and it ignores a host's request for the current
// values (patch:Get). A host would never learn what a fresh instance holds, nor the values that a
// restored state or a program leaves as they were: its controls would read 0 or stale values. So
// at each of those moments every parameter reports its value once, and the wrapper sends them all
// with the next block. Only the LV2 wrapper is told this way: the VST3 wrapper would pass the
// reports on as edits made by the user.
void ZTProcessor::reportValuesToLv2Host()
{
    if (wrapperType != wrapperType_LV2)
        return;
    for (auto* parameter : getParameters())
        parameter->sendValueChangedMessageToListeners(parameter->getValue());
}

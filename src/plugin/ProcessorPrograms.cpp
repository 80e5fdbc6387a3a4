// The processor's host programs: the factory bank of FactoryPresets.cpp.
#include "plugin/PluginProcessor.h"

#include "presets/FactoryPresets.h"
#include "presets/ProgramSelection.h"

int ZTProcessor::getNumPrograms()
{
    return (int) zt::presets().size();
}

const juce::String ZTProcessor::getProgramName(int index)
{
    if ((unsigned) index >= (unsigned) getNumPrograms())
        return {};
    return zt::presets()[(size_t) index].name;
}

void ZTProcessor::setCurrentProgram(int index)
{
    // Taken as unsigned, a negative index is out of range as well.
    if ((unsigned) index >= (unsigned) getNumPrograms())
        return;
    currentProgram = index;
    ++soundEpoch;
    zt::applyPreset(zt::presets()[(size_t) index], learnableParams);
    reportValuesToLv2Host();
    // The host chose the program, but the values it shows came from the parameters before.
    hostRefresh.parametersRewritten();
}

// The processor's side of the controller mapping: the tree form and the default mapping file.
#include "plugin/PluginProcessor.h"

#include "mapping/MappingFile.h"

juce::ValueTree ZTProcessor::mappingsToTree() const
{
    return controllerTable.toTree();
}

void ZTProcessor::mappingsFromTree(const juce::ValueTree& tree)
{
    controllerTable.fromTree(tree);
}

bool ZTProcessor::loadDefaultMappings()
{
    return zt::loadMappingFile(zt::defaultMappingFile(), controllerTable);
}

bool ZTProcessor::saveDefaultMappings() const
{
    return zt::saveMappingFile(zt::defaultMappingFile(), controllerTable);
}

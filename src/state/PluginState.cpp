#include "PluginState.h"

#include "mapping/ControllerTable.h"
#include "files/XmlInput.h"

#include <cmath>

namespace zt
{
namespace
{

const juce::Identifier programProperty { "program" };
const juce::Identifier mappingType { "MIDIMAP" };

// The tree moves a parameter only when the stored value differs from the one it last held. A
// switch that a host set to an in-between value (0.13, which means off) is held as off, so a
// restore of "off" would leave 0.13 in place for the host to read back. After a restore every
// parameter reads exactly the value the tree now holds.
void settleOnTree(juce::AudioProcessorValueTreeState& parameters)
{
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;
        const float held = parameters.getRawParameterValue(ranged->getParameterID())->load();
        const float target = ranged->convertTo0to1(held);
        if (std::abs(ranged->getValue() - target) > 1.0e-6f)
            ranged->setValueNotifyingHost(target);
    }
}

} // namespace

void writePluginState(juce::AudioProcessorValueTreeState& parameters, int program, const ControllerTable& controllers,
                      juce::MemoryBlock& block)
{
    auto state = parameters.copyState();
    state.setProperty(programProperty, program, nullptr);

    // Exactly one table in every block, whatever the tree happened to hold.
    for (auto stale = state.getChildWithName(mappingType); stale.isValid(); stale = state.getChildWithName(mappingType))
        state.removeChild(stale, nullptr);
    state.appendChild(controllers.toTree(), nullptr);

    block.reset();
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary(*xml, block);
}

bool readPluginState(const void* data, int sizeInBytes, juce::AudioProcessorValueTreeState& parameters, int& program,
                     ControllerTable& controllers)
{
    // Checks the size, the magic number, a non-zero length and valid text, then parses at most
    // the stored length of text.
    const auto xml = xmlFromBinaryBlock(data, sizeInBytes);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(parameters.state.getType().toString()))
        return false;

    auto tree = juce::ValueTree::fromXml(*xml);
    program = tree.getProperty(programProperty, 0);

    const auto mappings = tree.getChildWithName(mappingType);
    if (mappings.isValid())
    {
        controllers.fromTree(mappings);
        tree.removeChild(mappings, nullptr);
    }

    parameters.replaceState(tree);
    settleOnTree(parameters);
    return true;
}

} // namespace zt

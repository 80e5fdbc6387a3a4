/*
 * Loads the built VST3 or LV2 through JUCE's hosting classes and inspects it from the host's side.
 * An instance comes either bare or already prepared, and the state readers peel the host's
 * wrapping off the saved state until the plug-in's own XML can be read. Values found that way are
 * what was saved, not what the host's parameter objects report.
 */
#include "HostSupport.h"

#include <gtest/gtest.h>

namespace zohost
{

// Null comes back silently when no plug-in type is found, but with a test failure when creation
// fails, so callers must check the pointer.
std::unique_ptr<juce::AudioPluginInstance> load(Format format)
{
    std::unique_ptr<juce::AudioPluginFormat> pluginFormat;
    juce::String fileOrIdentifier;
    if (format == Format::VST3)
    {
        pluginFormat = std::make_unique<juce::VST3PluginFormat>();
        // The binary sits in <bundle>/Contents/x86_64-linux; the host is given the bundle.
        fileOrIdentifier = juce::File(ZO_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName();
    }
    else
    {
        pluginFormat = std::make_unique<juce::LV2PluginFormat>();
        // JUCE's LV2 host ignores LV2_PATH: scan the bundle's folder with the instance that loads it.
        const juce::FileSearchPath path(juce::File(ZO_LV2_BUNDLE).getParentDirectory().getFullPathName());
        // The flags ask for a recursive search without asynchronous instantiation. If several
        // identifiers contain the URI, the last one wins.
        for (const auto& id : pluginFormat->searchPathsForPlugins(path, true, false))
            if (id.contains(ZO_LV2_URI))
                fileOrIdentifier = id;
    }

    juce::OwnedArray<juce::PluginDescription> types;
    pluginFormat->findAllTypesForFile(types, fileOrIdentifier);
    if (types.isEmpty())
        return nullptr;

    juce::String error;
    auto instance = pluginFormat->createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << "could not instantiate: " << error;
    return instance;
}

// The layout, no inputs and two outputs, is set before prepareToPlay so that the plug-in prepares
// for it. A failed load is passed on as null.
std::unique_ptr<juce::AudioPluginInstance> loadPrepared(Format format)
{
    auto plugin = load(format);
    if (plugin != nullptr)
    {
        plugin->setPlayConfigDetails(0, 2, sampleRate, blockSize);
        plugin->prepareToPlay(sampleRate, blockSize);
    }
    return plugin;
}

juce::AudioProcessorParameter* findByName(juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName(100) == name)
            return p;
    return nullptr;
}

// Both formats carry the block as text in JUCE's own base64 form, which fromBase64Encoding
// reverses. If the expected wrapping isn't found, the VST3 path returns an empty block.
juce::MemoryBlock ownStateBlock(juce::AudioPluginInstance& plugin, Format format)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation(hostState);
    juce::MemoryBlock own;
    if (format == Format::VST3)
    {
        const auto host = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), (int) hostState.getSize());
        if (host != nullptr && host->getChildByName("IComponent") != nullptr)
            own.fromBase64Encoding(host->getChildByName("IComponent")->getAllSubText());
        return own;
    }

    // The LV2 state is Turtle text; the plug-in's block is the one quoted string after its
    // state property.
    const auto text = hostState.toString();
    const auto afterProperty = text.fromFirstOccurrenceOf("StateString>", false, false);
    // From StateString> "12.abc" this keeps 12.abc, the text between the first two quotes.
    own.fromBase64Encoding(
        afterProperty.fromFirstOccurrenceOf("\"", false, false).upToFirstOccurrenceOf("\"", false, false));
    return own;
}

// State that doesn't parse as XML gives an empty map; a repeated id keeps its last value.
std::map<juce::String, float> ownParameterValues(juce::AudioPluginInstance& plugin, Format format)
{
    std::map<juce::String, float> values;
    const auto own = ownStateBlock(plugin, format);
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary(own.getData(), (int) own.getSize()))
        for (auto* param : xml->getChildWithTagNameIterator("PARAM"))
            values[param->getStringAttribute("id")] = (float) param->getDoubleAttribute("value");
    return values;
}

float savedVst3Parameter(juce::AudioPluginInstance& plugin, const juce::String& id)
{
    const auto values = ownParameterValues(plugin, Format::VST3);
    const auto found = values.find(id);
    // -1000 marks an id absent from the saved state, where 0 could pass for a real value.
    return found != values.end() ? found->second : -1000.0f;
}

void processSilence(juce::AudioPluginInstance& plugin)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    plugin.processBlock(buffer, midi);
}

// Call this on the message thread: queued callbacks and timers run only while it dispatches.
void runMessageLoop(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

} // namespace zohost

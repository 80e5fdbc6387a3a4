/*
 * Keeps a ControllerTable in an XML file, using the table's own tree form in both directions.
 */
#include "MappingFile.h"

#include "ControllerTable.h"
#include "files/FileReplace.h"
#include "files/XmlInput.h"

namespace zt
{

juce::File defaultMappingFile()
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Application Support/ZO-3100/midimap.xml");
}

bool loadMappingFile(const juce::File& file, ControllerTable& table)
{
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return false;

    // Parsed before the table is touched, because fromTree empties it first. XML without usable
    // entries therefore still succeeds and leaves an empty table.
    const auto xml = xmlFromFile(file);
    if (xml == nullptr)
        return false;

    table.fromTree(juce::ValueTree::fromXml(*xml));
    return true;
}

bool saveMappingFile(const juce::File& file, const ControllerTable& table)
{
    // On a first save the folder may not exist yet.
    file.getParentDirectory().createDirectory();

    const auto xml = table.toTree().createXml();
    if (xml == nullptr)
        return false;

    juce::MemoryOutputStream text;
    xml->writeTo(text, juce::XmlElement::TextFormat());
    return replaceFileWith(file, text.getData(), text.getDataSize());
}

} // namespace zt

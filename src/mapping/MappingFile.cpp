#include "MappingFile.h"

#include "ControllerTable.h"
#include "state/XmlInput.h"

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

    const auto xml = xmlFromFile(file);
    if (xml == nullptr)
        return false;

    table.fromTree(juce::ValueTree::fromXml(*xml));
    return true;
}

bool saveMappingFile(const juce::File& file, const ControllerTable& table)
{
    file.getParentDirectory().createDirectory();

    const auto xml = table.toTree().createXml();
    if (xml == nullptr)
        return false;

    // Everything is written and flushed to a temporary file in the same folder first, which then
    // replaces the target in one move: a full disk or a crash never leaves half a file behind.
    juce::TemporaryFile temporary(file);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return false;
        xml->writeTo(out, juce::XmlElement::TextFormat());
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace zt

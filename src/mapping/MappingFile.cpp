#include "MappingFile.h"

#include "ControllerTable.h"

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

    const auto xml = juce::parseXML(file);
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
    // The stream does not report a short write (a full disk, a file-size limit), so the size
    // that reached the disk is checked against the text before the move.
    juce::MemoryOutputStream text;
    xml->writeTo(text, juce::XmlElement::TextFormat());

    juce::TemporaryFile temporary(file);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return false;
        out.write(text.getData(), text.getDataSize());
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    if (temporary.getFile().getSize() != (juce::int64) text.getDataSize())
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

} // namespace zt

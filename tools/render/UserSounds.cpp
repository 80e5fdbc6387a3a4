/*
 * Gives the command line access to the sound library, turning unreadable files into RenderError.
 */
#include "UserSounds.h"

#include "RenderError.h"

#include "library/SoundLibrary.h"

namespace zt::render
{

namespace
{
// Shared by the folder and the listing, so both refer to the same library.
const juce::String productName = "ZO-3100";
}

bool isSoundFile(const juce::File& file)
{
    return file.hasFileExtension(ztpresets::fileExtension);
}

juce::MemoryBlock readSoundFile(const juce::File& file, const std::string& path)
{
    if (!file.existsAsFile())
        throw RenderError("cannot read the sound file '" + path + "'");
    juce::MemoryBlock block;
    // A missing file was refused above, so a failure here concerns an existing file's contents.
    if (!ztpresets::readStateBlock(file, block))
        throw RenderError("'" + path + "' is not a sound saved with SUONI");
    return block;
}

juce::File soundLibraryFolder()
{
    return ztpresets::folderFor(productName);
}

std::string soundListing()
{
    std::string listing;
    // The full path lets a line's second field work from another directory.
    for (const auto& name : ztpresets::soundNames(productName))
        listing += (name + "\t" + ztpresets::soundFile(productName, name).getFullPathName() + "\n").toStdString();
    return listing;
}

} // namespace zt::render

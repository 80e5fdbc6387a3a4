#include "SoundLibrary.h"

#include "files/FileReplace.h"
#include "files/XmlInput.h"

#if JUCE_LINUX || JUCE_BSD
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace ztpresets
{
namespace
{

const char* const rootTag = "ZTSUONO";

// A file directly inside `folder`. The framework's getChildFile would take a name with a leading
// "~" for an absolute path (a user's home folder), so the path is put together by hand.
juce::File childOf(const juce::File& folder, const juce::String& fileName)
{
    return juce::File(folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}

// The 64-character text encoding of a memory block, checked strictly: the length, a dot, then
// exactly the characters that many bytes need, all from the encoding's alphabet. (The
// framework's decoder skips anything else and reports success.)
bool isWellFormedBase64Block(const juce::String& text)
{
    static const juce::String alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const int dot = text.indexOfChar('.');
    if (dot <= 0 || !text.substring(0, dot).containsOnly("0123456789"))
        return false;
    const auto size = text.substring(0, dot).getLargeIntValue();
    const auto digits = text.substring(dot + 1);
    return size > 0 && size < (1 << 28) && digits.length() == (int) ((8 * size + 5) / 6)
           && digits.containsOnly(alphabet);
}

} // namespace

juce::File folderFor(const juce::String& productName)
{
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Application Support")
        .getChildFile("ZT")
        .getChildFile(productName + " Suoni");
}

juce::String fileNameFor(const juce::String& typedName)
{
    const auto legal = juce::File::createLegalFileName(typedName.trim());
    return legal.containsOnly(".") ? juce::String() : legal;
}

juce::File soundFile(const juce::String& productName, const juce::String& fileName)
{
    // A name is only ever a file name inside the folder: nothing with a separator may pass.
    const auto folder = folderFor(productName);
    if (fileName.isEmpty() || fileName.containsAnyOf("/\\"))
        return {};
    const auto file = childOf(folder, fileName + fileExtension);
    return file.getParentDirectory() == folder ? file : juce::File();
}

juce::StringArray soundNames(const juce::String& productName)
{
    juce::StringArray names;
    for (const auto& file :
         folderFor(productName).findChildFiles(juce::File::findFiles, false, juce::String("*") + fileExtension))
        names.add(file.getFileNameWithoutExtension());
    names.sortNatural();
    return names;
}

bool save(juce::AudioProcessor& processor, const juce::String& productName, const juce::String& name)
{
    const auto target = soundFile(productName, fileNameFor(name));
    if (target == juce::File())
        return false;

    juce::MemoryBlock state;
    processor.getStateInformation(state);
    juce::XmlElement root(rootTag);
    root.setAttribute("plugin", productName);
    root.setAttribute("name", name);
    root.addTextElement(state.toBase64Encoding());

    folderFor(productName).createDirectory();

    // The old sound stays whole until the new one is complete on disk.
    juce::MemoryOutputStream text;
    root.writeTo(text);
    return zt::replaceFileWith(target, text.getData(), text.getDataSize());
}

bool readStateBlock(const juce::File& file, juce::MemoryBlock& stateBlock)
{
    // A damaged or hand-edited file must not reach the framework's parser unchecked.
    const auto root = zt::xmlFromFile(file, true);
    if (root == nullptr || !root->getTagName().equalsIgnoreCase(rootTag))
        return false;
    const auto text = root->getAllSubText().trim();
    juce::MemoryBlock decoded;
    if (!isWellFormedBase64Block(text) || !decoded.fromBase64Encoding(text) || decoded.getSize() == 0)
        return false;
    stateBlock = std::move(decoded);
    return true;
}

bool loadFile(juce::AudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock state;
    if (!readStateBlock(file, state))
        return false;
    processor.setStateInformation(state.getData(), (int) state.getSize());
    processor.updateHostDisplay();
    return true;
}

bool load(juce::AudioProcessor& processor, const juce::String& productName, const juce::String& name)
{
    const auto file = soundFile(productName, name);
    return file != juce::File() && loadFile(processor, file);
}

//==============================================================================
juce::File homeTrashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    // The standard ignores a relative XDG_DATA_HOME.
    const auto base = dataHome.startsWithChar('/')
                          ? juce::File(dataHome)
                          : juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(".local/share");
    return base.getChildFile("Trash");
}

#if JUCE_LINUX || JUCE_BSD
namespace
{

// The file's path as a trash info entry writes it: UTF-8, every byte outside the unreserved
// characters and "/" escaped as %XX.
juce::String escapedPath(const juce::File& file)
{
    juce::String escaped;
    const auto utf8 = file.getFullPathName().toStdString();
    for (const char byte : utf8)
    {
        const auto c = (unsigned char) byte;
        if (juce::CharacterFunctions::isLetterOrDigit((char) c) && c < 0x80)
            escaped << (char) c;
        else if (juce::String("-_.~/").containsChar((juce::juce_wchar) c))
            escaped << (char) c;
        else
            escaped << "%" << juce::String::toHexString((int) c).paddedLeft('0', 2).toUpperCase();
    }
    return escaped;
}

// Moves the file into the home trash of the freedesktop.org standard: an info entry first
// (claiming the name), then the file itself under the same name in files/.
bool moveToHomeTrash(const juce::File& file)
{
    const auto trash = homeTrashFolder();
    const auto files = trash.getChildFile("files"), info = trash.getChildFile("info");
    if (!files.createDirectory() || !info.createDirectory())
        return false;

    // A name free both in files/ and in info/: "name.ext", then "name 2.ext", "name 3.ext", ...
    juce::File trashed, entry;
    for (int number = 1; number < 1000; ++number)
    {
        const auto suffix = number == 1 ? juce::String() : " " + juce::String(number);
        trashed = childOf(files, file.getFileNameWithoutExtension() + suffix + file.getFileExtension());
        entry = childOf(info, trashed.getFileName() + ".trashinfo");
        if (!trashed.exists() && !entry.exists())
            break;
    }
    if (trashed.exists() || entry.exists())
        return false;

    const auto deleted = juce::Time::getCurrentTime().formatted("%Y-%m-%dT%H:%M:%S");
    if (!entry.replaceWithText("[Trash Info]\nPath=" + escapedPath(file) + "\nDeletionDate=" + deleted + "\n", false,
                               false, "\n"))
        return false;
    if (file.moveFileTo(trashed))
        return true;
    entry.deleteFile();
    return false;
}

} // namespace
#endif

bool moveToTrash(const juce::File& file)
{
    if (!file.existsAsFile())
        return !file.exists();
#if JUCE_LINUX || JUCE_BSD
    // The framework's trash on Linux only works where a trash folder already exists (otherwise it
    // fails and the sound would stay in the library), and it writes no info entry, so no file
    // manager could put the sound back. The standard home trash does both.
    return moveToHomeTrash(file);
#else
    return file.moveToTrash() && !file.exists();
#endif
}

//==============================================================================
juce::StringArray folderOpenerCommand(const juce::File& folder)
{
    return { "xdg-open", folder.getFullPathName() };
}

bool openFolder(const juce::File& folder)
{
#if JUCE_LINUX || JUCE_BSD
    // The framework would hand the path to /bin/sh with only its blanks escaped. Run the opener
    // directly instead, detached in a grandchild so no zombie is left to the host.
    const auto command = folderOpenerCommand(folder);
    std::vector<std::string> arguments;
    for (const auto& argument : command)
        arguments.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        if (fork() == 0)
        {
            setsid();
            execvp(argv[0], argv.data());
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return true;
#else
    return folder.startAsProcess();
#endif
}

} // namespace ztpresets

#pragma once

#include "plugin/JuceCompat.h"

// The user's own sounds: one file per sound in a library folder of the user's application data,
// each holding the instrument's complete state. Every function runs on the message thread.
namespace ztpresets
{

// "<application data>/Application Support/ZT/<productName> Suoni" (not created here).
juce::File folderFor(const juce::String& productName);

// The name a typed sound name is filed under: trimmed and made legal for the file system. Empty
// when nothing usable is left: an empty name, or one of dots only (".." would become a hidden
// file that no listing shows as a sound).
juce::String fileNameFor(const juce::String& typedName);

// Saves the processor's state as the sound `name` (filed under fileNameFor(name)).
// An existing sound of that name is replaced in one step, never truncated first: a failed write
// leaves the old file as it was. True when written.
bool save(juce::AudioProcessor& processor, const juce::String& productName, const juce::String& name);

// Loads the sound whose file name (without extension) is `name`, as the folder listing gives
// it. True when the file was read and its state handed to the processor.
bool load(juce::AudioProcessor& processor, const juce::String& productName, const juce::String& name);

//==============================================================================
// The building blocks of the above, for the menu, the offline renderer and tests.

inline constexpr const char* fileExtension = ".ztsuono";

// The file of the sound whose file name (without extension) is `fileName`, directly inside the
// library folder; a non-existent invalid file when the name could lead anywhere else.
juce::File soundFile(const juce::String& productName, const juce::String& fileName);

// The names of the saved sounds (file names without extension), in natural order.
juce::StringArray soundNames(const juce::String& productName);

// Reads a sound file's state block: false for a file that is not a sound or cannot be decoded.
bool readStateBlock(const juce::File& file, juce::MemoryBlock& stateBlock);

// Hands a sound file's state to the processor and tells the host; false when unreadable.
bool loadFile(juce::AudioProcessor& processor, const juce::File& file);

// Moves a file to the user's trash: on Linux the standard home trash (created when missing, with
// its files/ and info/ folders, and an info entry so a file manager can put the file back), on
// other systems the framework's trash. True when the file is gone from its place.
bool moveToTrash(const juce::File& file);

// The home trash of the freedesktop.org trash standard: $XDG_DATA_HOME/Trash, by default
// ~/.local/share/Trash.
juce::File homeTrashFolder();

// Shows the folder in the system's file browser. The path reaches the opener as one argument,
// never through a command shell.
bool openFolder(const juce::File& folder);

// The command openFolder runs on Linux: the opener and the path, one argument each.
juce::StringArray folderOpenerCommand(const juce::File& folder);

} // namespace ztpresets

#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace zt::render
{

// Sounds saved with the editor's SUONI button (".ztsuono" files of the user's sound library).

// True for a path that names a sound file rather than a --save-state block.
bool isSoundFile(const juce::File& file);

// The state block a sound file holds; throws RenderError when the file is no readable sound.
juce::MemoryBlock readSoundFile(const juce::File& file, const std::string& path);

// The folder the library's sounds are saved in (it may not exist yet).
juce::File soundLibraryFolder();

// One line per sound of the library, in the menu's order: its name, a tab, its file (to pass to
// --state).
std::string soundListing();

} // namespace zt::render

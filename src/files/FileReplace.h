#pragma once

#include <juce_core/juce_core.h>

namespace zt
{

// Replaces a file's contents so that a failure at any point leaves the old file whole: the bytes
// go to a hidden temporary file beside the target, are checked to have reached the disk in full,
// and only then does one rename put them in place. Returns whether the target now holds them.
bool replaceFileWith(const juce::File& target, const void* data, size_t size);

} // namespace zt

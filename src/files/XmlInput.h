#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace zt
{

// XML from outside (a host's saved state, a file the user may have edited or damaged), parsed
// safely. The framework's XML parser walks a malformed UTF-8 sequence past the end of its text
// and loops without end on some malformed documents (see PlainXml.h), so only valid UTF-8 that
// is a plain XML document ever reaches it.

// The document of a block in the framework's binary XML wrapper (magic number, length, text), or
// nullptr: the same checks as juce::AudioProcessor::getXmlFromBinary, plus valid UTF-8.
std::unique_ptr<juce::XmlElement> xmlFromBinaryBlock(const void* data, int sizeInBytes);

// The document of a text file (UTF-8 with or without its byte-order mark, or UTF-16 with one),
// or nullptr when the file cannot be read, is not valid text or not XML. Text inside elements is
// refused unless textAllowed (a user sound carries its state block as text).
std::unique_ptr<juce::XmlElement> xmlFromFile(const juce::File& file, bool textAllowed = false);

} // namespace zt

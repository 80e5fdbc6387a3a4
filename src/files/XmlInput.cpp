/*
 * Turns bytes from a host's block or a file into a parsed XML document, or nullptr. Both entry
 * points settle where the text starts and how long it is, then send it down one path: UTF-8
 * validity first, then the plain-XML check, then the parser. UTF-16 files join at the second step.
 */
#include "XmlInput.h"

#include "PlainXml.h"

namespace zt
{
namespace
{

constexpr juce::uint32 binaryXmlMagic = 0x21324356; // "VC2!", the framework's wrapper

// Text the framework's parser may safely read: see isPlainXml.
std::unique_ptr<juce::XmlElement> parsePlain(const juce::String& text, bool textAllowed)
{
    if (!isPlainXml(text.toRawUTF8(), 64, textAllowed))
        return nullptr;
    return juce::parseXML(text);
}

std::unique_ptr<juce::XmlElement> parseUtf8(const char* text, int numBytes, bool textAllowed)
{
    // A length of zero or less also ends here, which both callers rely on.
    if (numBytes <= 0 || !juce::CharPointer_UTF8::isValidString(text, numBytes))
        return nullptr;
    return parsePlain(juce::String::fromUTF8(text, numBytes), textAllowed);
}

} // namespace

std::unique_ptr<juce::XmlElement> xmlFromBinaryBlock(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != binaryXmlMagic)
        return nullptr;
    const auto storedLength = (int) juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    // The smaller length wins: a 108-byte block claiming 500 bytes of text yields 100. A stored
    // length that turns negative as an int is refused by parseUtf8.
    return parseUtf8(static_cast<const char*>(data) + 8, juce::jmin(sizeInBytes - 8, storedLength), false);
}

std::unique_ptr<juce::XmlElement> xmlFromFile(const juce::File& file, bool textAllowed)
{
    juce::MemoryBlock bytes;
    if (!file.existsAsFile() || !file.loadFileAsData(bytes)
        || bytes.getSize() > (size_t) std::numeric_limits<int>::max())
        return nullptr;

    const auto* text = static_cast<const char*>(bytes.getData());
    auto size = (int) bytes.getSize();
    const auto* unsignedText = reinterpret_cast<const juce::uint8*>(text);
    // UTF-16 is converted by the framework into valid text of its own.
    if (size >= 2
        && ((unsignedText[0] == 0xFF && unsignedText[1] == 0xFE)
            || (unsignedText[0] == 0xFE && unsignedText[1] == 0xFF)))
        return parsePlain(juce::String::createStringFromData(text, size), textAllowed);
    if (size >= 3 && unsignedText[0] == 0xEF && unsignedText[1] == 0xBB && unsignedText[2] == 0xBF)
    {
        // A file holding only the mark is left with size 0, which parseUtf8 refuses.
        text += 3;
        size -= 3;
    }
    return parseUtf8(text, size, textAllowed);
}

} // namespace zt

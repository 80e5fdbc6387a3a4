// Saved state and mapping files whose text is not valid UTF-8 (a damaged project, a file edited
// in the wrong encoding) are refused before the framework's XML parser can read past their end,
// and change nothing. Valid text, non-ASCII included, still loads.
#include "mapping/MappingFixture.h"
#include "mapping/MappingFile.h"

#include <string>
#include <vector>

namespace
{

// The framework's binary XML wrapper around raw bytes: magic, stored length, text, a zero.
juce::MemoryBlock wrap(const std::string& bytes)
{
    juce::MemoryBlock block;
    const juce::uint32 magic = 0x21324356, length = (juce::uint32) bytes.size();
    block.append(&magic, 4);
    block.append(&length, 4);
    block.append(bytes.data(), bytes.size() + 1);
    return block;
}

// Text that ends inside a multi-byte sequence (the parser would step over the terminating zero),
// holds a lead byte without its continuation, or bytes that are never UTF-8. The last one hides a
// quote behind a lead byte: read as the framework reads it, the document is complete and valid.
// Each is tried at the very end of the text and inside a start tag that the document then closes.
const char* const malformedTails[] = { "\xd3", "\xe2\x82",     "\xf0\x9f\x98", " \xd3\xd3\xd3 x=\"1\"",
                                       "\xff", " x=\"\xd3\"\"" };

std::vector<std::string> malformedDocuments(const std::string& startTag, const std::string& rest)
{
    std::vector<std::string> documents;
    for (const char* tail : malformedTails)
    {
        documents.push_back(startTag + tail);
        documents.push_back(startTag + tail + rest);
    }
    return documents;
}

using MalformedText = MappingFixture;

TEST_F(MalformedText, StateBlocksWithInvalidUtf8AreIgnoredWhole)
{
    proc.setCurrentProgram(12);
    proc.applyGeneralMidiMap();
    juce::MemoryBlock before;
    proc.getStateInformation(before);

    for (const auto& text : malformedDocuments("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZO3100 program=\"3\"",
                                               "><PARAM id=\"fc\" value=\"0.1\"/></ZO3100>"))
    {
        const auto block = wrap(text);
        proc.setStateInformation(block.getData(), (int) block.getSize());
        juce::MemoryBlock after;
        proc.getStateInformation(after);
        EXPECT_EQ(after, before) << text;
        EXPECT_EQ(proc.getCurrentProgram(), 12);
    }
}

TEST_F(MalformedText, MappingFilesWithInvalidUtf8AreRefused)
{
    proc.applyGeneralMidiMap();
    const auto before = proc.mappingsToTree().toXmlString();
    const auto file = home.path().getChildFile("map.xml");
    for (const auto& text : malformedDocuments("<MIDIMAP", "><CC ch=\"1\" cc=\"20\" param=\"fc\"/></MIDIMAP>"))
    {
        ASSERT_TRUE(file.replaceWithData(text.data(), text.size()));
        EXPECT_FALSE(zt::loadMappingFile(file, proc.controllerTable)) << text;
        EXPECT_EQ(proc.mappingsToTree().toXmlString(), before);
    }
}

// Found by the state fuzzer: a parameter element naming its value twice restored one value into
// the parameter and kept the other in the saved tree, so saving and reloading changed the sound.
TEST_F(MalformedText, ElementsNamingAnAttributeTwiceAreNotXml)
{
    juce::MemoryBlock before;
    proc.getStateInformation(before);
    const auto block = wrap("<ZO3100 program=\"2\"><PARAM id=\"fxDlyTime\" value=\"0.4\" value=\"0.071\"/></ZO3100>");
    proc.setStateInformation(block.getData(), (int) block.getSize());
    juce::MemoryBlock after;
    proc.getStateInformation(after);
    EXPECT_EQ(after, before);

    proc.applyGeneralMidiMap();
    const auto table = proc.mappingsToTree().toXmlString();
    const auto file = home.path().getChildFile("map.xml");
    ASSERT_TRUE(file.replaceWithText("<MIDIMAP><CC ch=\"1\" cc=\"20\" cc=\"21\" param=\"fc\"/></MIDIMAP>"));
    EXPECT_FALSE(zt::loadMappingFile(file, proc.controllerTable));
    EXPECT_EQ(proc.mappingsToTree().toXmlString(), table);
}

// Found by the state fuzzer: text inside the state's elements has no place in a value tree; the
// framework asserted while building one from it. Such a block is not the instrument's and is ignored.
TEST_F(MalformedText, StateWithTextContentIsIgnored)
{
    juce::MemoryBlock before;
    proc.getStateInformation(before);
    const auto block = wrap("<ZO3100 program=\"2\">testo<PARAM id=\"fc\" value=\"0.1\"/></ZO3100>");
    proc.setStateInformation(block.getData(), (int) block.getSize());
    juce::MemoryBlock after;
    proc.getStateInformation(after);
    EXPECT_EQ(after, before);
}

TEST_F(MalformedText, ValidTextWithAccentsAndByteOrderMarksStillLoads)
{
    const auto file = home.path().getChildFile("map.xml");
    // UTF-8 with its byte-order mark and a comment in Italian.
    const std::string utf8 =
        "\xef\xbb\xbf<MIDIMAP><!-- modulazione è già qui --><CC ch=\"2\" cc=\"21\" param=\"peak\"/></MIDIMAP>";
    ASSERT_TRUE(file.replaceWithData(utf8.data(), utf8.size()));
    ASSERT_TRUE(zt::loadMappingFile(file, proc.controllerTable));
    EXPECT_EQ(mappedAt(2, 21), "peak");

    // UTF-16 (little-endian, with its mark), as some editors save.
    juce::MemoryOutputStream utf16;
    utf16.writeByte((char) 0xFF);
    utf16.writeByte((char) 0xFE);
    for (auto c : juce::String("<MIDIMAP><CC ch=\"3\" cc=\"22\" param=\"fc\"/></MIDIMAP>"))
        utf16.writeShort((short) c);
    ASSERT_TRUE(file.replaceWithData(utf16.getData(), utf16.getDataSize()));
    ASSERT_TRUE(zt::loadMappingFile(file, proc.controllerTable));
    EXPECT_EQ(mappedAt(3, 22), "fc");

    // And a state block whose text holds valid non-ASCII characters.
    juce::MemoryBlock saved;
    proc.getStateInformation(saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int) saved.getSize());
    ASSERT_NE(xml, nullptr);
    xml->setAttribute("nota", juce::String::fromUTF8("perché così"));
    xml->setAttribute("program", 4);
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary(*xml, edited);
    proc.setStateInformation(edited.getData(), (int) edited.getSize());
    EXPECT_EQ(proc.getCurrentProgram(), 4);
}

} // namespace

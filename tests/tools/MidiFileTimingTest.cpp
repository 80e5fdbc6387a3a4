// A MIDI file whose header names zero ticks per quarter note, or zero ticks per SMPTE frame, has
// no timing: refused as unusable (found by the MIDI-file fuzzer, where the framework's conversion
// divided by zero and every event landed at an undefined sample).
#include "render/MidiFileEvents.h"
#include "render/RenderError.h"

#include <gtest/gtest.h>

#include <string>

namespace zt::render
{
namespace
{

// A one-track file with a note, its header's division given as two bytes.
juce::MemoryBlock midiFileWithDivision(unsigned char high, unsigned char low)
{
    const unsigned char bytes[] = {
        'M', 'T', 'h', 'd', 0,  0,    0,    6,  0,   0,    0,    1,  high, low,  'M',  'T',  'r',
        'k', 0,   0,   0,   12, 0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0,    0x00, 0xFF, 0x2F, 0x00,
    };
    return juce::MemoryBlock(bytes, sizeof(bytes));
}

TEST(MidiFileTiming, HeadersWithZeroTicksAreRefusedAndOthersRead)
{
    const auto file = juce::File::createTempFile(".mid");
    struct Case
    {
        unsigned char high, low;
        bool usable;
    };
    for (const auto c : { Case { 0x00, 0x00, false }, Case { 0xE7, 0x00, false }, Case { 0x01, 0xE0, true },
                          Case { 0xE7, 0x28, true } })
    {
        const auto bytes = midiFileWithDivision(c.high, c.low);
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        try
        {
            const auto list = loadMidiFileEvents(file, 48000.0);
            EXPECT_TRUE(c.usable) << (int) c.high << " " << (int) c.low << " accepted";
            ASSERT_EQ(list.events.size(), 2u);
            EXPECT_EQ(list.events[0].samplePosition, 0);
            EXPECT_GT(list.events[1].samplePosition, 0);
        }
        catch (const RenderError& error)
        {
            EXPECT_FALSE(c.usable) << error.what();
            EXPECT_NE(std::string(error.what()).find("no usable timing"), std::string::npos) << error.what();
        }
    }
    file.deleteFile();
}

} // namespace
} // namespace zt::render

// The instrument makes no MIDI: whatever MIDI a host sends it, nothing may come back on the
// plug-in's output, where a host that routes that port would play every note twice.
#include "lv2/LilvHost.h"

#include <gtest/gtest.h>

namespace
{

TEST(HostedLv2Midi, NothingItReceivesLeavesIt)
{
    zotest::Lv2World world { ZO_LV2_BUNDLE, ZO_LV2_URI };
    ASSERT_NE(world.plugin, nullptr) << "no " << ZO_LV2_URI << " in " << ZO_LV2_BUNDLE;
    zotest::Lv2Instance host(world);
    ASSERT_TRUE(host.isValid());
    host.run(); // the first block reports every value; the MIDI comes after

    // A note, a controller, a pitch-bend, a program change and the note's end, at their frames.
    const std::vector<std::vector<uint8_t>> messages {
        { 0x90, 60, 100 }, { 0xB0, 1, 64 }, { 0xE0, 0, 0x50 }, { 0xC0, 3 }, { 0x80, 60, 0 },
    };
    for (int block = 0; block < 3; ++block)
    {
        for (size_t i = 0; i < messages.size(); ++i)
            host.sendMidi(messages[i], (int64_t) (10 + 90 * i));
        host.run();
        for (const auto& event : host.lastOutput())
            EXPECT_NE(event.type, "http://lv2plug.in/ns/ext/midi#MidiEvent")
                << "block " << block << ": a MIDI event at frame " << event.frame << " left the plug-in";
    }
}

} // namespace

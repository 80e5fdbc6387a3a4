// The arpeggiator inside the processor: a held chord gates the keys one after another.
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A host transport playing at a fixed tempo from beat 0.
class PlayingHost : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(120.0);
        info.setIsPlaying(true);
        info.setPpqPosition(samples * 120.0 / 60.0 / sampleRate);
        return info;
    }

    int64_t samples = 0;
};

struct ArpInProcessor : testing::Test
{
    ZTProcessor proc;

    ArpInProcessor() { proc.prepareToPlay(sampleRate, blockSize); }

    void set(const char* id, float rawValue)
    {
        auto* p = proc.apvts.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(rawValue));
    }

    void run(juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        buffer.clear();
        proc.processBlock(buffer, midi);
    }

    // Plays C4 E4 G4 in the first block, then returns which of their keys (24, 28, 31) are gated
    // at the end of each block. The host, if any, advances with the blocks.
    std::vector<std::vector<int>> holdChord(int blocks, PlayingHost* host = nullptr)
    {
        juce::MidiBuffer chord;
        for (int note : { 60, 64, 67 })
            chord.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 10);
        std::vector<std::vector<int>> gatedPerBlock;
        for (int b = 0; b < blocks; ++b)
        {
            run(b == 0 ? chord : juce::MidiBuffer {});
            if (host != nullptr)
                host->samples += blockSize;
            std::vector<int> gated;
            for (int key : { 24, 28, 31 })
                if (proc.engine.gate[(size_t) key] != 0)
                    gated.push_back(key);
            gatedPerBlock.push_back(gated);
        }
        return gatedPerBlock;
    }
};

// The keys in the order they were gated, each run of blocks counted once.
std::vector<int> gateOrder(const std::vector<std::vector<int>>& gatedPerBlock)
{
    std::vector<int> order;
    for (const auto& gated : gatedPerBlock)
        if (gated.size() == 1 && (order.empty() || order.back() != gated[0]))
            order.push_back(gated[0]);
    return order;
}
TEST_F(ArpInProcessor, KeysHeldBeforeSwitchingOnAreReleasedByTheirNoteOffs)
{
    juce::MidiBuffer press;
    press.addEvent(juce::MidiMessage::noteOn(1, 72, (juce::uint8) 100), 0);
    run(press);
    ASSERT_NE(proc.engine.gate[36], 0);

    set("arpOn", 1.0f);
    juce::MidiBuffer release;
    release.addEvent(juce::MidiMessage::noteOff(1, 72), 100);
    run(release);
    for (int b = 0; b < 20; ++b)
        run();
    EXPECT_EQ(proc.engine.gate[36], 0);
    EXPECT_EQ(proc.engine.envStage[36], zt::Engine::envRelease);
}

} // namespace

TEST_F(ArpInProcessor, HeldChordArpeggiatesUpwardsAtThePanelTempo)
{
    set("arpOn", 1.0f);
    const auto gated = holdChord(90); // about 0.96 s: 100 BPM sixteenths are 7200 samples

    for (const auto& keys : gated)
        EXPECT_LE(keys.size(), 1u); // one note at a time, with gaps between steps
    EXPECT_EQ(gateOrder(gated), (std::vector<int> { 24, 28, 31, 24, 28, 31, 24 }));
    EXPECT_FLOAT_EQ(proc.arpTempoShown.load(), 100.0f);
    EXPECT_FALSE(proc.arpSyncShown.load());
}

TEST_F(ArpInProcessor, FollowsThePlayingHostAndShowsIt)
{
    PlayingHost host;
    proc.setPlayHead(&host);
    set("arpOn", 1.0f);
    set("arpMode", 1.0f); // "Giu"
    const auto gatedPerBlock = holdChord(60, &host);
    // Pressed just after grid step 0, the chord starts on step 1 (6000 samples at 120 BPM) with
    // the pattern position of that step, downwards: G4 E4 C4 from step 0, so E4 first.
    EXPECT_EQ(gateOrder(gatedPerBlock), (std::vector<int> { 28, 24, 31, 28, 24 }));
    EXPECT_FLOAT_EQ(proc.arpTempoShown.load(), 120.0f);
    EXPECT_TRUE(proc.arpSyncShown.load());
    proc.setPlayHead(nullptr);
}

TEST_F(ArpInProcessor, SwitchedOffThePlayedNotesGateTheirKeys)
{
    const auto gated = holdChord(4);
    EXPECT_EQ(gated.back(), (std::vector<int> { 24, 28, 31 }));
    juce::MidiBuffer release;
    for (int note : { 60, 64, 67 })
        release.addEvent(juce::MidiMessage::noteOff(1, note), 0);
    run(release);

    // Switched on, the same chord plays one key at a time; switched off, its sounding note ends.
    set("arpOn", 1.0f);
    EXPECT_EQ(holdChord(3).back(), (std::vector<int> { 24 }));
    set("arpOn", 0.0f);
    run();
    for (int key : { 24, 28, 31 })
        EXPECT_EQ(proc.engine.gate[(size_t) key], 0) << key;
    EXPECT_FALSE(proc.arpSyncShown.load());
}

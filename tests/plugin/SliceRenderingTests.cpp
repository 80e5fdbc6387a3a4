/*
 * Renders one short MIDI phrase through new processors and compares the results sample by sample.
 * The shared helper cuts the time line into blocks and turns absolute event times into offsets
 * within a block. One test varies the block size and expects identical sound; the other varies the
 * channel count and expects mono to equal the left channel. Both compare exactly, so any state
 * that depends on block boundaries or on the output layout makes them fail.
 */
#include "ProcessorFixture.h"

#include <cmath>

namespace
{

struct TimedEvent
{
    // Counted from the start of the rendering, not from the start of a block.
    int sample;
    juce::MidiMessage message;
};

// Renders `total` samples through a fresh processor in blocks of `blockSize`, placing each event
// at its absolute sample position; returns the channels end to end.
std::vector<std::vector<float>> renderInBlocks(const std::vector<TimedEvent>& events, int total, int blockSize,
                                               int numChannels = 2, bool stereoEnsemble = false)
{
    ZTProcessor proc;
    if (stereoEnsemble)
    {
        auto* p = proc.apvts.getParameter("ensSt");
        p->setValueNotifyingHost(1.0f);
    }
    proc.prepareToPlay(48000.0, blockSize);
    std::vector<std::vector<float>> out((size_t) numChannels);
    for (int start = 0; start < total; start += blockSize)
    {
        // The last block may be shorter: 6000 samples in blocks of 512 make 11 full blocks and one
        // of 368.
        const int n = std::min(blockSize, total - start);
        juce::MidiBuffer midi;
        // The half-open window puts each event in exactly one block. With blocks of 512, the event
        // at 2222 falls in the block starting at 2048, at offset 174. Events at the same sample
        // are added in list order.
        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + n)
                midi.addEvent(e.message, e.sample - start);
        juce::AudioBuffer<float> buffer(numChannels, n);
        buffer.clear();
        proc.processBlock(buffer, midi);
        for (int ch = 0; ch < numChannels; ++ch)
            out[(size_t) ch].insert(out[(size_t) ch].end(), buffer.getReadPointer(ch), buffer.getReadPointer(ch) + n);
    }
    return out;
}

const std::vector<TimedEvent> phrase {
    { 100, juce::MidiMessage::noteOn(1, 60, (juce::uint8) 90) },
    { 100, juce::MidiMessage::noteOn(1, 64, (juce::uint8) 90) },
    { 1500, juce::MidiMessage::pitchWheel(1, 12000) },
    { 2222, juce::MidiMessage::noteOff(1, 60) },
    { 2222, juce::MidiMessage::noteOn(2, 31, (juce::uint8) 90) },
    { 3000, juce::MidiMessage::controllerEvent(1, 1, 100) },
    { 4001, juce::MidiMessage::noteOff(1, 64) },
};

TEST(SliceRendering, BlockSizeNeverChangesTheSoundOrTheEventTimes)
{
    constexpr int total = 6000;
    // The reference is a single block covering the whole phrase, so it has no block boundaries at
    // all.
    const auto reference = renderInBlocks(phrase, total, total);

    // Without this check, two silent renderings would match and the test would prove nothing.
    double energy = 0.0;
    for (float x : reference[0])
        energy += (double) x * x;
    ASSERT_GT(energy, 1.0e-3) << "the phrase should sound";

    // The note-on at sample 100 is heard from sample 100 on, not from the block start.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(reference[0][(size_t) i], 0.0f) << i;

    // Size 1 puts every sample in its own block, and size 100 makes the first note fall exactly on
    // a block's first sample.
    for (int blockSize : { 1, 64, 100, 333, 512 })
    {
        const auto sliced = renderInBlocks(phrase, total, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ(sliced[(size_t) ch][(size_t) i], reference[(size_t) ch][(size_t) i])
                    << "block " << blockSize << " channel " << ch << " sample " << i;
    }
}

TEST(SliceRendering, MonoOutputCarriesTheLeftChannel)
{
    constexpr int total = 4096;
    const auto stereo = renderInBlocks(phrase, total, 256, 2, true);
    const auto mono = renderInBlocks(phrase, total, 256, 1, true);

    // If left and right were equal, the comparison below could not tell the left channel from the
    // right or from a mix of the two.
    bool channelsDiffer = false;
    for (int i = 0; i < total; ++i)
        channelsDiffer |= stereo[0][(size_t) i] != stereo[1][(size_t) i];
    ASSERT_TRUE(channelsDiffer) << "stereo ensemble should make the channels differ";

    for (int i = 0; i < total; ++i)
        ASSERT_EQ(mono[0][(size_t) i], stereo[0][(size_t) i]) << i;
}

} // namespace

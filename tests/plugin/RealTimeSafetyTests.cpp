// The audio thread never waits and never allocates: once warmed up, an ordinary block of the
// whole processor (every stage busy) takes no heap memory and no lock beyond the two the
// framework itself takes on its path (the on-screen keyboard's merge, and the listener list of a
// parameter that a learnt controller moves).
#include "arp/AllocationCounter.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct RealTimeCase
{
    const char* name;
    double sampleRate;
    int outputChannels;
};

constexpr int blockSize = 512;
constexpr int blocksPerRun = 160;
constexpr int learntController = 20;

class RealTimeSafety : public testing::TestWithParam<RealTimeCase>
{
protected:
    void SetUp() override
    {
        const auto& c = GetParam();
        BusesLayout layout;
        layout.outputBuses.add(c.outputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        ASSERT_TRUE(proc.setBusesLayout(layout));
        proc.prepareToPlay(c.sampleRate, blockSize);
        switchEverythingOn();
        proc.armLearn(proc.controllerTable.indexOf("fc"));
        midi.addEvent(juce::MidiMessage::controllerEvent(1, learntController, 5), 0);
        runBlock();
        ASSERT_EQ(proc.controllerTable.learnTarget.load(), zt::ControllerTable::unassigned);
    }

    using BusesLayout = juce::AudioProcessor::BusesLayout;

    void set(const char* id, float rawValue)
    {
        auto* p = proc.apvts.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(rawValue));
    }

    void switchEverythingOn()
    {
        for (const char* id : { "fxEqOn", "fxCmpOn", "fxDlyOn", "fxRevOn", "arpOn", "ensOn" })
            set(id, 1.0f);
        set("arpRate", 5.0f); // several arpeggio steps in every block
        set("arpOct", 3.0f);
    }

    // The MIDI of block b, as a host delivers it: notes, the learnt controller (a new value every
    // block, so its parameter moves), wheel, pedal, pitch-bend and now and then a release-all.
    void fillBlock(int b)
    {
        midi.clear();
        midi.addEvent(juce::MidiMessage::noteOn(1 + b % 16, 36 + (7 * b) % 48, (juce::uint8) 100), 3);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, learntController, b % 128), 30);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, (3 * b) % 128), 40);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, b % 16 < 8 ? 127 : 0), 45);
        midi.addEvent(juce::MidiMessage::pitchWheel(1, (257 * b) % 16384), 50);
        midi.addEvent(juce::MidiMessage::noteOff(1 + b % 16, 36 + (7 * (b + 5)) % 48), 300);
        if (b % 40 == 39)
            midi.addEvent(juce::MidiMessage::allNotesOff(1), 400);
    }

    void runBlock()
    {
        buffer.setSize(GetParam().outputChannels, blockSize, false, false, true);
        buffer.clear();
        proc.processBlock(buffer, midi);
    }

    // Between blocks, on the "message thread": a program change every so often, after which the
    // effects are switched back on (a program may turn them off).
    void betweenBlocks(int b)
    {
        if (b % 50 == 25)
        {
            proc.setCurrentProgram((b / 50) % proc.getNumPrograms());
            switchEverythingOn();
        }
    }

    // Locks the framework takes on the audio path, measured on the framework calls themselves.
    std::size_t keyboardMergeLocks()
    {
        juce::MidiBuffer empty;
        zt::test::CountLocks locks;
        proc.keyboardState.processNextMidiBuffer(empty, 0, blockSize, true);
        return locks.count();
    }

    std::size_t parameterNotificationLocks()
    {
        // A value that really changes, as the learnt controller's does in every block.
        auto* cutoff = proc.apvts.getParameter("fc");
        const float changed = cutoff->getValue() > 0.5f ? 0.25f : 0.75f;
        zt::test::CountLocks locks;
        cutoff->setValue(changed);
        cutoff->sendValueChangedMessageToListeners(changed);
        return locks.count();
    }

    ZTProcessor proc;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer;
};

TEST_P(RealTimeSafety, WarmedUpBlocksAllocateNothingAndTakeOnlyTheFrameworksLocks)
{
    // Warm-up: one full pass of the script lets the host's buffers reach their working size.
    for (int b = 0; b < blocksPerRun; ++b)
    {
        betweenBlocks(b);
        fillBlock(b);
        runBlock();
    }

    const std::size_t expectedLocksPerBlock = keyboardMergeLocks() + parameterNotificationLocks();
    double peak = 0.0;
    for (int b = 0; b < blocksPerRun; ++b)
    {
        betweenBlocks(b);
        fillBlock(b);
        buffer.clear();
        std::size_t allocations = 0, locks = 0;
        {
            zt::test::CountLocks lockCounter;
            zt::test::CountAllocations allocationCounter;
            proc.processBlock(buffer, midi);
            allocations = allocationCounter.count();
            locks = lockCounter.count();
        }
        ASSERT_EQ(allocations, 0u) << "block " << b;
        if (zt::test::CountLocks::available())
        {
            ASSERT_EQ(locks, expectedLocksPerBlock) << "block " << b;
        }
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                ASSERT_TRUE(std::isfinite(buffer.getSample(ch, i)));
                peak = std::max(peak, (double) std::abs(buffer.getSample(ch, i)));
            }
    }
    EXPECT_GT(peak, 1.0e-3) << "the measured blocks did play";
}

// The counters themselves: they see what they are meant to see.
TEST(RealTimeCounters, SeeAllocationsAndLocksOfThisThread)
{
    std::size_t allocations = 0, mallocs = 0;
    {
        zt::test::CountAllocations counter;
        auto owned = std::make_unique<int>(3);
        allocations = counter.count();
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 1), 0); // grows through malloc
        mallocs = counter.count() - allocations;
    }
    EXPECT_GT(allocations, 0u);
    if (zt::test::CountAllocations::seesMalloc())
    {
        EXPECT_GT(mallocs, 0u);
    }

    if (!zt::test::CountLocks::available())
        GTEST_SKIP() << "lock counting needs the plain C library";
    juce::CriticalSection section;
    zt::test::CountLocks locks;
    {
        const juce::ScopedLock lock(section);
    }
    EXPECT_EQ(locks.count(), 1u);
}

const RealTimeCase realTimeCases[] = {
    { "stereo22050", 22050.0, 2 }, { "mono22050", 22050.0, 1 },     { "stereo44100", 44100.0, 2 },
    { "mono48000", 48000.0, 1 },   { "stereo48000", 48000.0, 2 },   { "stereo96000", 96000.0, 2 },
    { "mono192000", 192000.0, 1 }, { "stereo192000", 192000.0, 2 },
};

INSTANTIATE_TEST_SUITE_P(RatesAndBuses, RealTimeSafety, testing::ValuesIn(realTimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

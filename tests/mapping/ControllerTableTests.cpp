// MIDI learn, quick map, General MIDI map and the table operations, driven through processBlock.
#include "mapping/MappingFixture.h"

#include <tuple>

namespace
{

using LearnTest = MappingFixture;

// An armed learn waits in learnTarget as a parameter index until a controller message completes
// it. Channel and controller together form the key, here (3 - 1) * 128 + 74 = 330, so controller
// 74 on channel 1 reads a different entry and leaves fc where it is.
TEST_F(LearnTest, LearnCapturesChannelAndControllerAndMovesTheParameterAtOnce)
{
    proc.armLearn(index("fc"));
    sendCC(74, 127, 3);

    EXPECT_EQ(mappedAt(3, 74), "fc");
    EXPECT_EQ(table().learnTarget.load(), -1);
    EXPECT_FLOAT_EQ(normalised("fc"), 1.0f) << "the completing message moves the parameter";

    // The same controller on another channel is not the learnt pair.
    sendCC(74, 0, 1);
    EXPECT_FLOAT_EQ(normalised("fc"), 1.0f);
    sendCC(74, 0, 3);
    EXPECT_FLOAT_EQ(normalised("fc"), 0.0f);
}

// A capture has to clear in two directions. A key holds one index, so learning peak on controller
// 20 overwrites fc there. A learn also leaves its parameter a single pair, so moving fc to 22 must
// free 21.
TEST_F(LearnTest, EveryPairDrivesOneParameterAndEveryLearnLeavesOnePair)
{
    proc.armLearn(index("fc"));
    sendCC(20, 10);
    proc.armLearn(index("peak"));
    sendCC(20, 10);
    EXPECT_EQ(mappedAt(1, 20), "peak");
    EXPECT_EQ(keysOf("fc"), 0);

    proc.armLearn(index("fc"));
    sendCC(21, 10);
    proc.armLearn(index("fc"));
    sendCC(22, 10);
    EXPECT_EQ(keysOf("fc"), 1);
    EXPECT_EQ(mappedAt(1, 22), "fc");
    EXPECT_EQ(mappedAt(1, 21), "");
}

// Each case reads the value set by the same message that completed its learn. The switch point
// follows from the normalised value: 64 / 127 is about 0.504 and 63 / 127 about 0.496, on either
// side of one half.
TEST_F(LearnTest, ValuesFollowTheParameterKind)
{
    struct Case
    {
        const char* id;
        int value;
        float expectedRaw;
    };
    const Case cases[] = {
        { "hold", 64, 1.0f },                           // switches on at 64 ...
        { "hold", 63, 0.0f },                           // ... and off just below
        { "wave", 127, 5.0f },                          // a choice at 127 is its last entry
        { "wave", 0, 0.0f },   { "arpOct", 127, 4.0f }, // the one int parameter
        { "tune", 127, 1.0f },                          // floats span their whole range
        { "tune", 0, -1.0f },
    };
    // The seven cases take controllers 30 to 36, one each, so no case lands on a key that an
    // earlier one filled.
    int controller = 30;
    for (const auto& c : cases)
    {
        proc.armLearn(index(c.id));
        sendCC(controller, c.value);
        EXPECT_NEAR(proc.v(c.id), c.expectedRaw, 1.0e-5f) << c.id << " at " << c.value;
        ++controller;
    }
}

TEST_F(LearnTest, ARepeatedValueNotifiesNobody)
{
    ChangeCounter counter;

    proc.armLearn(index("peak"));
    sendCC(40, 90);
    // The listener joins after the learn, because the capturing message itself moves peak to 90 /
    // 127 and would be counted. From there two more 90s change nothing, and 91 is the first new
    // value.
    param("peak").addListener(&counter);
    sendCC(40, 90);
    sendCC(40, 90);
    EXPECT_EQ(counter.calls, 0);
    sendCC(40, 91);
    EXPECT_EQ(counter.calls, 1);
    // The counter goes out of scope with this body while the fixture's processor lives on, so it
    // must leave the listener list first.
    param("peak").removeListener(&counter);
}

// Controllers 120 to 127 are MIDI's channel mode messages, such as all notes off, so they must
// pass an armed learn by. The target stays armed through all eight, and the unchanged generation
// shows that no table change was announced.
TEST_F(LearnTest, ControllersAbove119AreNeverCaptured)
{
    proc.armLearn(index("fc"));
    const auto generation = table().mapGeneration.load();
    for (int controller = 120; controller <= 127; ++controller)
        sendCC(controller, 100);

    EXPECT_EQ(table().learnTarget.load(), index("fc"));
    EXPECT_EQ(keysOf("fc"), 0);
    EXPECT_EQ(table().mapGeneration.load(), generation);
}

TEST_F(LearnTest, AMappedWheelOrPedalNoLongerActsAsOne)
{
    proc.applyGeneralMidiMap();
    sendCC(1, 127);
    sendCC(64, 127);

    // Once mapped, controller 1 moves the wheel parameter in place of the engine's own modWheel,
    // which stays at rest.
    EXPECT_FLOAT_EQ(proc.engine.settings.modWheel, 0.0f);
    EXPECT_FLOAT_EQ(proc.v("wheel"), 1.0f);
    EXPECT_GT(proc.v("hold"), 0.5f);

    // A pedal learnt for another parameter holds nothing: a released key goes to release.
    proc.clearMappings();
    // Controller 64 switched hold on above. It has to be off here, or hold itself could keep the
    // note and the check below would say nothing about the pedal.
    setRaw("hold", 0.0f);
    proc.armLearn(index("peak"));
    sendCC(64, 127);
    EXPECT_FLOAT_EQ(proc.v("peak"), 1.0f);
    EXPECT_FALSE(proc.engine.settings.hold);

    // Note-on at sample 0 and note-off at sample 10 fall within one 64-sample block, so the key
    // must already be in release when processBlock returns.
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 10);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    proc.processBlock(buffer, midi);
    EXPECT_EQ(proc.engine.envStage[24], zt::Engine::envRelease);
}

TEST_F(LearnTest, CancelAndRearmChangeOnlyTheTarget)
{
    proc.startSequence(zt::ControllerTable::quickMapKnobs());
    sendCC(10, 1);

    // Cancelling drops the armed target but keeps the run's length and step, which lets a later
    // learn resume it. Stopping the quick map clears the length as well.
    proc.cancelLearn();
    EXPECT_EQ(table().learnTarget.load(), -1);
    EXPECT_EQ(table().quickMapLength.load(), 8);
    EXPECT_EQ(table().quickMapStep.load(), 1);

    // Paused: a controller captures nothing ...
    sendCC(11, 1);
    EXPECT_EQ(mappedAt(1, 11), "");
    // ... until a learn is armed again, which then continues the run.
    proc.armLearn(index("vol"));
    sendCC(12, 1);
    EXPECT_EQ(mappedAt(1, 12), "vol");
    // The capture of vol uses up step 1, whose listed knob was peak. The run goes on to entry 2,
    // atk, so peak is passed over and gets no pair.
    EXPECT_EQ(table().quickMapStep.load(), 2);
    EXPECT_EQ(table().learnTarget.load(), index("atk"));
}

using QuickMapTest = MappingFixture;

TEST_F(QuickMapTest, TheKnobListAssignsInOrderAndEndsIdle)
{
    const juce::StringArray expected { "fc", "peak", "atk", "rel", "r1f", "r2f", "r3f", "warm" };
    ASSERT_EQ(zt::ControllerTable::quickMapKnobs(), expected);
    EXPECT_EQ(zt::ControllerTable::quickMapFaders(),
              juce::StringArray({ "r1l", "r2l", "r3l", "sus", "egInt", "ensI", "revMix", "vol" }));

    proc.startSequence(zt::ControllerTable::quickMapKnobs());
    EXPECT_EQ(table().learnTarget.load(), index("fc"));
    for (int i = 0; i < 8; ++i)
    {
        // The step is both the number of captures so far and the list position of the armed
        // parameter, so it is read before each message.
        EXPECT_EQ(table().quickMapStep.load(), i);
        sendCC(70 + i, 64);
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(mappedAt(1, 70 + i), expected[i]);
    EXPECT_EQ(table().learnTarget.load(), -1);
    EXPECT_EQ(table().quickMapLength.load(), 0);
}

TEST_F(QuickMapTest, TurningACapturedControlAgainMovesItsParameterAndKeepsTheStep)
{
    proc.armLearn(index("r1f"));
    sendCC(12, 0); // assigned before the run: captured again normally

    proc.startSequence(zt::ControllerTable::quickMapKnobs());
    sendCC(10, 10);
    sendCC(11, 10);
    ASSERT_EQ(table().quickMapStep.load(), 2);

    // A run must not capture again a pair it has already assigned, or a knob still turning would
    // take the next parameter too.
    sendCC(10, 100, 1);
    EXPECT_NEAR(normalised("fc"), 100.0f / 127.0f, 1.0e-6f);
    EXPECT_EQ(table().quickMapStep.load(), 2);
    EXPECT_EQ(table().learnTarget.load(), index("atk"));

    // The same controller on another channel is a different control.
    sendCC(10, 5, 2);
    EXPECT_EQ(mappedAt(2, 10), "atk");

    // Pairs from before the run have no such protection: controller 12 goes from r1f to rel, the
    // fourth knob in the list.
    sendCC(12, 5);
    EXPECT_EQ(mappedAt(1, 12), "rel");
    EXPECT_EQ(keysOf("r1f"), 0);
}

TEST_F(QuickMapTest, UnknownIdentifiersAreSkipped)
{
    // The length counts the identifiers that were found, so three names with one known give a run
    // of 1.
    proc.startSequence({ "nope", "peak", "bogus" });
    EXPECT_EQ(table().quickMapLength.load(), 1);
    EXPECT_EQ(table().learnTarget.load(), index("peak"));

    proc.startSequence({ "nope", "bogus" });
    proc.startSequence({});
    EXPECT_EQ(table().quickMapLength.load(), 1) << "nothing to map: the running quick map stays";
    EXPECT_EQ(table().learnTarget.load(), index("peak"));

    sendCC(5, 1);
    EXPECT_EQ(mappedAt(1, 5), "peak");
    EXPECT_EQ(table().quickMapLength.load(), 0);
}

TEST_F(QuickMapTest, StopEndsTheRunWithoutCapturing)
{
    proc.startSequence(zt::ControllerTable::quickMapFaders());
    proc.stopQuickMap();
    EXPECT_EQ(table().quickMapLength.load(), 0);
    EXPECT_EQ(table().learnTarget.load(), -1);
    sendCC(5, 1);
    EXPECT_EQ(mappedAt(1, 5), "");
}

using TableOperationTest = MappingFixture;

// The two learnt pairs cover both outcomes. Controller 20 and r1f do not occur in the map, so that
// pair stays; fc loses its pair on channel 2 because the map puts it on channel 1, controller 74.
TEST_F(TableOperationTest, GeneralMidiMapMovesItsParametersAndKeepsTheRest)
{
    proc.armLearn(index("r1f"));
    sendCC(20, 0);
    proc.armLearn(index("fc"));
    sendCC(30, 0, 2);
    const auto generation = table().mapGeneration.load();

    proc.applyGeneralMidiMap();

    // The seven assignments count as one table change.
    EXPECT_EQ(table().mapGeneration.load(), generation + 1);
    EXPECT_EQ(mappedAt(1, 20), "r1f");
    EXPECT_EQ(mappedAt(2, 30), "");
    const std::pair<int, const char*> expected[] = {
        { 74, "fc" }, { 71, "peak" }, { 73, "atk" }, { 72, "rel" }, { 75, "dec" }, { 1, "wheel" }, { 64, "hold" },
    };
    for (const auto& [controller, id] : expected)
    {
        EXPECT_EQ(mappedAt(1, controller), id);
        EXPECT_EQ(keysOf(id), 1) << id;
    }
}

TEST_F(TableOperationTest, RemoveTakesOneParameterOffEveryKeyAndClearEmptiesTheTable)
{
    // A learn leaves a parameter one pair, so the two keys for fc have to come in through a tree.
    juce::ValueTree tree { "MIDIMAP" };
    const std::tuple<int, int, const char*> entries[] = { { 1, 7, "fc" }, { 5, 8, "fc" }, { 1, 9, "peak" } };
    for (const auto& [ch, cc, id] : entries)
        tree.appendChild(juce::ValueTree { "CC", { { "ch", ch }, { "cc", cc }, { "param", id } } }, nullptr);
    proc.mappingsFromTree(tree);

    auto generation = table().mapGeneration.load();
    proc.removeMapping(index("fc"));
    EXPECT_EQ(keysOf("fc"), 0);
    EXPECT_EQ(mappedAt(1, 9), "peak");
    EXPECT_EQ(table().mapGeneration.load(), ++generation);

    proc.clearMappings();
    EXPECT_EQ(keysOf("peak"), 0);
    EXPECT_EQ(table().mapGeneration.load(), ++generation);
}

TEST_F(TableOperationTest, AnEntryOutsideTheParameterListIsUnassigned)
{
    // The stored index is one past the last valid one, in key 1, which is channel 1, controller 1.
    // Code that reads the table must check the upper bound as well as -1, or this entry would
    // index beyond learnableParams.
    table().ccMap[1].store((int) proc.learnableParams.size());
    sendCC(1, 127);
    EXPECT_FLOAT_EQ(proc.engine.settings.modWheel, 1.0f) << "the wheel acts as if unmapped";
    EXPECT_EQ(proc.mappingsToTree().getNumChildren(), 0);
}

} // namespace

/*
 * Feeds hand-written MIDI through the processor one block at a time, then reads the engine's
 * gates, envelope stages and settings directly. The processor keeps its state between runs within
 * a test, so most cases are short sequences in which the order of the blocks matters: a parameter
 * is set, a key pressed, a controller sent, and the stage checked after each step. Notes are
 * folded onto the engine's keys before they arrive there, so note 60 is looked up as key 24. The
 * folding itself and the fixed answers given to a host are checked without the fixture.
 */
#include "ProcessorFixture.h"

#include <cmath>

namespace
{

using Engine = zt::Engine;
using BlockLoop = ProcessorFixture;

TEST(NoteFolding, EveryMidiNoteReachesAKeyOfItsPitchClass)
{
    struct Case
    {
        int note, key;
    };
    // The rows sit on both sides of the folding's edges. Notes 36 to 83 map straight down by 36
    // (60 gives 24), lower notes land in the bottom octave (35 gives 11) and higher ones in the
    // top octave: 127 leaves 7 over twelve, so it gets 36 + 7 = 43.
    const Case cases[] = { { 0, 0 },   { 24, 0 },  { 35, 11 }, { 36, 0 },   { 60, 24 },
                           { 83, 47 }, { 84, 36 }, { 96, 36 }, { 119, 47 }, { 127, 43 } };
    for (const auto& c : cases)
        EXPECT_EQ(ZTProcessor::keyForNote(c.note), c.key) << "note " << c.note;

    // The table pins single values; this sweep proves the range and the pitch class for all 128
    // notes, so no key index can run past the engine's arrays.
    for (int note = 0; note < 128; ++note)
    {
        const int key = ZTProcessor::keyForNote(note);
        EXPECT_GE(key, 0);
        EXPECT_LT(key, Engine::numKeys);
        EXPECT_EQ(key % 12, note % 12);
    }
}

TEST_F(BlockLoop, NotesOnAnyChannelGateTheirFoldedKeyAndVelocityZeroReleases)
{
    set("gegD", 1.0f); // a long GEG delay, so the block ends while it is still in its delay
    run(one(on(96, 7)));
    EXPECT_TRUE(gated(36));
    EXPECT_EQ(stage(36), Engine::envAttack);
    EXPECT_EQ(proc.engine.gegStage, Engine::gegDelay);

    // MIDI treats a note-on with velocity 0 as a note-off. It comes on channel 3, not the channel
    // of the press, so a release must not be matched by channel.
    run(one(juce::MidiMessage::noteOn(3, 96, (juce::uint8) 0)));
    EXPECT_FALSE(gated(36));
    EXPECT_EQ(stage(36), Engine::envRelease);
}

TEST_F(BlockLoop, HoldKeepsReleasedKeysUntilControllerAllNotesOff)
{
    set("hold", 1.0f);
    run(one(on(60)));
    run(one(off(60)));
    // The gate follows the finger and the stage follows the sound. Hold separates them: key 24 has
    // lost its gate but has not entered its release.
    EXPECT_FALSE(gated(24));
    EXPECT_NE(stage(24), Engine::envRelease);

    run(one(cc(123, 0)));
    EXPECT_EQ(stage(24), Engine::envRelease);
}

TEST_F(BlockLoop, ReleasingTheSustainPedalReleasesOnlyKeysNoLongerPressed)
{
    // The positions fix the order inside one block: the pedal goes down first, then both keys,
    // then note 60 is let go. Key 24 is therefore kept by the pedal alone, while key 28 is still
    // pressed.
    juce::MidiBuffer midi;
    midi.addEvent(cc(64, 127), 0);
    midi.addEvent(on(60), 1);
    midi.addEvent(on(64), 2);
    midi.addEvent(off(60), 3);
    run(midi);
    EXPECT_TRUE(proc.engine.settings.hold);
    EXPECT_EQ(stage(24), Engine::envAttack);

    // 63 is the highest controller value that counts as pedal up; 64 and above count as down.
    run(one(cc(64, 63)));
    EXPECT_FALSE(proc.engine.settings.hold);
    EXPECT_EQ(stage(24), Engine::envRelease);
    EXPECT_TRUE(gated(28));
    EXPECT_EQ(stage(28), Engine::envAttack);
}

TEST_F(BlockLoop, TurningHoldOffReleasesUnpressedKeysAtTheNextBlock)
{
    set("hold", 1.0f);
    run(one(on(40)));
    run(one(off(40)));
    EXPECT_EQ(stage(4), Engine::envAttack);

    set("hold", 0.0f);
    // An empty block is enough: the change of the parameter is noticed by the block itself and
    // needs no MIDI event.
    run();
    EXPECT_EQ(stage(4), Engine::envRelease);
}

TEST_F(BlockLoop, HoldParameterWinsOverThePedal)
{
    set("hold", 1.0f);
    run(one(on(50)));
    // Pedal up comes before the note-off on purpose. If it cleared the hold that the parameter
    // asks for, letting go of note 50 would release key 14.
    run(one(cc(64, 0)));
    run(one(off(50)));
    EXPECT_TRUE(proc.engine.settings.hold);
    EXPECT_NE(stage(14), Engine::envRelease);
}

TEST_F(BlockLoop, PitchBendAndModWheel)
{
    // The wheel has 14 bits with its centre at 8192, which leaves 8191 steps above and 8192 below.
    // The top therefore reaches 8191 / 8192 * 2, about 1.9998, while the bottom reaches -2
    // exactly.
    run(one(juce::MidiMessage::pitchWheel(1, 16383)));
    EXPECT_FLOAT_EQ(proc.engine.settings.pitchBend, 8191.0f / 8192.0f * 2.0f);
    run(one(juce::MidiMessage::pitchWheel(1, 0)));
    EXPECT_FLOAT_EQ(proc.engine.settings.pitchBend, -2.0f);
    run(one(juce::MidiMessage::pitchWheel(1, 8192)));
    EXPECT_FLOAT_EQ(proc.engine.settings.pitchBend, 0.0f);

    run(one(cc(1, 127)));
    EXPECT_FLOAT_EQ(proc.engine.settings.modWheel, 1.0f);
    run(one(cc(1, 64)));
    EXPECT_FLOAT_EQ(proc.engine.settings.modWheel, 64.0f / 127.0f);
    // A new block's parameter feed leaves the MIDI-only fields alone.
    run();
    EXPECT_FLOAT_EQ(proc.engine.settings.modWheel, 64.0f / 127.0f);
}

TEST_F(BlockLoop, AllNotesOffReleasesEveryKeyEvenWithHold)
{
    set("hold", 1.0f);
    juce::MidiBuffer midi;
    // Notes 36 and 83 fold to keys 0 and 47, the two ends of the keyboard, so a release loop that
    // stops one key short at either end is caught.
    midi.addEvent(on(36), 0);
    midi.addEvent(on(83), 0);
    run(midi);
    run(one(cc(123, 0)));
    EXPECT_FALSE(proc.engine.anyGate());
    EXPECT_EQ(stage(0), Engine::envRelease);
    EXPECT_EQ(stage(47), Engine::envRelease);
    EXPECT_EQ(proc.engine.gegStage, Engine::gegRelease);
}

TEST_F(BlockLoop, EventsBeyondTheBlockAreHandledAtItsEnd)
{
    // Handled after the last sample: the block stays silent and the key sounds from the next.
    const auto late = run(one(on(60), 10000));
    EXPECT_TRUE(gated(24));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_EQ(late.getSample(ch, i), 0.0f) << "channel " << ch << " sample " << i;

    const auto next = run();
    EXPECT_GT(next.getMagnitude(0, 0, blockSize), 0.0f);
}

TEST_F(BlockLoop, PrepareSilencesSoundingKeys)
{
    run(one(on(60)));
    // The key was never let go, so its gate has to be cleared by the prepare itself. Idle at level
    // 0.0 is required, as a key in its release would still ring into the new run.
    proc.prepareToPlay(sampleRate, blockSize);
    EXPECT_FALSE(proc.engine.anyGate());
    for (int k = 0; k < Engine::numKeys; ++k)
    {
        EXPECT_EQ(stage(k), Engine::envIdle);
        EXPECT_EQ(proc.engine.envLevel[(size_t) k], 0.0);
    }
    EXPECT_EQ(proc.engine.gegStage, Engine::gegIdle);
}

TEST(ProcessorShell, FixedHostAnswersAndBusLayouts)
{
    ZTProcessor proc;
    EXPECT_EQ(proc.getName(), "ZO-3100");
    EXPECT_TRUE(proc.acceptsMidi());
    EXPECT_FALSE(proc.producesMidi());
    EXPECT_FALSE(proc.isMidiEffect());
    EXPECT_TRUE(proc.hasEditor());
    EXPECT_DOUBLE_EQ(proc.getTailLengthSeconds(), 20.0);
    EXPECT_EQ(proc.getTotalNumInputChannels(), 0);
    EXPECT_EQ(proc.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(proc.getBus(false, 0)->getName(), "Output");

    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    EXPECT_TRUE(proc.checkBusesLayoutSupported(layout));
    // The one output bus is replaced in place, so the three checks differ in nothing but its
    // channel set.
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::mono();
    EXPECT_TRUE(proc.checkBusesLayoutSupported(layout));
    layout.outputBuses.getReference(0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE(proc.checkBusesLayoutSupported(layout));
}

TEST_F(BlockLoop, PolyphonicAftertouchMovesThePressedKeysCutoffByThePressureDepth)
{
    set("egInt", 0.0f);
    juce::MidiBuffer chord;
    chord.addEvent(on(48), 0);
    chord.addEvent(on(55), 0);
    run(chord);
    // With egInt at 0 the envelope does not move the cutoff, so a difference from these two
    // readings comes from the pressure. Notes 48 and 55 are keys 12 and 19.
    const double before = proc.engine.keyCutoffHz(12), neighbour = proc.engine.keyCutoffHz(19);

    // At the default depth nothing moves: projects from before the knob sound as they did.
    run(one(juce::MidiMessage::aftertouchChange(1, 48, 127)));
    for (int b = 0; b < 10; ++b)
        run();
    EXPECT_DOUBLE_EQ(proc.engine.keyCutoffHz(12), before);

    // Half depth, full pressure on any channel: two octaves up, on the pressed key alone.
    set("prsCut", 0.5f);
    run(one(juce::MidiMessage::aftertouchChange(3, 48, 127)));
    for (int b = 0; b < 10; ++b)
        run();
    // The logarithm turns the ratio into octaves: four times the frequency gives 2.
    EXPECT_NEAR(std::log2(proc.engine.keyCutoffHz(12) / before), 2.0, 1e-3);
    EXPECT_DOUBLE_EQ(proc.engine.keyCutoffHz(19), neighbour);
}

} // namespace

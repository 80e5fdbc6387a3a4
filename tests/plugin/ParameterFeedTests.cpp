// The per-block parameter feed: every engine, effect and arpeggiator setting is taken from its own
// parameter, and an ordinary block of MIDI, controllers and effects allocates nothing.
#include "ProcessorFixture.h"
#include "arp/AllocationCounter.h"

#include <string>
#include <vector>

namespace
{

using Settings = zt::EngineSettings;
using ParameterFeed = ProcessorFixture;

// Pairs a parameter's identifier with a pointer to the member it feeds, so one loop can set by
// name and read back by field.
struct FloatField
{
    const char* id;
    float Settings::*field;
};

// Two tests walk this table: one checks that each value arrives, the other that the defaults
// agree. A new float setting needs a row here, or both pass it by.
const FloatField floatFields[] = {
    { "pw", &Settings::pw },           { "tune", &Settings::tune },   { "drift", &Settings::drift },
    { "fc", &Settings::fc },           { "peak", &Settings::peak },   { "egInt", &Settings::egInt },
    { "fbal", &Settings::fbal },       { "kbal", &Settings::kbal },   { "atk", &Settings::atk },
    { "dec", &Settings::dec },         { "sus", &Settings::sus },     { "rel", &Settings::rel },
    { "r1f", &Settings::r1f },         { "r1l", &Settings::r1l },     { "r2f", &Settings::r2f },
    { "r2l", &Settings::r2l },         { "r3f", &Settings::r3f },     { "r3l", &Settings::r3l },
    { "amD", &Settings::amD },         { "ensI", &Settings::ensI },   { "ensS", &Settings::ensS },
    { "vca1", &Settings::vca1 },       { "vol", &Settings::vol },     { "mg1f", &Settings::mg1f },
    { "mg2f", &Settings::mg2f },       { "mg2d", &Settings::mg2d },   { "shf", &Settings::shf },
    { "gegD", &Settings::gegD },       { "gegA", &Settings::gegA },   { "gegR", &Settings::gegR },
    { "pm1a", &Settings::pm1a },       { "pm2a", &Settings::pm2a },   { "pwma", &Settings::pwma },
    { "cm1a", &Settings::cm1a },       { "cm2a", &Settings::cm2a },   { "rm1a", &Settings::rm1a },
    { "rm2a", &Settings::rm2a },       { "v1a", &Settings::v1a },     { "revMix", &Settings::revMix },
    { "revSize", &Settings::revSize }, { "wheel", &Settings::wheel }, { "warm", &Settings::warm },
};

// The index is the value that ChoicesArriveAsIndicesAndOffsets selects; the test of the defaults
// uses just the identifier and the field.
struct IndexField
{
    const char* id;
    int Settings::*field;
    int index;
};

// The source selectors, the waveform and the S&H input, each at an index of its own.
const IndexField indexFields[] = {
    { "pm1s", &Settings::pm1s, 1 }, { "pm2s", &Settings::pm2s, 2 },   { "pwms", &Settings::pwms, 3 },
    { "cm1s", &Settings::cm1s, 4 }, { "cm2s", &Settings::cm2s, 6 },   { "rm1s", &Settings::rm1s, 7 },
    { "rm2s", &Settings::rm2s, 8 }, { "v1s", &Settings::v1s, 9 },     { "amSrc", &Settings::amSrc, 0 },
    { "wave", &Settings::wave, 4 }, { "shSrc", &Settings::shSrc, 1 },
};

TEST_F(ParameterFeed, EveryFloatSettingComesFromItsOwnParameter)
{
    // Distinct values across each range, so that two crossed fields can never agree.
    std::vector<float> expected;
    // The fraction starts at 0.05 and stays below 0.95, which keeps clear of the range ends, where
    // a clamped value could pass for the right one. With 42 rows, row 0 gets 0.05, row 21 gets 0.5
    // and row 41 about 0.929. It is applied to the plain range, so a skewed parameter needs no
    // special handling.
    for (size_t i = 0; i < std::size(floatFields); ++i)
    {
        const auto range = proc.apvts.getParameter(floatFields[i].id)->getNormalisableRange();
        const float fraction = 0.05f + 0.9f * (float) i / (float) std::size(floatFields);
        expected.push_back(range.start + fraction * (range.end - range.start));
        set(floatFields[i].id, expected.back());
    }
    // The twelve values run from -0.9 for t0 to 0.75 for t11 in steps of 0.15, so neighbouring
    // pitch classes cannot be swapped unnoticed.
    for (int pc = 0; pc < 12; ++pc)
        set(("t" + std::to_string(pc)).c_str(), -0.9f + 0.15f * (float) pc);

    // Called directly, as the copy from parameters to settings needs no audio block.
    proc.pullParams();

    const auto& s = proc.engine.settings;
    // The tolerance covers the rounding of a value that is stored as a position between 0 and 1
    // and converted back.
    for (size_t i = 0; i < std::size(floatFields); ++i)
        EXPECT_NEAR(s.*(floatFields[i].field), expected[i], 1.0e-5f) << floatFields[i].id;
    for (int pc = 0; pc < 12; ++pc)
        EXPECT_NEAR(s.temper[(size_t) pc], -0.9f + 0.15f * (float) pc, 1.0e-5f) << "t" << pc;
}

TEST_F(ParameterFeed, ChoicesArriveAsIndicesAndOffsets)
{
    for (const auto& row : indexFields)
        set(row.id, (float) row.index);

    proc.pullParams();
    // A reference, not a copy: the loop further down calls pullParams again and reads the new
    // values through it.
    const auto& s = proc.engine.settings;
    for (const auto& row : indexFields)
        EXPECT_EQ(s.*(row.field), row.index) << row.id;

    // "16'" sounds an octave down, "4'" one up; "Fine" adds a divider stage, "Coarse" removes one.
    const int octaveFor[] = { -1, 0, 1 };
    const int dividerOffsetFor[] = { 1, 0, -1 };
    // The two choices run in opposite directions so that a mix-up shows. In the first pass oct is
    // 0 and grain is 2: the octave must be -1, but would be 1 if it were read from grain.
    for (int index = 0; index < 3; ++index)
    {
        set("oct", (float) index);
        set("grain", (float) (2 - index));
        proc.pullParams();
        EXPECT_EQ(s.octave, octaveFor[index]) << "oct " << index;
        EXPECT_EQ(s.dividerOffset, dividerOffsetFor[2 - index]) << "grain " << 2 - index;
    }
}

TEST_F(ParameterFeed, EachSwitchDrivesOnlyItsOwnSetting)
{
    struct Switch
    {
        const char* id;
        bool Settings::*field;
        // The tests start each switch from its default, so this must match the parameter's own
        // default for a flip to be one.
        bool byDefault;
    };
    const Switch switches[] = { { "ensOn", &Settings::ensOn, true },
                                { "ensSt", &Settings::ensSt, false },
                                { "gegAuto", &Settings::gegAuto, false } };
    for (const auto& flipped : switches)
    {
        SCOPED_TRACE(flipped.id);
        // Not-equal works as exclusive or here: a switch gets its default unless it is the flipped
        // one. When ensSt is flipped, ensOn gives false != true, so it stays on, and ensSt gives
        // true != false, so it goes on as well. Rows must be taken by reference, since the flipped
        // one is recognised by its address.
        for (const auto& sw : switches)
            set(sw.id, (&sw == &flipped) != sw.byDefault ? 1.0f : 0.0f);
        proc.pullParams();
        for (const auto& sw : switches)
            EXPECT_EQ(proc.engine.settings.*(sw.field), (&sw == &flipped) != sw.byDefault) << sw.id;
    }
}

// The effect chain's and the arpeggiator's settings, as a block reads them through the handles
// resolved at construction: each equals, bit for bit, its own parameter looked up by identifier.
// Every parameter is set to a value of its own first, so two crossed handles can never agree.
TEST_F(ParameterFeed, EffectAndArpeggiatorSettingsComeFromTheirOwnParameters)
{
    using Fx = zt::FxSettings;
    using Arp = zt::ArpSettings;
    struct FxFloat
    {
        const char* id;
        float Fx::*field;
    };
    const FxFloat fxFloats[] = {
        { "fxEqBass", &Fx::eqBass },     { "fxEqTreb", &Fx::eqTreb },   { "fxEqLmG", &Fx::eqLmG },
        { "fxEqLmF", &Fx::eqLmF },       { "fxEqHmG", &Fx::eqHmG },     { "fxEqHmF", &Fx::eqHmF },
        { "fxCmpAmt", &Fx::cmpAmt },     { "fxCmpOut", &Fx::cmpOut },   { "fxCmpMix", &Fx::cmpMix },
        { "fxDlyRegen", &Fx::dlyRegen }, { "fxDlyFreq", &Fx::dlyFreq }, { "fxDlyReso", &Fx::dlyReso },
        { "fxDlyFlut", &Fx::dlyFlut },   { "fxDlyMix", &Fx::dlyMix },   { "fxDlyTime", &Fx::dlyTime },
        { "arpBpm", &Fx::arpBpm },       { "fxRevRepl", &Fx::revRepl }, { "fxRevBright", &Fx::revBright },
        { "fxRevDet", &Fx::revDet },     { "fxRevBig", &Fx::revBig },   { "fxRevMix", &Fx::revMix },
    };
    struct ArpFloat
    {
        const char* id;
        float Arp::*field;
    };
    const ArpFloat arpFloats[] = { { "arpGate", &Arp::gate }, { "arpSwing", &Arp::swing }, { "arpBpm", &Arp::bpm } };

    // arpBpm feeds both the effects and the arpeggiator but is collected once, through fxFloats.
    // Only the two remaining arpeggiator values are added by hand, which makes 23 identifiers with
    // a fraction each.
    std::vector<const char*> floatIds;
    for (const auto& f : fxFloats)
        floatIds.push_back(f.id);
    floatIds.push_back("arpGate");
    floatIds.push_back("arpSwing");
    for (size_t i = 0; i < floatIds.size(); ++i)
    {
        const auto range = proc.apvts.getParameter(floatIds[i])->getNormalisableRange();
        const float fraction = 0.05f + 0.9f * (float) i / (float) floatIds.size();
        set(floatIds[i], range.start + fraction * (range.end - range.start));
    }
    set("fxDlyRate", 9.0f);
    set("arpMode", 4.0f);
    set("arpRate", 2.0f);
    set("arpOct", 3.0f);

    const auto fx = proc.blockParams.fxSettings();
    // Exact comparison is right here, because both sides read the same stored parameter and differ
    // just in how they find it.
    for (const auto& f : fxFloats)
        EXPECT_EQ(fx.*f.field, proc.v(f.id)) << f.id;
    EXPECT_EQ(fx.dlyRate, 9);
    const auto arp = proc.blockParams.arpSettings();
    for (const auto& f : arpFloats)
        EXPECT_EQ(arp.*f.field, proc.v(f.id)) << f.id;
    EXPECT_EQ(arp.mode, 4);
    EXPECT_EQ(arp.rate, 2);
    EXPECT_EQ(arp.octaves, 3);

    // The switches, each turned on alone.
    struct Switch
    {
        // Each row sets one of the two member pointers and leaves the other null, which lets a
        // single table serve two settings types.
        const char* id;
        bool Fx::*fxField;
        bool Arp::*arpField;
    };
    const Switch switches[] = { { "fxEqOn", &Fx::eqOn, nullptr },    { "fxCmpOn", &Fx::cmpOn, nullptr },
                                { "fxDlyOn", &Fx::dlyOn, nullptr },  { "fxDlySync", &Fx::dlySync, nullptr },
                                { "fxRevOn", &Fx::revOn, nullptr },  { "arpOn", nullptr, &Arp::on },
                                { "arpLatch", nullptr, &Arp::latch } };
    for (const auto& flipped : switches)
    {
        SCOPED_TRACE(flipped.id);
        for (const auto& sw : switches)
            set(sw.id, &sw == &flipped ? 1.0f : 0.0f);
        // Both settings are copies taken at the moment of the call, so they have to be fetched
        // again after the switches have moved.
        const auto fxNow = proc.blockParams.fxSettings();
        const auto arpNow = proc.blockParams.arpSettings();
        for (const auto& sw : switches)
            EXPECT_EQ(sw.fxField != nullptr ? fxNow.*sw.fxField : arpNow.*sw.arpField, &sw == &flipped) << sw.id;
    }
}

TEST_F(ParameterFeed, OrdinaryBlocksAllocateNothing)
{
    // Everything an ordinary block touches: all four effects, the arpeggiator, a learnt
    // controller, the wheel, the pedal and pitch-bend, notes coming and going.
    for (const char* id : { "fxEqOn", "fxCmpOn", "fxDlyOn", "fxRevOn", "arpOn" })
        set(id, 1.0f);
    // Arms learning for fc, and the controller 20 message in the next block is bound to it. From
    // then on controller 20 moves the cutoff in the counted blocks.
    proc.armLearn(proc.controllerTable.indexOf("fc"));
    run(one(cc(20, 3)));

    // Both buffers live outside the lambda so that their storage is reused; created per block,
    // they would allocate and spoil the count.
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(2, blockSize);
    auto playBlock = [&](int b)
    {
        midi.clear();
        // The note-off further down ends the note begun three blocks earlier: block 7 starts note
        // 48, and block 10 starts 51 and ends 48. Several keys are therefore always overlapping
        // once the loop is under way.
        midi.addEvent(on(48 + b % 7), 3);
        midi.addEvent(cc(20, b % 128), 30);
        midi.addEvent(cc(1, (3 * b) % 128), 40);
        // The pedal is down for eight blocks and up for eight, so both held and plain releases
        // occur.
        midi.addEvent(cc(64, b % 16 < 8 ? 127 : 0), 45);
        midi.addEvent(juce::MidiMessage::pitchWheel(1, (257 * b) % 16384), 50);
        midi.addEvent(off(48 + (b + 4) % 7), 100);
        buffer.clear();
        proc.processBlock(buffer, midi);
    };
    // Twenty blocks also take in one full pedal cycle of sixteen before counting starts.
    for (int b = 0; b < 20; ++b)
        playBlock(b); // the MIDI buffer reaches its working size

    // Declared outside the inner scope so that the expectation runs after the counter is gone and
    // gtest's own allocations stay out of the result.
    std::size_t allocations = 0;
    {
        zt::test::CountAllocations counter;
        for (int b = 20; b < 220; ++b)
            playBlock(b);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
}

// The engine's own constructed settings are the sound of a fresh instance before its first
// block: they must agree with the parameter defaults the first block will copy in.
TEST_F(ParameterFeed, ConstructedEngineSettingsEqualTheParameterDefaults)
{
    // This object never sees a parameter, so it holds the values written in the type itself,
    // against which the fed settings are compared.
    const Settings constructed;
    proc.pullParams();
    const auto& fed = proc.engine.settings;
    for (const auto& f : floatFields)
        EXPECT_FLOAT_EQ(fed.*f.field, constructed.*f.field) << f.id;
    for (const auto& f : indexFields)
        EXPECT_EQ(fed.*f.field, constructed.*f.field) << f.id;
    // These fields stand in neither shared table and are compared by name; another such setting
    // needs its own line here.
    EXPECT_EQ(fed.octave, constructed.octave);
    EXPECT_EQ(fed.dividerOffset, constructed.dividerOffset);
    EXPECT_EQ(fed.hold, constructed.hold);
    EXPECT_EQ(fed.ensOn, constructed.ensOn);
    EXPECT_EQ(fed.ensSt, constructed.ensSt);
    EXPECT_EQ(fed.gegAuto, constructed.gegAuto);
    for (size_t pc = 0; pc < 12; ++pc)
        EXPECT_FLOAT_EQ(fed.temper[pc], constructed.temper[pc]) << pc;
}

} // namespace

// The factory bank as data, and loading it as host programs.
#include "mapping/MappingFixture.h"
#include "presets/FactoryPresets.h"

#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace
{

bool isArpeggioCategory(const juce::String& category)
{
    return category == "Arpeggi" || category == "Arpeggi + delay";
}

// "Arpeggi + delay" is in this set and in the arpeggio set too, so its rows must carry both kinds
// of settings; plain "Arpeggi" rows must carry no effects.
bool isEffectCategory(const juce::String& category)
{
    return category == "Pad + effetti" || category == "Keys e plettri" || category == "Arpeggi + delay"
           || category == "Archi e organi +" || category == "Texture" || category == "Bassi";
}

// Searches from the front and returns the 0-based program number, so Nebbia gives 0. The
// comparison is exact, case included. An unknown name marks the test as failed without stopping it
// and yields -1.
int programOf(const char* name)
{
    const auto& bank = zt::presets();
    for (size_t i = 0; i < bank.size(); ++i)
        if (juce::String(bank[i].name) == name)
            return (int) i;
    ADD_FAILURE() << "no program " << name;
    return -1;
}

using Overrides = std::vector<std::pair<juce::String, float>>;

// Copies a row into pairs with juce::String ids, so that == compares text. Order counts in that
// comparison: two rows with the same settings in a different sequence are unequal.
Overrides overridesOf(const char* name)
{
    Overrides values;
    for (const auto& [id, value] : zt::presets()[(size_t) programOf(name)].values)
        values.emplace_back(id, value);
    return values;
}

TEST(FactoryBank, NamesCategoriesAndOrder)
{
    struct Section
    {
        const char* category;
        std::vector<const char*> names;
    };
    // Listed in program order, so a name's position across the sections is its program number: Pad
    // fills 0 to 9, Pad caldi 10 to 17, and Divisori nudi, second in the next section, is 19.
    // Inserting a sound shifts the numbers of those after it.
    const Section sections[] = {
        { "Pad",
          { "Nebbia", "Ljos", "Ovatta", "Vetro soffiato", "Coro di polvere", "Respiro di vactrol", "Notte bianca",
            "Feltro lungo", "Organo lontano", "Archi sommersi" } },
        { "Pad caldi",
          { "Lana", "Brace", "Ambra", "Velluto", "Torba", "Miele scuro", "Casa d'inverno", "Sotto la neve" } },
        { "Archi e organi", { "Archi 1977", "Divisori nudi", "Feltro", "Vactrol S&H" } },
        { "Arpeggi", { "Cristalli", "Pioggia lenta", "Carillon", "Battito d'accordo" } },
        { "Pad + effetti", { "Islanda", "Nastro e neve", "Luce del nord", "Coro sommerso", "Fiato di vetro" } },
        { "Keys e plettri", { "Martelletti di feltro", "Carillon nel nastro", "Celesta di brina" } },
        { "Arpeggi + delay", { "Pulsar", "Pioggia di nastro", "Battito lontano" } },
        { "Archi e organi +", { "Archi del Nord", "Chiesa vuota" } },
        { "Texture", { "Deriva", "Respiro del nastro" } },
        { "Bassi", { "Basso di velluto" } },
        { "Base", { "Init" } },
    };

    const auto& bank = zt::presets();
    ASSERT_EQ(bank.size(), 43u);
    size_t row = 0;
    for (const auto& section : sections)
        for (const char* name : section.names)
        {
            // Stops the test before bank[row] could be read past the end; the two checks after it
            // only record a failure and go on.
            ASSERT_LT(row, bank.size());
            EXPECT_STREQ(bank[row].category, section.category) << name;
            EXPECT_STREQ(bank[row].name, name);
            ++row;
        }
    EXPECT_EQ(row, bank.size());
    EXPECT_TRUE(bank.back().values.empty()) << "Init is the neutral patch";
}

// Every row names real parameters once each, within their ranges, and follows the pattern of
// its category: the engine core always, the arpeggiator only in the arpeggio categories, the
// effect chain only in the categories that carry effects.
TEST(FactoryBank, EveryRowFollowsThePatternOfItsCategory)
{
    // Declared before the processor so that it is destroyed after it.
    TemporaryHome home;
    ZTProcessor proc;
    for (const auto& preset : zt::presets())
    {
        SCOPED_TRACE(preset.name);
        const juce::String category = preset.category;
        if (juce::String(preset.name) == "Init")
            continue;

        std::set<juce::String> ids;
        bool anyEffect = false, anyArp = false;
        for (const auto& [id, value] : preset.values)
        {
            EXPECT_TRUE(ids.insert(id).second) << id << " twice";
            auto* parameter = proc.apvts.getParameter(id);
            // Fatal, because the next lines dereference the pointer.
            ASSERT_NE(parameter, nullptr) << id;
            // Row values are in the parameter's own units, not 0 to 1, so they are checked against
            // the real range; a fxEqTreb of -3 can be valid.
            const auto range = parameter->getNormalisableRange();
            EXPECT_GE(value, range.start) << id;
            EXPECT_LE(value, range.end) << id;
            // Fewer than 1000 steps is taken to mean a stepped parameter; its value must equal its
            // own rounding, so 3 passes and 2.5 fails.
            if (parameter->getNumSteps() < 1000)
            {
                EXPECT_EQ(value, std::round(value)) << id << " is a choice, switch or int";
            }
            anyEffect = anyEffect || juce::String(id).startsWith("fx");
            anyArp = anyArp || juce::String(id).startsWith("arp");
            EXPECT_NE(juce::String(id), "vol");
            EXPECT_NE(juce::String(id), "arpBpm");
            // Catches t followed by at most two characters, such as t0 or t11, while tune with its
            // four letters passes. These ids, with vol and arpBpm, are settings that loading Init
            // leaves as they are, so no row may set them.
            EXPECT_FALSE(juce::String(id).startsWith("t") && juce::String(id).length() <= 3) << id;
        }
        for (const char* core : { "wave", "fc", "peak", "atk", "sus", "rel" })
            EXPECT_EQ(ids.count(core), 1u) << core;

        // Equality works both ways: a row of an effect category needs at least one fx setting, and
        // a row of another category may have none.
        EXPECT_EQ(anyEffect, isEffectCategory(category));
        EXPECT_EQ(anyArp, isArpeggioCategory(category));
        if (isArpeggioCategory(category))
        {
            // Naming only some of these is not enough; a missing one would fall back to its
            // default, since loading resets what a row does not name.
            for (const char* arp : { "arpOn", "arpMode", "arpRate", "arpOct", "arpGate" })
                EXPECT_EQ(ids.count(arp), 1u) << arp;
        }
    }
}

TEST(FactoryBank, TheRowsThatDefineTheBankAreExact)
{
    const Overrides nebbia { { "vca1", 0.68f },  { "wave", 1 },     { "fc", 0.4f },     { "peak", 0.22f },
                             { "egInt", 0.15f }, { "atk", 0.76f },  { "dec", 0.8f },    { "sus", 0.85f },
                             { "rel", 0.87f },   { "r1f", 0.37f },  { "r1l", 0.55f },   { "r2f", 0.57f },
                             { "r2l", 0.38f },   { "r3f", 0.77f },  { "r3l", 0.2f },    { "ensI", 0.72f },
                             { "ensS", 0.42f },  { "ensSt", 1 },    { "revMix", 0.5f }, { "revSize", 0.85f },
                             { "rm1s", 1 },      { "rm1a", 0.08f }, { "mg1f", 0.12f },  { "drift", 0.35f } };
    const Overrides divisori { { "vca1", 0.66f }, { "wave", 2 },  { "fc", 1 },     { "peak", 0 },
                               { "egInt", 0 },    { "atk", 0 },   { "dec", 0.5f }, { "sus", 1 },
                               { "rel", 0.15f },  { "ensOn", 0 }, { "drift", 0 } };
    const Overrides carillon { { "arpOn", 1 },      { "arpMode", 4 },  { "arpRate", 4 },    { "arpOct", 3 },
                               { "arpGate", 0.3f }, { "wave", 4 },     { "oct", 2 },        { "fc", 0.55f },
                               { "peak", 0.25f },   { "egInt", 0.3f }, { "atk", 0 },        { "dec", 0.55f },
                               { "sus", 0 },        { "rel", 0.55f },  { "r3f", 0.85f },    { "r3l", 0.4f },
                               { "ensI", 0.4f },    { "ensSt", 1 },    { "revMix", 0.55f }, { "revSize", 0.9f } };
    const Overrides coro { { "vca1", 0.69f },      { "wave", 1 },
                           { "fc", 0.44f },        { "peak", 0.45f },
                           { "egInt", -0.06f },    { "atk", 0.82f },
                           { "dec", 0.8f },        { "sus", 0.9f },
                           { "rel", 0.92f },       { "r1f", 0.51f },
                           { "r1l", 0.72f },       { "r2f", 0.6f },
                           { "r2l", 0.55f },       { "r3f", 0.76f },
                           { "r3l", 0.35f },       { "rm1s", 5 },
                           { "rm1a", 0.06f },      { "mg2f", 0.12f },
                           { "ensI", 0.85f },      { "ensS", 0.4f },
                           { "ensSt", 1 },         { "fxEqOn", 1 },
                           { "fxEqLmF", 0.45f },   { "fxEqLmG", 1.5f },
                           { "fxEqTreb", -3 },     { "fxCmpOn", 1 },
                           { "fxCmpAmt", 0.15f },  { "fxCmpOut", 6 },
                           { "fxDlyOn", 1 },       { "fxDlySync", 1 },
                           { "fxDlyRate", 8 },     { "fxDlyRegen", 0.5f },
                           { "fxDlyFreq", 0.35f }, { "fxDlyFlut", 0.3f },
                           { "fxDlyMix", 0.16f },  { "fxRevOn", 1 },
                           { "fxRevRepl", 0.15f }, { "fxRevBright", 0.35f },
                           { "fxRevDet", 0.7f },   { "fxRevBig", 1 },
                           { "fxRevMix", 0.3f } };
    const Overrides deriva {
        { "vca1", 0.93f },      { "wave", 1 },          { "fc", 0.38f },       { "peak", 0.5f },
        { "egInt", 0.1f },      { "atk", 0.85f },       { "dec", 0.8f },       { "sus", 0.9f },
        { "rel", 0.94f },       { "r1l", 0.7f },        { "r2l", 0.55f },      { "r3l", 0.4f },
        { "rm1s", 6 },          { "rm1a", 0.3f },       { "shf", 0.2f },       { "rm2s", 5 },
        { "rm2a", 0.1f },       { "mg2f", 0.08f },      { "ensI", 0.8f },      { "ensS", 0.3f },
        { "ensSt", 1 },         { "drift", 0.5f },      { "fxCmpOn", 1 },      { "fxCmpAmt", 0.1f },
        { "fxCmpOut", 4.5f },   { "fxDlyOn", 1 },       { "fxDlySync", 0 },    { "fxDlyTime", 1.3f },
        { "fxDlyRegen", 0.7f }, { "fxDlyFreq", 0.35f }, { "fxDlyReso", 0.2f }, { "fxDlyFlut", 0.6f },
        { "fxDlyMix", 0.2f },   { "fxRevOn", 1 },       { "fxRevRepl", 0.1f }, { "fxRevBright", 0.35f },
        { "fxRevDet", 0.8f },   { "fxRevBig", 1 },      { "fxRevMix", 0.3f }
    };

    // The number is pinned as well as the contents. Carillon is 24 because 10 + 8 + 4 sounds come
    // before its category and two before it within Arpeggi: 22 + 2.
    EXPECT_EQ(programOf("Nebbia"), 0);
    EXPECT_EQ(overridesOf("Nebbia"), nebbia);
    EXPECT_EQ(programOf("Divisori nudi"), 19);
    EXPECT_EQ(overridesOf("Divisori nudi"), divisori);
    EXPECT_EQ(programOf("Carillon"), 24);
    EXPECT_EQ(overridesOf("Carillon"), carillon);
    EXPECT_EQ(programOf("Coro sommerso"), 29);
    EXPECT_EQ(overridesOf("Coro sommerso"), coro);
    EXPECT_EQ(programOf("Deriva"), 39);
    EXPECT_EQ(overridesOf("Deriva"), deriva);
    EXPECT_EQ(programOf("Init"), 42);
}

// ---- selecting programs ----------------------------------------------------------------------

struct ProgramTest : MappingFixture
{
    // Holds normalised values, 0 to 1, by id for the learnable parameters. Being a separate copy,
    // it stays unchanged when the processor moves on, so a test can compare it with a later state.
    std::map<juce::String, float> snapshot()
    {
        std::map<juce::String, float> values;
        for (auto* p : proc.learnableParams)
            values[p->getParameterID()] = p->getValue();
        return values;
    }

    // Both helpers return normalised values, so they can be compared with each other and with a
    // snapshot directly, but not with row values.
    float defaultOf(const juce::String& id) { return proc.apvts.getParameter(id)->getDefaultValue(); }
    float valueOf(const juce::String& id) { return proc.apvts.getParameter(id)->getValue(); }

    // Checks only what the row names; parameters outside it need their own check. The row's real
    // value is normalised first, and the tolerance absorbs float rounding in that conversion.
    void expectRowLoaded(const char* name)
    {
        SCOPED_TRACE(name);
        for (const auto& [id, value] : overridesOf(name))
        {
            auto* p = proc.apvts.getParameter(id);
            EXPECT_NEAR(p->getValue(), p->convertTo0to1(value), 1.0e-6f) << id;
        }
    }
};

TEST_F(ProgramTest, HostSeesTheBankAsPrograms)
{
    EXPECT_EQ(proc.getNumPrograms(), 43);
    for (int i = 0; i < 43; ++i)
        EXPECT_EQ(proc.getProgramName(i), zt::presets()[(size_t) i].name);
    EXPECT_EQ(proc.getProgramName(43), "");
    EXPECT_EQ(proc.getProgramName(-1), "");
}

// A fresh instance holds the neutral patch and says so: a host that passes a program choice on
// only when it differs from the current program can then choose the first program too.
TEST_F(ProgramTest, AFreshInstanceReportsInitAndHoldsPlainDefaults)
{
    EXPECT_EQ(proc.getCurrentProgram(), programOf("Init"));
    for (auto* p : proc.learnableParams)
        EXPECT_FLOAT_EQ(p->getValue(), p->getDefaultValue()) << p->getParameterID();
}

TEST_F(ProgramTest, InitResetsTheInstrumentAndKeepsPlayerSettingsAndEffects)
{
    proc.setCurrentProgram(programOf("Battito lontano")); // arpeggiator, delay, reverb, EQ
    setRaw("vol", 0.3f);
    setRaw("arpBpm", 77.0f);
    setRaw("t0", 0.4f);
    setRaw("t11", -0.2f);
    // Taken after the four edits above, so the kept values are the edited ones and not the
    // defaults.
    const auto before = snapshot();

    proc.setCurrentProgram(programOf("Init"));

    EXPECT_EQ(proc.getCurrentProgram(), 42);
    for (auto* p : proc.learnableParams)
    {
        const auto id = p->getParameterID();
        // Spells out what Init leaves alone. A t must be followed by digits only: t11 is kept,
        // while tune is reset because "une" is not a number.
        const bool kept = id.startsWith("fx") || id == "vol" || id == "arpBpm"
                          || (id.startsWith("t") && id.substring(1).containsOnly("0123456789"));
        EXPECT_FLOAT_EQ(p->getValue(), kept ? before.at(id) : p->getDefaultValue()) << id;
    }
    // arpOn is reset with the instrument even though arpBpm is kept, and the delay switched on by
    // the earlier sound stays on.
    EXPECT_LT(proc.v("arpOn"), 0.5f);
    EXPECT_GT(proc.v("fxDlyOn"), 0.5f);
}

TEST_F(ProgramTest, ASoundWithoutEffectsKeepsTheEffectChain)
{
    proc.setCurrentProgram(programOf("Coro sommerso"));
    const auto coro = snapshot();

    proc.setCurrentProgram(programOf("Divisori nudi"));

    expectRowLoaded("Divisori nudi");
    for (const auto& [id, value] : coro)
    {
        if (id.startsWith("fx"))
        {
            EXPECT_FLOAT_EQ(valueOf(id), value) << id;
        }
    }
    // Coro sommerso set r1l to 0.72 and Divisori nudi leaves it out, so a leftover would be
    // visible here.
    EXPECT_FLOAT_EQ(valueOf("r1l"), defaultOf("r1l")) << "what the row does not name is reset";
}

// Naming some effect settings is enough to reset the rest of the chain, in contrast to a row with
// none. The delay and reverb left by Coro sommerso must be off and back at their defaults.
TEST_F(ProgramTest, ASoundWithSomeEffectsResetsTheOthers)
{
    proc.setCurrentProgram(programOf("Coro sommerso"));
    proc.setCurrentProgram(programOf("Basso di velluto"));

    expectRowLoaded("Basso di velluto");
    EXPECT_LT(proc.v("fxDlyOn"), 0.5f);
    EXPECT_LT(proc.v("fxRevOn"), 0.5f);
    // Coro sommerso names these ids except fxCmpMix, so a missed reset would show up as its
    // values, such as fxDlyRate 8.
    for (const char* id : { "fxDlySync", "fxDlyRate", "fxDlyRegen", "fxDlyFreq", "fxDlyFlut", "fxDlyMix", "fxRevRepl",
                            "fxRevBright", "fxRevDet", "fxRevBig", "fxRevMix", "fxCmpMix" })
        EXPECT_FLOAT_EQ(valueOf(id), defaultOf(id)) << id;
}

TEST_F(ProgramTest, ReselectingTheCurrentSoundSendsNoChanges)
{
    ChangeCounter counter;

    // Loaded before the listeners are attached, so the count covers only what comes after.
    proc.setCurrentProgram(programOf("Deriva"));
    for (auto* p : proc.learnableParams)
        p->addListener(&counter);

    proc.setCurrentProgram(programOf("Deriva"));
    EXPECT_EQ(counter.calls, 0);

    // Only what differs is touched: Init after Deriva changes only Deriva's instrument rows.
    proc.setCurrentProgram(programOf("Init"));
    int changedRows = 0;
    for (const auto& [id, value] : overridesOf("Deriva"))
    {
        auto* p = proc.apvts.getParameter(id);
        // Effect rows are left out because Init keeps them, and a row equal to its default within
        // 1.0e-6 causes no change either. The sum is complete because the instance was fresh
        // before Deriva, so nothing else should be away from its default.
        if (!id.startsWith("fx") && std::abs(p->getDefaultValue() - p->convertTo0to1(value)) > 1.0e-6f)
            ++changedRows;
    }
    EXPECT_EQ(counter.calls, changedRows);

    // The counter is a local and dies at the end of this body, before the fixture's processor, so
    // it must be unregistered first.
    for (auto* p : proc.learnableParams)
        p->removeListener(&counter);
}

TEST_F(ProgramTest, OutOfRangeIndicesChangeNothing)
{
    // Starts from a sound other than Init, so that falling back to the neutral patch or to program
    // 0 would be noticed.
    proc.setCurrentProgram(programOf("Lana"));
    const auto before = snapshot();
    for (int index : { 43, -1, 1000, std::numeric_limits<int>::min() })
    {
        proc.setCurrentProgram(index);
        EXPECT_EQ(proc.getCurrentProgram(), programOf("Lana")) << index;
    }
    EXPECT_EQ(snapshot(), before);
}

} // namespace

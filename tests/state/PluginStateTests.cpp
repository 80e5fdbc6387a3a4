// The plug-in state block: its byte layout, the round trip, and blocks that must be ignored.
#include "mapping/MappingFixture.h"

#include <cstring>
#include <functional>
#include <map>

namespace
{

struct PluginStateTest : MappingFixture
{
    // Some non-default parameters, a program number and two controller assignments.
    void makeDistinctState()
    {
        proc.setCurrentProgram(29); // sets effects, resonators, modulation
        setRaw("vol", 0.42f);
        setRaw("t3", -0.5f);
        setRaw("fxDlyTime", 1.1f);
        proc.armLearn(index("fc"));
        sendCC(74, 30, 2);
        proc.armLearn(index("hold"));
        sendCC(64, 0);
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        proc.getStateInformation(block);
        return block;
    }

    static juce::String xmlText(const juce::MemoryBlock& block)
    {
        return juce::String::fromUTF8(static_cast<const char*>(block.getData()) + 8, (int) block.getSize() - 9);
    }

    static juce::MemoryBlock blockWithText(const juce::String& text)
    {
        juce::MemoryBlock block;
        const auto* utf8 = text.toRawUTF8();
        const auto length = (juce::uint32) std::strlen(utf8);
        const juce::uint32 magic = 0x21324356;
        block.append(&magic, 4);
        block.append(&length, 4);
        block.append(utf8, length + 1);
        return block;
    }

    std::map<juce::String, float> parameters()
    {
        std::map<juce::String, float> values;
        for (auto* p : proc.learnableParams)
            values[p->getParameterID()] = p->getValue();
        return values;
    }

    void restore(const juce::MemoryBlock& block) { proc.setStateInformation(block.getData(), (int) block.getSize()); }

    // The raw value of every PARAM element of a block, by identifier.
    static std::map<juce::String, float> storedValues(const juce::MemoryBlock& block)
    {
        std::map<juce::String, float> values;
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary(block.getData(), (int) block.getSize()))
            for (auto* param : xml->getChildWithTagNameIterator("PARAM"))
                values[param->getStringAttribute("id")] = (float) param->getDoubleAttribute("value");
        return values;
    }

    void writeRandomValues(juce::Random& random)
    {
        for (auto* p : proc.learnableParams)
            p->setValueNotifyingHost(random.nextFloat());
    }
};

// What a plug-in wrapper hears from the processor about program and parameter changes.
struct HostDisplayListener : juce::AudioProcessorListener
{
    int programChanges = 0, otherChanges = 0;

    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        EXPECT_TRUE(juce::MessageManager::existsAndIsCurrentThread()) << "the host hears this on the message thread";
        if (details.programChanged && details.parameterInfoChanged)
            ++programChanges;
        else
            ++otherChanges;
    }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
};

TEST_F(PluginStateTest, BlockLayoutIsTheFrameworksBinaryXml)
{
    makeDistinctState();
    const auto block = save();
    const auto* bytes = static_cast<const unsigned char*>(block.getData());

    ASSERT_GT(block.getSize(), 9u);
    EXPECT_EQ(std::memcmp(bytes, "VC2!", 4), 0);
    const juce::uint32 length = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | ((juce::uint32) bytes[7] << 24);
    EXPECT_EQ(length, block.getSize() - 9);
    EXPECT_EQ(bytes[block.getSize() - 1], 0);

    const auto text = xmlText(block);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE(text.containsAnyOf("\r\n")) << "written on one line";

    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "ZO3100");
    EXPECT_EQ(xml->getIntAttribute("program", -1), 29);
    EXPECT_EQ(xml->getNumChildElements(), (int) proc.learnableParams.size() + 1);
    for (int i = 0; i + 1 < xml->getNumChildElements(); ++i)
        EXPECT_EQ(xml->getChildElement(i)->getTagName(), "PARAM");

    const auto* map = xml->getChildElement(xml->getNumChildElements() - 1);
    ASSERT_EQ(map->getTagName(), "MIDIMAP");
    ASSERT_EQ(map->getNumChildElements(), 2);
    EXPECT_EQ(map->getChildElement(0)->getStringAttribute("param"), "hold");
    EXPECT_EQ(map->getChildElement(1)->getIntAttribute("ch"), 2);
    EXPECT_EQ(map->getChildElement(1)->getIntAttribute("cc"), 74);
    EXPECT_EQ(map->getChildElement(1)->getStringAttribute("param"), "fc");
}

TEST_F(PluginStateTest, RoundTripRestoresParametersProgramAndMappings)
{
    makeDistinctState();
    const auto block = save();
    const auto expectedParameters = parameters();
    const auto expectedMappings = proc.mappingsToTree();

    // The block replaces a table loaded from the default file, not merges with it.
    proc.clearMappings();
    proc.armLearn(index("peak"));
    sendCC(71, 0);
    ASSERT_TRUE(proc.saveDefaultMappings());

    ZTProcessor other;
    ASSERT_EQ(other.mappingsToTree().getNumChildren(), 1);
    other.setStateInformation(block.getData(), (int) block.getSize());

    EXPECT_EQ(other.getCurrentProgram(), 29);
    EXPECT_TRUE(other.mappingsToTree().isEquivalentTo(expectedMappings));
    for (auto* p : other.learnableParams)
        EXPECT_NEAR(p->getValue(), expectedParameters.at(p->getParameterID()), 1.0e-6f) << p->getParameterID();

    // The restored tree holds no table; the next block writes exactly one.
    EXPECT_FALSE(other.apvts.state.getChildWithName("MIDIMAP").isValid());
    juce::MemoryBlock again;
    other.getStateInformation(again);
    const auto xml = juce::parseXML(xmlText(again));
    ASSERT_NE(xml, nullptr);
    int maps = 0;
    for (auto* child : xml->getChildIterator())
        maps += child->hasTagName("MIDIMAP") ? 1 : 0;
    EXPECT_EQ(maps, 1);
}

TEST_F(PluginStateTest, RootTagIsComparedIgnoringCase)
{
    makeDistinctState();
    auto text = xmlText(save()).replace("<ZO3100", "<zo3100").replace("</ZO3100>", "</zo3100>");
    const auto expected = parameters();

    ZTProcessor other;
    const auto block = blockWithText(text);
    other.setStateInformation(block.getData(), (int) block.getSize());

    EXPECT_EQ(other.getCurrentProgram(), 29);
    EXPECT_NEAR(other.apvts.getParameter("vol")->getValue(), expected.at("vol"), 1.0e-6f);
    EXPECT_EQ(other.mappingsToTree().getNumChildren(), 2);
}

TEST_F(PluginStateTest, AProjectSavedBeforeThePressureDepthExistedRestoresItAtZero)
{
    // A state of the 105 parameters that came first: no PARAM for the pressure depth.
    makeDistinctState();
    auto xml = juce::AudioProcessor::getXmlFromBinary(save().getData(), (int) save().getSize());
    ASSERT_NE(xml, nullptr);
    auto* depth = xml->getChildByAttribute("id", "prsCut");
    ASSERT_NE(depth, nullptr);
    xml->removeChildElement(depth, true);
    juce::MemoryBlock old;
    juce::AudioProcessor::copyXmlToBinary(*xml, old);

    setRaw("prsCut", 0.8f); // turned up before the old project is opened
    restore(old);
    EXPECT_FLOAT_EQ(proc.v("prsCut"), 0.0f) << "old projects sound as they did";
    EXPECT_NEAR(proc.v("vol"), 0.42f, 1e-6f);
}

TEST_F(PluginStateTest, ABlockWithoutTableKeepsTheAssignmentsAndProgramIsTakenAsStored)
{
    proc.armLearn(index("fc"));
    sendCC(74, 0);
    const auto block = blockWithText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ZO3100 program=\"7\"><PARAM id=\"peak\" value=\"0.8\"/></ZO3100>");
    restore(block);

    EXPECT_EQ(proc.getCurrentProgram(), 7);
    EXPECT_EQ(mappedAt(1, 74), "fc");
    EXPECT_FLOAT_EQ(proc.v("peak"), 0.8f);
    EXPECT_FLOAT_EQ(proc.v("fc"), 0.5f) << "absent from the tree: back to its default, not program 7's value";

    restore(blockWithText("<ZO3100/>"));
    EXPECT_EQ(proc.getCurrentProgram(), 0) << "no program attribute";

    // A number beyond the bank is kept as stored and saved again unchanged, but the host is
    // told the nearest program of the bank.
    restore(blockWithText("<ZO3100 program=\"99\"/>"));
    EXPECT_EQ(proc.getCurrentProgram(), proc.getNumPrograms() - 1);
    const auto saved = save();
    auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int) saved.getSize());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getIntAttribute("program", -1), 99);

    restore(blockWithText("<ZO3100 program=\"-5\"/>"));
    EXPECT_EQ(proc.getCurrentProgram(), 0);
}

TEST_F(PluginStateTest, MalformedBlocksChangeNothing)
{
    makeDistinctState();
    const auto good = save();
    const auto* goodBytes = static_cast<const char*>(good.getData());

    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock()> make;
    };
    const Case cases[] = {
        { "empty", [] { return juce::MemoryBlock(); } },
        { "eight bytes", [&] { return juce::MemoryBlock(goodBytes, 8); } },
        { "wrong magic",
          [&]
          {
              juce::MemoryBlock b(good);
              static_cast<char*>(b.getData())[0] = 'W';
              return b;
          } },
        { "zero length",
          [&]
          {
              juce::MemoryBlock b(good);
              std::memset(static_cast<char*>(b.getData()) + 4, 0, 4);
              return b;
          } },
        { "truncated XML", [&] { return juce::MemoryBlock(goodBytes, good.getSize() / 2); } },
        { "garbage text", [] { return blockWithText("\x01\x02 this is not xml at all >>"); } },
        { "another root", [] { return blockWithText("<OTHER program=\"5\"><MIDIMAP/></OTHER>"); } },
    };

    proc.clearMappings();
    proc.setCurrentProgram(3);
    proc.armLearn(index("r1f"));
    sendCC(20, 99);
    const auto parametersBefore = parameters();
    const auto mappingsBefore = proc.mappingsToTree();

    for (const auto& c : cases)
    {
        const auto block = c.make();
        proc.setStateInformation(block.getData(), (int) block.getSize());
        EXPECT_EQ(proc.getCurrentProgram(), 3) << c.name;
        EXPECT_TRUE(proc.mappingsToTree().isEquivalentTo(mappingsBefore)) << c.name;
        EXPECT_EQ(parameters(), parametersBefore) << c.name;
    }
}

// A host may write any value into a switch; the state holds what the value means (0.13 is off).
// After a restore every parameter reads exactly what the state holds, also when the value written
// since means the same as the stored one.
TEST_F(PluginStateTest, EveryParameterReadsWhatTheRestoredStateHolds)
{
    auto& hold = param("hold");
    hold.setValueNotifyingHost(0.129654f);
    const auto off = save();
    EXPECT_EQ(storedValues(off).at("hold"), 0.0f);
    hold.setValueNotifyingHost(0.3f);
    restore(off);
    EXPECT_EQ(hold.getValue(), 0.0f);

    juce::Random random(20261230);
    for (int round = 0; round < 10; ++round)
    {
        writeRandomValues(random);
        const auto block = save();
        const auto stored = storedValues(block);
        ASSERT_EQ(stored.size(), proc.learnableParams.size());
        writeRandomValues(random);
        restore(block);
        for (auto* p : proc.learnableParams)
        {
            const auto id = p->getParameterID();
            EXPECT_NEAR(p->getValue(), p->convertTo0to1(stored.at(id)), 1.0e-6f) << id << ", round " << round;
            EXPECT_EQ(proc.v(id.toStdString()), stored.at(id)) << id << ", round " << round;
        }
    }
}

// Selecting a program or restoring a state rewrites the parameters; the host must hear that the
// program and the parameter values changed, or it keeps showing the old ones.
TEST_F(PluginStateTest, ProgramChangesAndRestoresTellTheHost)
{
    proc.setCurrentProgram(29);
    const auto coro = save();

    HostDisplayListener host;
    proc.addListener(&host);
    struct Case
    {
        const char* name;
        std::function<void()> action;
        int expectedProgramChanges;
    };
    const Case cases[] = {
        { "a program", [&] { proc.setCurrentProgram(19); }, 1 },
        { "a saved state", [&] { restore(coro); }, 1 },
        { "a program beyond the bank", [&] { proc.setCurrentProgram(43); }, 0 },
        { "a malformed state", [&] { restore(juce::MemoryBlock(coro.getData(), 8)); }, 0 },
    };
    for (const auto& c : cases)
    {
        host.programChanges = host.otherChanges = 0;
        c.action();
        EXPECT_EQ(host.programChanges, c.expectedProgramChanges) << c.name;
        EXPECT_EQ(host.otherChanges, 0) << c.name;
    }
    proc.removeListener(&host);
}

} // namespace

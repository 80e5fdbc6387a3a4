// The table's tree form and the per-user default mapping file.
#include "mapping/MappingFile.h"
#include "mapping/MappingFixture.h"

#include <memory>

namespace
{

// Builds one child of a mapping tree from just the properties given, in their order, so a test can
// leave out the channel or the controller to try the loader's handling of a missing one.
juce::ValueTree entry(const juce::NamedValueSet& properties)
{
    juce::ValueTree cc { "CC" };
    for (const auto& property : properties)
        cc.setProperty(property.name, property.value, nullptr);
    return cc;
}

struct MappingPersistenceTest : MappingFixture
{
    // The path is spelled out from the temporary home instead of being asked of the code under
    // test, so a change of location shows up as a failure. JUCE puts application data under
    // .config on Linux.
    juce::File defaultFile() const
    {
        return home.path().getChildFile(".config/Application Support/ZO-3100/midimap.xml");
    }

    // The capturing message carries the value 0, so a learn also moves the parameter to the bottom
    // of its range.
    void learn(const char* id, int controller, int channel = 1)
    {
        proc.armLearn(index(id));
        sendCC(controller, 0, channel);
    }
};

TEST_F(MappingPersistenceTest, TreeFormListsEveryAssignmentInKeyOrder)
{
    learn("fc", 5, 2);
    auto tree = proc.mappingsToTree();
    ASSERT_EQ(tree.getType().toString(), "MIDIMAP");
    EXPECT_EQ(tree.getNumProperties(), 0);
    ASSERT_EQ(tree.getNumChildren(), 1);
    const auto only = tree.getChild(0);
    EXPECT_EQ(only.getType().toString(), "CC");
    ASSERT_EQ(only.getNumProperties(), 3);
    EXPECT_EQ(only.getPropertyName(0).toString(), "ch");
    EXPECT_EQ(only.getPropertyName(1).toString(), "cc");
    EXPECT_EQ(only.getPropertyName(2).toString(), "param");
    EXPECT_EQ((int) only["ch"], 2);
    EXPECT_EQ((int) only["cc"], 5);
    EXPECT_EQ(only["param"].toString(), "fc");

    // The learns run fc, peak, atk, but the tree follows the keys: peak at 0 * 128 + 9 = 9, fc at
    // 1 * 128 + 5 = 133, atk at 15 * 128 + 3 = 1923.
    learn("peak", 9, 1);
    learn("atk", 3, 16);
    tree = proc.mappingsToTree();
    ASSERT_EQ(tree.getNumChildren(), 3);
    EXPECT_EQ(tree.getChild(0)["param"].toString(), "peak");
    EXPECT_EQ(tree.getChild(1)["param"].toString(), "fc");
    EXPECT_EQ(tree.getChild(2)["param"].toString(), "atk");
    EXPECT_EQ((int) tree.getChild(2)["ch"], 16);
}

TEST_F(MappingPersistenceTest, LoadingATreeReplacesTheTableAndSkipsWhatCannotBeApplied)
{
    learn("warm", 33);
    const auto generation = table().mapGeneration.load();

    juce::ValueTree tree { "MIDIMAP" };
    tree.appendChild(entry({ { "ch", 2 }, { "cc", 10 }, { "param", "fc" } }), nullptr);
    tree.appendChild(entry({ { "cc", 11 }, { "param", "peak" } }), nullptr); // no channel: channel 1
    tree.appendChild(entry({ { "ch", 1 }, { "param", "atk" } }), nullptr);   // no controller: skipped
    tree.appendChild(entry({ { "ch", 1 }, { "cc", 12 }, { "param", "nonsense" } }), nullptr);
    // Channels 17 and 0 would give the keys 16 * 128 + 13 = 2061, past channel 16's last key 2047,
    // and -128 + 13 = -115, before the first.
    tree.appendChild(entry({ { "ch", 17 }, { "cc", 13 }, { "param", "rel" } }), nullptr);
    tree.appendChild(entry({ { "ch", 0 }, { "cc", 13 }, { "param", "rel" } }), nullptr);
    // Controller 128 needs its own range check: on channel 1 its key would be 128, which is
    // channel 2's controller 0, so a check on the key alone would let it through.
    tree.appendChild(entry({ { "ch", 1 }, { "cc", 128 }, { "param", "rel" } }), nullptr);
    tree.appendChild(entry({ { "ch", 3 }, { "cc", 14 }, { "param", "fc" } }), nullptr);  // a second pair for fc
    tree.appendChild(entry({ { "ch", 1 }, { "cc", 11 }, { "param", "dec" } }), nullptr); // replaces peak on 11
    juce::ValueTree foreign { "SOMETHING" };
    foreign.setProperty("cc", 15, nullptr);
    foreign.setProperty("param", "sus", nullptr);
    tree.appendChild(foreign, nullptr); // the child's type is not looked at

    proc.mappingsFromTree(tree);

    // A whole load counts as one table change, however many entries it applies or skips.
    EXPECT_EQ(table().mapGeneration.load(), generation + 1);
    EXPECT_EQ(keysOf("warm"), 0);
    EXPECT_EQ(mappedAt(2, 10), "fc");
    EXPECT_EQ(mappedAt(3, 14), "fc");
    EXPECT_EQ(mappedAt(1, 11), "dec");
    EXPECT_EQ(mappedAt(1, 15), "sus");
    EXPECT_EQ(keysOf("atk"), 0);
    EXPECT_EQ(keysOf("rel"), 0);
    // The four that remain are fc on 2/10 and 3/14, dec on 1/11 and sus on 1/15.
    EXPECT_EQ(proc.mappingsToTree().getNumChildren(), 4);

    // Both pairs of fc drive it.
    sendCC(10, 127, 2);
    EXPECT_FLOAT_EQ(normalised("fc"), 1.0f);
    sendCC(14, 0, 3);
    EXPECT_FLOAT_EQ(normalised("fc"), 0.0f);
}

// Controller 120 lies within 0 to 127, so it has a key and survives loading and saving. The limit
// of 119 applies when messages are handled, not when the table is filled.
TEST_F(MappingPersistenceTest, AStoredController120IsKeptButNeverActs)
{
    juce::ValueTree tree { "MIDIMAP" };
    tree.appendChild(entry({ { "ch", 1 }, { "cc", 120 }, { "param", "fc" } }), nullptr);
    proc.mappingsFromTree(tree);
    // Read after the load, so the comparison covers the message alone; acting on 127 would take fc
    // to 1.0.
    const float before = normalised("fc");

    sendCC(120, 127);

    EXPECT_FLOAT_EQ(normalised("fc"), before);
    ASSERT_EQ(proc.mappingsToTree().getNumChildren(), 1);
    EXPECT_EQ((int) proc.mappingsToTree().getChild(0)["cc"], 120);
}

TEST_F(MappingPersistenceTest, DefaultFileRoundTripReachesANewInstance)
{
    learn("fc", 74);
    learn("r2l", 3, 9);
    ASSERT_TRUE(proc.saveDefaultMappings());
    ASSERT_TRUE(defaultFile().existsAsFile());

    const auto xml = juce::parseXML(defaultFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "MIDIMAP");
    EXPECT_TRUE(defaultFile().loadFileAsString().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    // The constructor reads the default file, so this instance must be created after the save and
    // while the temporary home is still in place.
    ZTProcessor fresh;
    EXPECT_TRUE(fresh.mappingsToTree().isEquivalentTo(proc.mappingsToTree()));
    EXPECT_EQ(fresh.mappingsToTree().getNumChildren(), 2);
}

// Saving an empty table must write a file with no entries. Loading that file succeeds and clears
// the table, whereas a missing file makes the load fail and leaves the mappings as they were.
TEST_F(MappingPersistenceTest, AnEmptyTableSavesAnEmptyMapThatClearsOnLoad)
{
    ASSERT_TRUE(proc.saveDefaultMappings());
    const auto xml = juce::parseXML(defaultFile());
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "MIDIMAP");
    EXPECT_EQ(xml->getNumChildElements(), 0);

    learn("fc", 74);
    EXPECT_TRUE(proc.loadDefaultMappings());
    EXPECT_EQ(keysOf("fc"), 0);
}

TEST_F(MappingPersistenceTest, SavingReplacesTheFileAndLeavesNoTemporaryBehind)
{
    learn("fc", 74);
    ASSERT_TRUE(proc.saveDefaultMappings());
    // Without the clear, fc would still be on 74 in the second save, and the check below could not
    // tell replaced content from added content.
    proc.clearMappings();
    learn("peak", 71);
    ASSERT_TRUE(proc.saveDefaultMappings());

    // Folders are counted too, so anything left beside midimap.xml while saving would make this
    // more than 1.
    EXPECT_EQ(defaultFile().getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE(proc.loadDefaultMappings());
    EXPECT_EQ(mappedAt(1, 71), "peak");
    EXPECT_EQ(keysOf("fc"), 0);
}

TEST_F(MappingPersistenceTest, AFileWithAnotherRootTagStillApplies)
{
    // Nothing has been saved in this test, so the product folder does not exist yet and must be
    // made before the file can be written.
    defaultFile().getParentDirectory().createDirectory();
    ASSERT_TRUE(defaultFile().replaceWithText("<?xml version=\"1.0\"?><OTHER><CC ch=\"1\" cc=\"20\" param=\"fc\"/><CC "
                                              "ch=\"1\" cc=\"21\" param=\"gone\"/></OTHER>"));

    EXPECT_TRUE(proc.loadDefaultMappings());
    EXPECT_EQ(mappedAt(1, 20), "fc");
    EXPECT_EQ(proc.mappingsToTree().getNumChildren(), 1);
}

// Three failures are tried in turn: no file, text that does not parse, and a folder in the file's
// place. The load has to succeed in reading before it touches the table; clearing first would lose
// fc and change the generation.
TEST_F(MappingPersistenceTest, AMissingOrUnreadableFileLeavesTheTableAlone)
{
    learn("fc", 74);
    const auto generation = table().mapGeneration.load();

    EXPECT_FALSE(proc.loadDefaultMappings()) << "no file yet";

    defaultFile().getParentDirectory().createDirectory();
    ASSERT_TRUE(defaultFile().replaceWithText("this is not <xml"));
    EXPECT_FALSE(proc.loadDefaultMappings());

    // The file has to go first, since a folder cannot be created under a name that is taken.
    ASSERT_TRUE(defaultFile().deleteFile());
    ASSERT_TRUE(defaultFile().createDirectory());
    EXPECT_FALSE(proc.loadDefaultMappings()) << "a folder of that name";

    EXPECT_EQ(mappedAt(1, 74), "fc");
    EXPECT_EQ(table().mapGeneration.load(), generation);
}

TEST_F(MappingPersistenceTest, AFailedSaveReportsFalseAndKeepsTheTable)
{
    // The product folder cannot be created where a plain file stands.
    auto product = defaultFile().getParentDirectory();
    // Only the parent of the product folder is created, so that a plain file can then take the
    // product folder's own name.
    product.getParentDirectory().createDirectory();
    ASSERT_TRUE(product.replaceWithText("in the way"));
    learn("fc", 74);

    EXPECT_FALSE(proc.saveDefaultMappings());
    EXPECT_EQ(mappedAt(1, 74), "fc");
    // The save must not remove or overwrite what blocks it.
    EXPECT_EQ(product.loadFileAsString(), "in the way");
}

// This test has no fixture and so no temporary home. It compares paths under the process's real
// home and reads or writes no file.
TEST(DefaultMappingFile, LivesUnderTheApplicationDataDirectory)
{
    const auto expected = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                              .getChildFile("Application Support")
                              .getChildFile("ZO-3100")
                              .getChildFile("midimap.xml");
    EXPECT_EQ(zt::defaultMappingFile(), expected);
}

} // namespace

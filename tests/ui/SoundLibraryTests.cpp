// The user sound library: files, names, the SUONI menu and its actions, the trash and the folder
// opener. Every test runs in a home folder of its own (MappingFixture), so the library folder,
// the trash and the application data are all temporary.
#include "OnDisplay.h"
#include "mapping/MappingFixture.h"
#include "support/FileSizeLimit.h"
#include "ui/SoundLibraryButton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace
{

const juce::String product = "ZO-3100";

// The base fixture sets up the temporary home before the members here are initialised, and folder
// depends on that order because it is worked out from the home in force at that moment.
struct SoundLibraryTest : MappingFixture
{
    juce::File folder = ztpresets::folderFor(product);
    juce::String previousDataHome = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    // Tells a variable that is unset from one that is set but empty, which the string above cannot
    // do. Both members are initialised before the constructor body removes the variable.
    bool hadDataHome = std::getenv("XDG_DATA_HOME") != nullptr;

    SoundLibraryTest()
    {
        // The trash must be this test's own as well.
        ::unsetenv("XDG_DATA_HOME");
        const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);
        // Guards the real library and trash of whoever runs the tests: both paths have to lie
        // under the temporary folder.
        EXPECT_TRUE(folder.isAChildOf(temp)) << folder.getFullPathName();
        EXPECT_TRUE(ztpresets::homeTrashFolder().isAChildOf(temp));
    }

    ~SoundLibraryTest() override
    {
        // Left unset when it was unset before, because setting it to an empty string would be a
        // different environment.
        if (hadDataHome)
            ::setenv("XDG_DATA_HOME", previousDataHome.toRawUTF8(), 1);
    }

    // (By hand: the framework's getChildFile reads a leading "~" as somebody's home folder.)
    juce::File fileOf(const juce::String& fileName)
    {
        return juce::File(folder.getFullPathName() + "/" + fileName + ".ztsuono");
    }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        proc.getStateInformation(block);
        return block;
    }

    // A sound file written by hand, for the malformed cases.
    void writeFile(const juce::String& fileName, const juce::String& content)
    {
        // The library folder does not exist until something creates it, and a test may write a
        // file by hand before any save.
        folder.createDirectory();
        ASSERT_TRUE(fileOf(fileName).replaceWithText(content));
    }

    // Wraps a payload in the layout of a sound file. The tag can be changed to make files whose
    // root element has another name or other letter case.
    static juce::String soundXml(const juce::String& payload, const juce::String& tag = "ZTSUONO")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + tag + " plugin=\"ZO-3100\" name=\"x\">" + payload
               + "</" + tag + ">\r\n";
    }

    // The menu's items as (id, text, enabled, ticked), headers with id 0.
    struct Item
    {
        int id;
        juce::String text;
        bool enabled, ticked, header, separator;
    };
    // Copies the top level of a menu into plain values, in display order, so tests can address
    // entries by index.
    static std::vector<Item> items(const juce::PopupMenu& menu)
    {
        std::vector<Item> result;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        {
            const auto& item = it.getItem();
            result.push_back(
                { item.itemID, item.text, item.isEnabled, item.isTicked, item.isSectionHeader, item.isSeparator });
        }
        return result;
    }
};

// The 64-character text encoding written out as described for the file format: length, a
// dot, then six bits per character, least significant bits first.
juce::MemoryBlock decodeIndependently(const juce::String& text)
{
    // A character's position is its value: the dot is 0, A is 1, a is 27, the digit 0 is 53 and +
    // is 63.
    const juce::String alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    // Only the first dot separates the length from the digits. Later dots are digits of value
    // zero.
    const int dot = text.indexOfChar('.');
    const auto size = (size_t) text.substring(0, dot).getLargeIntValue();
    // The block has to start zeroed, because the loop below only ever sets bits.
    juce::MemoryBlock block(size, true);
    auto* bytes = static_cast<juce::uint8*>(block.getData());
    const auto digits = text.substring(dot + 1);
    // The number of six-bit digits is rounded up: 3 bytes are 24 bits and need 4 digits, while 4
    // bytes are 32 bits and need 6.
    EXPECT_EQ(digits.length(), (int) ((8 * size + 5) / 6));
    for (int i = 0; i < digits.length(); ++i)
    {
        const int value = alphabet.indexOfChar(digits[i]);
        EXPECT_GE(value, 0);
        for (int bit = 0; bit < 6; ++bit)
        {
            // Bits are numbered through the whole block: digit 1, bit 2 is position 8, the lowest
            // bit of byte 1.
            const size_t position = (size_t) (6 * i + bit);
            // The last digit can reach past the end. For one byte, two digits carry 12 bits, and
            // the upper four are dropped instead of being written outside the block.
            if (position < 8 * size && (value >> bit) & 1)
                bytes[position / 8] = (juce::uint8)(bytes[position / 8] | (1 << (position % 8)));
        }
    }
    return block;
}

TEST_F(SoundLibraryTest, FolderIsUnderTheApplicationData)
{
    const auto expected = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                              .getChildFile("Application Support/ZT/ZO-3100 Suoni");
    EXPECT_EQ(folder, expected);
    EXPECT_TRUE(folder.isAChildOf(home.path()));
    // Asking for the folder's path must not create it.
    EXPECT_FALSE(folder.exists());
}

TEST_F(SoundLibraryTest, FileHoldsTheStateBlockInTheFrameworksTextEncoding)
{
    setRaw("vol", 0.3f);
    ASSERT_TRUE(ztpresets::save(proc, product, "Archi lenti"));
    const auto file = fileOf("Archi lenti");
    ASSERT_TRUE(file.existsAsFile());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    const auto root = juce::XmlDocument::parse(file);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTagName(), "ZTSUONO");
    EXPECT_EQ(root->getStringAttribute("plugin"), "ZO-3100");
    EXPECT_EQ(root->getStringAttribute("name"), "Archi lenti");
    // The payload equals the processor's state block taken after the save, so the file holds the
    // complete state and saving did not alter it. The text is trimmed because line breaks around
    // the payload are not part of it.
    EXPECT_EQ(decodeIndependently(root->getAllSubText().trim()), state());
}

TEST_F(SoundLibraryTest, SaveAndLoadRestoreParametersAndControllerAssignments)
{
    setRaw("vol", 0.3f);
    setRaw("fc", 0.25f);
    proc.armLearn(index("peak"));
    // Controller 21 with value 64 on channel 3, the channel and number that mappedAt is asked for
    // below.
    sendCC(21, 64, 3);
    ASSERT_EQ(mappedAt(3, 21), "peak");
    ASSERT_TRUE(ztpresets::save(proc, product, "Mio"));

    setRaw("vol", 0.9f);
    setRaw("fc", 0.8f);
    // Empties the assignments, so the one found after the load must have come from the file.
    proc.clearMappings();
    ASSERT_TRUE(ztpresets::load(proc, product, "Mio"));
    EXPECT_NEAR(proc.v("vol"), 0.3f, 1e-6f);
    EXPECT_NEAR(proc.v("fc"), 0.25f, 1e-6f);
    EXPECT_EQ(mappedAt(3, 21), "peak");

    EXPECT_FALSE(ztpresets::load(proc, product, "Nessuno"));
}

TEST_F(SoundLibraryTest, SavingUnderAnExistingNameReplacesItWithoutAsking)
{
    setRaw("vol", 0.2f);
    ASSERT_TRUE(ztpresets::save(proc, product, "Pad"));
    setRaw("vol", 0.7f);
    ASSERT_TRUE(ztpresets::save(proc, product, "Pad"));
    // A third value, so the result is unambiguous: 0.2 would mean the first save survived, 0.1
    // that nothing was loaded, and only 0.7 is the replacement.
    setRaw("vol", 0.1f);
    ASSERT_TRUE(ztpresets::load(proc, product, "Pad"));
    EXPECT_NEAR(proc.v("vol"), 0.7f, 1e-6f);
    EXPECT_EQ(ztpresets::soundNames(product), juce::StringArray("Pad"));
    // Nothing but the sound itself is left in the folder.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
              1);
    // Counts once more with hidden files included, which would reveal a temporary file whose name
    // starts with a dot.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F(SoundLibraryTest, OverwriteReplacesTheFileInOneStepAndAFailedWriteKeepsTheOldSound)
{
    setRaw("vol", 0.2f);
    ASSERT_TRUE(ztpresets::save(proc, product, "Pad"));
    juce::MemoryBlock oldBytes;
    ASSERT_TRUE(fileOf("Pad").loadFileAsData(oldBytes));

    // A reader of the old file keeps reading the old sound while the new one is written: the new
    // file is a different file moved over the name, not the old one rewritten in place.
    juce::FileInputStream oldReader(fileOf("Pad"));
    // The stream has to be open before the second save. It then stays on the old file even after
    // another one takes over the name.
    ASSERT_TRUE(oldReader.openedOk());
    setRaw("vol", 0.7f);
    ASSERT_TRUE(ztpresets::save(proc, product, "Pad"));
    juce::MemoryBlock readBack, newBytes;
    char chunk[1024];
    // Reads until nothing more comes, in pieces of at most 1024 bytes, so the file's size does not
    // have to be known.
    for (int n; (n = oldReader.read(chunk, (int) sizeof(chunk))) > 0;)
        readBack.append(chunk, (size_t) n);
    EXPECT_EQ(readBack, oldBytes);
    ASSERT_TRUE(fileOf("Pad").loadFileAsData(newBytes));
    // If old and new were equal, the comparison above could not tell a replaced file from one
    // rewritten in place.
    EXPECT_NE(newBytes, oldBytes);

    // A target that cannot be replaced (a folder with something in it): the save fails and
    // leaves no temporary file behind.
    ASSERT_TRUE(fileOf("Cartella").getChildFile("dentro").create());
    EXPECT_FALSE(ztpresets::save(proc, product, "Cartella"));
    EXPECT_TRUE(fileOf("Cartella").isDirectory());
    // Only files are counted, so the folder "Cartella" does not appear and the single entry is
    // "Pad".
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles, "*"), 1);
}

TEST_F(SoundLibraryTest, AWriteThatFailsPartWayKeepsTheOldSoundWhole)
{
    ASSERT_TRUE(ztpresets::save(proc, product, "Pad"));
    juce::MemoryBlock oldBytes;
    ASSERT_TRUE(fileOf("Pad").loadFileAsData(oldBytes));

    // A mapped controller makes the new state block longer than the old file.
    proc.applyGeneralMidiMap();
    // Starts as true, so the expectation below can only hold if save itself reported the failure.
    bool saved = true;
    {
        // The limit is exactly the old file's size, so writing the longer new one starts normally
        // and fails near its end. The block confines the limit to the save and keeps it away from
        // the reads that follow.
        FileSizeLimit limit((rlim_t) oldBytes.getSize());
        saved = ztpresets::save(proc, product, "Pad");
    }
    EXPECT_FALSE(saved);
    juce::MemoryBlock nowBytes;
    ASSERT_TRUE(fileOf("Pad").loadFileAsData(nowBytes));
    EXPECT_EQ(nowBytes, oldBytes);
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*").size(), 1) << "no temporary file is left";
}

TEST_F(SoundLibraryTest, NamesBecomeFileNamesInsideTheFolderOnly)
{
    struct Case
    {
        juce::String typed, listed;
    };
    // Slashes, backslashes and colons are dropped while dots and a leading tilde stay, so
    // "../../fuori" becomes "....fuori". The last name has 300 characters and is cut to 128.
    const Case cases[] = {
        { "Pad: caldo", "Pad caldo" },
        { "../../fuori", "....fuori" },
        { "a/b\\c", "abc" },
        { ".nascosto", ".nascosto" },
        { "~root", "~root" },
        { juce::String::repeatedString("lungo", 60), juce::String::repeatedString("lungo", 60).substring(0, 128) },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(ztpresets::save(proc, product, c.typed)) << c.typed;
        EXPECT_TRUE(fileOf(c.listed).existsAsFile()) << c.typed;
        EXPECT_TRUE(ztpresets::soundNames(product).contains(c.listed)) << c.typed;
        EXPECT_TRUE(ztpresets::load(proc, product, c.listed)) << c.typed;
    }
    // Everything landed directly in the folder, nothing outside it.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles, "*.ztsuono"), (int) std::size(cases));
    // The "../" names would have landed in this parent folder or above it if the separators had
    // been kept.
    EXPECT_EQ(folder.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles, "*"), 0);

    // Names that cannot be file names in the folder are refused, never resolved elsewhere.
    for (const juce::String name : { "", "/", "..", "x/../../y", "/etc/passwd" })
    {
        // Two results are acceptable: no file at all, or a file directly in the library folder.
        const auto file = ztpresets::soundFile(product, name);
        EXPECT_TRUE(file == juce::File() || file.getParentDirectory() == folder) << name;
    }
    EXPECT_EQ(ztpresets::soundFile(product, "~root").getParentDirectory(), folder);
    EXPECT_FALSE(ztpresets::load(proc, product, "../Suoni"));
    // Names with nothing usable left: no file at all (".." would become the hidden "...ztsuono").
    for (const juce::String name : { "///", "..", "...", " . ", "" })
    {
        EXPECT_EQ(ztpresets::fileNameFor(name), "") << name;
        EXPECT_FALSE(ztpresets::save(proc, product, name)) << name;
    }
    // Still one file for each accepted name, so none of the refused saves wrote anything.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles, "*"), (int) std::size(cases));
}

TEST_F(SoundLibraryTest, SoundsAreListedInNaturalOrder)
{
    // Chosen so that plain text order would be wrong: numbers compare by value, putting 2 before
    // 10, and letter case is ignored, putting "suono 1" before "Suono 2".
    for (const juce::String name : { "Suono 10", "Suono 2", "Archi", "suono 1" })
        ASSERT_TRUE(ztpresets::save(proc, product, name));
    folder.getChildFile("altro.txt").replaceWithText("x");
    folder.getChildFile("sotto").createDirectory();
    // The right extension in the wrong place: sounds in subfolders are not listed, just as
    // "altro.txt" is left out for its extension.
    folder.getChildFile("sotto/Interno.ztsuono").replaceWithText("x");
    EXPECT_EQ(ztpresets::soundNames(product), juce::StringArray({ "Archi", "suono 1", "Suono 2", "Suono 10" }));
}

TEST_F(SoundLibraryTest, MalformedFilesLoadAsSpecifiedWithoutChangingTheProcessor)
{
    setRaw("vol", 0.33f);
    const auto before = state();

    // Another product's state block in a well-formed sound file.
    juce::XmlElement other("ALTRO");
    other.setAttribute("program", 3);
    juce::MemoryBlock otherBlock;
    // Wraps the XML in the framework's own binary form, so the block decodes properly and differs
    // only in its root tag.
    juce::AudioProcessor::copyXmlToBinary(other, otherBlock);

    struct Case
    {
        const char* fileName;
        juce::String content;
        // The expected return value of load, which tells whether the file yielded a state block,
        // not whether the processor accepted it. The other product's block loads as true and still
        // changes nothing.
        bool loads;
    };
    const Case cases[] = {
        { "non xml", "questo non e' XML", false },
        { "radice", soundXml(before.toBase64Encoding(), "ALTRO"), false },
        { "vuoto", soundXml(""), false },
        { "illeggibile", soundXml("12.!!!!"), false },
        { "altro prodotto", soundXml(otherBlock.toBase64Encoding()), true },
        { "minuscole", soundXml(before.toBase64Encoding(), "ztsuono"), true },
    };
    for (const auto& c : cases)
    {
        writeFile(c.fileName, c.content);
        // Puts vol back to its starting value, so each case is judged by itself and not by what
        // the one before it left.
        setRaw("vol", 0.33f);
        EXPECT_EQ(ztpresets::load(proc, product, c.fileName), c.loads) << c.fileName;
        EXPECT_EQ(state(), before) << c.fileName;
    }
}

//==============================================================================
struct ButtonTest : SoundLibraryTest
{
    // Members are destroyed in reverse order, so the button goes before the selector it is docked
    // to, and both go before their parent.
    juce::Component parent;
    juce::ComboBox programBox;
    ztpresets::Button button { proc, product };

    ButtonTest()
    {
        parent.setSize(1360, 896);
        parent.addAndMakeVisible(programBox);
        programBox.setBounds(1008, 20, 230, 28);
        button.dockTo(programBox, 80);
        // Answers within the call, so a confirmed action is finished when choose returns. The
        // question is recorded first, so a test can check its wording.
        button.confirmPresenter = [this](const ui::Question& q, std::function<void(bool)> answered)
        {
            asked.push_back(q);
            answered(answer);
        };
    }

    // What the confirmations asked, and the answer the player gives.
    std::vector<ui::Question> asked;
    bool answer = true;

    juce::String current() { return proc.getSoundName(); }
    void setCurrent(const juce::String& name) { proc.setSoundName(name); }
    // Passes the names and current sound as they are at this moment. Item numbers refer to that
    // sorted list, so 100 can mean another sound after a save or a delete.
    void choose(int result) { button.handleMenuResult(result, ztpresets::soundNames(product), current()); }
    std::vector<Item> menu() { return items(ztpresets::Button::buildMenu(current(), ztpresets::soundNames(product))); }
};

TEST_F(ButtonTest, IsTheSuoniButton)
{
    EXPECT_EQ(button.getName(), "ZO-3100");
    EXPECT_EQ(button.getButtonText(), "SUONI");
    EXPECT_EQ(button.getTooltip(), "Salva il suono o richiama un suono salvato (vale in tutte le sessioni)");
    // The button was never added to the parent here: docking it to the selector did that.
    EXPECT_EQ(button.getParentComponent(), &parent);
}

TEST_F(ButtonTest, DocksAtTheRightEndOfItsHost)
{
    // The button takes 80 of the 230 pixels and a gap takes 6, leaving 144 for the selector. The
    // button starts at 1008 + 144 + 6 = 1158.
    EXPECT_EQ(programBox.getBounds(), juce::Rectangle<int>(1008, 20, 144, 28));
    EXPECT_EQ(button.getBounds(), juce::Rectangle<int>(1158, 20, 80, 28));
    EXPECT_TRUE(button.isVisible());

    struct Case
    {
        juce::Rectangle<int> host, hostAfter, buttonAfter;
    };
    // The button gets the width asked for, but at most half of the host: 100 gives 50, and 100 -
    // 50 - 6 leaves 44. A host 40 high gets a 32 high button centred 4 down. From a width of 12
    // the button takes 6 and the gap the rest, so the host keeps 0.
    const Case cases[] = {
        { { 10, 10, 100, 28 }, { 10, 10, 44, 28 }, { 60, 10, 50, 28 } },
        { { 0, 0, 230, 40 }, { 0, 0, 144, 40 }, { 150, 4, 80, 32 } }, // the button is at most 32 high
        { { 0, 0, 12, 20 }, { 0, 0, 0, 20 }, { 6, 0, 6, 20 } },       // too narrow to keep any width
    };
    for (const auto& c : cases)
    {
        programBox.setBounds(c.host); // the listener docks again
        EXPECT_EQ(programBox.getBounds(), c.hostAfter) << c.host.toString();
        EXPECT_EQ(button.getBounds(), c.buttonAfter) << c.host.toString();
    }

    // The button follows its host's visibility in both directions.
    programBox.setVisible(false);
    EXPECT_FALSE(button.isVisible());
    programBox.setVisible(true);
    EXPECT_TRUE(button.isVisible());
}

TEST_F(ButtonTest, MenuWithAnEmptyLibrary)
{
    const auto entries = menu();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_TRUE(entries[0].header);
    EXPECT_EQ(entries[0].text, "I miei suoni");
    EXPECT_EQ(entries[1].id, 1);
    EXPECT_EQ(entries[1].text, "Salva come nuovo suono...");
    EXPECT_TRUE(entries[2].separator);
    // The placeholder is disabled and carries a negative id, so it cannot be mistaken for an
    // action or a sound.
    EXPECT_EQ(entries[3].id, -1);
    EXPECT_EQ(entries[3].text, "Nessun suono salvato");
    EXPECT_FALSE(entries[3].enabled);
    EXPECT_TRUE(entries[4].separator);
    EXPECT_EQ(entries[5].id, 4);
    EXPECT_EQ(entries[5].text, "Apri la cartella dei suoni");
}

TEST_F(ButtonTest, MenuListsTheSoundsWithTheCurrentOneTicked)
{
    for (const juce::String name : { "Suono 10", "Suono 2" })
        ASSERT_TRUE(ztpresets::save(proc, product, name));

    // A current name that is not in the folder (deleted elsewhere): no overwrite, no delete.
    setCurrent("Perso");
    auto entries = menu();
    EXPECT_EQ(entries[0].text, "Suono: Perso");
    // Heading, save, separator, two sounds, separator, folder. A current sound that is in the list
    // adds overwrite and delete, which makes nine below and moves the sounds from index 3 to index
    // 5.
    ASSERT_EQ(entries.size(), 7u);
    EXPECT_EQ(entries[3].text, "Suono 2");
    // Numbers follow the displayed order and not the order of saving: "Suono 10" was saved first
    // but is listed second, as 101.
    EXPECT_EQ(entries[3].id, 100);
    EXPECT_EQ(entries[4].text, "Suono 10");
    EXPECT_EQ(entries[4].id, 101);
    EXPECT_FALSE(entries[3].ticked || entries[4].ticked);

    setCurrent("Suono 10");
    entries = menu();
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[0].text, "Suono: Suono 10");
    EXPECT_EQ(entries[2].id, 2);
    EXPECT_EQ(entries[2].text, "Sovrascrivi \"Suono 10\"");
    EXPECT_EQ(entries[3].id, 3);
    EXPECT_EQ(entries[3].text, "Elimina \"Suono 10\"");
    EXPECT_TRUE(entries[4].separator);
    EXPECT_FALSE(entries[5].ticked);
    EXPECT_TRUE(entries[6].ticked);
    EXPECT_TRUE(entries[6].enabled);
    EXPECT_TRUE(entries[7].separator);
    EXPECT_EQ(entries[8].id, 4);
}

// The prompt is a window of its own, so it needs a display.
struct NamePromptOnDisplay : ButtonTest
{
    // Skipping in SetUp also keeps the test body from running, so the tests on this fixture can
    // assume a display.
    void SetUp() override
    {
        if (!on_display::available())
            GTEST_SKIP() << "no display";
    }
};

TEST_F(NamePromptOnDisplay, SavesUnderTheLegalNameAndRefusesANameWithNothingUsable)
{
    button.askName("iniziale");
    auto* dialog = button.getNameDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "Salva suono");
    EXPECT_EQ(dialog->getTextEditorContents("name"), "iniziale");
    ASSERT_EQ(dialog->getNumButtons(), 2);
    // The text for a name that needs no change, kept for comparison with the text for "ab" further
    // down.
    const auto message = button.promptMessage("iniziale", {});
    EXPECT_TRUE(message.startsWith("Il suono viene salvato sul computer e lo richiami con SUONI")) << message;
    EXPECT_TRUE(message.contains(juce::String::fromUTF8("Se il nome esiste già, viene sostituito."))) << message;

    // SALVA with a blank name or one of dots only saves nothing: the prompt comes back, saying why.
    struct Refused
    {
        const char* typed;
        const char* problem;
    };
    for (const auto r :
         { Refused { "   ", "Scrivi un nome per il suono." }, Refused { "..", "Un nome di soli punti" } })
    {
        // The dialog is fetched anew each time, because the previous round ended one prompt and
        // brought up the next.
        button.getNameDialog()->getTextEditor("name")->setText(r.typed);
        button.getNameDialog()->exitModalState(1); // SALVA
        // Ending the modal state only posts the result. The button's reaction, including the
        // prompt's return, happens when the pending messages are delivered.
        zo::compat::dispatchPendingMessages();
        auto* again = button.getNameDialog();
        ASSERT_NE(again, nullptr) << r.typed;
        EXPECT_TRUE(again->isCurrentlyModal()) << r.typed;
        // The player's text comes back trimmed, so the three blanks return as an empty field while
        // the two dots stay to be corrected.
        EXPECT_EQ(again->getTextEditorContents("name"), juce::String(r.typed).trim());
        EXPECT_TRUE(button.getPromptText().contains(juce::String::fromUTF8(r.problem))) << button.getPromptText();
    }
    EXPECT_FALSE(folder.exists() && folder.getNumberOfChildFiles(juce::File::findFiles) > 0);

    // A name that is changed to become a file name: the prompt says what it will be, while typing.
    auto* field = button.getNameDialog()->getTextEditor("name");
    field->setText("  a/b ");
    // The editor reports a change of its text through a message, so the prompt is up to date only
    // after this.
    zo::compat::dispatchPendingMessages();
    EXPECT_TRUE(button.getPromptText().endsWith(juce::String::fromUTF8("\nSarà salvato come \"ab\".")))
        << button.getPromptText();
    EXPECT_EQ(button.promptMessage("ab", {}), message) << "a name kept as typed needs no word";

    // A colon in the typed name: the file and the current name take the legal form, the file
    // keeps what was typed.
    field->setText("  Pad: caldo ");
    button.getNameDialog()->exitModalState(1);
    zo::compat::dispatchPendingMessages();
    EXPECT_EQ(button.getNameDialog(), nullptr);
    EXPECT_EQ(current(), "Pad caldo");
    const auto root = juce::XmlDocument::parse(fileOf("Pad caldo"));
    ASSERT_NE(root, nullptr);
    // The original spelling survives inside the file, although the file name had to lose the
    // colon.
    EXPECT_EQ(root->getStringAttribute("name"), "Pad: caldo");
    const auto entries = menu();
    EXPECT_EQ(entries[2].text, "Sovrascrivi \"Pad caldo\"");
    EXPECT_TRUE(entries[5].ticked);

    // Annulla saves nothing, whatever the name.
    button.askName("");
    // Result 0 is the cancel button, passed straight to the handler.
    button.nameDialogFinished(0);
    EXPECT_FALSE(fileOf("Altro").exists());
    zo::compat::dispatchPendingMessages();
    EXPECT_EQ(button.getNameDialog(), nullptr);
}

TEST_F(NamePromptOnDisplay, OpensWithTheNameFieldFocusedSoTypingReplacesTheSuggestion)
{
    on_display::KeySender keys;
    ASSERT_TRUE(keys.isOpen());
    button.askName("iniziale");
    auto* dialog = button.getNameDialog();
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->getTextEditor("name");
    // False asks for focus on the field itself and not on one of its children.
    EXPECT_TRUE(field->hasKeyboardFocus(false));

    for (const char key : { 'a', 'b' })
    {
        keys.send(*dialog, (unsigned long) key, true);
        keys.send(*dialog, (unsigned long) key, false);
    }
    // The keys arrive through the window system at a time of its own, so the test polls for up to
    // 200 x 5 ms, one second, and stops as soon as the text is right.
    for (int i = 0; i < 200 && field->getText() != "ab"; ++i)
    {
        zo::compat::dispatchPendingMessages();
        juce::Thread::sleep(5);
    }
    // The suggestion is gone entirely: the first key replaced the selected text, and the second
    // was added after it.
    EXPECT_EQ(field->getText(), "ab");
    button.nameDialogFinished(0);
    zo::compat::dispatchPendingMessages();
}

TEST_F(ButtonTest, MenuActionsSaveOverwriteLoadAndDelete)
{
    bool loadedCalled = false;
    button.onSoundLoaded = [&] { loadedCalled = true; };

    setRaw("vol", 0.2f);
    ASSERT_TRUE(ztpresets::save(proc, product, "A"));
    setRaw("vol", 0.6f);
    ASSERT_TRUE(ztpresets::save(proc, product, "B"));

    // The sounds are listed as "A" and "B", so 100 is "A". Its vol of 0.2 differs from the 0.6 in
    // force, which shows that the load took effect.
    choose(100); // "A"
    EXPECT_EQ(current(), "A");
    EXPECT_NEAR(proc.v("vol"), 0.2f, 1e-6f);
    EXPECT_TRUE(loadedCalled);

    setRaw("vol", 0.45f);
    choose(ztpresets::Button::overwriteItem);
    EXPECT_EQ(current(), "A");
    // Moves away from the value just saved, so the 0.45 read after the reload must come from the
    // overwritten file.
    setRaw("vol", 0.9f);
    choose(100);
    EXPECT_NEAR(proc.v("vol"), 0.45f, 1e-6f);

    choose(ztpresets::Button::deleteItem);
    EXPECT_EQ(current(), "");
    EXPECT_FALSE(fileOf("A").exists());
    EXPECT_EQ(ztpresets::soundNames(product), juce::StringArray("B"));

    // Out-of-range results and a dismissed menu do nothing.
    loadedCalled = false;
    // Only "B" is left, as 100, so 101 is one past the end and 99 one before the start. 0 is a
    // dismissed menu, -1 the placeholder, and 5 lies between the actions and the sounds.
    for (int result : { 0, -1, 99, 101, 5 })
        choose(result);
    EXPECT_FALSE(loadedCalled);
    EXPECT_EQ(current(), "");
}

TEST_F(ButtonTest, TheCurrentSoundIsForgottenOnceTheSoundIsAnotherOne)
{
    const auto factoryState = state();
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    // The second case shows that forgetting does not depend on the program number changing. The
    // third runs on another thread and is joined before the check, so the name has to be cleared
    // by the call itself and not by a later message.
    const Case cases[] = {
        { "a program chosen in the selector", [&] { proc.setCurrentProgram(1); } },
        { "the same program chosen again", [&] { proc.setCurrentProgram(proc.getCurrentProgram()); } },
        { "a program change on the audio thread", [&] { std::thread([&] { proc.setCurrentProgram(2); }).join(); } },
        { "a state restored by the host",
          [&] { proc.setStateInformation(factoryState.getData(), (int) factoryState.getSize()); } },
    };
    setRaw("vol", 0.3f);
    ASSERT_TRUE(ztpresets::save(proc, product, "ab"));
    const auto saved = fileOf("ab").loadFileAsString();
    for (const auto& c : cases)
    {
        // Loads the sound again for each case, because the change before it has cleared the name.
        choose(100); // "ab"
        ASSERT_EQ(current(), "ab");
        c.change();
        EXPECT_EQ(current(), "") << c.what;
        const auto entries = menu();
        EXPECT_EQ(entries[0].text, "I miei suoni") << c.what;
        for (const auto& entry : entries)
        {
            // An overwrite item left in the menu would replace the saved sound with an unrelated
            // one.
            EXPECT_NE(entry.id, (int) ztpresets::Button::overwriteItem) << c.what;
            EXPECT_FALSE(entry.ticked) << c.what;
        }
    }
    EXPECT_EQ(fileOf("ab").loadFileAsString(), saved) << "nothing overwrote the saved sound";

    // A state that is not this instrument's changes nothing, so the sound is still "ab".
    choose(100);
    const char junk[] = "not a state";
    proc.setStateInformation(junk, (int) sizeof(junk));
    EXPECT_EQ(current(), "ab");
}

TEST_F(ButtonTest, OverwriteAndDeleteAskFirstNamingTheSound)
{
    setRaw("vol", 0.2f);
    ASSERT_TRUE(ztpresets::save(proc, product, "ab"));
    const auto saved = fileOf("ab").loadFileAsString();
    choose(100);
    // Makes the sound differ from the saved file, so the files can show whether an overwrite took
    // place.
    setRaw("vol", 0.7f);

    answer = false;
    choose(ztpresets::Button::overwriteItem);
    choose(ztpresets::Button::deleteItem);
    // Both questions were put even though the first was declined, and they are recorded in the
    // order of the choices.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].title, "Sovrascrivi suono");
    EXPECT_EQ(asked[0].confirm, "SOVRASCRIVI");
    EXPECT_TRUE(asked[0].message.contains("\"ab\"")) << asked[0].message;
    EXPECT_EQ(asked[1].title, "Elimina suono");
    EXPECT_EQ(asked[1].confirm, "ELIMINA");
    EXPECT_TRUE(asked[1].message.contains("\"ab\"")) << asked[1].message;
    EXPECT_EQ(fileOf("ab").loadFileAsString(), saved) << "Annulla keeps the saved sound";
    EXPECT_EQ(current(), "ab");

    answer = true;
    choose(ztpresets::Button::overwriteItem);
    EXPECT_NE(fileOf("ab").loadFileAsString(), saved);
    choose(ztpresets::Button::deleteItem);
    EXPECT_FALSE(fileOf("ab").exists());
    EXPECT_EQ(current(), "");
}

TEST_F(ButtonTest, DeleteClearsTheCurrentNameAlsoWhenTheFileIsGone)
{
    ASSERT_TRUE(ztpresets::save(proc, product, "Via"));
    setCurrent("Via");
    // Taken before the file disappears, which reproduces a menu that was already open when the
    // sound was removed elsewhere. The handler is then called directly, since choose would list
    // the folder again.
    const auto names = ztpresets::soundNames(product);
    ASSERT_TRUE(fileOf("Via").deleteFile());
    button.handleMenuResult(ztpresets::Button::deleteItem, names, "Via");
    EXPECT_EQ(current(), "");
}

TEST_F(ButtonTest, DeletedSoundGoesToTheStandardTrashWithAnInfoEntry)
{
    // This home has no trash folder at all.
    const auto trash = ztpresets::homeTrashFolder();
    ASSERT_FALSE(trash.exists());
    ASSERT_TRUE(ztpresets::save(proc, product, "Pad caldo"));
    const auto original = fileOf("Pad caldo");
    const auto content = original.loadFileAsString();

    // The second round deletes another sound of the same name, which must not replace the first
    // one in the trash.
    for (int round = 0; round < 2; ++round)
    {
        if (round == 1)
        {
            ASSERT_TRUE(ztpresets::save(proc, product, "Pad caldo")); // the same name deleted again
        }
        // Deleting acts on the current sound, and the round before has cleared that name.
        setCurrent("Pad caldo");
        choose(ztpresets::Button::deleteItem);
        EXPECT_FALSE(original.exists());
        EXPECT_TRUE(ztpresets::soundNames(product).isEmpty());
    }

    const auto files = trash.getChildFile("files").findChildFiles(juce::File::findFiles, false);
    ASSERT_EQ(files.size(), 2);
    for (const auto& trashed : files)
    {
        EXPECT_EQ(trashed.loadFileAsString(), content);
        // Each trashed file has its own entry, named after the file's name in the trash. The
        // second one therefore has a different entry name, but the same original path inside.
        const auto info = trash.getChildFile("info").getChildFile(trashed.getFileName() + ".trashinfo");
        ASSERT_TRUE(info.existsAsFile()) << trashed.getFileName();
        const auto text = info.loadFileAsString();
        EXPECT_FALSE(text.containsChar('\r'));
        juce::StringArray lines;
        lines.addLines(text);
        EXPECT_EQ(lines[0], "[Trash Info]");
        EXPECT_EQ(lines[1], "Path=" + original.getFullPathName().replace(" ", "%20"));
        // Compared only as far as the day, so the seconds that pass during the test do not matter.
        EXPECT_TRUE(lines[2].startsWith("DeletionDate=" + juce::Time::getCurrentTime().formatted("%Y-%m-%dT")));
    }
}

TEST_F(ButtonTest, OpenFolderCreatesItAndHandsThePathOverWithoutAShell)
{
    // A stand-in opener on PATH that records the arguments it was given, one per line.
    const auto bin = home.path().getChildFile("bin");
    ASSERT_TRUE(bin.createDirectory());
    const auto record = home.path().getChildFile("opened.txt");
    const auto opener = bin.getChildFile("xdg-open");
    // (Written whole, then renamed, so the test never reads it half written.)
    const auto recordPath = record.getFullPathName();
    // Unix line endings are asked for explicitly, because a carriage return after "/bin/sh" would
    // become part of the interpreter's name and the script would not start.
    ASSERT_TRUE(opener.replaceWithText("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + recordPath
                                           + ".part\"\nmv \"" + recordPath + ".part\" \"" + recordPath + "\"\n",
                                       false, false, "\n"));
    ASSERT_TRUE(opener.setExecutePermission(true));
    const auto path = juce::SystemStats::getEnvironmentVariable("PATH", {});
    ::setenv("PATH", (bin.getFullPathName() + ":" + path).toRawUTF8(), 1);

    // A home folder whose name a shell would act on.
    const auto oddHome = home.path().getChildFile("a b;touch rotto$(echo x)'\"");
    ASSERT_TRUE(oddHome.createDirectory());
    ::setenv("HOME", oddHome.getFullPathName().toRawUTF8(), 1);
    const auto oddFolder = ztpresets::folderFor(product);
    // The command is a list of two arguments, so the path stays one piece whatever characters it
    // contains.
    EXPECT_EQ(ztpresets::folderOpenerCommand(oddFolder), juce::StringArray("xdg-open", oddFolder.getFullPathName()));

    choose(ztpresets::Button::openFolderItem);
    // The opener runs as a separate process, so the test waits for its record for up to 1000 x 10
    // ms, ten seconds.
    for (int i = 0; i < 1000 && !record.existsAsFile(); ++i)
        juce::Thread::sleep(10);
    ::setenv("HOME", home.path().getFullPathName().toRawUTF8(), 1);
    ::setenv("PATH", path.toRawUTF8(), 1);

    // HOME and PATH are restored before this point, so an ASSERT that ends the test early cannot
    // leave them changed.
    EXPECT_TRUE(oddFolder.isDirectory());
    ASSERT_TRUE(record.existsAsFile());
    // One line means one argument: a path split at its space would have given two.
    EXPECT_EQ(record.loadFileAsString(), oddFolder.getFullPathName() + "\n");
    EXPECT_FALSE(home.path().getChildFile("rotto").exists());
    // A shell running the text after the semicolon would have expanded $(echo x) and created
    // "rottox" in the working directory.
    EXPECT_FALSE(juce::File::getCurrentWorkingDirectory().getChildFile("rottox").exists());
}

//==============================================================================
TEST(SoundLibraryNames, AProcessorMadeWhereAnotherWasStartsWithoutAName)
{
    TemporaryHome home;
    // Fixed, suitably aligned storage, so that two processors can be built one after the other at
    // exactly the same address.
    alignas(ZTProcessor) static unsigned char storage[sizeof(ZTProcessor)];
    auto* first = new (storage) ZTProcessor();
    first->setSoundName("Pad");
    // Objects built with placement new are ended by calling the destructor, since the storage
    // itself is not to be freed.
    first->~ZTProcessor();
    auto* second = new (storage) ZTProcessor();
    // Without the same address the test would prove nothing: a name remembered by the processor's
    // address would then not be found anyway.
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    EXPECT_EQ(second->getSoundName(), "");
    second->~ZTProcessor();
}

} // namespace

/*
 * Tests the MIDI learn menus without showing them. A menu is built from the processor's current
 * state and flattened into plain lines to check what the player would read; a choice is simulated
 * by passing its item id to applyLearnMenuResult or applyControllerMenuResult, which act on the
 * processor and return the message to show. The effects are then read from the controller table:
 * the armed parameter in learnTarget, the length of a running quick map, and the parameter stored
 * under a controller. The texts are compared word for word, so a change of wording has to be made
 * here too.
 */
#include "mapping/MappingFixture.h"
#include "mapping/MappingFile.h"
#include "support/FileSizeLimit.h"
#include "ui/LearnMenus.h"

namespace
{

using namespace ui::learn;

// One menu line as a player sees it.
struct Line
{
    int id;
    juce::String text;
    bool enabled, header, separator;
};

// Copies the fields out of the menu, so the lines stay valid after a temporary menu is gone.
// Submenus are not entered.
std::vector<Line> linesOf(const juce::PopupMenu& menu)
{
    std::vector<Line> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back({ item.itemID, item.text, item.isEnabled, item.isSectionHeader, item.isSeparator });
    }
    return lines;
}

// Headers and separators are skipped, so an id they happen to carry cannot be mistaken for a
// choice. The pointer refers into the vector passed in and is good only as long as that vector
// lives; callers that pass a temporary use it within the same expression.
const Line* findItem(const std::vector<Line>& lines, int id)
{
    for (const auto& line : lines)
        if (!line.header && !line.separator && line.id == id)
            return &line;
    return nullptr;
}

struct LearnMenuTest : MappingFixture
{
    // Arming comes first: the controller message that follows is what assigns that controller to
    // the armed parameter. Channels count from 1.
    void learn(const char* id, int controller, int channel = 1)
    {
        proc.armLearn(index(id));
        sendCC(controller, 10, channel);
    }

    // The time is an argument rather than read from a clock, so a test can step to the exact
    // moment a message expires.
    juce::String status(juce::uint32 now = 0, const juce::String& flash = {}, juce::uint32 until = 0)
    {
        return statusText(proc, table().learnTarget.load(), now, flash, until);
    }
};

TEST_F(LearnMenuTest, LearnMenuOfAnUnmappedParameter)
{
    const auto lines = linesOf(buildLearnMenu(proc, index("fc")));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_TRUE(lines[0].header);
    EXPECT_EQ(lines[0].text, "Cutoff");
    EXPECT_EQ(lines[1].id, toggleLearn);
    EXPECT_EQ(lines[1].text, "MIDI Learn: muovi un controllo del tuo controller");
    EXPECT_EQ(lines[2].id, removeAssignment);
    EXPECT_EQ(lines[2].text, "Nessuna assegnazione");
    EXPECT_FALSE(lines[2].enabled);
    EXPECT_TRUE(lines[3].separator);

    // The ids are written as numbers here, which also pins the values behind the named constants
    // used elsewhere.
    const std::pair<int, const char*> tail[] = { { 3, "Salva assegnazioni come predefinite" },
                                                 { 4, "Carica assegnazioni predefinite" },
                                                 { 5, "Cancella tutte le assegnazioni" } };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(lines[4 + i].id, tail[i].first);
        EXPECT_EQ(lines[4 + i].text, tail[i].second);
        EXPECT_TRUE(lines[4 + i].enabled);
    }
}

TEST_F(LearnMenuTest, LearnMenuNamesTheFirstAssignmentInKeyOrder)
{
    // A key is (channel - 1) * 128 + controller, which makes this one 276.
    learn("fc", 20, 3); // key 2 * 128 + 20
    learn("peak", 1);
    // A second key for the same parameter, lower in key order, as a loaded map may hold it.
    table().ccMap[74].store(index("fc"));

    // Both 74 and 276 now hold the cutoff. The menu names the lower key, 74, although it was
    // stored last.
    auto lines = linesOf(buildLearnMenu(proc, index("fc")));
    const auto* remove = findItem(lines, removeAssignment);
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->text, "Rimuovi assegnazione (CC 74, canale 1)");
    EXPECT_TRUE(remove->enabled);

    EXPECT_EQ(applyLearnMenuResult(proc, index("fc"), false, removeAssignment), "");
    EXPECT_EQ(keysOf("fc"), 0) << "every entry holding the parameter goes";
    // Removal goes by parameter, so another parameter's assignment has to survive it.
    EXPECT_EQ(mappedAt(1, 1), "peak");
}

TEST_F(LearnMenuTest, ChoosingLearnTwiceArmsThenCancels)
{
    const int p = index("peak");
    EXPECT_EQ(applyLearnMenuResult(proc, p, false, toggleLearn), "");
    EXPECT_EQ(table().learnTarget.load(), p);
    EXPECT_EQ(findItem(linesOf(buildLearnMenu(proc, p)), toggleLearn)->text, "Annulla MIDI Learn");
    // Another control's menu still offers to learn for that control.
    EXPECT_EQ(findItem(linesOf(buildLearnMenu(proc, index("fc"))), toggleLearn)->text,
              "MIDI Learn: muovi un controllo del tuo controller");

    // With the flag false the choice armed the parameter; with true the same item cancels, and
    // learnTarget returns to -1, meaning nothing is armed.
    EXPECT_EQ(applyLearnMenuResult(proc, p, true, toggleLearn), "");
    EXPECT_EQ(table().learnTarget.load(), -1);
}

TEST_F(LearnMenuTest, DismissingAMenuChangesNothing)
{
    learn("fc", 74);
    // An unchanged generation at the end shows that the map was not touched, not merely that it
    // looks the same.
    const int generation = table().mapGeneration.load();
    bool running = false;
    EXPECT_EQ(applyLearnMenuResult(proc, index("fc"), false, 0), "");
    // JUCE reports 0 for a menu closed without a choice; 7 and 8 must be just as harmless in this
    // menu.
    for (int result : { 0, 7, 8 })
        EXPECT_EQ(applyControllerMenuResult(proc, result, running), "");
    EXPECT_EQ(table().mapGeneration.load(), generation);
    EXPECT_EQ(table().learnTarget.load(), -1);
    EXPECT_EQ(mappedAt(1, 74), "fc");
}

TEST_F(LearnMenuTest, ControllerMenuWhenIdleAndWhileAQuickMapRuns)
{
    auto idle = linesOf(buildControllerMenu(proc));
    ASSERT_FALSE(idle.empty());
    EXPECT_TRUE(idle[0].header);
    EXPECT_EQ(idle[0].text, "MAPPA RAPIDA: gira i controlli uno dopo l'altro");
    EXPECT_EQ(findItem(idle, stopQuickMap), nullptr);
    EXPECT_TRUE(findItem(idle, quickMapKnobs)->enabled);
    EXPECT_TRUE(findItem(idle, quickMapFaders)->enabled);
    EXPECT_EQ(findItem(idle, quickMapKnobs)->text, "8 manopole: Cutoff, Peak, Attack, Release, Freq 1-3, Calore");
    EXPECT_EQ(findItem(idle, quickMapFaders)->text, "8 fader: Peak 1-3, Sustain, EG Int, Ensemble, Sala, Volume");
    EXPECT_EQ(findItem(idle, generalMidiMap)->text,
              "CC General MIDI: 74 Cutoff, 71 Peak, 73 Attack, 72 Release, 75 Decay, 1 Wheel, 64 Hold");
    bool sawStandardHeader = false;
    for (const auto& line : idle)
        sawStandardHeader = sawStandardHeader || (line.header && line.text == "MAPPA STANDARD (canale 1)");
    EXPECT_TRUE(sawStandardHeader);
    for (int id : { 4, 5, 6 })
        EXPECT_TRUE(findItem(idle, id)->enabled) << id;

    bool running = false;
    // Starting the quick map arms its first parameter at once, so the table already waits for a
    // controller when the menu is built again.
    EXPECT_EQ(applyControllerMenuResult(proc, quickMapKnobs, running), "");
    EXPECT_EQ(table().quickMapLength.load(), 8);
    EXPECT_EQ(table().learnTarget.load(), index("fc"));

    // The menu reflects the state at the moment it is built, so it has to be rebuilt to show the
    // running quick map. Both quick map items are then disabled, and stopping takes the first
    // line.
    auto busy = linesOf(buildControllerMenu(proc));
    EXPECT_EQ(busy[0].id, stopQuickMap);
    EXPECT_EQ(busy[0].text, "Interrompi la mappa rapida");
    EXPECT_TRUE(busy[0].enabled);
    EXPECT_FALSE(findItem(busy, quickMapKnobs)->enabled);
    EXPECT_FALSE(findItem(busy, quickMapFaders)->enabled);
    EXPECT_TRUE(findItem(busy, generalMidiMap)->enabled);
}

TEST_F(LearnMenuTest, ControllerMenuActions)
{
    // Passed by reference: the stop choice below has to clear it.
    bool running = true;
    EXPECT_EQ(applyControllerMenuResult(proc, quickMapFaders, running), "");
    EXPECT_EQ(table().learnTarget.load(), index("r1l"));
    EXPECT_EQ(applyControllerMenuResult(proc, stopQuickMap, running), "Mappa rapida interrotta");
    EXPECT_FALSE(running) << "no completion message may follow an interrupted quick map";
    EXPECT_EQ(table().quickMapLength.load(), 0);
    EXPECT_EQ(table().learnTarget.load(), -1);

    EXPECT_EQ(applyControllerMenuResult(proc, generalMidiMap, running), "Mappa General MIDI applicata sul canale 1");
    EXPECT_EQ(mappedAt(1, 74), "fc");
    EXPECT_EQ(mappedAt(1, 64), "hold");

    EXPECT_EQ(applyControllerMenuResult(proc, controllerClearAssignments, running), "Tutte le assegnazioni cancellate");
    EXPECT_EQ(mappedAt(1, 74), "");
    learn("vol", 7);
    EXPECT_EQ(applyLearnMenuResult(proc, index("vol"), false, clearAssignments), "Tutte le assegnazioni cancellate");
    EXPECT_EQ(mappedAt(1, 7), "");
}

TEST_F(LearnMenuTest, SavingAndLoadingTheDefaultMappingsFromEitherMenu)
{
    bool running = false;
    // Nothing has been saved yet, so loading must report that from either menu.
    EXPECT_EQ(applyControllerMenuResult(proc, controllerLoadDefaults, running),
              "Nessuna assegnazione predefinita salvata");
    EXPECT_EQ(applyLearnMenuResult(proc, 0, false, loadDefaults), "Nessuna assegnazione predefinita salvata");

    learn("fc", 21);
    EXPECT_EQ(applyLearnMenuResult(proc, index("fc"), false, saveDefaults),
              "Assegnazioni salvate: valgono per ogni nuova istanza");
    ASSERT_TRUE(zt::defaultMappingFile().existsAsFile());
    // Guards the real user's settings: the file must lie inside the fixture's own home folder.
    EXPECT_TRUE(zt::defaultMappingFile().isAChildOf(home.path()));

    // Emptying the table first proves that the assignment found afterwards came from the file.
    proc.clearMappings();
    EXPECT_EQ(applyControllerMenuResult(proc, controllerLoadDefaults, running), "Assegnazioni predefinite caricate");
    EXPECT_EQ(mappedAt(1, 21), "fc");

    learn("peak", 22);
    EXPECT_EQ(applyControllerMenuResult(proc, controllerSaveDefaults, running),
              "Assegnazioni salvate: valgono per ogni nuova istanza");
    proc.clearMappings();
    EXPECT_EQ(applyLearnMenuResult(proc, 0, false, loadDefaults), "Assegnazioni predefinite caricate");
    EXPECT_EQ(mappedAt(1, 22), "peak");
}

TEST_F(LearnMenuTest, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    learn("fc", 21);
    ASSERT_TRUE(proc.saveDefaultMappings());
    const auto file = zt::defaultMappingFile();
    const auto before = file.loadFileAsString();

    // The save must need more room than the limit below allows: the old file's length plus 16.
    // With a map of the old size the write would fit and nothing would fail.
    proc.applyGeneralMidiMap(); // a larger map than the old file
    juce::String message;
    {
        // The limit is lifted at the end of this scope, before the files are examined and results
        // are reported.
        FileSizeLimit limit((rlim_t) before.length() + 16);
        message = applyLearnMenuResult(proc, index("fc"), false, saveDefaults);
    }
    EXPECT_EQ(message, "Impossibile salvare le assegnazioni");
    EXPECT_EQ(file.loadFileAsString(), before);
    EXPECT_EQ(file.getParentDirectory().findChildFiles(juce::File::findFiles, false).size(), 1)
        << "no temporary file is left behind";
    EXPECT_EQ(mappedAt(1, 74), "fc") << "the table itself is unchanged";
}

// The last argument is a key, or -1 for no controller. 15 * 128 + 119 = 2039 splits back into 2039
// / 128 = 15, shown as channel 16, and the remainder 119.
TEST_F(LearnMenuTest, TooltipsNameTheParameterAndItsController)
{
    EXPECT_EQ(tooltipFor(proc, index("fc"), -1), "Cutoff  |  clic destro: MIDI Learn");
    EXPECT_EQ(tooltipFor(proc, index("fc"), 74), "Cutoff  |  CC 74, canale 1");
    EXPECT_EQ(tooltipFor(proc, index("peak"), 15 * 128 + 119), "Peak  |  CC 119, canale 16");
}

TEST_F(LearnMenuTest, StatusLineForLearnQuickMapAndMessages)
{
    EXPECT_EQ(status(), "");
    EXPECT_EQ(status(100, "Mappa rapida interrotta", 3100), "Mappa rapida interrotta");
    // The end time is exclusive: at 3100 the message is already gone.
    EXPECT_EQ(status(3100, "Mappa rapida interrotta", 3100), "") << "three seconds have passed";

    proc.armLearn(index("peak"));
    EXPECT_EQ(status(), "MIDI LEARN  PEAK: muovi un controllo");
    EXPECT_EQ(status(100, "Tutte le assegnazioni cancellate", 3100), "MIDI LEARN  PEAK: muovi un controllo")
        << "the prompt takes precedence over a message";
    proc.cancelLearn();

    proc.startSequence(zt::ControllerTable::quickMapKnobs());
    const char* const ordinals[] = { "il primo",  "il secondo", "il terzo",   "il quarto",
                                     "il quinto", "il sesto",   "il settimo", "l'ottavo" };
    const auto& ids = zt::ControllerTable::quickMapKnobs();
    // Each controller message assigns the current parameter and moves on to the next, so the
    // prompt has to be read before sending. Step 0 expects 1/8 and "il primo"; a different
    // controller, 20 to 27, is used at each step. After the eighth the sequence ends by itself and
    // the line is empty.
    for (int step = 0; step < 8; ++step)
    {
        const auto name = parameterName(proc, index(ids[step].toRawUTF8()), 40).toUpperCase();
        EXPECT_EQ(status(),
                  "MAPPA RAPIDA " + juce::String(step + 1) + "/8  " + name + ": gira " + ordinals[step] + " controllo");
        sendCC(20 + step, 64);
    }
    EXPECT_EQ(table().learnTarget.load(), -1);
    EXPECT_EQ(status(), "");
}

} // namespace

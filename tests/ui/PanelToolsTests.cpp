/*
 * Drives the editor as a player would, by calling mouse handlers, key handlers and button
 * callbacks directly, then checks parameters, status texts and the undo history. The first fixture
 * records popup menus with their callbacks instead of showing them, so a test picks an item by
 * calling the latest callback with its number, and file requests are answered at once. Periodic
 * display work does not happen by itself here: a test calls refreshNow before it reads a text that
 * depends on it. The second fixture adds a private home folder, for tests that save and load user
 * sounds.
 */
#include "EditorFixture.h"

#include "plugin/TemperamentFiles.h"
#include "temperament/ScalaFile.h"
#include "ui/TemperamentTitle.h"

#include <cmath>

namespace
{

namespace tm = zt::temperament;

// The editor with its menus and file choices captured, so a test chooses for the player.
struct PanelTools : EditorFixture
{
    // Menus in the order they were shown, each with the callback that takes the chosen item id.
    // Entries are kept for the whole test, so back() is the latest menu.
    std::vector<std::pair<juce::PopupMenu, std::function<void(int)>>> menus;
    // The answer to the next file request. It has to be set before an import or export item is
    // chosen, because the asker replies within the same call.
    juce::File nextFile;
    // The random part of the name keeps test runs going on at the same time out of each other's
    // files.
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("zo3100-tools-test-" + juce::Uuid().toString());

    PanelTools()
    {
        folder.createDirectory();
        // Nothing is displayed and no item is chosen here: the callback is kept until the test
        // calls it, so the test can inspect the menu first.
        panel().setMenuPresenter(
            [this](const juce::PopupMenu& menu, const juce::PopupMenu::Options&, std::function<void(int)> chosen)
            { menus.emplace_back(menu, std::move(chosen)); });
        // The bool is ignored, so importing and exporting are both answered with nextFile.
        panel().getTemperamentTitle().setFileAsker([this](bool, std::function<void(const juce::File&)> chosen)
                                                   { chosen(nextFile); });
    }
    ~PanelTools() override { folder.deleteRecursively(); }

    ui::EditHistory& history() { return panel().getHistory(); }
    // The value is in the parameter's own units, not normalised: the bass gain reads -6.0 for -6
    // dB. The id must exist, since the pointer is used unchecked.
    float raw(const juce::String& id) { return proc.apvts.getRawParameterValue(id)->load(); }
    // Refreshes before reading, so that the label shows the outcome of the action just taken.
    juce::String status()
    {
        panel().refreshNow();
        return panel().getLearnLabel().getText();
    }

    // Builds one event for calling a component's handlers directly. The press position is given as
    // the component's centre whatever `at` is, so a gesture has to start at the centre for its
    // distances to come out right. It counts as a single click.
    juce::MouseEvent mouseAt(juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return {
            juce::Desktop::getInstance().getMainMouseSource(), at,  mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
            c.getLocalBounds().getCentre().toFloat(),          now, 1,    false
        };
    }

    // A knob turned by the mouse: pressed, dragged up by `pixels`, released.
    void drag(const juce::String& id, float pixels)
    {
        auto& knob = *controlFor(id);
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        knob.mouseDown(mouseAt(knob, centre, left));
        // Four equal steps upwards, negative because y grows downwards: 60 pixels gives offsets of
        // -15, -30, -45 and -60. Several steps are needed to show that one gesture makes one undo
        // step.
        for (int step = 1; step <= 4; ++step)
            knob.mouseDrag(mouseAt(knob, centre.translated(0.0f, -pixels * (float) step / 4.0f), left));
        knob.mouseUp(mouseAt(knob, centre.translated(0.0f, -pixels), {}));
    }

    // Opens a new menu for each choice, so the callback belongs to the title's present state. The
    // ASSERT leaves only this helper, not the test that called it.
    void chooseTemperament(int item)
    {
        panel().getTemperamentTitle().showMenu();
        ASSERT_FALSE(menus.empty());
        menus.back().second(item);
    }

    // Reads the tuning back from the parameters, so comparisons see what the processor holds and
    // not what the menu meant to set.
    tm::Cents trims() { return zt::trimTuning(proc.apvts); }
};

TEST_F(PanelTools, AKnobGestureIsOneStepThatUndoAndRedoTakeBackAndDoAgain)
{
    EXPECT_FALSE(panel().getUndoButton().isEnabled()) << "nothing to undo yet";
    EXPECT_FALSE(panel().getRedoButton().isEnabled());
    const float before = raw("fc");
    drag("fc", 60.0f);
    const float after = raw("fc");
    // The margin matters: had the knob not moved, the comparison after the undo would hold without
    // anything being undone.
    ASSERT_GT(after, before + 0.1f);

    EXPECT_TRUE(panel().getUndoButton().isEnabled());
    EXPECT_EQ(panel().getUndoButton().getTooltip(), "Annulla: Cutoff (Ctrl+Z)");
    // The callback is called directly, so the effect is complete when it returns and no message
    // loop has to run.
    panel().getUndoButton().onClick();
    EXPECT_FLOAT_EQ(raw("fc"), before) << "four drag steps were one gesture, so one undo";
    EXPECT_FALSE(history().canUndo());
    EXPECT_EQ(status(), "Annullato: Cutoff");
    EXPECT_TRUE(panel().getRedoButton().isEnabled());
    panel().getRedoButton().onClick();
    EXPECT_FLOAT_EQ(raw("fc"), after);
}

TEST_F(PanelTools, KeysUndoAndRedoWhileThePanelHasTheFocus)
{
    auto& box = *dynamic_cast<juce::ComboBox*>(controlFor("wave"));
    // Item ids start at 1 and parameter values at 0, so id 3 becomes value 2. The synchronous
    // notification sets the parameter before the next line reads it.
    box.setSelectedId(3, juce::sendNotificationSync); // a choice, as the box's menu makes it
    ASSERT_EQ(proc.vi("wave"), 2);
    auto& hold = *dynamic_cast<juce::Button*>(controlFor("hold"));
    hold.setToggleState(true, juce::sendNotificationSync);
    ASSERT_TRUE(proc.isOn("hold"));

    const int command = juce::ModifierKeys::commandModifier;
    const int shift = juce::ModifierKeys::shiftModifier;
    // The history now holds the wave change and then the hold change. Undo takes the latest first,
    // so hold goes off before wave returns from 2 to 1, and the two redos below replay them in the
    // original order.
    EXPECT_TRUE(panel().keyPressed(juce::KeyPress('z', command, 0)));
    EXPECT_FALSE(proc.isOn("hold"));
    EXPECT_TRUE(panel().keyPressed(juce::KeyPress('z', command, 0)));
    EXPECT_EQ(proc.vi("wave"), 1);
    EXPECT_TRUE(panel().keyPressed(juce::KeyPress('z', command | shift, 0)));
    EXPECT_EQ(proc.vi("wave"), 2);
    EXPECT_TRUE(panel().keyPressed(juce::KeyPress('y', command, 0)));
    EXPECT_TRUE(proc.isOn("hold"));
    // The return value tells whether the key was used. A plain z must come back as false so that
    // it stays free for other listeners.
    EXPECT_FALSE(panel().keyPressed(juce::KeyPress('z', 0, 0))) << "a plain z is not a command";
}

// Three routes that change parameters without the player touching the panel. One check at the end
// covers them all, since a step from any of them would make canUndo true.
TEST_F(PanelTools, AutomationMidiAndHostProgramsNeverEnterTheHistory)
{
    set("fc", 0.2f); // the host's automation
    proc.armLearn(proc.controllerTable.indexOf("peak"));
    juce::MidiBuffer midi;
    // Both events lie inside the 64-sample block, at samples 0 and 1. The first meets the armed
    // learn, and the second sends a different value from the same controller.
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 21, 64), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 21, 100), 1);
    juce::AudioBuffer<float> buffer(2, 64);
    proc.processBlock(buffer, midi);
    proc.setCurrentProgram(5); // the host's program list
    EXPECT_FALSE(history().canUndo());
}

TEST_F(PanelTools, AProgramChosenOnThePanelIsOneStepAndAHostRestoreClearsTheHistory)
{
    // The state before any change, kept for the host restore further down.
    juce::MemoryBlock plain;
    proc.getStateInformation(plain);
    // An item's id is its program number plus one, so this picks program 19.
    panel().getProgramBox().setSelectedId(1 + 19, juce::sendNotificationSync); // "Divisori nudi"
    ASSERT_EQ(proc.vi("wave"), 2);
    EXPECT_EQ(history().undoDescription(), "Programma Divisori nudi");
    ASSERT_TRUE(history().undo());
    EXPECT_EQ(proc.vi("wave"), 1);
    EXPECT_FLOAT_EQ(raw("fc"), 0.5f);

    // Puts a fresh step on the history, so that the restore has something to clear.
    drag("fc", 40.0f);
    ASSERT_TRUE(history().canUndo());
    proc.setStateInformation(plain.getData(), (int) plain.getSize());
    panel().refreshNow();
    EXPECT_FALSE(panel().getUndoButton().isEnabled()) << "dimmed at the next refresh";
    EXPECT_FALSE(history().canUndo()) << "the steps before a restore no longer describe the sound";
    EXPECT_FALSE(history().canRedo());
}

TEST_F(PanelTools, KeepsAtLeastAHundredSteps)
{
    auto& box = *dynamic_cast<juce::ComboBox*>(controlFor("arpRate"));
    const int start = proc.vi("arpRate");
    // Alternates between the two values after the start, so every pass is a real change and none
    // lands on the start. The remainder wraps at ten items: from start 9 the values are 0 and 1,
    // which are ids 1 and 2.
    for (int i = 0; i < 150; ++i)
        box.setSelectedId(1 + (start + 1 + i % 2) % 10, juce::sendNotificationSync);
    int undone = 0;
    // undo returns false once nothing is left, which ends the loop. Reaching 150 also shows that
    // no two choices were merged and none was dropped.
    while (history().undo())
        ++undone;
    EXPECT_EQ(undone, 150);
    EXPECT_EQ(proc.vi("arpRate"), start);
}

TEST_F(PanelTools, ABCompareKeepsTwoVersionsAndCopiesOneIntoTheOther)
{
    using Slot = zt::CompareSlots::Slot;
    // These references belong to the present editor. After it is replaced near the end of the
    // test, the buttons have to be fetched again through panel().
    auto& a = panel().getSlotButton(Slot::a);
    auto& b = panel().getSlotButton(Slot::b);
    EXPECT_TRUE(a.getToggleState());
    set("fc", 0.3f);
    // Learns one controller assignment before the slots are used. Its text form is compared after
    // the switches, to show that they leave assignments alone.
    proc.armLearn(proc.controllerTable.indexOf("peak"));
    proc.controllerTable.handleController(0, 21, 64);
    const auto mappings = proc.mappingsToTree().toXmlString();

    b.onClick(); // B starts as the sound playing
    EXPECT_TRUE(b.getToggleState());
    EXPECT_FALSE(a.getToggleState());
    EXPECT_FLOAT_EQ(raw("fc"), 0.3f);
    set("fc", 0.8f);
    set("vol", 0.2f);
    a.onClick();
    EXPECT_FLOAT_EQ(raw("fc"), 0.3f);
    // vol was not touched while A was shown, so 0.7 is its starting value. Getting it back shows
    // that a slot holds the whole sound and not just the last parameter edited.
    EXPECT_FLOAT_EQ(raw("vol"), 0.7f);
    b.onClick();
    EXPECT_FLOAT_EQ(raw("fc"), 0.8f);
    EXPECT_FLOAT_EQ(raw("vol"), 0.2f);
    EXPECT_EQ(proc.mappingsToTree().toXmlString(), mappings) << "the controller assignments belong to neither slot";

    // The switch is a step: undo goes back to A, with A's values.
    ASSERT_TRUE(history().undo());
    EXPECT_TRUE(a.getToggleState());
    EXPECT_FLOAT_EQ(raw("fc"), 0.3f);

    // Showing A, "Copia B in A" plays B's version; "Copia A in B" then leaves B equal to A.
    panel().getCopySlotsButton().onClick();
    ASSERT_FALSE(menus.empty());
    // Item 2 copies B into A and item 1 copies A into B. A is the slot being shown, so the copy is
    // heard at once: fc goes from 0.3 to 0.8.
    menus.back().second(2);
    EXPECT_FLOAT_EQ(raw("fc"), 0.8f);
    EXPECT_EQ(status(), "B copiato in A");
    set("fc", 0.1f);
    // Calls the menu's handler directly. A holds 0.1 by now and B still 0.8, so reading 0.1 after
    // the switch to B proves the copy.
    panel().copySlotsMenuChosen(1);
    b.onClick();
    EXPECT_FLOAT_EQ(raw("fc"), 0.1f);

    // The slot not shown outlives the editor but is not saved with the state.
    juce::MemoryBlock saved;
    proc.getStateInformation(saved);
    ZTProcessor other;
    other.setStateInformation(saved.getData(), (int) saved.getSize());
    // B was showing when the state was saved, yet a processor restored from it shows A: the choice
    // of slot does not travel with the state.
    EXPECT_EQ(other.compareSlots.shown(), Slot::a);
    // The processor remembers its active editor and would hand the same one back from
    // createEditorIfNeeded. It has to be told first that this editor is going, so that a new one
    // is made.
    proc.editorBeingDeleted(editor.get());
    editor.reset(dynamic_cast<ZTEditor*>(proc.createEditorIfNeeded()));
    EXPECT_TRUE(panel().getSlotButton(Slot::b).getToggleState());
    for (auto* button :
         { &panel().getSlotButton(Slot::a), &panel().getSlotButton(Slot::b), &panel().getCopySlotsButton() })
        EXPECT_TRUE(button->getTooltip().isNotEmpty());
}

TEST_F(PanelTools, AValueTypedInTheKnobsUnitsIsSetClampedOrRefused)
{
    const int cutoff = proc.controllerTable.indexOf("fc");
    panel().showLearnMenu(cutoff);
    ASSERT_FALSE(menus.empty());
    bool offered = false;
    // The item may stand anywhere in the menu, so the whole of it is searched for the matching id
    // and text.
    for (juce::PopupMenu::MenuItemIterator it(menus.back().first); it.next();)
        offered =
            offered || (it.getItem().itemID == Panel::enterValueItem && it.getItem().text == "Inserisci valore...");
    EXPECT_TRUE(offered);
    menus.back().second(Panel::enterValueItem);
    EXPECT_TRUE(panel().getValueField().isVisible());
    // The cutoff runs as 30 Hz times 2 to the power 9.5 x value. At the starting 0.5 that is 30 x
    // 2^4.75, about 807 Hz.
    EXPECT_EQ(panel().getValueField().getText(), "807 Hz") << "the field starts from the value shown";
    EXPECT_TRUE(panel().getValueField().getBounds().intersects(controlFor("fc")->getBounds()));

    EXPECT_TRUE(panel().applyTypedValue(cutoff, "1.2 kHz"));
    // The same scale backwards: 1200 / 30 = 40, log2 of 40 is about 5.32, and divided by 9.5 that
    // gives about 0.560.
    EXPECT_NEAR(raw("fc"), std::log2(1200.0 / 30.0) / 9.5, 1e-6);
    EXPECT_EQ(status(), "Cutoff: 1.20 kHz");
    EXPECT_EQ(history().undoDescription(), "Cutoff");

    EXPECT_TRUE(panel().applyTypedValue(cutoff, "90 kHz"));
    // 90 kHz lies above the top of the range, so the value stops at 1.0, which is 30 x 2^9.5 or
    // about 21.7 kHz. Clamped input still counts as accepted, while unreadable text below returns
    // false and leaves this 1.0 alone.
    EXPECT_FLOAT_EQ(raw("fc"), 1.0f);
    EXPECT_EQ(status(), "Fuori scala: Cutoff portato a 21.7 kHz");

    EXPECT_FALSE(panel().applyTypedValue(cutoff, "forte"));
    EXPECT_FLOAT_EQ(raw("fc"), 1.0f);
    EXPECT_EQ(status(), "Valore non riconosciuto: forte");

    const int gain = proc.controllerTable.indexOf("fxEqBass");
    EXPECT_TRUE(panel().applyTypedValue(gain, "-6 dB"));
    EXPECT_FLOAT_EQ(raw("fxEqBass"), -6.0f);

    // A combo box has no typed value.
    panel().showLearnMenu(proc.controllerTable.indexOf("wave"));
    for (juce::PopupMenu::MenuItemIterator it(menus.back().first); it.next();)
        EXPECT_NE(it.getItem().itemID, Panel::enterValueItem);
}

TEST_F(PanelTools, ShiftMovesAKnobTenTimesFinerByDragAndByWheel)
{
    const float start = raw("fc");
    drag("fc", 40.0f);
    const float coarse = raw("fc") - start;
    ASSERT_GT(coarse, 0.05f);
    set("fc", start);

    auto& knob = *controlFor("fc");
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const auto shiftLeft =
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    knob.mouseDown(mouseAt(knob, centre, shiftLeft));
    // The same path as the plain drag of 40 pixels above, in offsets of 10, 20, 30 and 40, so the
    // two results differ only by the Shift key.
    for (int step = 1; step <= 4; ++step)
        knob.mouseDrag(mouseAt(knob, centre.translated(0.0f, -10.0f * (float) step), shiftLeft));
    knob.mouseUp(mouseAt(knob, centre.translated(0.0f, -40.0f), juce::ModifierKeys::shiftModifier));
    EXPECT_NEAR(raw("fc") - start, coarse / 10.0f, 1e-4f);

    // The braces zero the other fields, leaving a purely vertical movement.
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    set("fc", start);
    knob.mouseWheelMove(mouseAt(knob, centre, {}), wheel);
    const float wheelStep = raw("fc") - start;
    ASSERT_GT(wheelStep, 0.0f);
    set("fc", start);
    juce::Thread::sleep(5); // the slider drops a wheel event with the time of the one before
    knob.mouseWheelMove(mouseAt(knob, centre, juce::ModifierKeys::shiftModifier), wheel);
    EXPECT_NEAR(raw("fc") - start, wheelStep / 10.0f, 1e-4f);
}

TEST_F(PanelTools, StepButtonsMoveThroughTheSoundsAndAStarMarksAChangedSound)
{
    // Names the starting sound explicitly, so the steps below go from 0 to 1 to 2 and back to 1.
    proc.setCurrentProgram(0);
    panel().refreshNow();
    EXPECT_EQ(panel().getProgramBox().getText(), "Nebbia");
    EXPECT_EQ(editor->getSoundsButton().getButtonText(), "SUONI");

    panel().getStepButton(1).onClick();
    EXPECT_EQ(proc.getCurrentProgram(), 1);
    EXPECT_EQ(panel().getProgramBox().getText(), "Ljos");
    EXPECT_EQ(history().undoDescription(), "Suono Ljos");
    panel().getStepButton(1).onClick();
    EXPECT_EQ(proc.getCurrentProgram(), 2);
    panel().getStepButton(-1).onClick();
    EXPECT_EQ(proc.getCurrentProgram(), 1);

    drag("fc", 30.0f);
    panel().refreshNow();
    // The mark follows the values: undoing the drag brings the loaded sound back and the star
    // goes, with no separate flag for the test to reset.
    EXPECT_TRUE(panel().soundIsModified());
    EXPECT_EQ(panel().getProgramBox().getText(), "Ljos *");
    EXPECT_EQ(editor->getSoundsButton().getButtonText(), "SUONI *");
    ASSERT_TRUE(history().undo());
    panel().refreshNow();
    EXPECT_EQ(panel().getProgramBox().getText(), "Ljos") << "back to the sound as loaded, the mark goes";
    EXPECT_EQ(editor->getSoundsButton().getButtonText(), "SUONI");

    // A program the host chooses is the new sound last loaded.
    set("fc", 0.9f);
    // fc was moved just before, so a star would show here if the comparison were still made with
    // the previous sound.
    proc.setCurrentProgram(4);
    panel().refreshNow();
    EXPECT_EQ(panel().getProgramBox().getText(), "Coro di polvere");
    for (const int direction : { -1, 1 })
        EXPECT_TRUE(panel().getStepButton(direction).getTooltip().isNotEmpty());
}

TEST_F(PanelTools, CasualeAtTheEndOfTheProgramMenuIsOneStepAndCanBeChosenAgain)
{
    auto& box = panel().getProgramBox();
    EXPECT_EQ(box.getItemText(box.getNumItems() - 1), "Casuale");
    set("t2", 0.5f);
    const float trim = raw("t2");
    box.setSelectedId(Panel::randomSoundId, juce::sendNotificationSync);
    EXPECT_EQ(box.getText(), "Suono casuale");
    EXPECT_EQ(box.getSelectedId(), 0) << "so that choosing it again draws again";
    EXPECT_EQ(history().undoDescription(), "Casuale");
    const float drawn = raw("fc");
    box.setSelectedId(Panel::randomSoundId, juce::sendNotificationSync);
    EXPECT_NE(raw("fc"), drawn);
    EXPECT_EQ(raw("t2"), trim) << "the temperament is the player's";
    // Two draws were made, and one undo returns to the first of them, so each draw is a step of
    // its own.
    ASSERT_TRUE(history().undo());
    EXPECT_EQ(raw("fc"), drawn);
}

TEST_F(PanelTools, TheTemperamentMenuAppliesABuiltinOnItsRootAsOneStep)
{
    // Roots count semitones from C, so 2 is D and 7 is G. With no temperament in use there is
    // nothing to retune, and the choice only waits for the next one.
    chooseTemperament(ui::TemperamentTitle::firstRoot + 2); // D, before any temperament
    EXPECT_EQ(status(), "Tonica D: vale per il prossimo temperamento");
    const int werckmeister = (int) tm::Builtin::werckmeisterIII;
    chooseTemperament(ui::TemperamentTitle::firstBuiltin + werckmeister);
    // The expected tuning is the built-in's deviations moved onto root 2. The tolerance of 1e-4
    // leaves room for the trip through the parameters.
    EXPECT_TRUE(tm::sameTuning(trims(), tm::onRoot(tm::deviations(tm::Builtin::werckmeisterIII), 2), 1e-4));
    EXPECT_EQ(status(), "Temperamento Werckmeister III su D");

    // The menu ticks what is in use, and a new root moves it.
    panel().getTemperamentTitle().showMenu();
    bool ticked = false;
    for (juce::PopupMenu::MenuItemIterator it(menus.back().first); it.next();)
        if (it.getItem().itemID == ui::TemperamentTitle::firstBuiltin + werckmeister)
            ticked = it.getItem().isTicked;
    EXPECT_TRUE(ticked);
    menus.back().second(ui::TemperamentTitle::firstRoot + 7); // G
    EXPECT_TRUE(tm::sameTuning(trims(), tm::onRoot(tm::deviations(tm::Builtin::werckmeisterIII), 7), 1e-4));

    // Twelve trims moved, one step back: the temperament on D.
    ASSERT_TRUE(history().undo());
    // The first undo takes back the move to G, the second the temperament itself, which leaves all
    // trims at zero.
    EXPECT_TRUE(tm::sameTuning(trims(), tm::onRoot(tm::deviations(tm::Builtin::werckmeisterIII), 2), 1e-4));
    ASSERT_TRUE(history().undo());
    EXPECT_TRUE(tm::sameTuning(trims(), {}, 1e-9));
}

TEST_F(PanelTools, ScalaFilesImportAndExportFromTheMenuAndARefusalChangesNothing)
{
    chooseTemperament(ui::TemperamentTitle::firstBuiltin + (int) tm::Builtin::kirnbergerIII);
    set("t9", 0.1f); // A five cents sharp: the export must carry it
    const auto tuned = trims();

    nextFile = folder.getChildFile("mio");
    chooseTemperament(ui::TemperamentTitle::exportScala);
    EXPECT_EQ(status(), "Esportato: mio.scl e mio.kbm");
    // Clears the trims before the import, so the tuning found afterwards can only have come from
    // the files.
    chooseTemperament(ui::TemperamentTitle::firstBuiltin + (int) tm::Builtin::equal);
    ASSERT_TRUE(tm::sameTuning(trims(), {}, 1e-9));

    nextFile = folder.getChildFile("mio.scl");
    chooseTemperament(ui::TemperamentTitle::importScala);
    EXPECT_TRUE(tm::sameTuning(trims(), tuned, 1e-4));
    EXPECT_EQ(status(), "Temperamento da mio.scl con mio.kbm");

    const auto before = trims();
    folder.getChildFile("rotto.scl").replaceWithText("rotto\n12\n100.0\n200.0\ntrecento\n");
    nextFile = folder.getChildFile("rotto.scl");
    const bool couldUndo = history().canUndo();
    chooseTemperament(ui::TemperamentTitle::importScala);
    EXPECT_EQ(status(),
              "Non importato: rotto.scl, riga 5: valore illeggibile (cent con il punto, o un rapporto come 3/2)");
    // A tolerance of zero: a refused file must leave the trims exactly as they were.
    EXPECT_TRUE(tm::sameTuning(trims(), before, 0.0));
    EXPECT_EQ(history().canUndo(), couldUndo);
    EXPECT_EQ(panel().getTemperamentTitle().getTooltip().isEmpty(), false);
}

} // namespace

#include "mapping/MappingFixture.h"
#include "library/SoundLibrary.h"

namespace
{

// The editor in a home folder of its own, so the sound library is the test's.
struct PanelToolsWithSounds : MappingFixture
{
    std::unique_ptr<ZTEditor> editor { dynamic_cast<ZTEditor*>(proc.createEditorIfNeeded()) };
    // The processor has to forget the editor before the unique_ptr member destroys it, which
    // happens right after this body.
    ~PanelToolsWithSounds() override { proc.editorBeingDeleted(editor.get()); }
};

TEST_F(PanelToolsWithSounds, ASoundLoadedFromSuoniOrSteppedToIsOneStepAndTheStepsReachIt)
{
    param("fc").setValueNotifyingHost(0.2f);
    ASSERT_TRUE(ztpresets::save(proc, "ZO-3100", "Mio"));
    // Moves fc away from the saved 0.2, so the load below has a visible effect and the undo a
    // different value to return to.
    param("fc").setValueNotifyingHost(0.9f);

    auto& panel = editor->getPanel();
    auto& history = panel.getHistory();
    // Sound items are numbered from firstSoundItem by their position in the list passed along, so
    // the first number means "Mio". The last argument is the current sound's name, empty here.
    editor->getSoundsButton().handleMenuResult(ztpresets::Button::firstSoundItem, { "Mio" }, {});
    EXPECT_NEAR(normalised("fc"), 0.2f, 1e-6f);
    EXPECT_EQ(history.undoDescription(), "Suono Mio") << "its own restore does not clear the history";
    panel.refreshNow();
    EXPECT_EQ(panel.getProgramBox().getText(), "Mio");
    ASSERT_TRUE(history.undo());
    EXPECT_NEAR(normalised("fc"), 0.9f, 1e-6f);

    // After the last factory sound, ">" goes on to the user's sounds and then round again.
    proc.setCurrentProgram(42);
    proc.setSoundName({});
    panel.refreshNow();
    panel.getStepButton(1).onClick();
    EXPECT_EQ(proc.getSoundName(), "Mio");
    EXPECT_NEAR(normalised("fc"), 0.2f, 1e-6f);
    panel.getStepButton(1).onClick();
    EXPECT_EQ(proc.getCurrentProgram(), 0);
    EXPECT_TRUE(proc.getSoundName().isEmpty());
}

// A loaded user sound is shown by its name with no factory item chosen, so none is ticked in the
// menu, even when the sound is named like one; choosing that item then loads the factory sound.
TEST_F(PanelToolsWithSounds, AUserSoundNamedLikeAFactoryItemChoosesNoItem)
{
    struct Case
    {
        const char* name;
        int programWhenSaved;
        // The id of the selector item with the same name: the program number plus one, so "Ljos",
        // program 1, has id 2.
        int namesakeId;
    };
    // Named like the program current when it was saved, like another program, like "Casuale".
    for (const auto& c :
         { Case { "Nebbia", 0, 1 }, Case { "Ljos", 0, 2 }, Case { "Casuale", 3, Panel::randomSoundId } })
    {
        SCOPED_TRACE(c.name);
        auto& panel = editor->getPanel();
        auto& box = panel.getProgramBox();
        proc.setCurrentProgram(c.programWhenSaved);
        param("fc").setValueNotifyingHost(0.3f);
        ASSERT_TRUE(ztpresets::save(proc, "ZO-3100", c.name));
        param("fc").setValueNotifyingHost(0.9f);

        // The list holds only this name, so the first sound item is always the right one, although
        // the library grows with each pass.
        editor->getSoundsButton().handleMenuResult(ztpresets::Button::firstSoundItem, { c.name }, {});
        ASSERT_EQ(proc.getSoundName(), c.name);
        panel.refreshNow();
        EXPECT_EQ(box.getText(), c.name);
        // Id 0 means that no item is selected. A combo box reports only a change of selection, so
        // a namesake left selected could not be chosen again.
        EXPECT_EQ(box.getSelectedId(), 0);

        // Changed and changed back: the mark comes and goes, and still no item is chosen.
        param("fc").setValueNotifyingHost(0.6f);
        panel.refreshNow();
        EXPECT_EQ(box.getText(), juce::String(c.name) + " *");
        EXPECT_EQ(box.getSelectedId(), 0);
        param("fc").setValueNotifyingHost(0.3f);
        panel.refreshNow();
        EXPECT_EQ(box.getText(), c.name);
        EXPECT_EQ(box.getSelectedId(), 0);

        // The namesake item is chosen for real: it sends its change and loads its sound.
        box.setSelectedId(c.namesakeId, juce::sendNotificationSync);
        if (c.namesakeId == Panel::randomSoundId)
        {
            EXPECT_EQ(panel.getHistory().undoDescription(), "Casuale");
            EXPECT_EQ(box.getText(), "Suono casuale");
        }
        else
        {
            // Confirms that the item really bears the user sound's name. Otherwise the case would
            // not test a clash at all.
            ASSERT_EQ(proc.getProgramName(c.namesakeId - 1), c.name);
            EXPECT_EQ(proc.getCurrentProgram(), c.namesakeId - 1);
            EXPECT_TRUE(proc.getSoundName().isEmpty());
            panel.refreshNow();
            EXPECT_EQ(box.getSelectedId(), c.namesakeId);
        }
    }
}

} // namespace

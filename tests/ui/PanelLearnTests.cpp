// The learn menus as the player reaches them on the panel: a right click or ctrl-click on a
// control, the CONTROLLER button, and what their choices leave on the status line.
#include "EditorFixture.h"

#include "mapping/MappingFile.h"
#include "ui/LearnMenus.h"

#include <thread>

namespace
{

// Drives the learn menus without putting a menu or dialog on screen. The fixture replaces the
// panel's two presenters with lambdas that record each request, and a test then calls the stored
// callback with the id of the item the player would pick. Confirmation questions are answered on
// the spot from a flag set beforehand. Controller messages go in through processBlock or straight
// from the menus' choices, and the panel is refreshed before a test reads what an incoming message
// did to the status line.
struct PanelLearn : EditorFixture
{
    // The last menu the panel asked to show, and how it was placed.
    struct Shown
    {
        // A copy, because the presenter only receives a reference and the tests look at the items
        // after it has returned.
        juce::PopupMenu menu;
        juce::Component* parent = nullptr;
        juce::Component* target = nullptr;
        juce::Rectangle<int> area;
        // Takes the id of the chosen item and carries out the choice, so calling it stands for the
        // player's click.
        std::function<void(int)> choose;
    };
    // Oldest first. A new entry may move the others in memory, so don't keep a reference or an
    // item pointer across the next opening.
    std::vector<Shown> shown;
    // The questions the panel asked before clearing, and the player's answer.
    std::vector<ui::Question> asked;
    // Read at the moment a question arrives, so set it before making the choice that leads to the
    // question.
    bool answer = true;

    PanelLearn()
    {
        // Answering inside the presenter keeps the exchange synchronous: when choose returns, the
        // clearing has been done or refused and can be checked at once.
        panel().setConfirmPresenter(
            [this](const ui::Question& q, std::function<void(bool)> answered)
            {
                asked.push_back(q);
                answered(answer);
            });
        panel().setMenuPresenter(
            [this](const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   std::function<void(int)> chosen)
            {
                // The options are read here, during the call. The two component pointers are later
                // compared by address only.
                shown.push_back({ menu, options.getParentComponent(), options.getTargetComponent(),
                                  options.getTargetScreenArea(), std::move(chosen) });
            });
    }

    // Returns an empty string when the menu has no header. The iterator does not enter submenus.
    juce::String firstHeader(const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (it.getItem().isSectionHeader)
                return it.getItem().text;
        return {};
    }

    // Returns null when no top-level item has the id, which is how a test shows that an entry is
    // not offered. Headers and separators are passed over because they cannot be chosen. The
    // pointer refers into the menu given, so it lives no longer than that menu.
    const juce::PopupMenu::Item* item(const juce::PopupMenu& menu, int id)
    {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            if (!it.getItem().isSectionHeader && !it.getItem().isSeparator && it.getItem().itemID == id)
                return &it.getItem();
        return nullptr;
    }

    // Calls the control's own handlers directly, so mouse listeners registered on it do not see
    // the click. Press and release share one event at the centre, with no movement and a click
    // count of one.
    void click(juce::Component& control, juce::ModifierKeys mods)
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto at = control.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e(source, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &control, &control, now, at, now, 1,
                                 false);
        control.mouseDown(e);
        control.mouseUp(e);
    }

    // Runs one 64-sample block with the message at its first sample. Channels count from 1, as in
    // the tooltips.
    void sendCC(int controller, int value, int channel = 1)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(channel, controller, value), 0);
        juce::AudioBuffer<float> buffer(2, 64);
        proc.processBlock(buffer, midi);
    }

    juce::String status() { return panel().getLearnLabel().getText(); }
    // The tooltip belongs to a separate base class, hence the cast. The id must name a control
    // that has one.
    juce::String tooltipOf(const char* id)
    {
        return dynamic_cast<juce::SettableTooltipClient*>(controlFor(id))->getTooltip();
    }
};

TEST_F(PanelLearn, RightClickOrCtrlClickOpensTheLearnMenuOfThatControl)
{
    struct Case
    {
        const char* id;
        const char* name;
        juce::ModifierKeys mods;
    };
    const Case cases[] = {
        { "fc", "Cutoff", juce::ModifierKeys::rightButtonModifier },      // knob
        { "wave", "Waveform", juce::ModifierKeys::rightButtonModifier },  // combo box
        { "ensOn", "Ensemble", juce::ModifierKeys::rightButtonModifier }, // switch
        { "fc", "Cutoff",
          juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier) },
    };
    for (const auto& c : cases)
    {
        auto* control = controlFor(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        // Read before the click, so the comparison at the end of the round catches a press that
        // also reached the control's value.
        const float before = proc.v(c.id);
        // Emptied each round, so that a size of one and index 0 refer to this control's menu.
        shown.clear();
        click(*control, c.mods);
        ASSERT_EQ(shown.size(), 1u) << c.id;
        EXPECT_EQ(firstHeader(shown[0].menu), c.name);
        // A window of its own (so nothing the panel paints covers it), at the pointer, scaled
        // as the control is.
        EXPECT_EQ(shown[0].parent, nullptr);
        EXPECT_EQ(shown[0].target, control);
        // An area of zero size at the real pointer, not at the position carried by the made-up
        // click event.
        EXPECT_EQ(shown[0].area, juce::Rectangle<int>().withPosition(juce::Desktop::getMousePosition()));
        EXPECT_EQ(proc.v(c.id), before) << c.id << " must not move or toggle";
    }

    shown.clear();
    click(*controlFor("ensOn"), juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE(shown.empty()) << "a plain click is the control's own";
}

TEST_F(PanelLearn, LearningFromTheMenuMapsTheNextControllerAndTheTooltipFollows)
{
    click(*controlFor("peak"), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ(shown.size(), 1u);
    // The entry with id 2 changes with the state: this text while nothing is assigned, an offer to
    // remove the assignment once there is one.
    EXPECT_EQ(item(shown[0].menu, 2)->text, "Nessuna assegnazione");
    shown[0].choose(ui::learn::toggleLearn);
    EXPECT_EQ(status(), "MIDI LEARN  PEAK: muovi un controllo");

    sendCC(71, 90);
    panel().refreshNow();
    EXPECT_EQ(status(), "");
    EXPECT_EQ(tooltipOf("peak"), "Peak  |  CC 71, canale 1");
    // The message that is learned also sets the parameter: 90 / 127 is about 0.709.
    EXPECT_NEAR(proc.v("peak"), 90.0f / 127.0f, 1e-4f);

    click(*controlFor("peak"), juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(item(shown[1].menu, 2)->text, "Rimuovi assegnazione (CC 71, canale 1)");
    shown[1].choose(ui::learn::removeAssignment);
    // No refresh comes before this check: the tooltip must be right as soon as the choice returns.
    EXPECT_EQ(tooltipOf("peak"), "Peak  |  clic destro: MIDI Learn");
}

// One id serves both ways: toggleLearn arms the control from the first menu and disarms it from
// the second. No controller is sent, so the cancel alone has to bring back -1, the value for no
// learn target.
TEST_F(PanelLearn, TheSecondMenuOfAnArmedControlCancelsItsLearn)
{
    click(*controlFor("fc"), juce::ModifierKeys::rightButtonModifier);
    shown.back().choose(ui::learn::toggleLearn);
    click(*controlFor("fc"), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(item(shown.back().menu, 1)->text, "Annulla MIDI Learn");
    // The learn target changing between opening and choosing does not change what was offered.
    shown.back().choose(ui::learn::toggleLearn);
    EXPECT_EQ(proc.controllerTable.learnTarget.load(), -1);
    EXPECT_EQ(status(), "");
}

TEST_F(PanelLearn, ControllerButtonOpensItsMenuForTheQuickMap)
{
    auto& button = panel().getControllerButton();
    EXPECT_EQ(button.getButtonText(), "CONTROLLER");
    // Called directly because triggerClick would only post a message, and the menu would open
    // later than the next line.
    button.onClick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].target, &button);
    // With no quick map running the stop entry is missing altogether, not just disabled.
    EXPECT_EQ(item(shown[0].menu, ui::learn::stopQuickMap), nullptr);
    shown[0].choose(ui::learn::quickMapFaders);
    EXPECT_EQ(status(), "MAPPA RAPIDA 1/8  RESONATOR 1 LEVEL: gira il primo controllo");

    sendCC(30, 64);
    panel().refreshNow();
    EXPECT_TRUE(status().startsWith("MAPPA RAPIDA 2/8  ")) << status();

    button.onClick();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(item(shown[1].menu, ui::learn::stopQuickMap)->isEnabled);
    EXPECT_FALSE(item(shown[1].menu, ui::learn::quickMapKnobs)->isEnabled);
    shown[1].choose(ui::learn::stopQuickMap);
    EXPECT_EQ(status(), "Mappa rapida interrotta");
    // The completion message appears on a refresh after a sequence has ended, so these refreshes
    // give it the chance to replace the text wrongly.
    panel().refreshNow();
    panel().refreshNow();
    EXPECT_EQ(status(), "Mappa rapida interrotta") << "an interrupted quick map posts no completion message";
    EXPECT_EQ(proc.controllerTable.learnTarget.load(), -1);
}

// The counterpart of stopping from the CONTROLLER menu: cancelling from the control's menu leads
// to the completion message and leaves the stop entry available.
TEST_F(PanelLearn, CancellingAQuickMapStepFromAControlPostsTheCompletionMessage)
{
    panel().getControllerButton().onClick();
    shown.back().choose(ui::learn::quickMapKnobs);
    // The first step's parameter is the cutoff: its own menu offers to cancel.
    click(*controlFor("fc"), juce::ModifierKeys::rightButtonModifier);
    shown.back().choose(ui::learn::toggleLearn);
    panel().refreshNow();
    EXPECT_EQ(status(), ui::learn::quickMapCompletedMessage());
    panel().getControllerButton().onClick();
    EXPECT_NE(item(shown.back().menu, ui::learn::stopQuickMap), nullptr) << "the paused quick map can still be stopped";
}

TEST_F(PanelLearn, DefaultMappingsSavedAndLoadedFromTheMenus)
{
    const auto file = zt::defaultMappingFile();
    // The defaults live on disk and outlast a test, so the file is removed at both ends. Here it
    // makes the first load find nothing.
    file.deleteFile();
    panel().getControllerButton().onClick();
    shown.back().choose(ui::learn::controllerLoadDefaults);
    EXPECT_EQ(status(), "Nessuna assegnazione predefinita salvata");

    panel().getControllerButton().onClick();
    shown.back().choose(ui::learn::generalMidiMap);
    EXPECT_EQ(status(), "Mappa General MIDI applicata sul canale 1");
    EXPECT_EQ(tooltipOf("fc"), "Cutoff  |  CC 74, canale 1");

    click(*controlFor("fc"), juce::ModifierKeys::rightButtonModifier);
    shown.back().choose(ui::learn::saveDefaults);
    EXPECT_EQ(status(), "Assegnazioni salvate: valgono per ogni nuova istanza");
    EXPECT_TRUE(file.existsAsFile());

    panel().getControllerButton().onClick();
    // Clearing must leave the file alone, since the load below restores Cutoff from it. The
    // fixture's default answer confirms the question.
    shown.back().choose(ui::learn::controllerClearAssignments);
    EXPECT_EQ(status(), "Tutte le assegnazioni cancellate");
    EXPECT_EQ(tooltipOf("fc"), "Cutoff  |  clic destro: MIDI Learn");

    click(*controlFor("peak"), juce::ModifierKeys::rightButtonModifier);
    shown.back().choose(ui::learn::loadDefaults);
    EXPECT_EQ(status(), "Assegnazioni predefinite caricate");
    EXPECT_EQ(tooltipOf("fc"), "Cutoff  |  CC 74, canale 1");
    file.deleteFile();
}

TEST_F(PanelLearn, ClearingEveryAssignmentAsksFirstAndNamesWhatGoes)
{
    // Nothing assigned: nothing to lose, nothing asked.
    panel().getControllerButton().onClick();
    shown.back().choose(ui::learn::controllerClearAssignments);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(status(), "Tutte le assegnazioni cancellate");

    proc.applyGeneralMidiMap();
    const int assigned = 7;
    struct Case
    {
        bool fromControllerMenu;
    };
    // A refusal changes nothing, so the second round starts from the same seven assignments as the
    // first.
    for (const auto c : { Case { true }, Case { false } })
    {
        asked.clear();
        answer = false;
        if (c.fromControllerMenu)
        {
            panel().getControllerButton().onClick();
            shown.back().choose(ui::learn::controllerClearAssignments);
        }
        else
        {
            click(*controlFor("vol"), juce::ModifierKeys::rightButtonModifier);
            shown.back().choose(ui::learn::clearAssignments);
        }
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, "Cancella tutte le assegnazioni");
        EXPECT_EQ(asked[0].confirm, "CANCELLA");
        EXPECT_TRUE(asked[0].message.startsWith("Vanno perse " + juce::String(assigned) + " assegnazioni MIDI: "))
            << asked[0].message;
        EXPECT_TRUE(asked[0].message.contains("Cutoff (CC 74, canale 1)")) << asked[0].message;
        // The ending stands for one assignment left unnamed, which leaves six of the seven to be
        // listed.
        EXPECT_TRUE(asked[0].message.endsWith(" e un'altra.")) << asked[0].message;
        // Annulla keeps every assignment.
        EXPECT_EQ(tooltipOf("fc"), "Cutoff  |  CC 74, canale 1");
    }

    answer = true;
    panel().getControllerButton().onClick();
    shown.back().choose(ui::learn::controllerClearAssignments);
    EXPECT_EQ(status(), "Tutte le assegnazioni cancellate");
    EXPECT_EQ(tooltipOf("fc"), "Cutoff  |  clic destro: MIDI Learn");

    // Leaves exactly one assignment, to check the singular wording. There is no refresh before the
    // question, so its text must come from the current mapping.
    proc.armLearn(proc.controllerTable.indexOf("fc"));
    sendCC(20, 64, 3);
    asked.clear();
    answer = false;
    panel().getControllerButton().onClick();
    shown.back().choose(ui::learn::controllerClearAssignments);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message, "Va persa 1 assegnazione MIDI: Cutoff (CC 20, canale 3).");
}

TEST_F(PanelLearn, AMessageHiddenByALearnPromptIsGoneOnceItsThreeSecondsHavePassed)
{
    panel().getControllerButton().onClick();
    shown.back().choose(ui::learn::generalMidiMap);
    EXPECT_EQ(status(), "Mappa General MIDI applicata sul canale 1");

    proc.armLearn(proc.controllerTable.indexOf("rel"));
    panel().refreshNow();
    EXPECT_EQ(status(), "MIDI LEARN  RELEASE: muovi un controllo");

    // Real time has to pass: 3100 ms is the three seconds plus a small margin. The panel is not
    // refreshed by hand meanwhile, so the hidden message must expire by the clock.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));
    proc.cancelLearn();
    panel().refreshNow();
    EXPECT_EQ(status(), "");
}

} // namespace

// The panel's refresh: tempo and delay lines, dimmed controls, program selector, learn status.
#include "EditorFixture.h"

#include "presets/FactoryPresets.h"

namespace
{

using PanelStatus = EditorFixture;

TEST_F(PanelStatus, ArpeggiatorLineShowsTheTempoItRunsAtOnlyWhileItIsOn)
{
    struct Case
    {
        bool on, synced;
        float bpm;
        const char* text;
        float tempoKnobAlpha;
    };
    const Case cases[] = {
        { false, false, 120.0f, "", 1.0f },
        { true, false, 120.0f, "LIBERO  120.0 BPM", 1.0f },
        { true, true, 97.46f, "SYNC DAW  97.5 BPM", 0.35f },
        // Dimming follows what the processor reports, whether or not the arpeggiator is on.
        { false, true, 97.46f, "", 0.35f },
    };
    auto* tempoKnob = controlFor("arpBpm");
    for (const auto& c : cases)
    {
        set("arpOn", c.on ? 1.0f : 0.0f);
        proc.arpSyncShown.store(c.synced);
        proc.arpTempoShown.store(c.bpm);
        panel().refreshNow();
        EXPECT_EQ(panel().getArpInfo().getText(), c.text);
        EXPECT_NEAR(tempoKnob->getAlpha(), c.tempoKnobAlpha, 0.003f) << c.text;
    }
}

TEST_F(PanelStatus, DelaySyncDimsTheTimeKnobAndLightsTheRateBox)
{
    struct Case
    {
        bool sync;
        float seconds;
        const char* text;
        float timeAlpha, rateAlpha;
    };
    const Case cases[] = {
        { true, 0.375f, "a tempo: 375 ms", 0.35f, 1.0f },
        { false, 0.05f, "50.0 ms", 1.0f, 0.35f },
        { false, 1.25f, "1.25 s", 1.0f, 0.35f },
    };
    for (const auto& c : cases)
    {
        set("fxDlySync", c.sync ? 1.0f : 0.0f);
        proc.fxDelaySeconds.store(c.seconds);
        panel().refreshNow();
        EXPECT_EQ(panel().getDelayInfo().getText(), c.text);
        EXPECT_NEAR(controlFor("fxDlyTime")->getAlpha(), c.timeAlpha, 0.003f) << c.text;
        EXPECT_NEAR(controlFor("fxDlyRate")->getAlpha(), c.rateAlpha, 0.003f) << c.text;
    }
}

TEST_F(PanelStatus, ProgramBoxHasAHeadingForEveryRunOfACategory)
{
    auto& box = panel().getProgramBox();
    // The 43 factory sounds, then "Casuale" after a separator.
    EXPECT_EQ(box.getNumItems(), 44);
    EXPECT_EQ(box.getItemText(43), "Casuale");

    juce::StringArray headings;
    juce::PopupMenu::MenuItemIterator items(*box.getRootMenu());
    while (items.next())
        if (items.getItem().isSectionHeader)
            headings.add(items.getItem().text);

    juce::StringArray expected;
    for (const auto& preset : zt::presets())
        if (expected.isEmpty() || expected[expected.size() - 1] != preset.category)
            expected.add(preset.category);
    EXPECT_EQ(headings.size(), 11);
    EXPECT_EQ(headings, expected);

    for (int i = 0; i < 43; ++i)
        EXPECT_EQ(box.getItemText(i), proc.getProgramName(i));
    EXPECT_EQ(box.getSelectedId(), proc.getCurrentProgram() + 1);
}

TEST_F(PanelStatus, ProgramMenuComesInColumnsOfWholeCategoriesThatFitTheScreen)
{
    // Each column holds whole categories and at most programMenuRows rows.
    std::vector<int> rows { 0 };
    bool breakBefore = false;
    for (juce::PopupMenu::MenuItemIterator it(*panel().getProgramBox().getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        if (breakBefore)
        {
            EXPECT_TRUE(item.isSectionHeader) << "a column starts with a category: " << item.text;
            rows.push_back(0);
        }
        ++rows.back();
        breakBefore = item.shouldBreakAfter;
    }
    EXPECT_GE(rows.size(), 3u);
    EXPECT_LE(rows.size(), 5u) << "no wider than a screen";
    for (const int n : rows)
        EXPECT_LE(n, panel_layout::programMenuRows);
    // A row is as high as the box; at the largest window that is twice its design height.
    const int rowHeight = panel().getProgramBox().getHeight() * ZTEditor::maxWidth / panel_layout::designWidth;
    EXPECT_LE(panel_layout::programMenuRows * rowHeight, 1200 - 80);
}

TEST_F(PanelStatus, ProgramBoxSelectsAProgramAndFollowsAChangeMadeElsewhere)
{
    auto& box = panel().getProgramBox();
    box.setSelectedId(8, juce::sendNotificationSync);
    EXPECT_EQ(proc.getCurrentProgram(), 7);
    EXPECT_EQ(proc.v("fc"), param("fc").convertFrom0to1(param("fc").getValue()));

    // The host (or a restored state) picks another sound: the box shows it at the next tick.
    proc.setCurrentProgram(30);
    panel().refreshNow();
    EXPECT_EQ(box.getSelectedId(), 31);
    EXPECT_EQ(proc.getCurrentProgram(), 30);
}

TEST_F(PanelStatus, ProgramBoxNamesARestoredUserSoundWithNoProgramTicked)
{
    auto& box = panel().getProgramBox();
    ASSERT_EQ(box.getItemText(1), "Ljos");
    proc.setCurrentProgram(4);
    panel().refreshNow();

    // What the sound library does when it loads a sound: the state, then the sound's name.
    juce::MemoryBlock state;
    proc.getStateInformation(state);
    proc.setStateInformation(state.getData(), (int) state.getSize());
    proc.setSoundName("ab");
    panel().refreshNow();
    EXPECT_EQ(box.getSelectedId(), 0);
    EXPECT_EQ(box.getText(), "ab");
    EXPECT_EQ(proc.getCurrentProgram(), 4) << "the host still reports the program the sound started from";

    // Choosing a program, any program, loads it and the box forgets the sound.
    box.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(proc.getCurrentProgram(), 1);
    EXPECT_EQ(proc.getSoundName(), "");
    panel().refreshNow();
    EXPECT_EQ(box.getSelectedId(), 2);
    EXPECT_EQ(box.getText(), "Ljos");
}

TEST_F(PanelStatus, StatusLineShowsTheLearnPromptAndTheQuickMapSteps)
{
    const int peak = proc.controllerTable.indexOf("peak");
    proc.armLearn(peak);
    panel().refreshNow();
    EXPECT_EQ(panel().getLearnLabel().getText(), "MIDI LEARN  PEAK: muovi un controllo");

    proc.cancelLearn();
    panel().refreshNow();
    EXPECT_EQ(panel().getLearnLabel().getText(), "");

    proc.startSequence(zt::ControllerTable::quickMapKnobs());
    panel().refreshNow();
    EXPECT_EQ(panel().getLearnLabel().getText(), "MAPPA RAPIDA 1/8  CUTOFF: gira il primo controllo");

    // Eight controllers turned one after the other complete the quick map.
    for (int step = 0; step < 8; ++step)
    {
        panel().refreshNow();
        if (step == 7)
        {
            EXPECT_TRUE(panel().getLearnLabel().getText().endsWith(": gira l'ottavo controllo"));
        }
        proc.controllerTable.handleController(0, 20 + step, 64);
    }
    panel().refreshNow();
    panel().refreshNow();
    EXPECT_EQ(panel().getLearnLabel().getText(),
              "Mappa rapida completata. Menu CONTROLLER > Salva come predefinite per tenerla sempre");
}

// The standalone app's "no audio device" stays on the line whenever nothing else is shown.
TEST_F(PanelStatus, AStandingMessageShowsWhenTheLineIsOtherwiseEmpty)
{
    Panel::setStandingMessage("Nessun dispositivo audio aperto");
    panel().refreshNow();
    EXPECT_EQ(panel().getLearnLabel().getText(), "Nessun dispositivo audio aperto");

    const int peak = proc.controllerTable.indexOf("peak");
    proc.armLearn(peak);
    panel().refreshNow();
    EXPECT_EQ(panel().getLearnLabel().getText(), "MIDI LEARN  PEAK: muovi un controllo") << "the prompt comes first";
    proc.cancelLearn();
    panel().refreshNow();
    EXPECT_EQ(panel().getLearnLabel().getText(), "Nessun dispositivo audio aperto");

    Panel::setStandingMessage({});
    panel().refreshNow();
    EXPECT_EQ(panel().getLearnLabel().getText(), "");
}

TEST_F(PanelStatus, TooltipsNameTheParameterAndItsController)
{
    auto* fc = dynamic_cast<juce::SettableTooltipClient*>(controlFor("fc"));
    ASSERT_NE(fc, nullptr);
    EXPECT_EQ(fc->getTooltip(), "Cutoff  |  clic destro: MIDI Learn");

    proc.controllerTable.applyGeneralMidiMap();
    panel().refreshNow();
    EXPECT_EQ(fc->getTooltip(), "Cutoff  |  CC 74, canale 1");
}

TEST_F(PanelStatus, AKnobShowsItsValueBubbleOrItsTipNeverBoth)
{
    auto& tips = panel().getTooltips();
    for (const char* id : { "fc", "wheel", "pm1a" }) // a knob, the fader, a modulation amount
    {
        auto* slider = dynamic_cast<juce::Slider*>(controlFor(id));
        ASSERT_NE(slider, nullptr) << id;
        EXPECT_FALSE(ui::Tooltips::showsItsValueBubble(*slider)) << id;

        // A press opens the value bubble, as dragging does.
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto at = slider->getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent press(source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     slider, slider, now, at, now, 1, false);
        slider->mouseDown(press);
        ASSERT_NE(slider->getCurrentPopupDisplay(), nullptr) << id;
        ASSERT_TRUE(slider->getCurrentPopupDisplay()->isVisible()) << id;
        EXPECT_TRUE(ui::Tooltips::showsItsValueBubble(*slider)) << id;
        EXPECT_EQ(tips.getTipFor(*slider), "") << id << ": no tip while the bubble shows";
        slider->mouseUp(press);
    }
}

TEST_F(PanelStatus, OnlyTheKeysAndTheScopeThatChangedAreRepainted)
{
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    auto playBlock = [&]
    {
        buffer.clear();
        proc.processBlock(buffer, midi);
    };

    panel().refreshNow();
    playBlock();
    // Silence moves the ring's position but draws the same flat line; every LED stays dark.
    auto repaints = panel().refreshDisplays();
    EXPECT_EQ(repaints.keys, 0);
    EXPECT_FALSE(repaints.scope);

    proc.keyboardState.noteOn(1, 60, 1.0f);
    playBlock();
    repaints = panel().refreshDisplays();
    EXPECT_EQ(repaints.keys, 1);
    EXPECT_TRUE(repaints.scope);

    // No block since: the picture has not changed.
    repaints = panel().refreshDisplays();
    EXPECT_EQ(repaints.keys, 0);
    EXPECT_FALSE(repaints.scope);
}

} // namespace

// Every parameter has one control on the panel, at its place, bound both ways to the parameter.
#include "EditorFixture.h"

#include <map>

namespace
{

using PanelControls = EditorFixture;

// Each binding adds one to its parameter's count, and a parameter without a control reads as 0
// because the map creates missing entries. The sum of knobs, combos and toggles must then equal
// the number of parameters, which also catches a control that was built but never bound.
TEST_F(PanelControls, EveryParameterHasExactlyOneControl)
{
    std::map<int, int> controlsPerParameter;
    for (const auto& b : panel().getBoundControls())
        ++controlsPerParameter[b.parameterIndex];

    for (int p = 0; p < (int) proc.learnableParams.size(); ++p)
        EXPECT_EQ(controlsPerParameter[p], 1) << proc.learnableParams[(size_t) p]->getParameterID();

    const auto count = panel().getKnobs().size() + panel().getCombos().size() + panel().getToggles().size();
    EXPECT_EQ(count, proc.learnableParams.size());
}

// Moves a control the way a player does and reports the parameter's normalised value.
float moveControl(juce::Component& control, juce::RangedAudioParameter& param)
{
    // The kinds are tried in turn: slider, then combo box. Anything else must be a button, since
    // the reference cast further down throws std::bad_cast otherwise.
    if (auto* slider = dynamic_cast<juce::Slider*>(&control))
    {
        // 80 percent of the way through the slider's own range: 0.8 for 0 to 1, 0.6 for -1 to 1.
        // The value is read back afterwards because the slider may snap it to its interval.
        const double target = slider->getMinimum() + 0.8 * (slider->getMaximum() - slider->getMinimum());
        slider->setValue(target, juce::sendNotificationSync);
        return param.convertTo0to1((float) slider->getValue());
    }
    if (auto* box = dynamic_cast<juce::ComboBox*>(&control))
    {
        // Synchronous notification makes the listeners run before the call returns, so the
        // parameter can be checked straight away. In a list of five the last item has index 4,
        // which a choice parameter converts to 1.0.
        box->setSelectedItemIndex(box->getNumItems() - 1, juce::sendNotificationSync);
        return param.convertTo0to1((float) (box->getNumItems() - 1));
    }
    auto& button = dynamic_cast<juce::Button&>(control);
    button.setToggleState(!button.getToggleState(), juce::sendNotificationSync);
    return button.getToggleState() ? 1.0f : 0.0f;
}

// What the control shows of the parameter, as a normalised value.
float shownValue(juce::Component& control, juce::RangedAudioParameter& param)
{
    if (auto* slider = dynamic_cast<juce::Slider*>(&control))
        return param.convertTo0to1((float) slider->getValue());
    if (auto* box = dynamic_cast<juce::ComboBox*>(&control))
        return param.convertTo0to1((float) box->getSelectedItemIndex());
    return dynamic_cast<juce::Button&>(control).getToggleState() ? 1.0f : 0.0f;
}

TEST_F(PanelControls, MovingAControlMovesItsParameterAndAutomationMovesTheControl)
{
    for (const auto& b : panel().getBoundControls())
    {
        auto& p = *proc.learnableParams[(size_t) b.parameterIndex];
        SCOPED_TRACE(p.getParameterID().toStdString());

        const float expected = moveControl(*b.control, p);
        EXPECT_NEAR(p.getValue(), expected, 1e-4f);
        // The move must have left the default, otherwise the automation back to it below would
        // prove nothing.
        EXPECT_NE(p.getValue(), p.getDefaultValue());

        // The host's automation: the control follows at once on the message thread.
        p.setValueNotifyingHost(p.getDefaultValue());
        EXPECT_NEAR(shownValue(*b.control, p), p.getDefaultValue(), 1e-4f);
    }
}

TEST_F(PanelControls, ChoiceBoxesListTheirParametersChoicesWithTheArpeggiatorModesAccented)
{
    for (const auto& b : panel().getBoundControls())
    {
        const auto* box = dynamic_cast<juce::ComboBox*>(b.control);
        // Knobs and toggles are passed over; a combo box must belong to a choice parameter, whose
        // list is then compared item by item.
        if (box == nullptr)
            continue;
        auto* choice = dynamic_cast<juce::AudioParameterChoice*>(proc.learnableParams[(size_t) b.parameterIndex]);
        ASSERT_NE(choice, nullptr);
        const auto id = choice->getParameterID();
        ASSERT_EQ(box->getNumItems(), choice->choices.size()) << id;
        for (int i = 0; i < box->getNumItems(); ++i)
        {
            const auto shown = box->getItemText(i);
            if (id == "arpMode")
                EXPECT_EQ(shown, zt::Arpeggiator::modeDisplayNames()[i]);
            else
                EXPECT_EQ(shown, choice->choices[i]) << id;
        }
    }
    auto* mode = dynamic_cast<juce::ComboBox*>(controlFor("arpMode"));
    ASSERT_NE(mode, nullptr);
    // fromUTF8 is needed for the accented letter: the plain juce::String constructor expects
    // ASCII.
    EXPECT_EQ(mode->getItemText(1), juce::String::fromUTF8("Giù"));
    EXPECT_EQ(mode->getItemText(2), juce::String::fromUTF8("Su-Giù"));
    set("arpMode", 2.0f);
    EXPECT_EQ(mode->getText(), juce::String::fromUTF8("Su-Giù"));
}

TEST_F(PanelControls, ControlsSitWhereTheLayoutPutsThem)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        const char* id;
        R control;
    };
    // Bounds are x, y, width and height relative to each control's parent. The fc cell is 70
    // pixels high, from y 118 to 188, of which the knob gets 70 - 15 = 55.
    const Case cases[] = {
        { "wave", { 26, 132, 194, 24 } },  // combo: always 24 high
        { "fc", { 260, 118, 58, 55 } },    // knob: 15 pixels for its label
        { "warm", { 1152, 220, 46, 45 } }, // small knob: 13 pixels for its label
        { "pm1s", { 80, 246, 106, 26 } },  // modulation slot: source box ...
        { "pm1a", { 190, 244, 30, 30 } },  // ... and amount knob
        { "hold", { 558, 226, 76, 26 } },
        { "wheel", { 606, 394, 36, 126 } },
        { "t7", { 714, 460, 40, 41 } },
        { "fxEqOn", { 316, 549, 60, 20 } }, // effect switches in each module's corner
        { "fxRevOn", { 1278, 549, 60, 20 } },
        { "fxEqBass", { 24, 586, 54, 57 } }, // effect rows spread across their modules
        { "fxCmpMix", { 537, 586, 56, 57 } },
        { "fxDlyMix", { 941, 582, 54, 55 } },
        { "fxRevMix", { 1276, 586, 54, 57 } },
        { "fxDlyRate", { 716, 660, 90, 24 } },
    };
    for (const auto& c : cases)
    {
        auto* control = controlFor(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_EQ(control->getBounds(), c.control) << c.id;
    }

    // 230 wide as laid out, less the SUONI button docked at its right end.
    EXPECT_EQ(panel().getProgramBox().getBounds(), R(1008, 20, 144, 28));
    // The button ends where the 230 wide slot does, at 1008 + 230 = 1238: the box takes 144, then
    // come a gap of 6 and the button's 80.
    EXPECT_EQ(editor->getSoundsButton().getBounds(), R(1158, 20, 80, 28));
    EXPECT_TRUE(panel().isParentOf(&editor->getSoundsButton())); // in the title bar, scaled with the panel
    EXPECT_EQ(panel().getPanicButton().getBounds(), R(1248, 20, 96, 28));
    EXPECT_EQ(panel().getControllerButton().getBounds(), R(786, 20, 122, 28));
    // Undo and redo just left of the controller button, A/B compare left of them; the status
    // line in the free row under the title bar.
    EXPECT_EQ(panel().getUndoButton().getBounds(), R(718, 20, 28, 28));
    EXPECT_EQ(panel().getRedoButton().getBounds(), R(750, 20, 28, 28));
    EXPECT_EQ(panel().getSlotButton(zt::CompareSlots::a).getBounds(), R(614, 20, 24, 28));
    EXPECT_EQ(panel().getSlotButton(zt::CompareSlots::b).getBounds(), R(638, 20, 24, 28));
    EXPECT_EQ(panel().getCopySlotsButton().getBounds(), R(664, 20, 48, 28));
    // -1 picks the left button and 1 the right one. The pair ends at 1314 + 30 = 1344, flush with
    // the panic button above (1248 + 96), and the learn label stops 8 pixels short of it at 1272.
    EXPECT_EQ(panel().getStepButton(-1).getBounds(), R(1280, 56, 30, 22));
    EXPECT_EQ(panel().getStepButton(1).getBounds(), R(1314, 56, 30, 22));
    EXPECT_EQ(panel().getLearnLabel().getBounds(), R(16, 58, 1256, 20));
    EXPECT_EQ(panel().getTemperamentTitle().getBounds(), R(666, 354, 256, 26));
    EXPECT_EQ(panel().getArpInfo().getBounds(), R(1184, 359, 150, 16));
    EXPECT_EQ(panel().getDelayInfo().getBounds(), R(814, 660, 182, 24));
    EXPECT_EQ(panel().getScope().getBounds(), R(1144, 284, 190, 48));
    EXPECT_EQ(panel().getKeyboard().getBounds(), R(26, 762, 1308, 94));
    // The 48 keys span four octaves of 7 white keys, so the width is shared by 28.
    EXPECT_NEAR(panel().getKeyboard().getKeyWidth(), 1308.0f / 28.0f, 1e-4f);
}

TEST_F(PanelControls, LabelsSitUnderKnobsAndAboveCombosButTheDelayRateHasNone)
{
    const juce::Label* fcLabel = nullptr;
    for (const auto& k : panel().getKnobs())
        if (k.label != nullptr && k.label->getText() == "CUTOFF")
            fcLabel = k.label.get();
    ASSERT_NE(fcLabel, nullptr);
    EXPECT_EQ(fcLabel->getBounds(), juce::Rectangle<int>(260, 172, 58, 16));
    // Both flags start as true, so the check fails unless the label really reports that it lets
    // clicks through. The label starts at y 172, one pixel above the knob's bottom edge at 173.
    bool clicksOnLabel = true, clicksOnChildren = true;
    fcLabel->getInterceptsMouseClicks(clicksOnLabel, clicksOnChildren);
    EXPECT_FALSE(clicksOnLabel);

    for (const auto& c : panel().getCombos())
    {
        if (c.box.get() == controlFor("fxDlyRate"))
        {
            EXPECT_EQ(c.label, nullptr);
        }
        if (c.box.get() == controlFor("amSrc"))
        {
            ASSERT_NE(c.label, nullptr);
            EXPECT_EQ(c.label->getText(), "SORGENTE");
            EXPECT_EQ(c.label->getBounds(), juce::Rectangle<int>(906, 211, 80, 14));
        }
    }
}

TEST_F(PanelControls, ModulesAreThoseOfTheFrontPanelInOrder)
{
    const auto& modules = panel().getModules();
    ASSERT_EQ(modules.size(), 20u);
    EXPECT_EQ(modules.front().title, "SIGNAL GENERATORS");
    EXPECT_EQ(modules.front().subtitle, "12 master + divisori");
    EXPECT_EQ(modules[16].title, "COMPRESSORE");
    EXPECT_EQ(modules[16].credit, "Airwindows ButterComp2");
    EXPECT_EQ(modules.back().subtitle, "48 tasti   LOWER C2-B3  |  UPPER C4-B5");

    // Counts modules by chain number, which must stay within 0 to 2 to index this array. Of the 20
    // modules, 7 and 4 are in chains 1 and 2, leaving 9 with 0.
    int chained[3] = {};
    for (const auto& m : modules)
        ++chained[m.chain];
    EXPECT_EQ(chained[1], 7);
    EXPECT_EQ(chained[2], 4);
}

TEST_F(PanelControls, DoubleClickReturnsToTheDefaultAndModulationToZero)
{
    struct Case
    {
        const char* id;
        double expected;
    };
    for (const auto c : { Case { "vol", 0.7 }, Case { "fc", 0.5 }, Case { "fxDlyTime", 0.4 }, Case { "arpBpm", 100.0 },
                          Case { "pm1a", 0.0 }, Case { "v1a", 0.0 }, Case { "wheel", 0.0 }, Case { "egInt", 0.3 } })
    {
        // Each slider is first put at its minimum, so where the expected value lies elsewhere only
        // the double click can bring it there.
        auto* slider = dynamic_cast<juce::Slider*>(controlFor(c.id));
        ASSERT_NE(slider, nullptr) << c.id;
        set(c.id, (float) slider->getMinimum());

        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Point<float> centre = slider->getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        // A hand-made event with a click count of 2 and no drag goes straight to the handler, so
        // the test needs no real mouse and no double-click timing.
        const juce::MouseEvent doubleClick(source, centre, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, slider, slider, now,
                                           centre, now, 2, false);
        slider->mouseDoubleClick(doubleClick);
        EXPECT_NEAR(proc.v(c.id), c.expected, 1e-5) << c.id;
    }
}

// A press, a drag of 80 pixels upwards and a release with the given buttons and keys.
void dragUp(juce::Slider& slider, juce::ModifierKeys mods)
{
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> start = slider.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    // The press position stays fixed at start while the current position moves, which is how JUCE
    // measures the distance dragged.
    auto event = [&](juce::Point<float> at, bool dragged)
    {
        return juce::MouseEvent(source, at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider, now, start, now, 1,
                                dragged);
    };
    slider.mouseDown(event(start, false));
    // Eight steps of 10 pixels; y grows downwards, so moving up is negative.
    for (int step = 1; step <= 8; ++step)
        slider.mouseDrag(event(start.translated(0.0f, -10.0f * (float) step), true));
    slider.mouseUp(event(start.translated(0.0f, -80.0f), true));
}

TEST_F(PanelControls, RightOrCtrlClickMovesNoControlWhileALeftDragDoes)
{
    auto* slider = dynamic_cast<juce::Slider*>(controlFor("fc"));
    ASSERT_NE(slider, nullptr);
    const float before = proc.v("fc");
    int menusOpened = 0;
    // Replaces the real menu with a counter, so nothing opens on the screen. The result callback
    // is never called, as if no item had been picked yet.
    panel().setMenuPresenter([&](const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void(int)>)
                             { ++menusOpened; });

    dragUp(*slider, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(proc.v("fc"), before);
    dragUp(*slider, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(proc.v("fc"), before);
    EXPECT_EQ(menusOpened, 2) << "each press opens the learn menu once";

    dragUp(*slider, juce::ModifierKeys::leftButtonModifier);
    // The same drag with the plain left button must raise the value, which shows that the two
    // earlier drags were long enough to have moved it.
    EXPECT_GT(proc.v("fc"), before + 0.1f);
    EXPECT_EQ(menusOpened, 2);
}

TEST_F(PanelControls, PanicRequestsAllNotesOff)
{
    // Cleared first, so a true value at the end can only come from the click handler.
    proc.allNotesOffRequest.store(false);
    auto& panic = panel().getPanicButton();
    EXPECT_EQ(panic.getButtonText(), "PANIC");
    // Calling an empty std::function throws, so the handler is checked first. It is then called
    // directly because JUCE's triggerClick() would run it later, from the message loop.
    ASSERT_TRUE(panic.onClick != nullptr);
    panic.onClick();
    EXPECT_TRUE(proc.allNotesOffRequest.load());
}

} // namespace

// The panel's tools for the player beyond the controls themselves: undo and redo of what was
// done on the panel, A/B compare, typed values, and the temperament menu on the TEMPERAMENT
// module's title.
#include "Panel.h"

#include <cmath>

#include "library/SoundLibrary.h"
#include "presets/RandomSound.h"
#include "SoundStepping.h"

namespace
{

// A curved arrow, pointing left for undo and right for redo, in a 28-pixel square.
juce::Path historyArrow(bool pointsLeft)
{
    juce::Path arrow;
    arrow.addCentredArc(14.0f, 16.0f, 7.0f, 6.0f, 0.0f, -1.9f, 1.9f, true);
    juce::PathStrokeType(2.0f).createStrokedPath(arrow, arrow);
    juce::Path head;
    head.addTriangle(4.0f, 11.0f, 11.0f, 7.0f, 11.5f, 14.5f);
    arrow.addPath(head);
    if (!pointsLeft)
        arrow.applyTransform(juce::AffineTransform::scale(-1.0f, 1.0f, 14.0f, 0.0f));
    return arrow;
}

// Ctrl on Linux and Windows, Cmd on the Mac.
constexpr int command = juce::ModifierKeys::commandModifier;

// Shows `text` in the box with no item chosen. The box's own setText chooses (and so ticks in
// the menu) any item of the same text: a user sound named "Nebbia" would pass for the factory
// program, and choosing that program would then send no change and load nothing. The box's
// text is its one label, written here without the lookup.
void showWithNoItemChosen(juce::ComboBox& box, const juce::String& text)
{
    box.setSelectedId(0, juce::dontSendNotification);
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
        {
            label->setText(text, juce::dontSendNotification);
            box.repaint();
            return;
        }
    jassertfalse; // every look and feel gives the box its label
}

} // namespace

void Panel::buildHistoryButtons()
{
    for (auto* button : { &titleBar.undoButton(), &titleBar.redoButton() })
    {
        const bool undo = button == &titleBar.undoButton();
        button->setShape(historyArrow(undo), false, true, false);
        button->setBorderSize(juce::BorderSize<int>(4));
        button->onClick = [this, undo] { undoOrRedo(undo); };
    }
    history.onChange = [this]
    {
        refreshHistoryButtons();
        refreshCompareButtons();
    };
    refreshHistoryButtons();
    // The keys reach the panel once it has the focus, which a click on it gives.
    setWantsKeyboardFocus(true);
    setMouseClickGrabsKeyboardFocus(true);
}

void Panel::refreshHistoryButtons()
{
    // Dimmed when there is nothing to take back or do again; the tooltip names the step.
    auto show = [](juce::ShapeButton& button, bool possible, const juce::String& tip)
    {
        const auto colour = possible ? ui::col::ink : ui::col::muted.withAlpha((juce::uint8) 0x60);
        button.setColours(colour, possible ? ui::col::amber : colour, ui::col::amber);
        button.setEnabled(possible);
        button.setTooltip(tip);
        button.repaint();
    };
    const auto undoName = history.undoDescription();
    const auto redoName = history.redoDescription();
    show(titleBar.undoButton(), undoName.isNotEmpty() || history.canUndo(),
         (undoName.isNotEmpty() ? "Annulla: " + undoName : juce::String("Niente da annullare")) + " (Ctrl+Z)");
    show(titleBar.redoButton(), redoName.isNotEmpty() || history.canRedo(),
         (redoName.isNotEmpty() ? "Ripeti: " + redoName : juce::String("Niente da ripetere"))
             + " (Ctrl+Shift+Z o Ctrl+Y)");
}

void Panel::undoOrRedo(bool undo)
{
    const auto name = undo ? history.undoDescription() : history.redoDescription();
    if (undo ? history.undo() : history.redo())
        postMessage((undo ? "Annullato: " : "Ripetuto: ") + name);
}

bool Panel::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress('z', command, 0))
    {
        undoOrRedo(true);
        return true;
    }
    if (key == juce::KeyPress('z', command | juce::ModifierKeys::shiftModifier, 0)
        || key == juce::KeyPress('y', command, 0))
    {
        undoOrRedo(false);
        return true;
    }
    return false;
}

void Panel::buildCompareButtons()
{
    using Slot = zt::CompareSlots::Slot;
    for (const auto slot : { Slot::a, Slot::b })
    {
        auto& button = getSlotButton(slot);
        button.setTooltip(juce::String("Confronto: suona la versione ") + (slot == Slot::a ? "A" : "B")
                          + " del suono (l'altra resta da parte)");
        button.onClick = [this, slot] { showSlot(slot); };
    }
    titleBar.copySlotsButton().setTooltip("Copia la versione A nella B, o la B nella A");
    titleBar.copySlotsButton().onClick = [this] { showCopySlotsMenu(); };
    refreshCompareButtons();
}

void Panel::showSlot(zt::CompareSlots::Slot slot)
{
    if (slot != processor.compareSlots.shown())
        history.performToggleStep(slot == zt::CompareSlots::a ? "Confronto A" : "Confronto B",
                                  [this] { processor.compareSlots.swap(processor); });
    refreshCompareButtons();
}

void Panel::refreshCompareButtons()
{
    const auto shown = processor.compareSlots.shown();
    titleBar.slotButton(zt::CompareSlots::a).setToggleState(shown == zt::CompareSlots::a, juce::dontSendNotification);
    titleBar.slotButton(zt::CompareSlots::b).setToggleState(shown == zt::CompareSlots::b, juce::dontSendNotification);
}

void Panel::showCopySlotsMenu()
{
    juce::PopupMenu menu;
    menu.addItem(1, "Copia A in B");
    menu.addItem(2, "Copia B in A");
    presentMenu(menu, juce::PopupMenu::Options().withTargetComponent(&titleBar.copySlotsButton()),
                [this](int result) { copySlotsMenuChosen(result); });
}

void Panel::copySlotsMenuChosen(int result)
{
    if (result != 1 && result != 2)
        return;
    const auto from = result == 1 ? zt::CompareSlots::a : zt::CompareSlots::b;
    // Into the slot shown, the copy changes the sound: one step, like a program.
    history.recordAsOneStep(result == 1 ? "Copia A in B" : "Copia B in A",
                            [this, from] { processor.compareSlots.copy(processor, from); });
    postMessage(result == 1 ? "A copiato in B" : "B copiato in A");
    refreshLearnInfo();
}

void Panel::buildTemperamentTitle(const Module& temperament)
{
    // Over the module's header strip, where the panel paints the title.
    temperamentTitle = std::make_unique<ui::TemperamentTitle>(processor.apvts, temperament.title);
    temperamentTitle->setBounds(temperament.bounds.withHeight(26));
    temperamentTitle->presentMenu =
        [this](const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void(int)> chosen)
    { presentMenu(menu, options, std::move(chosen)); };
    temperamentTitle->postMessage = [this](const juce::String& text)
    {
        postMessage(text);
        refreshLearnInfo();
    };
    temperamentTitle->asOneEdit = [this](const juce::String& name, const std::function<void()>& change)
    { history.recordAsOneStep(name, change); };
    addAndMakeVisible(*temperamentTitle);
}

void Panel::openValueField(int parameterIndex)
{
    auto* slider = sliderFor(parameterIndex);
    if (slider == nullptr)
        return;
    const auto centre = slider->getBounds().getCentre();
    valueField.setBounds(juce::Rectangle<int>(96, 24).withCentre(centre).constrainedWithin(getLocalBounds()));
    valueField.setFont(ui::labelFont(11.0f, true));
    valueField.setJustification(juce::Justification::centred);
    valueField.setTooltip("Scrivi il valore nelle unita' del controllo (per esempio 1.2 kHz, -6 dB, 350 ms, +12 ct); "
                          "Invio conferma, Esc annulla");
    valueField.setText(slider->getTextFromValue(slider->getValue()), false);
    valueField.selectAll();
    valueField.onReturnKey = [this, parameterIndex]
    {
        applyTypedValue(parameterIndex, valueField.getText());
        valueField.setVisible(false);
    };
    valueField.onEscapeKey = [this] { valueField.setVisible(false); };
    valueField.onFocusLost = [this] { valueField.setVisible(false); };
    addAndMakeVisible(valueField);
    valueField.toFront(false);
    if (isShowing())
        valueField.grabKeyboardFocus();
}

bool Panel::applyTypedValue(int parameterIndex, const juce::String& text)
{
    auto* slider = sliderFor(parameterIndex);
    if (slider == nullptr)
        return false;
    auto* parameter = processor.learnableParams[(size_t) parameterIndex];
    const auto value = zt::params::valueFromText(controls.rowOf(*slider), text.toStdString());
    if (!value)
    {
        postMessage("Valore non riconosciuto: " + text.trim());
        refreshLearnInfo();
        return false;
    }
    const auto range = parameter->getNormalisableRange();
    const double held = juce::jlimit((double) range.start, (double) range.end, *value);
    history.recordAsOneStep(parameter->getName(64),
                            [parameter, held]
                            {
                                parameter->beginChangeGesture();
                                parameter->setValueNotifyingHost(parameter->convertTo0to1((float) held));
                                parameter->endChangeGesture();
                            });
    const auto shown = slider->getTextFromValue(slider->getValue());
    const bool clamped = std::abs(held - *value) > 0.0;
    postMessage(clamped ? "Fuori scala: " + parameter->getName(64) + " portato a " + shown
                        : parameter->getName(64) + ": " + shown);
    refreshLearnInfo();
    return true;
}

void Panel::buildStepButtons()
{
    const auto& bar = panel_layout::titleBar();
    for (const int direction : { -1, 1 })
    {
        auto& button = getStepButton(direction);
        button.setBounds(direction < 0 ? bar.stepBack : bar.stepForward);
        button.setTooltip(direction < 0 ? "Suono precedente (i suoni di fabbrica, poi i tuoi)"
                                        : "Suono successivo (i suoni di fabbrica, poi i tuoi)");
        button.onClick = [this, direction] { stepSound(direction); };
        addAndMakeVisible(button);
    }
    rememberLoadedSound();
}

void Panel::stepSound(int direction)
{
    const auto step = ui::stepFrom(processor.getNumPrograms(), ztpresets::soundNames("ZO-3100"),
                                   processor.getCurrentProgram(), processor.getSoundName(), direction);
    const auto name = step.userSound ? step.name : processor.getProgramName(step.program);
    history.recordAsOneStep("Suono " + name,
                            [this, &step]
                            {
                                // A program change forgets the user sound by itself.
                                if (!step.userSound)
                                    processor.setCurrentProgram(step.program);
                                else if (ztpresets::load(processor, "ZO-3100", step.name))
                                    processor.setSoundName(step.name);
                            });
    lastProgram = processor.getCurrentProgram();
    rememberLoadedSound(name);
    postMessage("Suono: " + name);
    refreshLearnInfo();
}

void Panel::drawRandomSound()
{
    history.recordAsOneStep("Casuale",
                            [this]
                            {
                                juce::Random random;
                                zt::drawRandomSound(processor, random);
                            });
    // Not the item's own text, which would choose the item again.
    rememberLoadedSound("Suono casuale");
    postMessage("Suono casuale, nei limiti dei suoni di fabbrica");
    refreshLearnInfo();
}

void Panel::rememberLoadedSound(const juce::String& name)
{
    // A state restored from a user sound is that sound, by the name the processor keeps for it.
    const auto sound = name.isNotEmpty() ? name : processor.getSoundName();
    loadedSoundName = sound.isNotEmpty() ? sound : processor.getProgramName(processor.getCurrentProgram());
    loadedSound.clear();
    for (auto* parameter : processor.getParameters())
        loadedSound.push_back(parameter->getValue());
    seenRestores = history.restoreCount();
    markShown = true; // so that the next refresh writes the box's text either way
    refreshModifiedMark();
}

bool Panel::soundIsModified() const
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size() && i < (int) loadedSound.size(); ++i)
        if (std::abs(parameters[i]->getValue() - loadedSound[(size_t) i]) > 1.0e-6f)
            return true;
    return false;
}

void Panel::refreshModifiedMark()
{
    const bool modified = soundIsModified();
    if (modified == markShown)
        return;
    markShown = modified;
    // A sound that is no factory program (a user sound, "Casuale") is shown by its name with no
    // item chosen, so that choosing any item again, "Casuale" too, loads it.
    // A user sound is never its factory namesake, whatever the two are called.
    const int program = processor.getCurrentProgram();
    if (modified)
        showWithNoItemChosen(titleBar.programBox(), loadedSoundName + " *");
    else if (processor.getSoundName().isEmpty() && loadedSoundName == processor.getProgramName(program))
        titleBar.programBox().setSelectedId(program + 1, juce::dontSendNotification);
    else
        showWithNoItemChosen(titleBar.programBox(), loadedSoundName);
    if (onModifiedChanged)
        onModifiedChanged(modified);
}

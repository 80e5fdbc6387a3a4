// The panel's learn menus: a control's learn menu on a right click, the CONTROLLER menu, and the
// messages their choices leave on the status line.
#include "Panel.h"

#include "LearnMenus.h"

void Panel::presentMenu(juce::PopupMenu menu, const juce::PopupMenu::Options& options, std::function<void(int)> chosen)
{
    if (menuPresenter)
    {
        menuPresenter(menu, options, std::move(chosen));
        return;
    }
    // The panel may be gone by the time the player chooses (the host closed the editor).
    juce::Component::SafePointer<Panel> self(this);
    menu.showMenuAsync(options,
                       [self, chosen = std::move(chosen)](int result)
                       {
                           if (self != nullptr)
                               chosen(result);
                       });
}

void Panel::showLearnMenu(int parameterIndex)
{
    if (parameterIndex < 0 || parameterIndex >= (int) processor.learnableParams.size())
        return;
    // What item 1 does is decided by the state the player saw when the menu opened.
    const bool wasLearnTarget = processor.controllerTable.learnTarget.load() == parameterIndex;
    auto menu = ui::learn::buildLearnMenu(processor, parameterIndex);
    if (sliderFor(parameterIndex) != nullptr)
    {
        menu.addSeparator();
        menu.addItem(enterValueItem, "Inserisci valore...");
    }
    // A window of its own, above everything the panel paints, opening at the pointer as the
    // other menus do; it takes its scale from the control.
    juce::Component* control = nullptr;
    for (const auto& b : controls.boundControls())
        if (b.parameterIndex == parameterIndex && control == nullptr)
            control = b.control;
    presentMenu(menu, juce::PopupMenu::Options().withTargetComponent(control).withMousePosition(),
                [this, parameterIndex, wasLearnTarget](int result)
                { learnMenuChosen(parameterIndex, wasLearnTarget, result); });
}

void Panel::learnMenuChosen(int parameterIndex, bool wasLearnTarget, int result)
{
    if (result == enterValueItem)
    {
        openValueField(parameterIndex);
        return;
    }
    const auto carryOut = [this, parameterIndex, wasLearnTarget, result]
    {
        postMessage(ui::learn::applyLearnMenuResult(processor, parameterIndex, wasLearnTarget, result));
        refreshLearnInfo();
    };
    if (result == ui::learn::clearAssignments)
        confirmClearingAssignments(carryOut);
    else
        carryOut();
}

void Panel::showControllerMenu()
{
    presentMenu(ui::learn::buildControllerMenu(processor),
                juce::PopupMenu::Options().withTargetComponent(&titleBar.controllerButton()),
                [this](int result) { controllerMenuChosen(result); });
}

void Panel::controllerMenuChosen(int result)
{
    const auto carryOut = [this, result]
    {
        postMessage(ui::learn::applyControllerMenuResult(processor, result, quickMapWasRunning));
        refreshLearnInfo();
    };
    if (result == ui::learn::controllerClearAssignments)
        confirmClearingAssignments(carryOut);
    else
        carryOut();
}

void Panel::confirmClearingAssignments(std::function<void()> clear)
{
    const auto question = ui::learn::clearAssignmentsQuestion(processor);
    if (!question)
    {
        clear();
        return;
    }
    juce::Component::SafePointer<Panel> self(this);
    ui::confirm(confirmPresenter, this, *question,
                [self, clear = std::move(clear)](bool yes)
                {
                    if (self != nullptr && yes)
                        clear();
                    else if (self != nullptr)
                        self->refreshLearnInfo();
                });
}

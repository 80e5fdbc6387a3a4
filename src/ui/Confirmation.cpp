#include "Confirmation.h"

namespace ui
{

void confirm(const ConfirmPresenter& presenter, juce::Component* associated, const Question& question,
             std::function<void(bool)> answered)
{
    if (presenter)
    {
        presenter(question, std::move(answered));
        return;
    }
    // An alert window of its own sits in front of the panel and everything the panel paints.
    const auto options = juce::MessageBoxOptions()
                             .withIconType(juce::MessageBoxIconType::QuestionIcon)
                             .withTitle(question.title)
                             .withMessage(question.message)
                             .withButton(question.confirm)
                             .withButton("Annulla")
                             .withAssociatedComponent(associated);
    // The first button answers 1, "Annulla" (and Escape) 0.
    juce::AlertWindow::showAsync(options, [answered = std::move(answered)](int result) { answered(result == 1); });
}

} // namespace ui

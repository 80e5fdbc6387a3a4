#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A question the player answers before something is lost (a saved sound overwritten or deleted,
// every controller assignment cleared). It names what goes, offers the action and "Annulla".
namespace ui
{

struct Question
{
    juce::String title;
    juce::String message; // what will be lost, by name
    juce::String confirm; // the caption of the button that goes ahead
};

// Shows a question and reports the answer (true = go ahead). Tests put their own in place of
// the framework's alert window and answer for the player.
using ConfirmPresenter = std::function<void(const Question&, std::function<void(bool)>)>;

// Asks through `presenter` when it is set, otherwise in an asynchronous alert window in front of
// `associated`. `answered` runs on the message thread once the player has chosen.
void confirm(const ConfirmPresenter& presenter, juce::Component* associated, const Question& question,
             std::function<void(bool)> answered);

} // namespace ui

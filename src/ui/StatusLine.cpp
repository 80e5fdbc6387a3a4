/*
 * Chooses the text of the status line. post stores a message and its deadline without showing it;
 * refresh then puts up what learn::statusText returns or, when that is empty, the standing
 * message.
 */
#include "StatusLine.h"

#include "LearnMenus.h"
#include "Palette.h"
#include "PanelLayout.h"

namespace ui
{
namespace
{
constexpr juce::uint32 messageMs = 3000;

// One text shared by all status lines, which is why setStandingMessage can be static.
juce::String& standingMessage()
{
    static juce::String text;
    return text;
}
} // namespace

StatusLine::StatusLine()
{
    setFont(labelFont(panel_layout::statusFontHeight, true));
    setColour(juce::Label::textColourId, col::amber);
    setBounds(panel_layout::titleBar().learnLabel);
    setJustificationType(juce::Justification::centredLeft);
    setInterceptsMouseClicks(false, false);
}

void StatusLine::post(const juce::String& text)
{
    // An empty text is ignored, so it does not cut short a message still showing.
    if (text.isEmpty())
        return;
    message = text;
    messageUntil = juce::Time::getMillisecondCounter() + messageMs;
}

void StatusLine::refresh(const ZTProcessor& processor, int learnTarget)
{
    const auto status =
        learn::statusText(processor, learnTarget, juce::Time::getMillisecondCounter(), message, messageUntil);
    const auto text = status.isNotEmpty() ? status : standingMessage();
    if (getText() != text)
        setText(text, juce::dontSendNotification);
}

void StatusLine::setStandingMessage(const juce::String& text)
{
    standingMessage() = text;
}

} // namespace ui

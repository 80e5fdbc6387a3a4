#pragma once

#include "params/ParameterTable.h"

#include "Learnable.h"
#include "plugin/PluginProcessor.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ui
{

// Makes the panel's controls: a knob, a choice box, a switch, a modulation slot or the wheel's
// fader, each with its label, its attachment to the parameter tree and its MIDI-learn binding,
// placed on `parent`. It keeps every control it made, so the panel can find a control by its
// parameter and the learn marks can be drawn over all of them.
class ControlFactory
{
public:
    struct Knob
    {
        std::unique_ptr<Learnable<juce::Slider>> slider;
        std::unique_ptr<juce::Label> label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };
    struct Combo
    {
        std::unique_ptr<Learnable<juce::ComboBox>> box;
        std::unique_ptr<juce::Label> label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
    };
    struct Toggle
    {
        std::unique_ptr<Learnable<juce::TextButton>> button;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> attachment;
    };
    // A control open to MIDI learn, and the parameter it is bound to.
    struct Bound
    {
        juce::Component* control;
        int parameterIndex;
    };

    // `learn` is called with the parameter index when the player asks for a control's learn menu.
    ControlFactory(juce::Component& parent, ZTProcessor& processor, std::function<void(int)> learn);

    Knob& knob(const juce::String& id, const juce::String& label, juce::Rectangle<int> bounds, bool small);
    Combo& combo(const juce::String& id, const juce::String& label, juce::Rectangle<int> bounds);
    void toggle(const juce::String& id, const juce::String& caption, juce::Rectangle<int> bounds);
    void modSlot(const juce::String& sourceId, const juce::String& amountId, const juce::String& label,
                 juce::Rectangle<int> bounds);
    void fader(const juce::String& id, juce::Rectangle<int> bounds);

    // A label on the parent, in the editor's font.
    void addLabel(juce::Label& label, const juce::String& text, juce::Font font, juce::Colour colour,
                  juce::Rectangle<int> bounds);

    const std::vector<Knob>& knobs() const noexcept { return madeKnobs; }
    const std::vector<Combo>& combos() const noexcept { return madeCombos; }
    const std::vector<Toggle>& toggles() const noexcept { return madeToggles; }
    const std::vector<Bound>& boundControls() const noexcept { return bound; }
    // The knob or fader of a parameter, or null when it has none.
    juce::Slider* sliderFor(int parameterIndex) const;
    // The parameter row whose display law a knob or fader shows and reads.
    const zt::params::Row& rowOf(const juce::Slider& slider) const { return *sliderRows.at(&slider); }

private:
    // A rotary knob bound for learning, before its bounds and attachment.
    std::unique_ptr<Learnable<juce::Slider>> rotary(const juce::String& id, int dragPixels);
    // Shared set-up of every knob-like slider: value text, bubble and double-click value.
    void finishSlider(juce::Slider& slider, const juce::String& id, double doubleClickValue);
    std::unique_ptr<Learnable<juce::ComboBox>> choiceBox(const juce::String& id, const juce::StringArray& items,
                                                         juce::Rectangle<int> bounds);
    double defaultValueOf(const juce::String& id) const;
    template <class Control>
    void bindLearn(Control& control, const juce::String& parameterId);

    juce::Component& parent;
    ZTProcessor& processor;
    std::function<void(int)> learn;

    std::vector<Bound> bound;
    std::vector<Knob> madeKnobs;
    std::vector<Combo> madeCombos;
    std::vector<Toggle> madeToggles;
    // The name labels of the modulation slots.
    std::vector<std::unique_ptr<juce::Label>> slotLabels;
    // The parameter row of each knob and fader, whose display law reads typed values.
    std::map<const juce::Component*, const zt::params::Row*> sliderRows;
};

} // namespace ui

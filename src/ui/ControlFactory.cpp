/*
 * Builds the panel's knobs, faders, switches and choice boxes, ties them to the processor's
 * parameters and puts them on the parent component. A builder makes its control through a private
 * helper, binds it for controller learning, places it, attaches it to its parameter and moves the
 * result into a list the factory keeps. Two shared records grow on the way: bound pairs a control
 * with its index in the controller table, and sliderRows pairs a slider with its display row. The
 * lookup from index to slider needs both.
 */
#include "ControlFactory.h"

#include "Palette.h"

namespace ui
{
namespace
{
using Attachments = juce::AudioProcessorValueTreeState;
}

ControlFactory::ControlFactory(juce::Component& parentToFill, ZTProcessor& p, std::function<void(int)> onLearn)
    : parent(parentToFill), processor(p), learn(std::move(onLearn))
{
}

ControlFactory::Knob& ControlFactory::knob(const juce::String& id, const juce::String& label,
                                           juce::Rectangle<int> bounds, bool small)
{
    Knob k;
    k.slider = rotary(id, small ? 160 : 200);
    auto& s = *k.slider;

    // The caption overlaps the slider by one pixel. With a height of 80 at y 0, a large knob's
    // slider covers 0 to 65 and its caption 64 to 80; a small one's cover 0 to 67 and 66 to 80.
    const int d = small ? 0 : 2;
    s.setBounds(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight() - 13 - d);
    k.label = std::make_unique<juce::Label>();
    addLabel(*k.label, label, labelFont(small ? 9.5f : 10.5f, true), col::ink,
             { bounds.getX(), bounds.getBottom() - 14 - d, bounds.getWidth(), 14 + d });
    k.label->setJustificationType(juce::Justification::centred);
    k.label->setInterceptsMouseClicks(false, false);

    // The attachment must come before finishSlider: its constructor installs its own text
    // functions and double-click value, which finishSlider then replaces.
    k.attachment = std::make_unique<Attachments::SliderAttachment>(processor.apvts, id, s);
    finishSlider(s, id, defaultValueOf(id));
    parent.addAndMakeVisible(s);
    // The move passes on pointers only. The slider stays at its heap address, so the attachment
    // and the entries in bound and sliderRows still refer to it.
    madeKnobs.push_back(std::move(k));
    return madeKnobs.back();
}

ControlFactory::Combo& ControlFactory::combo(const juce::String& id, const juce::String& label,
                                             juce::Rectangle<int> bounds)
{
    Combo c;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*>(processor.apvts.getParameter(id));
    // Where assertions are compiled out, a parameter of another kind gives an empty list instead
    // of a null dereference.
    jassert(choice != nullptr);
    // The arpeggiator's modes read with their accents here; hosts get the plain letters.
    const auto& items = id == "arpMode"     ? zt::Arpeggiator::modeDisplayNames()
                        : choice != nullptr ? choice->choices
                                            : juce::StringArray();
    c.box = choiceBox(id, items, bounds.withHeight(24));
    // The caption lies above the given bounds, so the caller leaves 15 pixels free there: for a
    // box at y 100 it covers 85 to 99.
    if (label.isNotEmpty())
    {
        c.label = std::make_unique<juce::Label>();
        addLabel(*c.label, label, labelFont(10.0f, true), col::muted,
                 { bounds.getX(), bounds.getY() - 15, bounds.getWidth(), 14 });
        c.label->setBorderSize({ 0, 1, 0, 0 });
    }
    // The attachment scales the parameter's value over the number of items, so the box must
    // already be filled, with one item per choice in the parameter's order.
    c.attachment = std::make_unique<Attachments::ComboBoxAttachment>(processor.apvts, id, *c.box);
    madeCombos.push_back(std::move(c));
    return madeCombos.back();
}

void ControlFactory::toggle(const juce::String& id, const juce::String& caption, juce::Rectangle<int> bounds)
{
    Toggle t;
    t.button = std::make_unique<Learnable<juce::TextButton>>(caption);
    bindLearn(*t.button, id);
    t.button->setClickingTogglesState(true);
    t.button->setBounds(bounds);
    // An id without a parameter still gives a visible button, which then changes nothing but
    // itself.
    if (processor.apvts.getParameter(id) != nullptr)
        t.attachment = std::make_unique<Attachments::ButtonAttachment>(processor.apvts, id, *t.button);
    parent.addAndMakeVisible(*t.button);
    madeToggles.push_back(std::move(t));
}

void ControlFactory::modSlot(const juce::String& sourceId, const juce::String& amountId, const juce::String& label,
                             juce::Rectangle<int> r)
{
    auto* name = new juce::Label();
    addLabel(*name, label, labelFont(9.5f, true), col::wire, { r.getX(), r.getY(), 54, 30 });
    name->setBorderSize({});
    slotLabels.emplace_back(name);

    Combo source;
    // In a row 200 wide the label takes 0 to 54, the box 54 to 166 and the knob 170 to 200.
    source.box =
        choiceBox(sourceId, ZTProcessor::sourceNames(), { r.getX() + 54, r.getY() + 2, r.getWidth() - 88, 26 });
    source.attachment = std::make_unique<Attachments::ComboBoxAttachment>(processor.apvts, sourceId, *source.box);
    madeCombos.push_back(std::move(source));

    Knob amount;
    amount.slider = rotary(amountId, 160);
    auto& s = *amount.slider;
    s.setBounds(r.getRight() - 30, r.getY(), 30, 30);
    amount.attachment = std::make_unique<Attachments::SliderAttachment>(processor.apvts, amountId, s);
    // A modulation amount returns to no modulation, the middle of its -1 to 1 range.
    finishSlider(s, amountId, 0.0);
    parent.addAndMakeVisible(s);
    madeKnobs.push_back(std::move(amount));
}

void ControlFactory::fader(const juce::String& id, juce::Rectangle<int> bounds)
{
    Knob k;
    k.slider = std::make_unique<Learnable<juce::Slider>>(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    auto& s = *k.slider;
    bindLearn(s, id);
    s.setBounds(bounds);
    k.attachment = std::make_unique<Attachments::SliderAttachment>(processor.apvts, id, s);
    // The wheel springs back to its centre on a double click.
    finishSlider(s, id, 0.0);
    parent.addAndMakeVisible(s);
    madeKnobs.push_back(std::move(k));
}

void ControlFactory::addLabel(juce::Label& label, const juce::String& text, juce::Font font, juce::Colour colour,
                              juce::Rectangle<int> bounds)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(font);
    label.setColour(juce::Label::textColourId, colour);
    label.setBounds(bounds);
    parent.addAndMakeVisible(label);
}

// Null for a bound control that is no slider, and for a slider without a display row, as neither
// is in sliderRows. If several sliders share a parameter, the first one made is returned.
juce::Slider* ControlFactory::sliderFor(int parameterIndex) const
{
    for (const auto& b : bound)
        if (b.parameterIndex == parameterIndex && sliderRows.count(b.control) > 0)
            return dynamic_cast<juce::Slider*>(b.control);
    return nullptr;
}

// The slider comes back bound for learning only; the caller still has to place, attach, finish and
// show it. A smaller dragPixels turns faster: at 160, a drag of 80 pixels covers half the range.
std::unique_ptr<Learnable<juce::Slider>> ControlFactory::rotary(const juce::String& id, int dragPixels)
{
    auto slider =
        std::make_unique<Learnable<juce::Slider>>(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    bindLearn(*slider, id);
    // From about seven o'clock through twelve to about five, stopping at both ends.
    slider->setRotaryParameters(juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    // Pixels of drag for the whole range.
    slider->setMouseDragSensitivity(dragPixels);
    return slider;
}

void ControlFactory::finishSlider(juce::Slider& slider, const juce::String& id, double doubleClickValue)
{
    // The value bubble shows, and a typed value reads, the parameter's display law: the very law
    // the host's text uses. Text that means no value leaves the control where it is.
    if (const auto* row = zt::params::find(id.toStdString()))
    {
        slider.textFromValueFunction = [row](double raw) { return juce::String(zt::params::valueText(*row, raw)); };
        // The reference cannot dangle, as the slider itself holds this function; the row, kept as
        // a bare pointer, has to outlive the slider.
        slider.valueFromTextFunction = [row, &slider](const juce::String& text)
        {
            const auto raw = zt::params::valueFromText(*row, text.toStdString());
            return raw ? *raw : slider.getValue();
        };
        sliderRows[&slider] = row;
    }
    slider.setPopupDisplayEnabled(true, true, &parent, 2000);
    // A double click, or a click with alt, returns the control to this value.
    slider.setDoubleClickReturnValue(true, doubleClickValue);
}

std::unique_ptr<Learnable<juce::ComboBox>>
ControlFactory::choiceBox(const juce::String& id, const juce::StringArray& items, juce::Rectangle<int> bounds)
{
    auto box = std::make_unique<Learnable<juce::ComboBox>>();
    bindLearn(*box, id);
    // Item ids start at 1 because a combo box reserves 0 for no selection.
    box->addItemList(items, 1);
    box->setBounds(bounds);
    parent.addAndMakeVisible(*box);
    return box;
}

double ControlFactory::defaultValueOf(const juce::String& id) const
{
    auto* param = processor.apvts.getParameter(id);
    // The default is stored normalised, 0 to 1, while the slider works in the parameter's own
    // units: in a linear range of -1 to 1, a stored 0.5 becomes 0.
    return param != nullptr ? (double) param->convertFrom0to1(param->getDefaultValue()) : 0.0;
}

template <class Control>
void ControlFactory::bindLearn(Control& control, const juce::String& parameterId)
{
    const int index = processor.controllerTable.indexOf(parameterId);
    // A parameter outside the controller table gets a working control that cannot be learned and
    // that sliderFor will not find.
    if (index < 0)
        return;
    // The callback holds this factory's address, so the factory must stay in place for as long as
    // the control can call it.
    control.onLearn = [this, index] { learn(index); };
    bound.push_back({ &control, index });
}

} // namespace ui

#include "Panel.h"

#include "params/ParameterTable.h"
#include "presets/FactoryPresets.h"

namespace
{
using Attachments = juce::AudioProcessorValueTreeState;
}

Panel::Panel(ZTProcessor& p) : processor(p), scope(p.engine), keyboard(p.keyboardState, p.engine)
{
    setLookAndFeel(&look);
    setBounds(0, 0, panel_layout::designWidth, panel_layout::designHeight);
    build();
    refreshLearnInfo();
    startTimer(refreshMs);
}

Panel::~Panel()
{
    stopTimer();
    // The controls, declared after the look and feel, go before it.
    setLookAndFeel(nullptr);
}

void Panel::build()
{
    buildTitleBar();
    buildHistoryButtons();
    buildCompareButtons();
    buildStepButtons();
    for (const auto& m : panel_layout::modules())
        buildModule(m);
    for (const auto& m : modules)
        if (m.title == "TEMPERAMENT")
            buildTemperamentTitle(m);
    // Last, so it lies over every control.
    learnMarks.setBounds(getLocalBounds());
    addAndMakeVisible(learnMarks);
}

void Panel::buildTitleBar()
{
    const auto& bar = panel_layout::titleBar();

    programBox.setBounds(bar.programBox);
    const auto& bank = zt::presets();
    const auto categoryOf = [&bank](int i)
    { return i < (int) bank.size() ? juce::String(bank[(size_t) i].category) : juce::String(); };
    // In columns, each a run of whole categories, so the menu stays short enough for the screen.
    int rowsInColumn = 0;
    juce::String heading;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        const auto category = categoryOf(i);
        if (category != heading)
        {
            heading = category;
            int groupRows = 1;
            while (i + groupRows - 1 < processor.getNumPrograms() && categoryOf(i + groupRows - 1) == category)
                ++groupRows;
            if (rowsInColumn > 0 && rowsInColumn + groupRows > panel_layout::programMenuRows)
            {
                programBox.getRootMenu()->addColumnBreak();
                rowsInColumn = 0;
            }
            programBox.addSectionHeading(category);
            ++rowsInColumn;
        }
        programBox.addItem(processor.getProgramName(i), i + 1);
        ++rowsInColumn;
    }
    programBox.addSeparator();
    programBox.addItem("Casuale", randomSoundId);
    lastProgram = processor.getCurrentProgram();
    programBox.setSelectedId(lastProgram + 1, juce::dontSendNotification);
    programBox.onChange = [this]
    {
        const int id = programBox.getSelectedId();
        if (id == randomSoundId)
            drawRandomSound();
        else if (id > 0)
        {
            history.recordAsOneStep("Programma " + processor.getProgramName(id - 1),
                                    [this, id] { processor.setCurrentProgram(id - 1); });
            lastProgram = id - 1;
            rememberLoadedSound();
        }
    };
    addAndMakeVisible(programBox);

    panicButton.setBounds(bar.panicButton);
    panicButton.onClick = [this] { processor.allNotesOffRequest.store(true); };
    addAndMakeVisible(panicButton);

    controllerButton.setBounds(bar.controllerButton);
    controllerButton.onClick = [this] { showControllerMenu(); };
    addAndMakeVisible(controllerButton);

    addLabel(learnLabel, {}, ui::labelFont(panel_layout::statusFontHeight, true), ui::col::amber, bar.learnLabel);
    learnLabel.setJustificationType(juce::Justification::centredLeft);
    learnLabel.setInterceptsMouseClicks(false, false);
}

void Panel::buildModule(const panel_layout::Module& layout)
{
    using panel_layout::Kind;

    auto& m = module(layout.bounds, layout.title, layout.subtitle, layout.chain);
    m.credit = layout.credit;

    for (const auto& c : layout.controls)
    {
        switch (c.kind)
        {
            case Kind::knob:
            case Kind::smallKnob:
            {
                auto& k = knob(c.id, c.label, c.bounds, c.kind == Kind::smallKnob);
                if (juce::String(c.id) == "arpBpm")
                    arpTempoKnob = k.slider.get();
                break;
            }
            case Kind::combo:
            {
                auto& box = combo(c.id, c.label, c.bounds);
                if (juce::String(c.id) == "fxDlyRate")
                    delayRateBox = box.box.get();
                break;
            }
            case Kind::toggle: toggle(c.id, c.label, c.bounds); break;
            case Kind::effectOn: toggle(c.id, c.label, panel_layout::effectOnBounds(m.bounds)); break;
            case Kind::modSlot: modSlot(c.id, c.amountId, c.label, c.bounds); break;
            case Kind::fader: fader(c.id, c.bounds); break;
            case Kind::knobRow:
            {
                const int n = (int) c.row.size();
                for (int i = 0; i < n; ++i)
                {
                    const auto& r = c.row[(size_t) i];
                    auto bounds = panel_layout::rowKnobBounds(m.bounds, i, n, c.bounds.getY(), c.bounds.getWidth(),
                                                              c.bounds.getHeight());
                    auto& k = knob(r.id, r.label, bounds, false);
                    if (juce::String(r.id) == "fxDlyTime")
                        delayTimeKnob = k.slider.get();
                }
                break;
            }
            case Kind::scope:
                scope.setBounds(c.bounds);
                addAndMakeVisible(scope);
                break;
            case Kind::keyboard:
                keyboard.setBounds(c.bounds);
                // Twenty-eight white keys across the module; black keys 0.62 of their length.
                keyboard.setKeyWidth((float) c.bounds.getWidth() / 28.0f);
                keyboard.setBlackNoteLengthProportion(0.62f);
                // The keyboard fills its whole area: the panel behind it need not be drawn
                // again when the LEDs change.
                keyboard.setOpaque(true);
                addAndMakeVisible(keyboard);
                break;
            case Kind::arpInfo:
                addLabel(arpInfo, {}, ui::labelFont(9.5f, true), ui::col::amber, c.bounds);
                arpInfo.setJustificationType(juce::Justification::centredRight);
                break;
            case Kind::delayInfo: addLabel(delayInfo, {}, ui::labelFont(10.0f, false), ui::col::amber, c.bounds); break;
        }
    }
}

//==============================================================================
// Builders

Panel::Module& Panel::module(juce::Rectangle<int> bounds, const juce::String& title, const juce::String& subtitle,
                             int chain)
{
    modules.push_back({ bounds, title, subtitle, chain, {} });
    return modules.back();
}

Panel::Knob& Panel::knob(const juce::String& id, const juce::String& label, juce::Rectangle<int> bounds, bool small)
{
    Knob k;
    k.slider = rotary(id, small ? 160 : 200);
    auto& s = *k.slider;

    const int d = small ? 0 : 2;
    s.setBounds(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight() - 13 - d);
    k.label = std::make_unique<juce::Label>();
    addLabel(*k.label, label, ui::labelFont(small ? 9.5f : 10.5f, true), ui::col::ink,
             { bounds.getX(), bounds.getBottom() - 14 - d, bounds.getWidth(), 14 + d });
    k.label->setJustificationType(juce::Justification::centred);
    k.label->setInterceptsMouseClicks(false, false);

    k.attachment = std::make_unique<Attachments::SliderAttachment>(processor.apvts, id, s);
    finishSlider(s, id, defaultValueOf(id));
    addAndMakeVisible(s);
    knobs.push_back(std::move(k));
    return knobs.back();
}

Panel::Combo& Panel::combo(const juce::String& id, const juce::String& label, juce::Rectangle<int> bounds)
{
    Combo c;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*>(processor.apvts.getParameter(id));
    jassert(choice != nullptr);
    // The arpeggiator's modes read with their accents here; hosts get the plain letters.
    const auto& items = id == "arpMode"     ? zt::Arpeggiator::modeDisplayNames()
                        : choice != nullptr ? choice->choices
                                            : juce::StringArray();
    c.box = choiceBox(id, items, bounds.withHeight(24));
    if (label.isNotEmpty())
    {
        c.label = std::make_unique<juce::Label>();
        addLabel(*c.label, label, ui::labelFont(10.0f, true), ui::col::muted,
                 { bounds.getX(), bounds.getY() - 15, bounds.getWidth(), 14 });
        c.label->setBorderSize({ 0, 1, 0, 0 });
    }
    c.attachment = std::make_unique<Attachments::ComboBoxAttachment>(processor.apvts, id, *c.box);
    combos.push_back(std::move(c));
    return combos.back();
}

void Panel::toggle(const juce::String& id, const juce::String& caption, juce::Rectangle<int> bounds)
{
    Toggle t;
    t.button = std::make_unique<ui::Learnable<juce::TextButton>>(caption);
    bindLearn(*t.button, id);
    t.button->setClickingTogglesState(true);
    t.button->setBounds(bounds);
    if (processor.apvts.getParameter(id) != nullptr)
        t.attachment = std::make_unique<Attachments::ButtonAttachment>(processor.apvts, id, *t.button);
    addAndMakeVisible(*t.button);
    toggles.push_back(std::move(t));
}

void Panel::modSlot(const juce::String& sourceId, const juce::String& amountId, const juce::String& label,
                    juce::Rectangle<int> r)
{
    auto* name = new juce::Label();
    addLabel(*name, label, ui::labelFont(9.5f, true), ui::col::wire, { r.getX(), r.getY(), 54, 30 });
    name->setBorderSize({});
    slotLabels.emplace_back(name);

    Combo source;
    source.box =
        choiceBox(sourceId, ZTProcessor::sourceNames(), { r.getX() + 54, r.getY() + 2, r.getWidth() - 88, 26 });
    source.attachment = std::make_unique<Attachments::ComboBoxAttachment>(processor.apvts, sourceId, *source.box);
    combos.push_back(std::move(source));

    Knob amount;
    amount.slider = rotary(amountId, 160);
    auto& s = *amount.slider;
    s.setBounds(r.getRight() - 30, r.getY(), 30, 30);
    amount.attachment = std::make_unique<Attachments::SliderAttachment>(processor.apvts, amountId, s);
    // A modulation amount returns to no modulation, the middle of its -1 to 1 range.
    finishSlider(s, amountId, 0.0);
    addAndMakeVisible(s);
    knobs.push_back(std::move(amount));
}

void Panel::fader(const juce::String& id, juce::Rectangle<int> bounds)
{
    Knob k;
    k.slider = std::make_unique<ui::Learnable<juce::Slider>>(juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    auto& s = *k.slider;
    bindLearn(s, id);
    s.setBounds(bounds);
    k.attachment = std::make_unique<Attachments::SliderAttachment>(processor.apvts, id, s);
    // The wheel springs back to its centre on a double click.
    finishSlider(s, id, 0.0);
    addAndMakeVisible(s);
    knobs.push_back(std::move(k));
}

std::unique_ptr<ui::Learnable<juce::Slider>> Panel::rotary(const juce::String& id, int dragPixels)
{
    auto slider = std::make_unique<ui::Learnable<juce::Slider>>(juce::Slider::RotaryHorizontalVerticalDrag,
                                                                juce::Slider::NoTextBox);
    bindLearn(*slider, id);
    // From about seven o'clock through twelve to about five, stopping at both ends.
    slider->setRotaryParameters(juce::MathConstants<float>::pi * 1.2f, juce::MathConstants<float>::pi * 2.8f, true);
    // Pixels of drag for the whole range.
    slider->setMouseDragSensitivity(dragPixels);
    return slider;
}

void Panel::finishSlider(juce::Slider& slider, const juce::String& id, double doubleClickValue)
{
    // The value bubble shows, and a typed value reads, the parameter's display law: the very law
    // the host's text uses. Text that means no value leaves the control where it is.
    if (const auto* row = zt::params::find(id.toStdString()))
    {
        slider.textFromValueFunction = [row](double raw) { return juce::String(zt::params::valueText(*row, raw)); };
        slider.valueFromTextFunction = [row, &slider](const juce::String& text)
        {
            const auto raw = zt::params::valueFromText(*row, text.toStdString());
            return raw ? *raw : slider.getValue();
        };
        sliderRows[&slider] = row;
    }
    slider.setPopupDisplayEnabled(true, true, this, 2000);
    // A double click, or a click with alt, returns the control to this value.
    slider.setDoubleClickReturnValue(true, doubleClickValue);
}

std::unique_ptr<ui::Learnable<juce::ComboBox>> Panel::choiceBox(const juce::String& id, const juce::StringArray& items,
                                                                juce::Rectangle<int> bounds)
{
    auto box = std::make_unique<ui::Learnable<juce::ComboBox>>();
    bindLearn(*box, id);
    box->addItemList(items, 1);
    box->setBounds(bounds);
    addAndMakeVisible(*box);
    return box;
}

double Panel::defaultValueOf(const juce::String& id) const
{
    auto* param = processor.apvts.getParameter(id);
    return param != nullptr ? (double) param->convertFrom0to1(param->getDefaultValue()) : 0.0;
}

void Panel::addLabel(juce::Label& label, const juce::String& text, juce::Font font, juce::Colour colour,
                     juce::Rectangle<int> bounds)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(font);
    label.setColour(juce::Label::textColourId, colour);
    label.setBounds(bounds);
    addAndMakeVisible(label);
}

//==============================================================================
// MIDI learn bindings

template <class Control>
void Panel::bindLearn(Control& control, const juce::String& parameterId)
{
    const int index = processor.controllerTable.indexOf(parameterId);
    if (index < 0)
        return;
    control.onLearn = [this, index] { showLearnMenu(index); };
    boundControls.push_back({ &control, index });
}

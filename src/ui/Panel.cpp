/*
 * Builds the editor's panel from the panel_layout table and connects it to the processor. The
 * constructor sets look and size, runs build and then starts the refresh timer. build makes the
 * frames and the title bar, turns the layout rows into controls through buildModule, and lays the
 * learn overlay on top. Some controls are also remembered by pointer during the build, picked out
 * by their parameter id. The processor must outlive the panel.
 */
#include "Panel.h"

#include "params/ParameterTable.h"

Panel::Panel(ZTProcessor& p) : processor(p), scope(p.engine), keyboard(p.keyboardState, p.engine)
{
    setLookAndFeel(&look);
    // The size has to be set before build, which takes the overlay's bounds from it.
    setBounds(0, 0, panel_layout::designWidth, panel_layout::designHeight);
    build();
    refreshLearnInfo();
    startTimer(refreshMs);
}

Panel::~Panel()
{
    // Stopped first, so that no refresh runs while the panel is being taken down.
    stopTimer();
    // The controls, declared after the look and feel, go before it.
    setLookAndFeel(nullptr);
}

void Panel::build()
{
    for (const auto& m : panel_layout::modules())
    {
        frames.emplace_back(m);
    }
    buildTitleBar();
    buildHistoryButtons();
    buildCompareButtons();
    buildStepButtons();
    for (const auto& m : panel_layout::modules())
        buildModule(m);
    // Needs the finished modules list, so it follows the loop that fills it. The title must match
    // the layout's spelling exactly.
    for (const auto& m : modules)
        if (m.title == "TEMPERAMENT")
            buildTemperamentTitle(m);
    // Last, so it lies over every control.
    learnMarks.setBounds(getLocalBounds());
    addAndMakeVisible(learnMarks);
}

void Panel::buildTitleBar()
{
    addAndMakeVisible(titleBar);

    // Combo box ids start at 1 because JUCE uses 0 for "nothing selected", so program 0 has id 1.
    // The selection is set silently, and showing the current program does not load it again.
    lastProgram = processor.getCurrentProgram();
    titleBar.programBox().setSelectedId(lastProgram + 1, juce::dontSendNotification);
    titleBar.programBox().onChange = [this]
    {
        const int id = titleBar.programBox().getSelectedId();
        // The random entry is no program, so it is singled out before an id is turned into a
        // program index.
        if (id == randomSoundId)
            drawRandomSound();
        else if (id > 0)
        {
            // The program is loaded inside the callback, so the history takes the whole change as
            // one named step. Id 3 loads program 2; an id of 0 does nothing.
            history.recordAsOneStep("Programma " + processor.getProgramName(id - 1),
                                    [this, id] { processor.setCurrentProgram(id - 1); });
            lastProgram = id - 1;
            rememberLoadedSound();
        }
    };

    // The click only raises an atomic flag; no note is touched from this callback.
    titleBar.panicButton().onClick = [this] { processor.allNotesOffRequest.store(true); };

    titleBar.controllerButton().onClick = [this] { showControllerMenu(); };

    addAndMakeVisible(learnLabel);
}

void Panel::buildModule(const panel_layout::Module& layout)
{
    using panel_layout::Kind;

    // The reference points into the modules container, so it is used only until the next module is
    // added.
    auto& m = module(layout.bounds, layout.title, layout.subtitle, layout.chain);
    m.credit = layout.credit;

    for (const auto& c : layout.controls)
    {
        switch (c.kind)
        {
            case Kind::knob:
            case Kind::smallKnob:
            {
                auto& k = controls.knob(c.id, c.label, c.bounds, c.kind == Kind::smallKnob);
                // The pointer does not own the slider; it stays with the controls.
                if (juce::String(c.id) == "arpBpm")
                    arpTempoKnob = k.slider.get();
                break;
            }
            case Kind::combo:
            {
                auto& box = controls.combo(c.id, c.label, c.bounds);
                if (juce::String(c.id) == "fxDlyRate")
                    delayRateBox = box.box.get();
                break;
            }
            case Kind::toggle: controls.toggle(c.id, c.label, c.bounds); break;
            // The position comes from the module's bounds; the row's own bounds are not used for
            // this kind.
            case Kind::effectOn: controls.toggle(c.id, c.label, panel_layout::effectOnBounds(m.bounds)); break;
            case Kind::modSlot: controls.modSlot(c.id, c.amountId, c.label, c.bounds); break;
            case Kind::fader: controls.fader(c.id, c.bounds); break;
            case Kind::knobRow:
            {
                // One layout row makes n knobs. Its bounds supply only the top edge and the knob
                // size, while the horizontal place follows from the index and the count.
                const int n = (int) c.row.size();
                for (int i = 0; i < n; ++i)
                {
                    const auto& r = c.row[(size_t) i];
                    auto bounds = panel_layout::rowKnobBounds(m.bounds, i, n, c.bounds.getY(), c.bounds.getWidth(),
                                                              c.bounds.getHeight());
                    auto& k = controls.knob(r.id, r.label, bounds, false);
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
                // Notes 36 to 83 are four octaves of seven white keys, hence the 28 below: an area
                // 1120 wide gives keys 40 wide. A change of note range must change that number
                // too.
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
                // The label starts empty; only its font, colour and place are fixed here.
                controls.addLabel(arpInfo, {}, ui::labelFont(9.5f, true), ui::col::amber, c.bounds);
                arpInfo.setJustificationType(juce::Justification::centredRight);
                break;
            case Kind::delayInfo:
                controls.addLabel(delayInfo, {}, ui::labelFont(10.0f, false), ui::col::amber, c.bounds);
                break;
        }
    }
}

Panel::Module& Panel::module(juce::Rectangle<int> bounds, const juce::String& title, const juce::String& subtitle,
                             int chain)
{
    // The last field, the credit, starts empty and is filled in by buildModule.
    modules.push_back({ bounds, title, subtitle, chain, {} });
    return modules.back();
}

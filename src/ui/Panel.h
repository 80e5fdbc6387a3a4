#pragma once

#include "Confirmation.h"
#include "ControlFactory.h"
#include "params/ParameterTable.h"

#include "EditHistory.h"
#include "Learnable.h"
#include "LedKeyboard.h"
#include "Look.h"
#include "ModuleFrame.h"
#include "Overlay.h"
#include "PanelLayout.h"
#include "Scope.h"
#include "StatusLine.h"
#include "TemperamentTitle.h"
#include "TitleBar.h"
#include "Tooltips.h"
#include "plugin/PluginProcessor.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The instrument's front panel: title bar, the signal-path row, the control row, the effects
// row and the keyboard, laid out once from the layout table in a 1360 x 896 design space (the
// editor scales the whole panel). Every parameter is one control here, bound to the parameter
// tree and open to MIDI learn. A 33 ms timer keeps the status texts, dimmed controls, program
// selector, scope and keyboard LEDs current. The panel composes its parts (the title bar, a
// frame per module, the controls the control factory makes, scope and keyboard) and gives them
// their actions.
class Panel : public juce::Component, private juce::Timer
{
public:
    static constexpr int refreshMs = 33;

    explicit Panel(ZTProcessor& processor);
    ~Panel() override;

    void paint(juce::Graphics& g) override;
    // Ctrl+Z undoes the last edit made on the panel; Ctrl+Shift+Z and Ctrl+Y redo it.
    bool keyPressed(const juce::KeyPress& key) override;
    // The layout is fixed: the editor scales the panel instead.
    void resized() override {}

    struct Module
    {
        juce::Rectangle<int> bounds;
        juce::String title, subtitle;
        int chain = 0;
        juce::String credit;
    };
    using Knob = ui::ControlFactory::Knob;
    using Combo = ui::ControlFactory::Combo;
    using Toggle = ui::ControlFactory::Toggle;
    using Bound = ui::ControlFactory::Bound;

    // --- read by tests and tools; the panel itself is driven by its timer and its controls
    const std::vector<Module>& getModules() const noexcept { return modules; }
    const std::vector<Knob>& getKnobs() const noexcept { return controls.knobs(); }
    const std::vector<Combo>& getCombos() const noexcept { return controls.combos(); }
    const std::vector<Toggle>& getToggles() const noexcept { return controls.toggles(); }
    const std::vector<Bound>& getBoundControls() const noexcept { return controls.boundControls(); }
    juce::ComboBox& getProgramBox() noexcept { return titleBar.programBox(); }
    juce::TextButton& getPanicButton() noexcept { return titleBar.panicButton(); }
    juce::TextButton& getControllerButton() noexcept { return titleBar.controllerButton(); }
    const juce::Label& getLearnLabel() const noexcept { return learnLabel; }
    const juce::Label& getArpInfo() const noexcept { return arpInfo; }
    const juce::Label& getDelayInfo() const noexcept { return delayInfo; }
    ui::Scope& getScope() noexcept { return scope; }
    ui::EditHistory& getHistory() noexcept { return history; }
    juce::ShapeButton& getUndoButton() noexcept { return titleBar.undoButton(); }
    juce::ShapeButton& getRedoButton() noexcept { return titleBar.redoButton(); }
    juce::TextButton& getSlotButton(zt::CompareSlots::Slot slot) noexcept { return titleBar.slotButton(slot); }
    juce::TextButton& getCopySlotsButton() noexcept { return titleBar.copySlotsButton(); }
    static constexpr int randomSoundId = ui::TitleBar::randomSoundId;

    // "<" and ">": the previous or next sound, factory then user sounds, as one undo step.
    void stepSound(int direction);
    juce::TextButton& getStepButton(int direction) noexcept
    {
        return direction < 0 ? stepBackButton : stepForwardButton;
    }
    // A sound named `name` was just loaded from elsewhere on the panel (SUONI).
    void soundLoaded(const juce::String& name) { rememberLoadedSound(name); }
    // True when a parameter differs from the sound last loaded; the program box then shows "*".
    bool soundIsModified() const;
    // Told whenever the "*" mark comes or goes (the editor marks SUONI with it).
    std::function<void(bool)> onModifiedChanged;
    void showCopySlotsMenu();
    void copySlotsMenuChosen(int result);
    ui::TemperamentTitle& getTemperamentTitle() noexcept { return *temperamentTitle; }
    ui::LedKeyboard& getKeyboard() noexcept { return keyboard; }
    const ui::Overlay& getLearnMarks() const noexcept { return learnMarks; }
    ui::Tooltips& getTooltips() noexcept { return tooltips; }
    // One refresh, as the timer makes it every 33 ms.
    void refreshNow() { timerCallback(); }

    // What one refresh found changed on the displays that follow the sound.
    struct DisplayRepaints
    {
        int keys; // keys whose LED is repainted
        bool scope;
    };
    DisplayRepaints refreshDisplays();
    // The part of a key that changes with its LED, in the keyboard's coordinates.
    juce::Rectangle<int> ledArea(int midiNote) const;

    // The whole credit line under the panel; the two author names come from the build.
    static juce::String creditLine();

    // --- MIDI learn menus. Each menu is built by one function and its choice carried out by
    // another (ui/LearnMenus.h), so a test reads a menu and picks an item without a screen.
    using MenuPresenter =
        std::function<void(const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void(int)>)>;
    // Replaces the framework's asynchronous popup: tests capture the menu and choose for the player.
    void setMenuPresenter(MenuPresenter presenter) { menuPresenter = std::move(presenter); }
    // Replaces the alert window that asks before every assignment is cleared.
    void setConfirmPresenter(ui::ConfirmPresenter presenter) { confirmPresenter = std::move(presenter); }
    void showLearnMenu(int parameterIndex);
    void showControllerMenu();
    void learnMenuChosen(int parameterIndex, bool wasLearnTarget, int result);
    // "Inserisci valore..." in a knob's or fader's right-click menu: a small field over the
    // control takes the value in the control's own units (ui/PanelTools.cpp).
    static constexpr int enterValueItem = 50;
    void openValueField(int parameterIndex);
    // Sets the parameter from a typed text as one undo step; false when the text is no value.
    bool applyTypedValue(int parameterIndex, const juce::String& text);
    juce::TextEditor& getValueField() noexcept { return valueField; }
    void controllerMenuChosen(int result);
    // A message on the status line for three seconds, unless a learn prompt takes precedence.
    void postMessage(const juce::String& text) { learnLabel.post(text); }
    // A message that stays on every panel's status line whenever nothing else is shown there
    // (the standalone app's "no audio device"); empty removes it. Message thread only.
    static void setStandingMessage(const juce::String& text) { ui::StatusLine::setStandingMessage(text); }
    void refreshLearnInfo();

private:
    void build();
    void buildTitleBar();
    // The player's tools (ui/PanelTools.cpp): undo and redo, the temperament menu.
    void buildHistoryButtons();
    void buildTemperamentTitle(const Module& temperament);
    void undoOrRedo(bool undo);
    void refreshHistoryButtons();
    void buildCompareButtons();
    void buildStepButtons();
    // The sound now playing is the one loaded, named `name` (the current program's by default).
    void rememberLoadedSound(const juce::String& name = {});
    void drawRandomSound();
    void refreshModifiedMark();
    void showSlot(zt::CompareSlots::Slot slot);
    void refreshCompareButtons();
    void buildModule(const panel_layout::Module& layout);

    Module& module(juce::Rectangle<int> bounds, const juce::String& title, const juce::String& subtitle, int chain);
    // --- MIDI learn: which control belongs to which parameter, and what the status line says
    void rebuildControllerCache();
    void presentMenu(juce::PopupMenu menu, const juce::PopupMenu::Options& options, std::function<void(int)> chosen);
    void repaintLearnHighlight(int parameterIndex);
    // Runs `clear` once the player has agreed to lose the assignments (at once when there are none).
    void confirmClearingAssignments(std::function<void()> clear);

    // The learn frame and the controller badges, drawn by `learnMarks` over the controls.
    void paintLearnMarks(juce::Graphics& g);
    void paintChainArrows(juce::Graphics& g) const;
    void timerCallback() override;
    // Repaint the keys whose LED changed and the scope when its picture did; return which.
    int refreshKeyLeds();
    bool refreshScope();
    void refreshArpeggiatorLine();
    void refreshDelayLine();
    void refreshProgram();

    // Parameter index -> first mapping key that drives it, or -1.
    std::vector<int> slotCache;
    // Parameter index -> the controller number its badge shows (empty when unassigned), made
    // with the cache so painting writes no numbers.
    std::vector<juce::String> badgeTexts;
    int seenGeneration = -1;
    int prevLearnTarget = -1;
    bool quickMapWasRunning = false;
    ui::StatusLine learnLabel;
    MenuPresenter menuPresenter;
    ui::ConfirmPresenter confirmPresenter;

    ui::Tooltips tooltips { this, 500 };
    ZTProcessor& processor;
    ui::Look look;
    ui::EditHistory history { processor, processor.apvts.state };

    std::vector<Module> modules;
    // Each module's face and titles, behind every control.
    std::vector<ui::ModuleFrame> frames;
    // Every control bound to a parameter, with its label, attachment and learn binding.
    ui::ControlFactory controls { *this, processor, [this](int parameterIndex) { showLearnMenu(parameterIndex); } };

    juce::TextButton stepBackButton { "<" }, stepForwardButton { ">" };
    // Every parameter's value as the sound last loaded left it, and whether the mark is shown.
    std::vector<float> loadedSound;
    juce::String loadedSoundName;
    int seenRestores = 0;
    bool markShown = false;
    std::unique_ptr<ui::TemperamentTitle> temperamentTitle;
    juce::TextEditor valueField;
    juce::Slider* sliderFor(int parameterIndex) const { return controls.sliderFor(parameterIndex); }

    ui::TitleBar titleBar { processor };
    int lastProgram = 0;
    juce::Label arpInfo;
    juce::Slider* arpTempoKnob = nullptr;
    juce::Slider* delayTimeKnob = nullptr;
    juce::ComboBox* delayRateBox = nullptr;
    juce::Label delayInfo;
    ui::Scope scope;
    ui::LedKeyboard keyboard;
    // Over every control, under every tooltip and value bubble.
    ui::Overlay learnMarks { [this](juce::Graphics& g) { paintLearnMarks(g); } };

    // What the keyboard's LEDs (glow and LED opacity bytes per key) and the scope (ring and
    // position) showed at their last repaint.
    std::array<juce::uint16, zt::Engine::numKeys> shownLeds {};
    std::array<float, zt::Engine::scopeSize> shownRing {};
    int shownScopePos = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Panel)
};

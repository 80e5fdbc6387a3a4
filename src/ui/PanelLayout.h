#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The front panel as data: every module frame and every control position, in the panel's design
// space of 1360 x 896 pixels. The panel's builders read these tables; no position is written
// anywhere else, and the window scales the whole panel by one transform.
namespace panel_layout
{

constexpr int designWidth = 1360;
constexpr int designHeight = 896;

// The title bar: the painted name and lines of the instrument, the program selector with its
// buttons (undo and redo, A/B compare, "<" and ">"), and below them the status line, a row of
// its own across the panel so that no prompt or message is ever drawn under the name, the logo
// or a button.
struct TitleBar
{
    juce::Rectangle<int> name, subtitle, model; // "ZO-3100" and the two lines beside it
    juce::Rectangle<int> programLabel;          // "PROGRAMMA", just left of the selector
    juce::Rectangle<int> programBox, panicButton, controllerButton, learnLabel, undoButton, redoButton;
    juce::Rectangle<int> slotA, slotB, copySlots, stepBack, stepForward;
    // Everything the panel paints in the title bar.
    std::vector<juce::Rectangle<int>> paintedAreas() const { return { name, subtitle, model, programLabel }; }
};
const TitleBar& titleBar();

// The most rows (programs and category headings) in one column of the program menu: at the
// largest window, where a row is 56 pixels high, a column still fits a 1200-pixel screen.
constexpr int programMenuRows = 16;

// The status line's type: large enough to read at the smallest window, where the panel is drawn
// at half its size.
constexpr float statusFontHeight = 12.0f;

enum class Kind
{
    knob,      // rotary knob with its label under it
    smallKnob, // the same, smaller label and finer drag
    combo,     // choice box, its label (if any) just above it
    toggle,    // switch with an LED
    effectOn,  // an effect module's ON switch, placed from the module's frame
    modSlot,   // modulation slot: label, source box and amount knob on one line
    fader,     // the wheel: a vertical fader growing from its centre
    knobRow,   // an effects row: knobs spread evenly across the module
    scope,
    keyboard,
    arpInfo,  // arpeggiator tempo line
    delayInfo // tape-delay time line
};

// One knob of an effects row; its x comes from the row's spacing. Every knob shows its value by
// its parameter's display law (params/ParameterTable.h).
struct RowKnob
{
    const char* id;
    const char* label;
};

struct Control
{
    Kind kind;
    const char* id = "";    // parameter identifier; the source selector of a modulation slot
    const char* label = ""; // label or caption; empty for none
    juce::Rectangle<int> bounds {};
    const char* amountId = "";   // modulation slot: the amount parameter
    std::vector<RowKnob> row {}; // knob row: its knobs; bounds give y, knob width and height
};

struct Module
{
    const char* title;
    const char* subtitle;
    int chain; // 0 stands alone, 1 top signal path, 2 effect chain: arrows join equal chains
    juce::Rectangle<int> bounds;
    const char* credit;
    std::vector<Control> controls;
};

// Every module in creation order (which is also the order the chain arrows follow).
const std::vector<Module>& modules();

// Where an effect module's ON switch sits: the module's top-right corner.
juce::Rectangle<int> effectOnBounds(juce::Rectangle<int> module);

// Position of knob i of a row of n knobs, each width x height, at height y inside a module.
juce::Rectangle<int> rowKnobBounds(juce::Rectangle<int> module, int i, int n, int y, int width, int height);

} // namespace panel_layout

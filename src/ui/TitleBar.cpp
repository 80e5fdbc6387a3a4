/*
 * Lays out the title bar's controls from the shared panel layout, fills the program menu by
 * category and paints the fixed texts. The program box is placed and filled before it is shown.
 */
#include "TitleBar.h"

#include "Palette.h"
#include "presets/FactoryPresets.h"

namespace ui
{

TitleBar::TitleBar(ZTProcessor& processor)
{
    const auto& bar = panel_layout::titleBar();
    // Clicks on the bare bar pass through to what lies behind, while its child controls still
    // receive theirs.
    setInterceptsMouseClicks(false, true);
    // The bar ends where the status line's row begins.
    setBounds(0, 0, panel_layout::designWidth, bar.learnLabel.getY());

    program.setBounds(bar.programBox);
    fillProgramMenu(processor);
    addAndMakeVisible(program);
    panic.setBounds(bar.panicButton);
    addAndMakeVisible(panic);
    controller.setBounds(bar.controllerButton);
    addAndMakeVisible(controller);
    undo.setBounds(bar.undoButton);
    redo.setBounds(bar.redoButton);
    slotA.setBounds(bar.slotA);
    slotB.setBounds(bar.slotB);
    copySlots.setBounds(bar.copySlots);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &undo, &redo, &slotA, &slotB, &copySlots })
        addAndMakeVisible(*c);
}

void TitleBar::fillProgramMenu(ZTProcessor& processor)
{
    const auto& bank = zt::presets();
    const auto categoryOf = [&bank](int i)
    { return i < (int) bank.size() ? juce::String(bank[(size_t) i].category) : juce::String(); };
    // In columns, each a run of whole categories, so the menu stays short enough for the screen.
    int rowsInColumn = 0;
    // A new heading starts whenever the category differs from the previous program's, so programs
    // of one category must be adjacent in the bank to share a heading.
    juce::String heading;
    for (int i = 0; i < processor.getNumPrograms(); ++i)
    {
        const auto category = categoryOf(i);
        if (category != heading)
        {
            heading = category;
            // Starts at 1 for the heading itself, then adds the programs that follow in the
            // category: 8 programs make 9 rows.
            int groupRows = 1;
            while (i + groupRows - 1 < processor.getNumPrograms() && categoryOf(i + groupRows - 1) == category)
                ++groupRows;
            // A column that is still empty is not broken, so a category longer than the limit runs
            // over it instead of leaving a blank column.
            if (rowsInColumn > 0 && rowsInColumn + groupRows > panel_layout::programMenuRows)
            {
                program.getRootMenu()->addColumnBreak();
                rowsInColumn = 0;
            }
            program.addSectionHeading(category);
            ++rowsInColumn;
        }
        // Item numbers start at 1 because a ComboBox uses 0 for no selection.
        program.addItem(processor.getProgramName(i), i + 1);
        ++rowsInColumn;
    }
    program.addSeparator();
    program.addItem("Casuale", randomSoundId);
}

void TitleBar::paint(juce::Graphics& g)
{
    const auto left = juce::Justification::centredLeft;
    const auto& bar = panel_layout::titleBar();
    drawText(g, "ZO-3100", col::ink, labelFont(34.0f, true), bar.name, left);
    drawText(g, "POLYPHONIC SYNTHESIZER", col::ink, labelFont(12.0f, true), bar.subtitle, left);
    drawText(g, "modello circuitale del Korg PS-3100 (1977)", col::muted, labelFont(11.0f, false), bar.model, left);
    drawText(g, "PROGRAMMA", col::muted, labelFont(10.0f, true), bar.programLabel, juce::Justification::centredRight);
}

} // namespace ui

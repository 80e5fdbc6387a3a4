// The status line, the only feedback of learning: a free row of its own, where every prompt and
// message is drawn whole, at every window size, over nothing else the panel shows.
#include "EditorFixture.h"

#include "ui/LearnMenus.h"

namespace
{

using StatusLine = EditorFixture;

// Every text the line can show: the learn prompt and the last quick-map step for every
// parameter (names up to the 40 characters the prompt keeps), and every message.
juce::StringArray everyStatusText(ZTProcessor& proc)
{
    juce::StringArray texts { "Assegnazioni salvate: valgono per ogni nuova istanza",
                              "Impossibile salvare le assegnazioni",
                              "Assegnazioni predefinite caricate",
                              "Nessuna assegnazione predefinita salvata",
                              "Tutte le assegnazioni cancellate",
                              "Mappa General MIDI applicata sul canale 1",
                              "Mappa rapida interrotta",
                              ui::learn::quickMapCompletedMessage() };
    auto& table = proc.controllerTable;
    for (int p = 0; p < (int) proc.learnableParams.size(); ++p)
    {
        table.quickMapLength.store(0);
        texts.add(ui::learn::statusText(proc, p, 0, {}, 0));
        table.quickMapLength.store(8);
        table.quickMapStep.store(7);
        texts.add(ui::learn::statusText(proc, p, 0, {}, 0));
    }
    table.quickMapLength.store(0);
    table.quickMapStep.store(0);
    return texts;
}

TEST_F(StatusLine, HasARowOfItsOwnThatMeetsNoControlNoPaintingAndNoLogo)
{
    const auto line = panel().getLearnLabel().getBounds();
    for (auto* child : panel().getChildren())
    {
        if (child != &panel().getLearnLabel() && child != &panel().getLearnMarks() && child->isVisible())
        {
            EXPECT_FALSE(line.intersects(child->getBounds()))
                << child->getName() << " " << child->getBounds().toString();
        }
    }
    // The learn frame and the badges reach 3 pixels beyond their control.
    for (const auto& b : panel().getBoundControls())
        EXPECT_FALSE(line.intersects(b.control->getBounds().expanded(3))) << b.control->getBounds().toString();
    for (const auto& painted : panel_layout::titleBar().paintedAreas())
        EXPECT_FALSE(line.intersects(painted)) << painted.toString();
    for (const auto& m : panel().getModules())
        EXPECT_FALSE(line.intersects(m.bounds.withHeight(m.bounds.getHeight() + 2))) << m.title; // with its shadow

    // The logo is the editor's, in front of the panel: compare in the editor's space, at every size.
    for (const int width : { 680, 1156, 1360, 2720 })
    {
        editor->setSize(width, juce::roundToInt(width * 896.0 / 1360.0));
        const auto lineInEditor = editor->getLocalArea(&panel(), line);
        EXPECT_FALSE(lineInEditor.intersects(editor->getLogo().getBounds())) << width;
        EXPECT_TRUE(editor->getLocalBounds().contains(lineInEditor)) << width;
    }
}

TEST_F(StatusLine, TheLongestTextIsDrawnWholeOnOneLineAtTheSmallestSize)
{
    editor->setSize(ZTEditor::minWidth, ZTEditor::minHeight);
    const auto& label = panel().getLearnLabel();
    const auto font = label.getFont();
    const auto area = label.getBorderSize().subtractedFrom(label.getLocalBounds());
    EXPECT_GE((float) area.getHeight(), font.getHeight());

    juce::String longest;
    for (const auto& text : everyStatusText(proc))
    {
        // Wider than its line, a label squeezes or cuts its text.
        EXPECT_LE(zo::compat::stringWidth(font, text), (float) area.getWidth()) << text;
        if (text.length() > longest.length())
            longest = text;
    }

    // At half size the text is still drawn, in amber, inside its row.
    proc.controllerTable.quickMapLength.store(8);
    proc.controllerTable.quickMapStep.store(7);
    proc.armLearn(proc.controllerTable.indexOf("revSize"));
    panel().refreshNow();
    ASSERT_TRUE(label.getText().startsWith("MAPPA RAPIDA 8/8  "));
    const auto image = snapshot();
    const auto row = editor->getLocalArea(&panel(), label.getBounds());
    int amber = 0;
    for (int y = row.getY(); y < row.getBottom(); ++y)
        for (int x = row.getX(); x < row.getRight(); ++x)
            amber += colourDistance(image.getPixelAt(x, y), ui::col::amber) < 60 ? 1 : 0;
    EXPECT_GT(amber, 20);
}

} // namespace

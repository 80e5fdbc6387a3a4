#include "PluginEditor.h"

ZTEditor::ZTEditor(ZTProcessor& p) : AudioProcessorEditor(p), mainPanel(p)
{
    addAndMakeVisible(mainPanel);

    setResizable(true, true);
    setResizeLimits(minWidth, minHeight, maxWidth, maxHeight);
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio((double) panel_layout::designWidth / panel_layout::designHeight);
    setSize(initialWidth, initialHeight);

    // In front of the panel, in its title bar.
    addAndMakeVisible(logo);
    logo.placeOver(panelArea());

    // The sound library's button takes the right end of the program selector.
    soundsButton = std::make_unique<ztpresets::Button>(p, "ZO-3100");
    soundsButton->dockTo(mainPanel.getProgramBox(), 80);
    // SUONI carries the panel's mark of a sound changed since it was loaded.
    mainPanel.onModifiedChanged = [this](bool modified)
    { soundsButton->setButtonText(modified ? "SUONI *" : "SUONI"); };
    // A sound loaded from SUONI is one undo step, and the sound the "*" then compares with.
    soundsButton->loadAsOneStep = [this](const juce::String& name, const std::function<void()>& load)
    { mainPanel.getHistory().recordAsOneStep("Suono " + name, load); };
    soundsButton->onSoundLoaded = [this, &p] { mainPanel.soundLoaded(p.getSoundName()); };
}

ZTEditor::~ZTEditor() = default;

juce::Point<int> ZTEditor::sizeFitting(juce::Rectangle<int> available, juce::Point<int> largest)
{
    using namespace panel_layout;
    // The widest window whose height (in whole pixels, as 1156 x 761 has it) still fits.
    int width = juce::jmin(largest.x, available.getWidth());
    const auto heightOf = [](int w) { return (int) (w * (double) designHeight / designWidth); };
    while (width > minWidth && (heightOf(width) > available.getHeight() || heightOf(width) > largest.y))
        --width;
    width = juce::jmax(minWidth, width);
    return { width, heightOf(width) };
}

juce::Rectangle<int> ZTEditor::panelArea() const
{
    using namespace panel_layout;
    // A window of the panel's shape, to the pixel its height was rounded to, scales by its width.
    const double byWidth = getWidth() / (double) designWidth;
    const double scale = designHeight * byWidth <= getHeight() + 1.0 ? byWidth : getHeight() / (double) designHeight;
    const int width = juce::roundToInt(designWidth * scale), height = juce::roundToInt(designHeight * scale);
    return { (getWidth() - width) / 2, (getHeight() - height) / 2, width, height };
}

void ZTEditor::paint(juce::Graphics& g)
{
    // The bands a host's odd window shape leaves beside the panel.
    g.fillAll(ui::col::ground);
}

void ZTEditor::resized()
{
    const auto area = panelArea();
    const float scale = (float) area.getWidth() / (float) panel_layout::designWidth;
    mainPanel.setTransform(juce::AffineTransform::scale(scale).translated((float) area.getX(), (float) area.getY()));
    mainPanel.setBounds(0, 0, panel_layout::designWidth, panel_layout::designHeight);
    logo.placeOver(area);
}

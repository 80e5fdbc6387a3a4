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
    logo.placeInEditor(getWidth(), getHeight());

    // The sound library's button takes the right end of the program selector.
    soundsButton = std::make_unique<ztpresets::Button>(p, "ZO-3100");
    soundsButton->dockTo(mainPanel.getProgramBox(), 80);
    // SUONI carries the panel's mark of a sound changed since it was loaded.
    mainPanel.onModifiedChanged = [this](bool modified) { soundsButton->setButtonText(modified ? "SUONI *" : "SUONI"); };
    // A sound loaded from SUONI is one undo step, and the sound the "*" then compares with.
    soundsButton->loadAsOneStep = [this](const juce::String& name, const std::function<void()>& load) {
        mainPanel.getHistory().recordAsOneStep("Suono " + name, load);
    };
    soundsButton->onSoundLoaded = [this, &p] { mainPanel.soundLoaded(ztpresets::currentName(p)); };
}

ZTEditor::~ZTEditor() = default;

void ZTEditor::resized()
{
    const float scale = (float) getWidth() / (float) panel_layout::designWidth;
    mainPanel.setTransform(juce::AffineTransform::scale(scale));
    mainPanel.setBounds(0, 0, panel_layout::designWidth, panel_layout::designHeight);
    logo.placeInEditor(getWidth(), getHeight());
}

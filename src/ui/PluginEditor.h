#pragma once

#include "Logo.h"
#include "Panel.h"
#include "SoundLibraryButton.h"

#include <memory>

// The plug-in's window: the instrument panel, scaled as one piece to the window, with the logo
// in its title bar. The window keeps the panel's aspect ratio between half and twice the design
// size and opens at 85 % (the standalone app at most that, as large as fits the screen).
class ZTEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int initialWidth = 1156;
    static constexpr int initialHeight = 761;
    static constexpr int minWidth = 680, minHeight = 448;
    static constexpr int maxWidth = 2720, maxHeight = 1792;

    explicit ZTEditor(ZTProcessor& processor);
    ~ZTEditor() override;

    void resized() override;
    void paint(juce::Graphics& g) override;

    // The largest window of the panel's aspect within `available` (the room a window may take on
    // a screen) and within `largest`, never below the smallest window.
    static juce::Point<int> sizeFitting(juce::Rectangle<int> available,
                                        juce::Point<int> largest = { initialWidth, initialHeight });

    // Where the panel is drawn: as large as fits the window, centred. A host that gives the
    // window another shape (jalv's window can be resized freely) leaves bands around it.
    juce::Rectangle<int> panelArea() const;

    Panel& getPanel() noexcept { return mainPanel; }
    DIRuzeraLogo& getLogo() noexcept { return logo; }
    ztpresets::Button& getSoundsButton() noexcept { return *soundsButton; }

private:
    Panel mainPanel;
    DIRuzeraLogo logo;
    // Declared last, so it goes first: it listens to the panel's program selector.
    std::unique_ptr<ztpresets::Button> soundsButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZTEditor)
};

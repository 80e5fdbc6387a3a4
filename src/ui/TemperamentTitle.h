#pragma once

#include "temperament/Temperaments.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace ui
{

// The TEMPERAMENT module's title as a menu: a historical temperament for the twelve trims on a
// chosen root, or a Scala file imported or exported. The panel supplies how a menu is shown, how a
// message reaches the status line and how a change becomes one step of its edit history; tests
// supply their own and choose for the player, file choices included.
class TemperamentTitle : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum Item
    {
        firstBuiltin = 1, // + index in temperament::builtins()
        firstRoot = 101,  // + pitch class
        importScala = 201,
        exportScala = 202,
    };

    using MenuPresenter =
        std::function<void(const juce::PopupMenu&, const juce::PopupMenu::Options&, std::function<void(int)>)>;
    // Asks for a file (to save to when `saving`) and calls back with it; never with no file.
    using FileAsker = std::function<void(bool saving, std::function<void(const juce::File&)>)>;
    using EditStep = std::function<void(const juce::String& name, const std::function<void()>& change)>;

    TemperamentTitle(juce::AudioProcessorValueTreeState& parameters, const juce::String& title);
    ~TemperamentTitle() override;

    MenuPresenter presentMenu;
    std::function<void(const juce::String&)> postMessage;
    EditStep asOneEdit = [](const juce::String&, const std::function<void()>& change) { change(); };
    void setFileAsker(FileAsker asker) { askForFile = std::move(asker); }

    juce::PopupMenu buildMenu() const;
    void showMenu();
    void menuChosen(int result);
    void importFrom(const juce::File& scale);
    void exportTo(const juce::File& scale);
    int getRoot() const noexcept { return root; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent&) override { showMenu(); }
    void mouseEnter(const juce::MouseEvent&) override { repaint(); }
    void mouseExit(const juce::MouseEvent&) override { repaint(); }

private:
    // The built-in temperament the trims hold on the current root, or -1.
    int builtinInUse() const;
    void applyBuiltin(int index);
    void apply(const juce::String& stepName, const zt::temperament::Cents& tuning);
    void say(const juce::String& text) const;
    void askWithChooser(bool saving, std::function<void(const juce::File&)> chosen);

    juce::AudioProcessorValueTreeState& parameters;
    juce::String title;
    int root = 0;
    FileAsker askForFile;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::File lastFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TemperamentTitle)
};

} // namespace ui

#pragma once

#include "Confirmation.h"
#include "library/SoundLibrary.h"
#include "plugin/PluginProcessor.h"

#include <functional>
#include <memory>

namespace ztpresets
{

// The SUONI button: docked at the right end of another component (the program selector), it
// opens the menu of the user's sound library: save as a new sound, overwrite or delete the
// current one, load a saved sound, open the library folder.
class Button : public juce::TextButton, private juce::ComponentListener
{
public:
    // What the menu's items return.
    enum MenuResult
    {
        saveAsNewItem = 1,
        overwriteItem = 2,
        deleteItem = 3,
        openFolderItem = 4,
        noSoundsItem = -1,
        firstSoundItem = 100
    };

    Button(ZTProcessor& processor, const juce::String& productName);
    ~Button() override;

    // Docks to `component` and follows it when it moves, resizes or changes parent or
    // visibility; `width` is the most the button takes of it.
    void dockTo(juce::Component& component, int width);

    // Takes the button's share off the right end of the host and puts the button there.
    void update();

    // The SUONI menu, shown next to the button (the click action).
    void showMenu();

    // The menu for a current sound name and the saved names, as showMenu shows it.
    static juce::PopupMenu buildMenu(const juce::String& current, const juce::StringArray& names);

    // Does what a chosen menu item asks; `names` and `current` as the menu was built with.
    // Overwriting and deleting ask the player first.
    void handleMenuResult(int result, const juce::StringArray& names, const juce::String& current);

    // The questions asked before a saved sound is replaced or deleted.
    static ui::Question overwriteQuestion(const juce::String& name);
    static ui::Question deleteQuestion(const juce::String& name);

    // The prompt for the name of a new sound, modal but not blocking; `problem`, when given, says
    // why the last name was refused.
    void askName(const juce::String& initial, const juce::String& problem = {});
    // What the prompt does when it closes with `result` (1 = SALVA, 0 = Annulla).
    void nameDialogFinished(int result);
    juce::AlertWindow* getNameDialog() const noexcept { return nameDialog.get(); }
    // The prompt's message for the name typed so far: where the sound goes and, when it differs
    // from what was typed, the name it will be saved under.
    juce::String promptMessage(const juce::String& typed, const juce::String& problem) const;
    // The message the open prompt shows now.
    const juce::String& getPromptText() const noexcept { return promptText; }

    const juce::String productName;
    juce::Component* getHost() const noexcept { return host.getComponent(); }
    int preferredWidth = 80;
    // Called after a sound was loaded from the menu, when set.
    std::function<void()> onSoundLoaded;
    // Replaces the alert window of the confirmations: tests answer for the player.
    ui::ConfirmPresenter confirmPresenter;
    // Runs the loading of the sound `name`, when set: the editor makes it one undo step.
    std::function<void(const juce::String& name, const std::function<void()>& load)> loadAsOneStep;

private:
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged(juce::Component&) override;
    void componentVisibilityChanged(juce::Component&) override;

    ZTProcessor& processor;
    juce::Component::SafePointer<juce::Component> host;
    juce::Rectangle<int> lastHostBounds;
    bool updating = false;
    std::unique_ptr<juce::AlertWindow> nameDialog;
    juce::String promptText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Button)
};

} // namespace ztpresets

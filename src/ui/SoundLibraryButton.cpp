/*
 * Shares a host component's space with the button and runs the sound menu from it. showMenu reads
 * the current name and the saved names, buildMenu turns each name's position into an item number,
 * and handleMenuResult turns the number back into a name from that same list. Menu, confirmations
 * and name prompt all answer later, so their callbacks hold a SafePointer and do nothing once the
 * button is gone. The prompt goes through askName and nameDialogFinished, which may open it again
 * with a reason.
 */
#include "SoundLibraryButton.h"

namespace ztpresets
{
namespace
{
juce::String quoted(const juce::String& name)
{
    return "\"" + name + "\"";
}
} // namespace

Button::Button(ZTProcessor& processorToUse, const juce::String& product)
    : juce::TextButton("ZO-3100"), productName(product), processor(processorToUse)
{
    setButtonText("SUONI");
    setTooltip("Salva il suono o richiama un suono salvato (vale in tutte le sessioni)");
    onClick = [this] { showMenu(); };
}

// The host may outlive the button and would go on calling a dead listener. The SafePointer is null
// when the host went first, and then there is nothing to undo.
Button::~Button()
{
    if (auto* h = host.getComponent())
        h->removeComponentListener(this);
}

// Leaves the previous host first, so that its later moves no longer reach this button. The width
// is stored before update, which works out the split from it.
void Button::dockTo(juce::Component& component, int width)
{
    if (auto* previous = host.getComponent())
        previous->removeComponentListener(this);
    host = &component;
    preferredWidth = width;
    component.addComponentListener(this);
    update();
}

void Button::update()
{
    auto* h = host.getComponent();
    // Resizing the host below calls componentMovedOrResized, which comes straight back here; the
    // updating flag ends that inner call. A host without a parent offers no place for the button
    // yet, and the parent hierarchy callback tries again later.
    if (h == nullptr || updating || h->getParentComponent() == nullptr)
        return;
    const juce::ScopedValueSetter<bool> guard(updating, true);

    // The button must be a sibling of the host, because its bounds are worked out in the
    // coordinates of the host's parent.
    if (getParentComponent() != h->getParentComponent())
    {
        setVisible(true);
        h->getParentComponent()->addChildComponent(this);
    }

    const auto bounds = h->getBounds();
    // Bounds equal to lastHostBounds are the ones this method gave the host itself. Without this
    // test each call would cut another share off a host that has already been narrowed.
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0 || bounds == lastHostBounds)
        return;

    const int w = bounds.getWidth(), height = bounds.getHeight();
    // The button takes preferredWidth but no more than half, with a gap of 6 pixels. A host 300
    // wide with a preferred width of 80 keeps 214 and the button starts 220 in; a host 100 wide is
    // split into 44 and 50. When less than one pixel would remain beside the gap, the host gets
    // width 0.
    const int share = juce::jmin(juce::jmin(w / 2, preferredWidth), w);
    const int hostWidth = w - share >= 7 ? w - share - 6 : 0;
    lastHostBounds = bounds.withWidth(hostWidth);
    h->setBounds(lastHostBounds);

    // The button is at most 32 high and centred on the host: beside a host 40 high it sits 4
    // pixels down.
    const int buttonHeight = juce::jmin(height, 32);
    setBounds(bounds.getX() + w - share, bounds.getY() + (height - buttonHeight) / 2, share, buttonHeight);
    setVisible(h->isVisible());
}

void Button::componentMovedOrResized(juce::Component&, bool, bool)
{
    update();
}

void Button::componentParentHierarchyChanged(juce::Component&)
{
    update();
}

// Copies the visibility directly, since update returns early while the host's bounds are unchanged
// and would not get as far as setting it.
void Button::componentVisibilityChanged(juce::Component& component)
{
    setVisible(component.isVisible());
}

//==============================================================================
juce::PopupMenu Button::buildMenu(const juce::String& current, const juce::StringArray& names)
{
    juce::PopupMenu menu;
    menu.addSectionHeader(current.isNotEmpty() ? "Suono: " + current : juce::String("I miei suoni"));
    menu.addItem(saveAsNewItem, "Salva come nuovo suono...");
    // A current name that is not among the saved ones has no file to replace or delete, so these
    // two items are left out.
    if (current.isNotEmpty() && names.contains(current))
    {
        menu.addItem(overwriteItem, "Sovrascrivi " + quoted(current));
        menu.addItem(deleteItem, "Elimina " + quoted(current));
    }
    menu.addSeparator();
    if (names.isEmpty())
        menu.addItem(noSoundsItem, "Nessun suono salvato", false);
    // The item number carries the position in names: the third sound is 102. The current sound is
    // ticked.
    for (int i = 0; i < names.size(); ++i)
        menu.addItem(firstSoundItem + i, names[i], true, names[i] == current);
    menu.addSeparator();
    menu.addItem(openFolderItem, "Apri la cartella dei suoni");
    return menu;
}

// The callback keeps its own copies of names and current. The number chosen is a position in the
// list the menu was built from, so a library that changes while the menu is open cannot shift it
// to another sound.
void Button::showMenu()
{
    const auto current = processor.getSoundName();
    const auto names = soundNames(productName);
    juce::Component::SafePointer<Button> safe(this);
    buildMenu(current, names)
        .showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withMaximumNumColumns(3),
                       [safe, names, current](int result)
                       {
                           if (auto* button = safe.getComponent())
                               button->handleMenuResult(result, names, current);
                       });
}

ui::Question Button::overwriteQuestion(const juce::String& name)
{
    return { "Sovrascrivi suono",
             "Il suono salvato " + quoted(name)
                 + " viene sostituito dal suono attuale: la versione salvata "
                   "finora va persa.",
             "SOVRASCRIVI" };
}

ui::Question Button::deleteQuestion(const juce::String& name)
{
    return { "Elimina suono",
             "Il suono salvato " + quoted(name) + " viene tolto dalla libreria e spostato nel cestino.", "ELIMINA" };
}

void Button::handleMenuResult(int result, const juce::StringArray& names, const juce::String& current)
{
    juce::Component::SafePointer<Button> safe(this);
    switch (result)
    {
        case saveAsNewItem: askName(current); return;
        case overwriteItem:
            // Saving waits for the answer and uses the name captured with the menu, even if the
            // processor's sound name has changed meanwhile.
            ui::confirm(confirmPresenter, this, overwriteQuestion(current),
                        [safe, current](bool yes)
                        {
                            if (auto* button = safe.getComponent(); button != nullptr && yes)
                                save(button->processor, button->productName, current);
                        });
            return;
        case deleteItem:
            ui::confirm(confirmPresenter, this, deleteQuestion(current),
                        [safe, current](bool yes)
                        {
                            auto* button = safe.getComponent();
                            if (button == nullptr || !yes)
                                return;
                            const auto file = soundFile(button->productName, current);
                            // A file that has already gone is not an error: the name is still
                            // cleared below when it is the current one.
                            if (file.existsAsFile())
                                moveToTrash(file);
                            // Only the name of the sound that was deleted: the player may have moved on.
                            if (button->processor.getSoundName() == current)
                                button->processor.setSoundName({});
                        });
            return;
        case openFolderItem:
        {
            const auto folder = folderFor(productName);
            // The folder may not exist before the first save; creating one that is already there
            // changes nothing.
            folder.createDirectory();
            openFolder(folder);
            return;
        }
        default: break;
    }

    // A dismissed menu returns 0 and ends here, as does a number past the list. With three names,
    // 102 gives index 2 and 103 is ignored.
    const int index = result - firstSoundItem;
    if (result < firstSoundItem || index >= names.size())
        return;
    // loadSound refers to locals of this call, so loadAsOneStep has to run it before returning and
    // must not keep it. If it is not run, loaded stays false and the sound counts as not loaded.
    bool loaded = false;
    const auto loadSound = [&] { loaded = load(processor, productName, names[index]); };
    if (loadAsOneStep)
        loadAsOneStep(names[index], loadSound);
    else
        loadSound();
    // A failed load leaves the processor's sound name as it was and does not call onSoundLoaded.
    if (loaded)
    {
        processor.setSoundName(names[index]);
        if (onSoundLoaded)
            onSoundLoaded();
    }
}

//==============================================================================
juce::String Button::promptMessage(const juce::String& typed, const juce::String& problem) const
{
    auto message = juce::String::fromUTF8("Il suono viene salvato sul computer e lo richiami con SUONI in qualunque "
                                          "sessione.\nSe il nome esiste già, viene sostituito.");
    // Compared with the trimmed text, so blanks around the name alone do not bring up the extra
    // line.
    const auto fileName = fileNameFor(typed);
    if (fileName.isNotEmpty() && fileName != typed.trim())
        message << juce::String::fromUTF8("\nSarà salvato come ") << quoted(fileName) << ".";
    if (problem.isNotEmpty())
        message << "\n" << problem;
    return message;
}

void Button::askName(const juce::String& initial, const juce::String& problem)
{
    promptText = promptMessage(initial, problem);
    // Assigning the new window destroys a prompt that was still open. The button values 1 and 0
    // below are the results nameDialogFinished tests.
    nameDialog = std::make_unique<juce::AlertWindow>("Salva suono", promptText, juce::MessageBoxIconType::NoIcon, this);
    nameDialog->addTextEditor("name", initial, "Nome:");
    nameDialog->addButton("SALVA", 1, juce::KeyPress(juce::KeyPress::returnKey));
    nameDialog->addButton("Annulla", 0, juce::KeyPress(juce::KeyPress::escapeKey));

    auto* field = nameDialog->getTextEditor("name");
    // The player sees the name the sound will be filed under while typing it; the word on a
    // refused name goes once a new one is being typed.
    field->onTextChange = [this, field]
    {
        if (nameDialog != nullptr)
        {
            promptText = promptMessage(field->getText(), {});
            nameDialog->setMessage(promptText);
        }
    };

    // Only this prompt's own answer counts: one it replaced may still report its end.
    juce::Component::SafePointer<Button> safe(this);
    // The last argument, false, keeps the window from deleting itself when dismissed, because
    // nameDialog owns it. The captured dialog pointer is just compared with the current one, not
    // followed.
    nameDialog->enterModalState(true,
                                juce::ModalCallbackFunction::create(
                                    [safe, dialog = nameDialog.get()](int result)
                                    {
                                        if (auto* button = safe.getComponent();
                                            button != nullptr && button->nameDialog.get() == dialog)
                                            button->nameDialogFinished(result);
                                    }),
                                false);
    // Typing goes into the name at once, replacing the suggested one.
    field->grabKeyboardFocus();
    field->selectAll();
}

// Settles the answer in two parts: the name is read and saved at once, while closing the window,
// and asking again after a refusal, waits for a later message. Cancelling leaves problem empty, so
// the prompt simply closes.
void Button::nameDialogFinished(int result)
{
    if (nameDialog == nullptr)
        return;
    const auto name = nameDialog->getTextEditorContents("name").trim();
    const auto fileName = fileNameFor(name);

    // A name that cannot be used is refused, and the prompt comes back saying why.
    juce::String problem;
    if (result == 1 && fileName.isEmpty())
        problem = name.isEmpty() ? juce::String("Scrivi un nome per il suono.")
                                 : juce::String::fromUTF8("Un nome di soli punti non si può usare: scrivine un altro.");

    // The prompt is still inside its own callback: it goes once that has returned. A prompt
    // opened meanwhile is not touched.
    juce::Component::SafePointer<Button> safe(this);
    juce::MessageManager::callAsync(
        [safe, dialog = nameDialog.get(), name, problem]
        {
            auto* button = safe.getComponent();
            if (button == nullptr || button->nameDialog.get() != dialog)
                return;
            button->nameDialog.reset();
            if (problem.isNotEmpty())
                button->askName(name, problem);
        });

    // The processor is given the file name, not the typed text, since that is what the menu later
    // looks up among the saved names. If the save fails, the old name stays.
    if (result == 1 && fileName.isNotEmpty() && save(processor, productName, name))
        processor.setSoundName(fileName);
}

} // namespace ztpresets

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

Button::Button(juce::AudioProcessor& processorToUse, const juce::String& product)
    : juce::TextButton("ZO-3100"), productName(product), processor(processorToUse)
{
    setButtonText("SUONI");
    setTooltip("Salva il suono o richiama un suono salvato (vale in tutte le sessioni)");
    onClick = [this] { showMenu(); };
}

Button::~Button()
{
    if (auto* h = host.getComponent())
        h->removeComponentListener(this);
}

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
    if (h == nullptr || updating || h->getParentComponent() == nullptr)
        return;
    const juce::ScopedValueSetter<bool> guard(updating, true);

    if (getParentComponent() != h->getParentComponent())
    {
        setVisible(true);
        h->getParentComponent()->addChildComponent(this);
    }

    const auto bounds = h->getBounds();
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0 || bounds == lastHostBounds)
        return;

    const int w = bounds.getWidth(), height = bounds.getHeight();
    const int share = juce::jmin(juce::jmin(w / 2, preferredWidth), w);
    const int hostWidth = w - share >= 7 ? w - share - 6 : 0;
    lastHostBounds = bounds.withWidth(hostWidth);
    h->setBounds(lastHostBounds);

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
    if (current.isNotEmpty() && names.contains(current))
    {
        menu.addItem(overwriteItem, "Sovrascrivi " + quoted(current));
        menu.addItem(deleteItem, "Elimina " + quoted(current));
    }
    menu.addSeparator();
    if (names.isEmpty())
        menu.addItem(noSoundsItem, "Nessun suono salvato", false);
    for (int i = 0; i < names.size(); ++i)
        menu.addItem(firstSoundItem + i, names[i], true, names[i] == current);
    menu.addSeparator();
    menu.addItem(openFolderItem, "Apri la cartella dei suoni");
    return menu;
}

void Button::showMenu()
{
    const auto current = currentName(processor);
    const auto names = soundNames(productName);
    juce::Component::SafePointer<Button> safe(this);
    buildMenu(current, names)
        .showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withMaximumNumColumns(3),
                       [safe, names, current](int result) {
                           if (auto* button = safe.getComponent())
                               button->handleMenuResult(result, names, current);
                       });
}

void Button::handleMenuResult(int result, const juce::StringArray& names, const juce::String& current)
{
    switch (result)
    {
        case saveAsNewItem:
            askName(current);
            return;
        case overwriteItem:
            save(processor, productName, current);
            return;
        case deleteItem:
        {
            const auto file = soundFile(productName, current);
            if (file.existsAsFile())
                moveToTrash(file);
            currentName(processor).clear();
            return;
        }
        case openFolderItem:
        {
            const auto folder = folderFor(productName);
            folder.createDirectory();
            openFolder(folder);
            return;
        }
        default:
            break;
    }

    const int index = result - firstSoundItem;
    if (result < firstSoundItem || index >= names.size())
        return;
    bool loaded = false;
    const auto loadSound = [&] { loaded = load(processor, productName, names[index]); };
    if (loadAsOneStep)
        loadAsOneStep(names[index], loadSound);
    else
        loadSound();
    if (loaded)
    {
        currentName(processor) = names[index];
        if (onSoundLoaded)
            onSoundLoaded();
    }
}

//==============================================================================
void Button::askName(const juce::String& initial)
{
    nameDialog = std::make_unique<juce::AlertWindow>(
        "Salva suono",
        "Il suono viene salvato sul Mac e lo richiami con SUONI in qualunque sessione.\n"
        "Se il nome esiste gia', viene sostituito.",
        juce::MessageBoxIconType::NoIcon, this);
    nameDialog->addTextEditor("name", initial, "Nome:");
    nameDialog->addButton("SALVA", 1, juce::KeyPress(juce::KeyPress::returnKey));
    nameDialog->addButton("Annulla", 0, juce::KeyPress(juce::KeyPress::escapeKey));

    juce::Component::SafePointer<Button> safe(this);
    nameDialog->enterModalState(true, juce::ModalCallbackFunction::create([safe](int result) {
                                    if (auto* button = safe.getComponent())
                                        button->nameDialogFinished(result);
                                }),
                                false);
}

void Button::nameDialogFinished(int result)
{
    if (nameDialog == nullptr)
        return;
    const auto name = nameDialog->getTextEditorContents("name").trim();

    // The prompt is still inside its own callback: it goes once that has returned. A prompt
    // opened meanwhile is not touched.
    juce::Component::SafePointer<Button> safe(this);
    juce::MessageManager::callAsync([safe, dialog = nameDialog.get()] {
        if (auto* button = safe.getComponent(); button != nullptr && button->nameDialog.get() == dialog)
            button->nameDialog.reset();
    });

    if (result == 1 && name.isNotEmpty() && save(processor, productName, name))
        currentName(processor) = juce::File::createLegalFileName(name);
}

} // namespace ztpresets

/*
 * Turns a module title into a menu that writes tunings to the trim parameters. The temperament in
 * use is not stored: builtinInUse finds it by comparing the trims with each built-in on the
 * current root, so trims changed elsewhere are taken into account. Built-ins and imported scales
 * both go through apply, and so through asOneEdit, while say reports the outcome. The root is a
 * plain member outside the parameters, and changing it alone alters no tuning.
 */
#include "TemperamentTitle.h"

#include "Palette.h"
#include "plugin/TemperamentFiles.h"

namespace ui
{

namespace
{
namespace tm = zt::temperament;

// Trims read back from their float parameters match a table to far better than this.
constexpr double sameTuningCents = 0.01;
// Where the title text starts inside the module's header, as the panel paints it.
constexpr int titleInset = 10;

juce::String rootName(int pitchClass)
{
    return tm::pitchClassName(pitchClass);
}
} // namespace

TemperamentTitle::TemperamentTitle(juce::AudioProcessorValueTreeState& p, const juce::String& moduleTitle)
    : parameters(p), title(moduleTitle), lastFolder(juce::File::getSpecialLocation(juce::File::userDocumentsDirectory))
{
    setTooltip("Temperamenti storici per i 12 master, su una tonica a scelta; file Scala da importare o esportare");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // The default asker opens a file chooser; setFileAsker replaces it.
    askForFile = [this](bool saving, std::function<void(const juce::File&)> chosen)
    { askWithChooser(saving, std::move(chosen)); };
}

TemperamentTitle::~TemperamentTitle() = default;

// Numbers items by range: built-ins from 1, roots from 101, the Scala items at 201 and 202. A list
// of more than 100 built-ins would run into the roots. No built-in is ticked when the trims match
// none.
juce::PopupMenu TemperamentTitle::buildMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Temperamento su " + rootName(root));
    const int inUse = builtinInUse();
    const auto& builtins = tm::builtins();
    for (int i = 0; i < (int) builtins.size(); ++i)
        menu.addItem(firstBuiltin + i, builtins[(size_t) i].name, true, i == inUse);

    juce::PopupMenu roots;
    for (int p = 0; p < tm::pitchClasses; ++p)
        roots.addItem(firstRoot + p, rootName(p), true, p == root);
    menu.addSubMenu("Tonica: " + rootName(root), roots);

    menu.addSeparator();
    menu.addItem(importScala, "Importa file Scala...");
    menu.addItem(exportScala, "Esporta file Scala...");
    return menu;
}

void TemperamentTitle::showMenu()
{
    auto options = juce::PopupMenu::Options().withTargetComponent(this);
    // The menu answers after this method has returned, and the component may be gone by then.
    juce::Component::SafePointer<TemperamentTitle> self(this);
    auto chosen = [self](int result)
    {
        if (self != nullptr)
            self->menuChosen(result);
    };
    if (presentMenu)
        presentMenu(buildMenu(), options, chosen);
    else
        buildMenu().showMenuAsync(options, chosen);
}

// Finds the kind of item from its number range and subtracts the start: 103 is root 2. A dismissed
// menu gives 0, which fits no range and changes nothing.
void TemperamentTitle::menuChosen(int result)
{
    const int builtinCount = (int) tm::builtins().size();
    if (result >= firstBuiltin && result < firstBuiltin + builtinCount)
    {
        applyBuiltin(result - firstBuiltin);
    }
    else if (result >= firstRoot && result < firstRoot + tm::pitchClasses)
    {
        // A temperament in use moves with its root; otherwise (equal temperament is the same on
        // every root) the root waits for the next choice.
        const int inUse = builtinInUse();
        // inUse has to be read before the root changes, because builtinInUse compares the trims on
        // the current root. Asked afterwards, it would look for the old tuning on the new root and
        // could miss it.
        root = result - firstRoot;
        if (inUse >= 0 && tm::builtins()[(size_t) inUse].which != tm::Builtin::equal)
            applyBuiltin(inUse);
        else
            say("Tonica " + rootName(root) + ": vale per il prossimo temperamento");
    }
    else if (result == importScala || result == exportScala)
    {
        const bool saving = result == exportScala;
        juce::Component::SafePointer<TemperamentTitle> self(this);
        askForFile(saving,
                   [self, saving](const juce::File& file)
                   {
                       if (self == nullptr)
                           return;
                       if (saving)
                           self->exportTo(file);
                       else
                           self->importFrom(file);
                   });
    }
}

// The folder is remembered even when the import fails, so the next chooser opens there again. A
// file that yields no tuning leaves the trims untouched, and the player is told the problem.
void TemperamentTitle::importFrom(const juce::File& scale)
{
    lastFolder = scale.getParentDirectory();
    const auto imported = zt::importScala(scale, tm::Language::italian);
    if (!imported.tuning)
    {
        say("Non importato: " + imported.problem);
        return;
    }
    apply("Temperamento da " + scale.getFileName(), *imported.tuning);
    say("Temperamento da " + scale.getFileName()
        + (imported.keyboardMap.existsAsFile() ? " con " + imported.keyboardMap.getFileName() : juce::String()));
}

void TemperamentTitle::exportTo(const juce::File& chosen)
{
    // Any extension chosen is replaced: "prova.txt" is written as "prova.scl", and the message
    // names "prova.kbm" beside it.
    const auto scale = chosen.withFileExtension("scl");
    lastFolder = scale.getParentDirectory();
    const auto problem = zt::exportScala(scale, zt::trimTuning(parameters), tm::Language::italian);
    if (problem.isNotEmpty())
        say("Non esportato: " + problem);
    else
        say("Esportato: " + scale.getFileName() + " e " + scale.withFileExtension("kbm").getFileName());
}

// Shifts each built-in's deviations to the current root and compares them with the trims within
// 0.01 cents. The first match wins; -1 means the trims hold something else, such as an imported or
// hand-made tuning.
int TemperamentTitle::builtinInUse() const
{
    const auto trims = zt::trimTuning(parameters);
    const auto& builtins = tm::builtins();
    for (int i = 0; i < (int) builtins.size(); ++i)
        if (tm::sameTuning(trims, tm::onRoot(tm::deviations(builtins[(size_t) i].which), root), sameTuningCents))
            return i;
    return -1;
}

void TemperamentTitle::applyBuiltin(int index)
{
    const auto& builtin = tm::builtins()[(size_t) index];
    const juce::String name = juce::String(builtin.name) + " su " + rootName(root);
    apply("Temperamento " + name, tm::onRoot(tm::deviations(builtin.which), root));
    say("Temperamento " + name);
}

void TemperamentTitle::apply(const juce::String& stepName, const tm::Cents& tuning)
{
    // The change carries its own copy of the tuning, and asOneEdit decides how it is run; the
    // default just calls it.
    asOneEdit(stepName, [this, tuning] { zt::applyTrimTuning(parameters, tuning); });
}

void TemperamentTitle::say(const juce::String& text) const
{
    // With no postMessage set, the text is dropped.
    if (postMessage)
        postMessage(text);
}

void TemperamentTitle::askWithChooser(bool saving, std::function<void(const juce::File&)> chosen)
{
    // launchAsync returns at once, so the chooser is held as a member to stay alive until the
    // player answers. Saving suggests a file name in the last folder; opening starts at the folder
    // itself.
    chooser =
        std::make_unique<juce::FileChooser>(saving ? "Esporta file Scala" : "Importa file Scala",
                                            saving ? lastFolder.getChildFile("temperamento.scl") : lastFolder, "*.scl");
    const int chooserFlags =
        juce::FileBrowserComponent::canSelectFiles
        | (saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                  : juce::FileBrowserComponent::openMode);
    chooser->launchAsync(chooserFlags,
                         [chosen = std::move(chosen)](const juce::FileChooser& c)
                         {
                             const auto file = c.getResult();
                             // Cancelling yields an empty File, and chosen is then not called, so
                             // importFrom and exportTo get a file the player picked.
                             if (file != juce::File())
                                 chosen(file);
                         });
}

void TemperamentTitle::paint(juce::Graphics& g)
{
    // A small arrow after the title the panel paints, lit while the mouse is over it.
    const auto font = labelFont(11.0f, true);
    // Measured in the font the title is expected to have, plus a 6 pixel gap: a title 80 wide puts
    // the arrow at 96. Another font in the panel would move the arrow off the end of the text.
    const float x = (float) titleInset + zo::compat::stringWidth(font, title) + 6.0f;
    const float cy = (float) getHeight() * 0.5f;
    juce::Path arrow;
    arrow.addTriangle(x, cy - 2.5f, x + 7.0f, cy - 2.5f, x + 3.5f, cy + 2.5f);
    g.setColour(isMouseOver() ? col::amber : col::muted);
    g.fillPath(arrow);
}

} // namespace ui

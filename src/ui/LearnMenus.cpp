/*
 * Turns the processor's controller table into menus, tooltips, status text and a confirmation
 * question, and turns a menu choice back into a call on the processor. Each menu has a pair of
 * functions: one builds it from the table as it stands, the other takes the chosen item id, acts
 * on it and returns the message to post, empty when there is none. Nothing is kept here between
 * calls, so the caller holds the learn flags and the flash message and passes them in.
 */
#include "ui/LearnMenus.h"

namespace ui::learn
{
namespace
{

// Both menus share these texts, and the clear text is also the title of the confirmation question,
// so a rewording shows in all of those places.
const juce::String saveDefaultsText { "Salva assegnazioni come predefinite" };
const juce::String loadDefaultsText { "Carica assegnazioni predefinite" };
const juce::String clearAssignmentsText { "Cancella tutte le assegnazioni" };
const juce::String clearedMessage { "Tutte le assegnazioni cancellate" };

// "CC 74, canale 1": the controller and 1-based channel of a mapping key, shared by menu and tooltip.
juce::String controllerOf(int mappingKey)
{
    // A key packs the channel and controller as (channel - 1) * 128 + controller. Key 202 gives
    // 202 % 128 = 74 and 202 / 128 + 1 = 2, so it reads "CC 74, canale 2".
    return "CC " + juce::String(mappingKey % 128) + ", canale " + juce::String(mappingKey / 128 + 1);
}

// The ids are passed in because the two menus number these same three items differently: 3, 4, 5
// in the learn menu and 4, 5, 6 in the CONTROLLER menu.
void addDefaultMappingItems(juce::PopupMenu& menu, int saveId, int loadId, int clearId)
{
    menu.addItem(saveId, saveDefaultsText);
    menu.addItem(loadId, loadDefaultsText);
    menu.addItem(clearId, clearAssignmentsText);
}

juce::String saveDefaultsAndSay(const ZTProcessor& proc)
{
    return proc.saveDefaultMappings() ? "Assegnazioni salvate: valgono per ogni nuova istanza"
                                      : "Impossibile salvare le assegnazioni";
}

juce::String loadDefaultsAndSay(ZTProcessor& proc)
{
    return proc.loadDefaultMappings() ? "Assegnazioni predefinite caricate"
                                      : "Nessuna assegnazione predefinita salvata";
}

// The step of a quick map as the prompt names it; steps past the eighth keep the last word.
const char* ordinal(int step)
{
    static const char* const words[] = { "il primo",  "il secondo", "il terzo",   "il quarto",
                                         "il quinto", "il sesto",   "il settimo", "l'ottavo" };
    return words[juce::jlimit(0, 7, step)];
}

} // namespace

int firstKeyHolding(const zt::ControllerTable& table, int parameterIndex)
{
    // Keys run channel by channel, so a parameter held by several keys is reported with its lowest
    // channel, then its lowest controller number.
    for (int key = 0; key < zt::ControllerTable::numKeys; ++key)
        if (table.ccMap[(size_t) key].load() == parameterIndex)
            return key;
    return -1;
}

juce::String parameterName(const ZTProcessor& proc, int parameterIndex, int maxChars)
{
    if (parameterIndex < 0 || parameterIndex >= (int) proc.learnableParams.size())
        return {};
    return proc.learnableParams[(size_t) parameterIndex]->getName(maxChars);
}

juce::PopupMenu buildLearnMenu(const ZTProcessor& proc, int parameterIndex)
{
    const auto& table = proc.controllerTable;
    juce::PopupMenu menu;
    menu.addSectionHeader(parameterName(proc, parameterIndex, 60));

    // One id serves both arming and cancelling; only the text tells them apart, so the caller has
    // to note whether this parameter was the target when the menu was built.
    menu.addItem(toggleLearn, table.learnTarget.load() == parameterIndex
                                  ? "Annulla MIDI Learn"
                                  : "MIDI Learn: muovi un controllo del tuo controller");

    const int key = firstKeyHolding(table, parameterIndex);
    if (key >= 0)
        menu.addItem(removeAssignment, "Rimuovi assegnazione (" + controllerOf(key) + ")");
    else
        menu.addItem(removeAssignment, "Nessuna assegnazione", false);

    menu.addSeparator();
    addDefaultMappingItems(menu, saveDefaults, loadDefaults, clearAssignments);
    return menu;
}

juce::String applyLearnMenuResult(ZTProcessor& proc, int parameterIndex, bool wasLearnTarget, int result)
{
    switch (result)
    {
        case toggleLearn:
            // Decides by the state at opening, not the current target, so the choice does what the
            // item's text promised even if the target changed while the menu was open.
            if (wasLearnTarget)
                proc.cancelLearn();
            else
                proc.armLearn(parameterIndex);
            return {};
        case removeAssignment: proc.removeMapping(parameterIndex); return {};
        case saveDefaults: return saveDefaultsAndSay(proc);
        case loadDefaults: return loadDefaultsAndSay(proc);
        // Clears at once; asking clearAssignmentsQuestion first is left to the caller.
        case clearAssignments: proc.clearMappings(); return clearedMessage;
        default: return {};
    }
}

juce::PopupMenu buildControllerMenu(const ZTProcessor& proc)
{
    // A length above zero means a quick map is running: the stop item appears and both start items
    // are disabled, so a second sequence cannot be started from this menu.
    const bool quickMapRunning = proc.controllerTable.quickMapLength.load() > 0;
    juce::PopupMenu menu;
    if (quickMapRunning)
        menu.addItem(stopQuickMap, "Interrompi la mappa rapida");

    menu.addSectionHeader("MAPPA RAPIDA: gira i controlli uno dopo l'altro");
    menu.addItem(quickMapKnobs, "8 manopole: Cutoff, Peak, Attack, Release, Freq 1-3, Calore", !quickMapRunning);
    menu.addItem(quickMapFaders, "8 fader: Peak 1-3, Sustain, EG Int, Ensemble, Sala, Volume", !quickMapRunning);
    menu.addSeparator();

    menu.addSectionHeader("MAPPA STANDARD (canale 1)");
    menu.addItem(generalMidiMap,
                 "CC General MIDI: 74 Cutoff, 71 Peak, 73 Attack, 72 Release, 75 Decay, 1 Wheel, 64 Hold");
    menu.addSeparator();

    addDefaultMappingItems(menu, controllerSaveDefaults, controllerLoadDefaults, controllerClearAssignments);
    return menu;
}

juce::String applyControllerMenuResult(ZTProcessor& proc, int result, bool& quickMapWasRunning)
{
    switch (result)
    {
        case quickMapKnobs: proc.startSequence(zt::ControllerTable::quickMapKnobs()); return {};
        case quickMapFaders: proc.startSequence(zt::ControllerTable::quickMapFaders()); return {};
        case generalMidiMap: proc.applyGeneralMidiMap(); return "Mappa General MIDI applicata sul canale 1";
        case controllerSaveDefaults: return saveDefaultsAndSay(proc);
        case controllerLoadDefaults: return loadDefaultsAndSay(proc);
        case controllerClearAssignments: proc.clearMappings(); return clearedMessage;
        case stopQuickMap:
            proc.stopQuickMap();
            quickMapWasRunning = false;
            return "Mappa rapida interrotta";
        default: return {};
    }
}

std::optional<Question> clearAssignmentsQuestion(const ZTProcessor& proc)
{
    constexpr int namedAtMost = 6;
    juce::StringArray named;
    int count = 0;
    for (int key = 0; key < zt::ControllerTable::numKeys; ++key)
    {
        const int p = proc.controllerTable.ccMap[(size_t) key].load();
        if (p < 0 || p >= (int) proc.learnableParams.size())
            continue;
        // Counting goes on after the sixth name so that the total stays right. It counts keys, not
        // parameters: a parameter held by two keys counts twice.
        if (++count <= namedAtMost)
            named.add(parameterName(proc, p, 40) + " (" + controllerOf(key) + ")");
    }
    if (count == 0)
        return std::nullopt;

    auto message = (count == 1 ? juce::String("Va persa 1 assegnazione MIDI: ")
                               : "Vanno perse " + juce::String(count) + " assegnazioni MIDI: ")
                   + named.joinIntoString(", ");
    // Seven assignments leave one unnamed and take the singular ending; nine give 9 - 6 = 3 and
    // end with "e altre 3".
    if (count == namedAtMost + 1)
        message << " e un'altra";
    else if (count > namedAtMost)
        message << " e altre " << (count - namedAtMost);
    message << ".";
    return Question { clearAssignmentsText, message, "CANCELLA" };
}

juce::String tooltipFor(const ZTProcessor& proc, int parameterIndex, int mappingKey)
{
    const auto name = parameterName(proc, parameterIndex, 60);
    return mappingKey >= 0 ? name + "  |  " + controllerOf(mappingKey) : name + "  |  clic destro: MIDI Learn";
}

juce::String statusText(const ZTProcessor& proc, int learnTarget, juce::uint32 now, const juce::String& flashText,
                        juce::uint32 flashUntil)
{
    // An active learn target outranks the flash message, which shows only if its time has not run
    // out once learning ends.
    if (learnTarget >= 0)
    {
        const auto name = parameterName(proc, learnTarget, 40).toUpperCase();
        const int length = proc.controllerTable.quickMapLength.load();
        if (length > 0)
        {
            // The step counts from zero: step 2 of 8 reads "3/8" and, through ordinal, "il terzo".
            const int step = proc.controllerTable.quickMapStep.load();
            return "MAPPA RAPIDA " + juce::String(step + 1) + "/" + juce::String(length) + "  " + name + ": gira "
                   + ordinal(step) + " controllo";
        }
        return "MIDI LEARN  " + name + ": muovi un controllo";
    }
    return now < flashUntil ? flashText : juce::String();
}

juce::String quickMapCompletedMessage()
{
    return "Mappa rapida completata. Menu CONTROLLER > Salva come predefinite per tenerla sempre";
}

} // namespace ui::learn

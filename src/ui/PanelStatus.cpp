// The panel's status refresh: learn state and controller cache, the status line, the tempo and
// delay lines, dimmed controls and the program selector, all read from the processor.
#include "Panel.h"

#include "params/ValueText.h"
#include "LearnMenus.h"

#include <functional>

namespace
{

constexpr int cacheSize = 200;
constexpr float dimmedAlpha = 0.35f;

// Components keep their opacity as a byte: compare at that precision, so a dimmed control is
// not set (and repainted) again on every tick.
void setAlphaIfChanged(juce::Component* component, float alpha)
{
    if (component != nullptr && juce::roundToInt(component->getAlpha() * 255.0f) != juce::roundToInt(alpha * 255.0f))
        component->setAlpha(alpha);
}

void setTextIfChanged(juce::Label& label, const juce::String& text)
{
    if (label.getText() != text)
        label.setText(text, juce::dontSendNotification);
}

} // namespace

void Panel::refreshLearnInfo()
{
    auto& table = processor.controllerTable;
    const int generation = table.mapGeneration.load();
    const int target = table.learnTarget.load();

    if (generation != seenGeneration)
    {
        seenGeneration = generation;
        rebuildControllerCache();
        repaint();
    }

    learnLabel.refresh(processor, target);

    // The learn highlight pulses while a target is armed, and must vanish when it is not.
    if (target >= 0 || prevLearnTarget >= 0)
    {
        for (const auto& b : controls.boundControls())
            if (b.parameterIndex == target || b.parameterIndex == prevLearnTarget)
                repaint(b.control->getBounds().expanded(8).getIntersection(getLocalBounds()));
    }

    // The learn target dropped while a quick map ran: its last control was captured (or the
    // player cancelled the step from a control's menu).
    if (prevLearnTarget >= 0 && target < 0 && quickMapWasRunning)
        postMessage(ui::learn::quickMapCompletedMessage());

    quickMapWasRunning = table.quickMapLength.load() > 0;
    prevLearnTarget = target;
}

void Panel::rebuildControllerCache()
{
    auto& table = processor.controllerTable;
    slotCache.assign(cacheSize, -1);
    badgeTexts.assign(cacheSize, {});

    for (const auto& b : controls.boundControls())
    {
        const int p = b.parameterIndex;
        if (p >= (int) slotCache.size())
        {
            slotCache.resize((size_t) p + 1, -1);
            badgeTexts.resize((size_t) p + 1);
        }

        const int key = ui::learn::firstKeyHolding(table, p);
        slotCache[(size_t) p] = key;
        badgeTexts[(size_t) p] = key >= 0 ? juce::String(key % 128) : juce::String();

        if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(b.control))
            client->setTooltip(ui::learn::tooltipFor(processor, p, key));
    }
}

//==============================================================================

void Panel::timerCallback()
{
    refreshLearnInfo();

    // Only the keyboard's LEDs and the scope move with the sound; they repaint when what they
    // show has changed, so a silent, idle editor draws nothing at all.
    refreshDisplays();

    refreshArpeggiatorLine();
    refreshDelayLine();
    refreshProgram();
}

Panel::DisplayRepaints Panel::refreshDisplays()
{
    DisplayRepaints repaints {};
    repaints.scope = refreshScope();
    // The scope is drawn at once, in a pass of its own. Left waiting, its area and the keys'
    // would be drawn as one region spanning half the scaled panel, and clipping every control
    // inside that span costs several times what the two small paints cost together.
    if (repaints.scope)
        if (auto* peer = getPeer())
            peer->performAnyPendingRepaintsNow();
    repaints.keys = refreshKeyLeds();
    return repaints;
}

int Panel::refreshKeyLeds()
{
    int repainted = 0;
    for (int key = 0; key < zt::Engine::numKeys; ++key)
    {
        // A key looks the same as long as its glow and its LED keep their opacity bytes.
        const float level = processor.engine.envLevelOut[(size_t) key].load(std::memory_order_relaxed);
        const auto lit = level > ui::LedKeyboard::ledThreshold;
        const auto shown = (juce::uint16)(lit ? (ui::alphaByte(ui::LedKeyboard::glowAlpha(level)) << 8
                                                 | ui::alphaByte(ui::LedKeyboard::ledAlpha(level)))
                                              : 0);
        if (shown != shownLeds[(size_t) key])
        {
            shownLeds[(size_t) key] = shown;
            keyboard.repaint(ledArea(ui::LedKeyboard::lowestNote + key));
            ++repainted;
        }
    }
    return repainted;
}

juce::Rectangle<int> Panel::ledArea(int midiNote) const
{
    // The LED, its glow and its socket lie within the bottom 22 pixels of every key.
    const auto key = keyboard.getRectangleForKey(midiNote).getSmallestIntegerContainer();
    return key.withTop(key.getBottom() - 24);
}

bool Panel::refreshScope()
{
    // The picture is a function of the ring and its write position; a silent ring draws the same
    // flat line wherever the position is.
    const auto& engine = processor.engine;
    // Exact comparisons: any sample that differs at all may move the trace.
    const std::equal_to<float> same;
    bool changed = false, silent = true;
    for (size_t i = 0; i < shownRing.size(); ++i)
    {
        const float sample = engine.scopeRing[i].load(std::memory_order_relaxed);
        changed = changed || !same(sample, shownRing[i]);
        silent = silent && same(sample, 0.0f);
        shownRing[i] = sample;
    }
    const int position = engine.scopePos.load(std::memory_order_relaxed);
    changed = changed || (position != shownScopePos && !silent);
    shownScopePos = position;
    if (changed)
        scope.repaint();
    return changed;
}

void Panel::refreshArpeggiatorLine()
{
    const bool synced = processor.arpSyncShown.load();
    juce::String text;
    if (processor.isOn("arpOn"))
        text =
            juce::String(synced ? "SYNC DAW  " : "LIBERO  ") + juce::String(processor.arpTempoShown.load(), 1) + " BPM";
    setTextIfChanged(arpInfo, text);
    // While the host sets the tempo, the free tempo knob has no effect.
    setAlphaIfChanged(arpTempoKnob, synced ? dimmedAlpha : 1.0f);
}

void Panel::refreshDelayLine()
{
    const bool sync = processor.isOn("fxDlySync");
    setAlphaIfChanged(delayTimeKnob, sync ? dimmedAlpha : 1.0f);
    setAlphaIfChanged(delayRateBox, sync ? 1.0f : dimmedAlpha);
    setTextIfChanged(delayInfo, juce::String(sync ? "a tempo: " : "")
                                    + juce::String(zt::params::secondsText(processor.fxDelaySeconds.load())));
}

void Panel::refreshProgram()
{
    const int current = processor.getCurrentProgram();
    // A program or a state from elsewhere (the host, a sound file) is the new sound last loaded.
    if (current != lastProgram || history.restoreCount() != seenRestores)
    {
        // A restore empties the history: the undo and redo buttons dim at once.
        if (history.restoreCount() != seenRestores)
            refreshHistoryButtons();
        lastProgram = current;
        titleBar.programBox().setSelectedId(current + 1, juce::dontSendNotification);
        rememberLoadedSound();
    }
    refreshModifiedMark();
}

// What the open editor costs the message thread, drawn with the software renderer into an
// image: one full paint of the panel at the initial window size, and one refresh tick (the
// timer's work plus the repaint of the keyboard and the scope it asks for) while a chord sounds.
#include "ui/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

struct OpenEditor
{
    static constexpr int chord[] = { 48, 55, 60, 64, 67 };

    ZTProcessor proc;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Image image { juce::Image::ARGB, ZTEditor::initialWidth, ZTEditor::initialHeight, true,
                        juce::SoftwareImageType() };

    explicit OpenEditor(bool sounding = true)
    {
        proc.prepareToPlay(48000.0, 512);
        if (sounding)
            for (const int note : chord)
                proc.keyboardState.noteOn(1, note, 1.0f);
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        for (int i = 0; i < 20; ++i)
            proc.processBlock(buffer, midi);
        editor.reset(proc.createEditorIfNeeded());
    }

    ~OpenEditor()
    {
        proc.editorBeingDeleted(editor.get());
        editor.reset();
    }

    Panel& panel() { return dynamic_cast<ZTEditor&>(*editor).getPanel(); }
};

void BM_FullPanelPaint(benchmark::State& state)
{
    OpenEditor open;
    for (auto _ : state)
    {
        juce::Graphics g(open.image);
        open.editor->paintEntireComponent(g, true);
    }
}
BENCHMARK(BM_FullPanelPaint)->Unit(benchmark::kMillisecond);

// Share of one core that a tick costs at 30 ticks a second.
void reportCoreShare(benchmark::State& state)
{
    state.counters["core_percent_at_30Hz"] = benchmark::Counter(
        (double) state.iterations() / (30.3 * 100.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One 33 ms tick of an open editor while nothing sounds: the refresh finds nothing changed and
// asks for no repaint.
void BM_IdleTick(benchmark::State& state)
{
    OpenEditor open(false);
    auto& panel = open.panel();
    for (auto _ : state)
        panel.refreshNow();
    reportCoreShare(state);
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

// Draws the editor the way a window does for the areas a refresh asked to repaint.
void paintAreas(OpenEditor& open, const juce::RectangleList<int>& areas)
{
    juce::Graphics g(open.image);
    g.reduceClipRegion(areas);
    open.editor->paintEntireComponent(g, true);
}

// One tick while a five-note chord sounds and its envelopes move: the refresh, then what it
// repaints: the scope in a pass of its own, then the LEDs of the five keys.
void BM_SoundingTick(benchmark::State& state)
{
    OpenEditor open;
    auto& panel = open.panel();
    auto& keyboard = panel.getKeyboard();
    auto& scope = panel.getScope();
    const juce::RectangleList<int> scopeArea { open.editor->getLocalArea(&scope, scope.getLocalBounds()).expanded(1) };
    juce::RectangleList<int> keyAreas;
    for (const int note : OpenEditor::chord)
        keyAreas.add(open.editor->getLocalArea(&keyboard, panel.ledArea(note)).expanded(1));

    for (auto _ : state)
    {
        panel.refreshNow();
        paintAreas(open, scopeArea);
        paintAreas(open, keyAreas);
    }
    reportCoreShare(state);
}

// The same tick with both areas merged into one pass, as a window does when they are left to
// wait together: the clip spans half the panel and costs more than both paints.
void BM_SoundingTickMerged(benchmark::State& state)
{
    OpenEditor open;
    auto& panel = open.panel();
    auto& keyboard = panel.getKeyboard();
    auto& scope = panel.getScope();
    juce::RectangleList<int> areas { open.editor->getLocalArea(&scope, scope.getLocalBounds()).expanded(1) };
    for (const int note : OpenEditor::chord)
        areas.add(open.editor->getLocalArea(&keyboard, panel.ledArea(note)).expanded(1));

    for (auto _ : state)
    {
        panel.refreshNow();
        paintAreas(open, areas);
    }
    reportCoreShare(state);
}
BENCHMARK(BM_SoundingTickMerged)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SoundingTick)->Unit(benchmark::kMillisecond);

// The two components the tick repaints, each alone at its size in the panel.
void paintAlone(benchmark::State& state, juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        component.paintEntireComponent(g, true);
    }
}

void BM_KeyboardPaint(benchmark::State& state)
{
    OpenEditor open;
    paintAlone(state, open.panel().getKeyboard());
}
BENCHMARK(BM_KeyboardPaint)->Unit(benchmark::kMillisecond);

void BM_ScopePaint(benchmark::State& state)
{
    OpenEditor open;
    paintAlone(state, open.panel().getScope());
}
BENCHMARK(BM_ScopePaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

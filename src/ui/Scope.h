#pragma once

#include "Palette.h"
#include "engine/Engine.h"

#include <array>

namespace ui
{

// A small oscilloscope of the instrument's output (left channel), triggered on a rising zero
// crossing so a steady tone stands still. It reads the engine's display ring, which the audio
// thread keeps writing: a torn picture lasts one refresh, the audio thread never waits.
class Scope : public juce::Component
{
public:
    static constexpr int ringSize = zt::Engine::scopeSize;
    static constexpr int tracePoints = 240;
    // The trigger looks for a rising crossing among this many of the oldest samples.
    static constexpr int triggerWindow = 256;

    using Ring = std::array<float, (std::size_t) ringSize>;

    explicit Scope(const zt::Engine& engine);

    void paint(juce::Graphics& g) override;

    // Offset from the oldest sample (ring[oldest]) at which the trace starts: the first rising
    // zero crossing (a sample at or below zero followed by one above) in the oldest 256 samples,
    // or 0 when there is none. Indices wrap around the ring.
    static int triggerStart(const Ring& ring, int oldest) noexcept;

private:
    const zt::Engine* engine;
    // One copy of the ring per repaint, so trigger and trace see the same samples.
    Ring snapshot {};
    juce::Path trace;
};

} // namespace ui

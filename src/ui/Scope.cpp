/*
 * Draws a scope trace from the engine's display ring. Each paint reads the write position, copies
 * the ring into the snapshot, picks a start with triggerStart and joins 240 samples from there
 * into one path. That path is stroked twice, wide and faint, then narrow and bright.
 */
#include "Scope.h"

namespace ui
{
namespace
{
constexpr int wrap(int index) noexcept
{
    // Masking folds an index past the end back to the front: with ring size n, n + 3 becomes 3. It
    // works because n is a power of two.
    return index & (Scope::ringSize - 1);
}
static_assert((Scope::ringSize & (Scope::ringSize - 1)) == 0, "the ring wraps by masking");
} // namespace

Scope::Scope(const zt::Engine& engineToShow) : engine(&engineToShow)
{
    setOpaque(false);
    setInterceptsMouseClicks(false, false);
    // A path point takes three floats (marker, x, y), so 728 are reserved here and paint need not
    // grow the path.
    trace.preallocateSpace(3 * tracePoints + 8);
}

int Scope::triggerStart(const Ring& ring, int oldest) noexcept
{
    const auto at = [&](int i) { return ring[(std::size_t) wrap(oldest + i)]; };
    // Each pass tests two neighbouring pairs, so the result is at most 255 and the last sample
    // read is oldest + 256.
    for (int i = 0; i < triggerWindow; i += 2)
    {
        if (at(i) <= 0.0f && at(i + 1) > 0.0f)
            return i;
        if (at(i + 1) <= 0.0f && at(i + 2) > 0.0f)
            return i + 1;
    }
    return 0;
}

void Scope::paint(juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();

    g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0x8c));
    g.fillRoundedRectangle(0.0f, 0.0f, w, h, 3.0f);

    g.setColour(col::wire.withAlpha((juce::uint8) 0x2e));
    for (int k = 1; k <= 3; ++k)
        g.fillRect(0.0f, (float) (int) (h * (float) k / 4.0f), w, 1.0f);
    for (int k = 1; k <= 7; ++k)
        g.fillRect((float) (int) (w * (float) k / 8.0f), 0.0f, 1.0f, h);

    // The audio thread goes on writing while we read: take the position first, then one copy of
    // the ring, and draw only from the copy. The oldest samples are the ones overwritten last.
    const int oldest = wrap(engine->scopePos.load(std::memory_order_relaxed));
    for (std::size_t i = 0; i < snapshot.size(); ++i)
        snapshot[i] = engine->scopeRing[i].load(std::memory_order_relaxed);

    const int start = triggerStart(snapshot, oldest);
    trace.clear();
    for (int j = 0; j < tracePoints; ++j)
    {
        const float x = (float) j * w / (float) (tracePoints - 1);
        // Zero lies at mid height; +1 lands at 0.05 h and -1 at 0.95 h.
        const float y = 0.5f * h - 0.45f * h * snapshot[(std::size_t) wrap(oldest + start + j)];
        if (j == 0)
            trace.startNewSubPath(x, y);
        else
            trace.lineTo(x, y);
    }

    const auto stroke = [&](float width, juce::Colour colour)
    {
        g.setColour(colour);
        g.strokePath(trace, juce::PathStrokeType(width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    };
    stroke(3.0f, col::amber.withAlpha((juce::uint8) 0x40)); // glow
    stroke(1.2f, col::amber);
}

} // namespace ui

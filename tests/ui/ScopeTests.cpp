#include "PartImages.h"
#include "ui/Scope.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace
{

using Ring = ui::Scope::Ring;
constexpr int ringSize = ui::Scope::ringSize;

// Samples in age order: sample k is the k-th oldest, stored where the ring keeps it.
Ring ringFromOldest(int oldest, const std::function<float(int)>& sampleAtAge)
{
    Ring ring {};
    for (int k = 0; k < ringSize; ++k)
        ring[(std::size_t)((oldest + k) % ringSize)] = sampleAtAge(k);
    return ring;
}

// The rule written out plainly: the first age below 256 where a sample at or below zero is
// followed by one above it.
int firstRisingCrossing(const Ring& ring, int oldest)
{
    for (int k = 0; k < ui::Scope::triggerWindow; ++k)
        if (ring[(std::size_t)((oldest + k) % ringSize)] <= 0.0f
            && ring[(std::size_t)((oldest + k + 1) % ringSize)] > 0.0f)
            return k;
    return 0;
}

// A ring that is negative everywhere except from `risingAt + 1` on.
std::function<float(int)> stepAfter(int risingAt)
{
    return [risingAt](int k) { return k <= risingAt ? -0.5f : 0.5f; };
}

struct TriggerCase
{
    const char* name;
    int oldest;
    std::function<float(int)> samples;
    int expectedStart;
};

TEST(Scope, TriggerStartsAtTheFirstRisingCrossingOfTheOldestSamples)
{
    const float pi = juce::MathConstants<float>::pi;
    const TriggerCase cases[] = {
        { "silence", 0, [](int) { return 0.0f; }, 0 },
        { "constant positive", 17, [](int) { return 0.8f; }, 0 },
        { "crossing at the oldest sample", 0, stepAfter(0), 0 },
        { "crossing at an odd age", 100, stepAfter(37), 37 },
        { "crossing at an even age", 3, stepAfter(120), 120 },
        { "last age searched", 0, stepAfter(255), 255 },
        { "just outside the window", 0, stepAfter(256), 0 },
        { "ring wraps while searching", 500, stepAfter(30), 30 },
        { "rising from exactly zero", 9, [](int k) { return k < 5 ? -0.2f : (k == 5 ? 0.0f : 0.3f); }, 5 },
        { "falling crossings are ignored", 0, [](int k) { return k < 10 ? 0.4f : (k < 40 ? -0.4f : 0.4f); }, 39 },
        { "sine of period 100", 211, [pi](int k) { return std::sin(2.0f * pi * (float) (k + 13) / 100.0f); }, -1 },
    };
    for (const auto& c : cases)
    {
        const Ring ring = ringFromOldest(c.oldest, c.samples);
        const int expected = c.expectedStart >= 0 ? c.expectedStart : firstRisingCrossing(ring, c.oldest);
        EXPECT_EQ(ui::Scope::triggerStart(ring, c.oldest), expected) << c.name;
    }
}

struct ScopeFixture : testing::Test
{
    std::unique_ptr<zt::Engine> engine = std::make_unique<zt::Engine>();
    ui::Scope scope { *engine };

    ScopeFixture() { scope.setSize(190, 48); }

    void fill(int oldest, const std::function<float(int)>& sampleAtAge)
    {
        const Ring ring = ringFromOldest(oldest, sampleAtAge);
        for (std::size_t i = 0; i < ring.size(); ++i)
            engine->scopeRing[i].store(ring[i]);
        engine->scopePos.store(oldest);
    }

    juce::Image render() { return part_images::render(scope, ui::col::panel); }

    // Where the trace crosses a column: the mean of the rows it visibly changes (the faint
    // grid lines change the background far less), weighted by how much it changes them.
    static float traceRow(const juce::Image& image, int x)
    {
        const auto background = part_images::over(ui::col::panel, juce::Colours::black, 0x8c / 255.0f);
        float sum = 0.0f, weights = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const int change = part_images::distance(image.getPixelAt(x, y), background);
            if (change > 40)
            {
                sum += (float) change * ((float) y + 0.5f);
                weights += (float) change;
            }
        }
        return weights > 0.0f ? sum / weights : -1.0f;
    }
};

TEST_F(ScopeFixture, SilenceDrawsAFlatLineAtMidHeight)
{
    fill(123, [](int) { return 0.0f; });
    const auto image = render();
    for (int x : { 5, 60, 95, 150, 185 })
        EXPECT_NEAR(traceRow(image, x), 24.0f, 0.3f) << x;
    EXPECT_GT(part_images::distance(image.getPixelAt(100, 23), ui::col::panel), 60); // the bright line itself
}

TEST_F(ScopeFixture, FullScaleReachesFivePercentFromTheEdge)
{
    // y = h/2 - 0.45 h: 2.4 pixels from the top for +1, 45.6 for -1.
    fill(0, [](int) { return 1.0f; });
    EXPECT_NEAR(traceRow(render(), 100), 2.4f, 0.4f);
    fill(0, [](int) { return -1.0f; });
    EXPECT_NEAR(traceRow(render(), 100), 45.6f, 0.4f);
    fill(0, [](int) { return -0.5f; });
    EXPECT_NEAR(traceRow(render(), 100), 34.8f, 0.4f);
}

TEST_F(ScopeFixture, BackgroundAndGridFromThePalette)
{
    fill(0, [](int) { return 0.9f; }); // trace out of the way, near the top
    const auto image = render();
    const auto background = part_images::over(ui::col::panel, juce::Colours::black, 0x8c / 255.0f);
    const auto gridLine = part_images::over(background, ui::col::wire, 0x2e / 255.0f);
    EXPECT_LE(part_images::distance(image.getPixelAt(10, 30), background), 2);
    // Grid rows at 12, 24 and 36; columns at w k / 8 truncated: 23, 47, 71, 95, ...
    EXPECT_LE(part_images::distance(image.getPixelAt(10, 24), gridLine), 2);
    EXPECT_LE(part_images::distance(image.getPixelAt(47, 30), gridLine), 2);
    EXPECT_LE(part_images::distance(image.getPixelAt(46, 30), background), 2);
}

TEST_F(ScopeFixture, AToneIsDrawnFromTheSamePhaseWhereverTheRingStands)
{
    // A tone of period 64 samples: wherever the write position stands and whatever the phase
    // of the oldest sample, the trigger starts the trace at the same point of the waveform.
    std::array<float, 64> period {};
    for (std::size_t i = 0; i < period.size(); ++i)
        period[i] = 0.8f * std::sin(2.0f * juce::MathConstants<float>::pi * (float) i / 64.0f);
    const auto tone = [&period](int phase)
    { return [&period, phase](int k) { return period[(std::size_t)((k + phase) % 64)]; }; };
    fill(0, tone(0));
    const auto reference = render();
    for (int shift : { 1, 7, 33, 63 })
    {
        fill((37 * shift) % ringSize, tone(shift));
        const auto image = render();
        int differing = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                differing += image.getPixelAt(x, y) != reference.getPixelAt(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << "phase shift " << shift;
    }
}

} // namespace

// The folded key filters (Engine::setFoldedKeyFilters) round each key filter's feedback sum
// differently from the plain step, so they may move the output, but only far below anything
// audible: no sample of the engine moves by 1e-6 or more, over every output-hash case and over
// the few-key cases that lean on the filter hardest.

#include "EngineTestSupport.h"
#include "OutputHashCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace zt::test
{
namespace
{

const auto folded = [](Engine& e) { e.setFoldedKeyFilters(true); };

TEST(KeyFilterFolding, StaysWithinBoundOfThePlainStep)
{
    double worstOfAll = 0.0;
    for (bool wide : { false, cpuHasAvx2() })
        for (const auto& c : hashCases())
        {
            const auto plain = play(c, true, wide, true, true, true, true);
            const auto fast = play(c, true, wide, true, true, true, true, folded);
            const double worst = largestDifference(plain, fast);
            EXPECT_LT(worst, 1e-6) << c.name << (wide ? ", wide lanes" : "");
            worstOfAll = std::max(worstOfAll, worst);
        }
    RecordProperty("worstDifference", (std::ostringstream {} << worstOfAll).str());
}

// One to three keys (the stretches the folded filters run in) held for long at the edge of
// self-oscillation, with the cutoff swept by the envelope and a release ending mid-stretch: a
// rounding difference that grew with time would show here.
TEST(KeyFilterFolding, ResonantFewKeysStayWithinBound)
{
    struct Case
    {
        const char* name;
        float peak, fc, egInt;
        std::vector<int> keys;
    };
    const Case cases[] = {
        { "one key ringing", 1.0f, 0.35f, 0.6f, { 24 } },
        { "two keys, full resonance", 1.0f, 0.5f, -0.4f, { 3, 40 } },
        { "three keys, bright", 0.9f, 0.8f, 0.3f, { 0, 23, 47 } },
    };
    double worstOfAll = 0.0;
    for (const auto& c : cases)
    {
        const auto render = [&](bool on)
        {
            auto engine = makeEngine();
            engine->setFoldedKeyFilters(on);
            auto& s = engine->settings;
            s.peak = c.peak;
            s.fc = c.fc;
            s.egInt = c.egInt;
            s.rel = 0.3f;
            for (int key : c.keys)
                engine->keyOn(key);
            auto out = zt::test::render(*engine, secondsToSamples(*engine, 6.0), 333);
            // Released one after the other, so the keys' releases end in different stretches.
            for (int key : c.keys)
            {
                engine->keyOff(key);
                const auto tail = zt::test::render(*engine, 777, 97);
                out.left.insert(out.left.end(), tail.left.begin(), tail.left.end());
                out.right.insert(out.right.end(), tail.right.begin(), tail.right.end());
            }
            const auto rest = zt::test::render(*engine, secondsToSamples(*engine, 3.0), 64);
            out.left.insert(out.left.end(), rest.left.begin(), rest.left.end());
            out.right.insert(out.right.end(), rest.right.begin(), rest.right.end());
            return out;
        };
        const auto plain = render(false), fast = render(true);
        ASSERT_EQ(plain.left.size(), fast.left.size());
        double worst = 0.0, loudest = 0.0;
        for (size_t i = 0; i < plain.left.size(); ++i)
        {
            worst = std::max({ worst, std::abs((double) plain.left[i] - fast.left[i]),
                               std::abs((double) plain.right[i] - fast.right[i]) });
            loudest = std::max(loudest, std::abs((double) plain.left[i]));
        }
        EXPECT_LT(worst, 1e-6) << c.name;
        // The case sounds (a silent render would prove nothing).
        EXPECT_GT(loudest, 0.01) << c.name;
        worstOfAll = std::max(worstOfAll, worst);
    }
    RecordProperty("worstDifference", (std::ostringstream {} << worstOfAll).str());
}

} // namespace
} // namespace zt::test

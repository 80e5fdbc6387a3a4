#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace zt::test
{
namespace
{

// A busy patch: every section and several modulation slots working, a chord with releases.
void busyPatch(EngineSettings& s)
{
    s.wave = wavePwm;
    s.pwms = srcMg1Tri;
    s.pwma = 0.7f;
    s.pm1s = srcMg2;
    s.pm1a = 0.2f;
    s.cm1s = srcGeg;
    s.cm1a = 0.4f;
    s.rm1s = srcSampleHold;
    s.rm1a = 0.3f;
    s.v1s = srcNoise;
    s.v1a = 0.3f;
    s.amSrc = srcMg1Square;
    s.amD = 0.4f;
    s.r1l = 0.6f;
    s.r3l = 0.4f;
    s.ensOn = true;
    s.ensSt = true;
    s.warm = 0.4f;
    s.revMix = 0.3f;
    s.drift = 1.0f;
    s.gegAuto = true;
}

Stereo playBusy(double sampleRate, int blockSize)
{
    auto engine = std::make_unique<Engine>();
    busyPatch(engine->settings);
    engine->prepare(sampleRate);
    for (int key : { 0, 9, 19, 28, 36, 47 })
        engine->keyOn(key);
    const int total = (int) (0.15 * sampleRate);
    auto first = render(*engine, total / 2, blockSize);
    engine->keyOff(9);
    engine->keyOff(36);
    auto second = render(*engine, total - total / 2, blockSize);
    first.left.insert(first.left.end(), second.left.begin(), second.left.end());
    first.right.insert(first.right.end(), second.right.begin(), second.right.end());
    return first;
}

TEST(EngineRender, SlicingNeverChangesTheSoundAtAnyRate)
{
    for (double sr : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        const auto reference = playBusy(sr, 4096);
        for (int block : { 1, 64, 512 })
        {
            const auto sliced = playBusy(sr, block);
            EXPECT_EQ(sliced.left, reference.left) << sr << " Hz in blocks of " << block;
            EXPECT_EQ(sliced.right, reference.right) << sr << " Hz in blocks of " << block;
        }
        float widest = 0.0f;
        for (size_t n = 0; n < reference.left.size(); ++n)
        {
            ASSERT_TRUE(std::isfinite(reference.left[n]) && std::isfinite(reference.right[n])) << sr;
            widest = std::max({ widest, std::abs(reference.left[n]), std::abs(reference.right[n]) });
        }
        EXPECT_LE(widest, 1.0f) << sr;
        EXPECT_GT(widest, 0.01f) << sr;
    }
}

TEST(EngineRender, PlaysBeforePrepareAtFortyEightKilohertz)
{
    Engine engine;
    EXPECT_EQ(engine.sampleRate, 48000.0);
    EXPECT_EQ(engine.commonSection().hallPreDelayLength(), 1057);
    engine.settings.revMix = 0.5f;
    engine.keyOn(21);
    const auto out = render(engine, 4800);
    EXPECT_GT(rms(out.left, 2400), 0.01);
}

TEST(EngineRender, NothingHappensForAnEmptyCount)
{
    auto engine = makeEngine();
    engine->keyOn(4);
    float left[2] { 7.0f, 7.0f }, right[2] { 7.0f, 7.0f };
    const double level = engine->envLevel[4];
    engine->render(left, right, 0);
    engine->render(left, right, -5);
    EXPECT_EQ(left[0], 7.0f);
    EXPECT_EQ(right[1], 7.0f);
    EXPECT_EQ(engine->envLevel[4], level);
}

TEST(EngineRender, SameStartSameSound)
{
    const auto a = playBusy(48000.0, 512);
    const auto b = playBusy(48000.0, 512);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
}

TEST(EngineRender, ScopeRingHoldsTheLatestLeftSamples)
{
    auto engine = makeEngine();
    engine->keyOn(15);
    for (int block : { 100, 700, 33 })
    {
        const auto out = render(*engine, block, block);
        const int pos = engine->scopePos.load();
        // The newest sample sits just before the published position.
        const int available = std::min(block, Engine::scopeSize);
        for (int i = 1; i <= available; ++i)
            ASSERT_EQ(engine->scopeRing[(size_t) ((pos - i + Engine::scopeSize) % Engine::scopeSize)].load(),
                      out.left[(size_t) (block - i)]);
    }
    EXPECT_EQ(engine->scopePos.load(), (100 + 700 + 33) % Engine::scopeSize);
}

// A silent call over a ring of zeros leaves the ring alone. The ring and its position must be
// those of the plain writes after every call: a note's tail falling silent inside a call, a note
// silenced at once (the end of a panic: the ring still holds its sound), short and long silent
// calls crossing the ring's end, and a note again.
TEST(EngineRender, QuietScopeKeepsTheRingsBits)
{
    std::unique_ptr<Engine> engines[2];
    for (int quiet : { 0, 1 })
    {
        engines[quiet] = makeEngine();
        engines[quiet]->setQuietScope(quiet == 1);
    }
    const auto same = [&](const char* when)
    {
        for (size_t i = 0; i < (size_t) Engine::scopeSize; ++i)
            ASSERT_EQ(engines[0]->scopeRing[i].load(), engines[1]->scopeRing[i].load()) << when << " at " << i;
        ASSERT_EQ(engines[0]->scopePos.load(), engines[1]->scopePos.load()) << when;
    };
    for (int round = 0; round < 2; ++round)
    {
        for (auto& e : engines)
            e->keyOn(20 + round);
        for (auto& e : engines)
            render(*e, 3000, 700);
        same("sounding");
        for (auto& e : engines)
        {
            if (round == 0)
                e->keyOff(20);
            else
                e->silence();
        }
        for (int block : { 333, 1000, 1, 511, 2048, 97, 512, 512, 700 })
            for (int n = 0; n < 40; ++n)
            {
                for (auto& e : engines)
                    render(*e, block, block);
                same("released");
            }
    }
    EXPECT_EQ(engines[0]->quietScopeCallCount(), 0);
    EXPECT_GT(engines[1]->quietScopeCallCount(), 300);
}

TEST(EngineRender, EveryWaveformSoundsOnEveryOctaveAndGrain)
{
    for (int wave = 0; wave < 6; ++wave)
        for (int grain : { -1, 0, 1 })
        {
            auto engine = makeEngine();
            engine->settings.wave = wave;
            engine->settings.dividerOffset = grain;
            engine->settings.fc = 0.8f;
            for (int key : { 2, 14, 26, 38 })
                engine->keyOn(key);
            const auto out = render(*engine, 4800);
            EXPECT_GT(rms(out.left, 2400), 0.02) << "wave " << wave << " grain " << grain;
        }
}

TEST(EngineRender, KeysSoundTheSameAloneAndTogether)
{
    // Keys of one pitch class share their divider stages; other keys sounding (or not) must
    // never change what one key plays. The key bus is linear, so the chord is the sum of its keys.
    const std::vector<int> chord { 5, 17, 41, 8 };
    for (int wave = 0; wave < 6; ++wave)
    {
        auto together = makeEngine();
        std::vector<std::unique_ptr<Engine>> alone;
        for (int key : chord)
        {
            alone.push_back(makeEngine());
            alone.back()->settings.wave = wave;
            alone.back()->keyOn(key);
        }
        together->settings.wave = wave;
        for (int key : chord)
            together->keyOn(key);
        for (int n = 0; n < 3000; ++n)
        {
            render(*together, 1);
            double sum = 0.0;
            for (auto& e : alone)
            {
                render(*e, 1);
                sum += e->lastKeyMix();
            }
            ASSERT_NEAR(together->lastKeyMix(), sum, 1e-12) << "wave " << wave << " sample " << n;
        }
    }
}

} // namespace
} // namespace zt::test

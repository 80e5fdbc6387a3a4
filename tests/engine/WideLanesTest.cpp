// The keys run two at a time (SSE2) or four at a time (AVX2, where the processor has it); both
// forms must give exactly the same bits, for every waveform and grain, with keys coming and going.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zt::test
{
namespace
{

Stereo playWith(bool wide, int wave, int grain, double sampleRate)
{
    auto engine = std::make_unique<Engine>();
    engine->settings.wave = wave;
    engine->settings.dividerOffset = grain;
    engine->settings.pwms = srcMg1Tri;
    engine->settings.pwma = 0.7f;
    engine->settings.cm1s = srcNoise;
    engine->settings.cm1a = 0.2f;
    engine->settings.peak = 0.8f;
    engine->settings.rel = 0.2f;
    engine->setWideLanes(wide);
    engine->prepare(sampleRate);

    Stereo out;
    const auto append = [&](int samples)
    {
        const auto part = render(*engine, samples, 128);
        out.left.insert(out.left.end(), part.left.begin(), part.left.end());
        out.right.insert(out.right.end(), part.right.begin(), part.right.end());
    };
    // Every key, then a thinning chord (keys leave in the middle of their lanes), then a few.
    for (int key = 0; key < Engine::numKeys; ++key)
        engine->keyOn(key);
    append(3000);
    for (int key = 0; key < Engine::numKeys; key += 3)
        engine->keyOff(key);
    append(6000);
    for (int key = 1; key < Engine::numKeys; key += 2)
        engine->keyOff(key);
    append(6000);
    engine->keyOn(5);
    engine->keyOn(46);
    append(3000);
    return out;
}

TEST(WideLanes, FourLanesGiveTheBitsOfTwo)
{
    if (!cpuHasAvx2())
        GTEST_SKIP() << "this processor has no AVX2; only the two-lane form runs here";

    for (double sampleRate : { 44100.0, 96000.0 })
        for (int wave = 0; wave < 6; ++wave)
            for (int grain : { -1, 0, 1 })
            {
                const auto narrow = playWith(false, wave, grain, sampleRate);
                const auto wide = playWith(true, wave, grain, sampleRate);
                ASSERT_EQ(narrow.left.size(), wide.left.size());
                EXPECT_EQ(0, std::memcmp(narrow.left.data(), wide.left.data(), narrow.left.size() * sizeof(float)))
                    << "wave " << wave << " grain " << grain << " at " << sampleRate;
                EXPECT_EQ(0, std::memcmp(narrow.right.data(), wide.right.data(), narrow.right.size() * sizeof(float)))
                    << "wave " << wave << " grain " << grain << " at " << sampleRate;
            }
}

TEST(WideLanes, OnlyOfferedWhereTheProcessorHasThem)
{
    Engine engine;
    EXPECT_EQ(engine.wideLanes(), cpuHasAvx2());
    engine.setWideLanes(true);
    EXPECT_EQ(engine.wideLanes(), cpuHasAvx2());
    engine.setWideLanes(false);
    EXPECT_FALSE(engine.wideLanes());
}

} // namespace
} // namespace zt::test

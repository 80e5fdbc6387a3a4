// While keys sound, only what they need is computed (the envelope and filter lanes of the groups
// holding a sounding key, the waveforms of the sounding pitch classes, the modulation sources a
// slot reads). That must give exactly the bits of computing every lane and source, for every
// waveform and grain, with keys coming and going and every slot reading a source.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zt::test
{
namespace
{

struct Played
{
    Stereo out;
    std::array<double, numModSources> sources {};
    std::array<float, Engine::numKeys> levels {};
};

// `depth` scales every slot's amount: at 0 each slot names a source but adds nothing.
Played playWith(bool sparse, bool wide, int wave, int grain, float depth = 1.0f)
{
    auto engine = std::make_unique<Engine>();
    auto& s = engine->settings;
    s.wave = wave;
    s.dividerOffset = grain;
    s.pm1s = srcMg2;
    s.pm1a = 0.1f;
    s.pwms = srcMg1Tri;
    s.pwma = 0.7f;
    s.cm1s = srcNoise;
    s.cm1a = 0.2f;
    s.cm2s = srcSampleHold;
    s.cm2a = -0.3f;
    s.rm1s = srcMg1Saw;
    s.rm1a = 0.4f;
    s.v1s = srcMg1Square;
    s.v1a = -0.5f;
    s.amSrc = srcMg1Ramp;
    s.amD = 0.6f;
    for (float* amount : { &s.pm1a, &s.pwma, &s.cm1a, &s.cm2a, &s.rm1a, &s.v1a, &s.amD })
        *amount *= depth;
    s.r2l = 0.5f;
    s.peak = 0.8f;
    s.rel = 0.2f;
    engine->setWideLanes(wide);
    engine->setSparseKeys(sparse);
    engine->prepare(48000.0);

    Played played;
    const auto append = [&](int samples)
    {
        const auto part = render(*engine, samples, 100);
        played.out.left.insert(played.out.left.end(), part.left.begin(), part.left.end());
        played.out.right.insert(played.out.right.end(), part.right.begin(), part.right.end());
    };
    // One key, a key in each octave of one pitch class, two far apart, every key, a thinning
    // chord, then silence and one key again.
    engine->keyOn(24);
    append(3000);
    for (int key : { 1, 13, 25, 37 })
        engine->keyOn(key);
    engine->keyOff(24);
    append(4000);
    engine->keyOn(0);
    engine->keyOn(47);
    append(2000);
    for (int key = 0; key < Engine::numKeys; ++key)
        engine->keyOn(key);
    append(3000);
    for (int key = 0; key < Engine::numKeys; key += 3)
        engine->keyOff(key);
    append(3000);
    engine->releaseAll();
    append(20000);
    engine->keyOn(30);
    append(3000);
    for (int source = 0; source < numModSources; ++source)
        played.sources[(std::size_t) source] = engine->modulationValue(source);
    for (int key = 0; key < Engine::numKeys; ++key)
        played.levels[(std::size_t) key] = engine->envLevelOut[(std::size_t) key].load();
    return played;
}

TEST(SparseKeys, GiveTheBitsOfEveryLaneComputed)
{
    for (bool wide : { false, cpuHasAvx2() })
        for (int wave = 0; wave < 6; ++wave)
            for (int grain : { -1, 0, 1 })
                for (float depth : { 1.0f, 0.0f, -0.0f })
                {
                    const auto plain = playWith(false, wide, wave, grain, depth);
                    const auto sparse = playWith(true, wide, wave, grain, depth);
                    const auto where = ::testing::Message() << "wave " << wave << " grain " << grain << " wide " << wide
                                                            << " depth " << depth;
                    ASSERT_EQ(plain.out.left.size(), sparse.out.left.size());
                    EXPECT_EQ(0, std::memcmp(plain.out.left.data(), sparse.out.left.data(),
                                             plain.out.left.size() * sizeof(float)))
                        << where;
                    EXPECT_EQ(0, std::memcmp(plain.out.right.data(), sparse.out.right.data(),
                                             plain.out.right.size() * sizeof(float)))
                        << where;
                    EXPECT_EQ(plain.sources, sparse.sources) << where;
                    EXPECT_EQ(plain.levels, sparse.levels) << where;
                }
}

} // namespace
} // namespace zt::test

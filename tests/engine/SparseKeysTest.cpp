// While keys sound, only what they need is computed (the envelope and filter lanes of the groups
// holding a sounding key, the waveforms of the sounding pitch classes, the modulation sources a
// slot reads). That must give exactly the bits of computing every lane and source, for every
// waveform and grain, with keys coming and going and every slot reading a source.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace zt::test
{
namespace
{

struct Played
{
    Stereo out;
    std::array<double, numModSources> sources {};
    std::array<float, Engine::numKeys> levels {};
    double keyMix = 0.0; // the key bus of the last sample, before the common section rounds it
};

// An engine with every modulation slot reading a source; `depth` scales every slot's amount: at 0
// each slot names a source but adds nothing.
std::unique_ptr<Engine> slottedEngine(bool sparse, bool wide, int wave, int grain, float depth = 1.0f)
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
    return engine;
}

using Append = std::function<void(int)>;

// Plays `scenario` (key events between appends of so many samples, in blocks of `blockSize`) and
// takes what the engine shows at the end.
Played play(Engine& engine, const std::function<void(Engine&, const Append&)>& scenario, int blockSize = 100)
{
    Played played;
    const Append append = [&](int samples)
    {
        const auto part = render(engine, samples, blockSize);
        played.out.left.insert(played.out.left.end(), part.left.begin(), part.left.end());
        played.out.right.insert(played.out.right.end(), part.right.begin(), part.right.end());
    };
    scenario(engine, append);
    for (int source = 0; source < numModSources; ++source)
        played.sources[(std::size_t) source] = engine.modulationValue(source);
    for (int key = 0; key < Engine::numKeys; ++key)
        played.levels[(std::size_t) key] = engine.envLevelOut[(std::size_t) key].load();
    played.keyMix = engine.lastKeyMix();
    return played;
}

Played playWith(bool sparse, bool wide, int wave, int grain, float depth = 1.0f)
{
    const auto engine = slottedEngine(sparse, wide, wave, grain, depth);
    return play(*engine,
                [](Engine& e, const Append& append)
                {
                    // One key, a key in each octave of one pitch class, two far apart, every key, a thinning
                    // chord, then silence and one key again.
                    e.keyOn(24);
                    append(3000);
                    for (int key : { 1, 13, 25, 37 })
                        e.keyOn(key);
                    e.keyOff(24);
                    append(4000);
                    e.keyOn(0);
                    e.keyOn(47);
                    append(2000);
                    for (int key = 0; key < Engine::numKeys; ++key)
                        e.keyOn(key);
                    append(3000);
                    for (int key = 0; key < Engine::numKeys; key += 3)
                        e.keyOff(key);
                    append(3000);
                    e.releaseAll();
                    append(20000);
                    e.keyOn(30);
                    append(3000);
                });
}

void expectSamePlay(const Played& expected, const Played& actual, const ::testing::Message& where)
{
    ASSERT_EQ(expected.out.left.size(), actual.out.left.size());
    EXPECT_EQ(0,
              std::memcmp(expected.out.left.data(), actual.out.left.data(), expected.out.left.size() * sizeof(float)))
        << where;
    EXPECT_EQ(
        0, std::memcmp(expected.out.right.data(), actual.out.right.data(), expected.out.right.size() * sizeof(float)))
        << where;
    EXPECT_EQ(expected.sources, actual.sources) << where;
    EXPECT_EQ(expected.levels, actual.levels) << where;
    EXPECT_EQ(expected.keyMix, actual.keyMix) << where;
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
                    expectSamePlay(plain, sparse, where);
                }
}

// Up to three active keys run each by itself (in stretches up to the next sub-rate update while
// one is held), and more with their pitch classes packed into the divider bank's first lanes;
// decaying keys at their fixed points are left out of the envelope passes. That must give the
// bits of the vector passes over whole groups of keys and pitch classes, with keys sharing a
// group, a pitch class, or neither; the attack reaching its top; a re-strike during the release;
// a fourth key coming and going (so the engine moves between the paths while keys sound); chords
// of three pitch classes in two and four octaves, and of classes that packing cannot put in
// fewer vectors; a chord held until its decays reach their fixed points, and what moves them off
// again; the waveform and the grain changed under a held chord; and releases ending one after the
// other.
TEST(CompactKeys, GiveTheBitsOfTheKeyGroups)
{
    const auto fewKeys = [](Engine& e, const Append& append)
    {
        e.settings.kbal = 0.3f; // the halves of the keyboard at different gains
        e.keyOn(24);
        append(3001);
        e.keyOn(25); // the same group of four keys, with an expression of its own
        e.expression.volume[25] = 0.5;
        e.expression.touch(25);
        e.keyOn(36); // the same pitch class, an octave up
        append(2500);
        e.keyOn(5); // a fourth key: the vector passes
        append(777);
        e.keyOff(5);
        e.keyOff(24);
        append(1500);
        e.keyOn(24); // struck again while releasing
        append(2000);
        e.releaseAll();
        append(30000);
        for (int key = 0; key < Engine::numKeys; key += 8)
            e.keyOn(key);
        append(1500);
        for (int key = 4; key < Engine::numKeys; key += 8)
            e.keyOn(key);
        append(1500);
        for (int key : { 13, 14, 19, 22, 23 })
            e.keyOn(key);
        append(1500);
        e.releaseAll();
        append(30000);
        // A chord held until its decays stand still; a key struck again and one released while
        // the others stay settled; then the sustain moved.
        for (int key = 2; key < Engine::numKeys; key += 4)
            e.keyOn(key);
        append(150000);
        e.keyOn(6);
        e.keyOff(10);
        append(20000);
        e.settings.sus = 0.3f;
        append(20000);
        // The waveform and the grain changed under a held chord.
        e.settings.wave = (e.settings.wave + 1) % 6;
        append(3000);
        e.settings.dividerOffset = e.settings.dividerOffset == 1 ? -1 : e.settings.dividerOffset + 1;
        append(3000);
        e.releaseAll();
        append(30000);
        e.keyOn(47);
        append(1234);
    };
    for (bool wide : { false, cpuHasAvx2() })
        for (int wave = 0; wave < 6; ++wave)
            for (int grain : { -1, 0, 1 })
            {
                const auto grouped = slottedEngine(true, wide, wave, grain);
                grouped->setCompactKeys(false);
                const auto expected = play(*grouped, fewKeys);
                // Blocks that cut the stretches between sub-rate updates anywhere, and blocks of one sample.
                for (int blockSize : { 100, 7, 1 })
                {
                    const auto compact = slottedEngine(true, wide, wave, grain);
                    expectSamePlay(expected, play(*compact, fewKeys, blockSize),
                                   ::testing::Message() << "wave " << wave << " grain " << grain << " wide " << wide
                                                        << " blocks of " << blockSize);
                }
            }
}

// While no slot read every sample moves, a stretch takes those readings once and leaves the
// noise's sum and a standing GEG out of the samples between its first and its last. Each case
// keeps the pitch, pulse-width and AM slots at zero depth and varies what still moves: a cutoff
// slot reading the noise at the sub-rate update under a bent pitch; the VCA on the GEG through
// its delay and attack into its sustain, then kept there by the hold alone; the VCA off at full depth with the
// GEG repeating by itself unread; a pulse-width slot naming the noise at zero depth.
TEST(CompactKeys, QuietStretchesGiveTheBitsOfTheFullPath)
{
    struct Case
    {
        const char* name;
        float cutoffNoise, pitchBend; // a cutoff slot's depth on the noise; semitones
        int vcaSource;
        float vcaDepth;
        bool hold, gegAuto, noiseNamed; // noiseNamed: the pitch, pulse-width and AM slots name the noise
    };
    const Case cases[] = {
        { "noise at the cutoff, pitch bent", 0.3f, 1.5f, srcMg1Square, 0.0f, false, false, false },
        { "VCA on a held GEG", 0.0f, 0.0f, srcGeg, 0.8f, true, false, false },
        { "VCA off, GEG repeating", 0.0f, 0.0f, srcOff, 1.0f, false, true, false },
        { "noise named at zero depth", 0.0f, 0.0f, srcMg1Square, 0.0f, false, false, true },
    };
    const auto scenario = [](Engine& e, const Append& append)
    {
        e.keyOn(30);
        append(5001);
        e.keyOn(42); // the GEG starts over: its delay and attack, then its sustain
        e.keyOn(7);
        append(3000);
        e.keyOff(7);
        append(1000);
        for (int key : { 30, 42 }) // with the hold the keys and the GEG stay where they are
            e.keyOff(key);
        append(3000);
        e.settings.hold = false;
        append(20000);
        e.keyOn(11);
        append(999);
    };
    for (bool wide : { false, cpuHasAvx2() })
        for (const auto& c : cases)
        {
            const auto configured = [&]
            {
                auto engine = slottedEngine(true, wide, 0, 0, 0.0f);
                auto& s = engine->settings;
                s.cm1s = srcNoise;
                s.cm1a = c.cutoffNoise;
                s.pitchBend = c.pitchBend;
                s.v1s = c.vcaSource;
                s.v1a = c.vcaDepth;
                s.hold = c.hold;
                s.gegAuto = c.gegAuto;
                s.gegA = s.gegR = 0.05f;
                if (c.noiseNamed)
                    s.pm1s = s.pwms = s.amSrc = srcNoise;
                return engine;
            };
            const auto full = configured();
            full->setCompactKeys(false);
            const auto expected = play(*full, scenario);
            for (int blockSize : { 100, 7, 1 })
            {
                const auto compact = configured();
                expectSamePlay(expected, play(*compact, scenario, blockSize),
                               ::testing::Message() << c.name << " wide " << wide << " blocks of " << blockSize);
            }
        }
}

} // namespace
} // namespace zt::test

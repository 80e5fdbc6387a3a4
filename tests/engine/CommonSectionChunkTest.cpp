// The common section in chunks against one call a sample: the same bits through notes, silences
// long enough for every stage to fall quiet, and settings that change between blocks.

#include "EngineTestSupport.h"

#include "engine/MathConstants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace zt::test
{
namespace
{

struct ChunkCase
{
    const char* name;
    double sampleRate;
    void (*patch)(EngineSettings&);
    bool skipSilence = true;
    bool fastSines = true;
    double drive = 1.0; // the key mix's gain
};

void ensembleMono(EngineSettings&) {}
void ensembleStereoDeep(EngineSettings& s)
{
    s.ensSt = true;
    s.ensI = 1.0f;
    s.ensS = 1.0f;
}
void everyStage(EngineSettings& s)
{
    s.r1l = 1.0f;
    s.r2l = 0.6f;
    s.r3l = 0.3f;
    s.warm = 0.7f;
    s.revMix = 0.4f;
    s.revSize = 0.0f; // the shortest tail, so the test's silences outlast it
}
void noEnsembleWarm(EngineSettings& s)
{
    s.ensOn = false;
    s.warm = 0.4f;
}

// The input: a note with a little noise, a silence of three seconds (every line empties), the
// note again and a last silence; the AM and VCA gains move every sample.
double keyMixAt(int n, double sampleRate, std::minstd_rand& noise)
{
    const double t = n / sampleRate;
    const bool sounding = t < 0.4 || (t >= 3.4 && t < 3.7);
    if (!sounding)
        return 0.0;
    return 0.4 * std::sin(twoPi * 220.0 * t) + 0.05 * (std::uniform_real_distribution<double>(-1.0, 1.0)(noise));
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CommonSectionChunks, GiveThePerSampleBits)
{
    const ChunkCase cases[] = {
        { "ensemble mono 48k", 48000.0, ensembleMono },
        { "ensemble stereo, deep and fast, 44.1k", 44100.0, ensembleStereoDeep },
        { "every stage 96k", 96000.0, everyStage },
        // Hall lines shorter than a chunk: the hall takes its per-sample step.
        { "every stage 6k", 6000.0, everyStage },
        { "no ensemble, warmth", 48000.0, noEnsembleWarm },
        { "every stage, libm sines", 48000.0, everyStage, true, false },
        { "every stage, nothing skipped", 48000.0, everyStage, false, true },
        // Far into the final clip's flat ends.
        { "driven ensemble", 48000.0, ensembleMono, true, true, 20.0 },
    };
    for (const auto& c : cases)
        for (bool wide : { false, true })
        {
            SCOPED_TRACE(std::string(c.name) + (wide ? ", wide sines" : ", narrow sines"));
            EngineSettings settings;
            c.patch(settings);
            CommonSection perSample, chunked;
            for (auto* section : { &perSample, &chunked })
            {
                section->setSilenceSkipping(c.skipSilence);
                section->setFastSines(c.fastSines);
                section->setWideLanes(wide);
                section->prepare(c.sampleRate);
            }

            std::minstd_rand noise(7), chunkLengths(11);
            std::array<double, numModSources> mod {};
            const int total = (int) (4.0 * c.sampleRate);
            const int blockLength = 700;
            std::array<double, CommonSection::maxChunk> mixes {}, amGains {}, vcaGains {};
            std::array<float, CommonSection::maxChunk> left {}, right {};
            int mismatches = 0, silentChunks = 0;
            for (int n = 0; n < total;)
            {
                if (n % blockLength == 0 || n == 0)
                {
                    // A new block: the ensemble's speed and the resonator slot move.
                    settings.ensS = (float) ((n / blockLength) % 5) / 4.0f;
                    settings.rm1s = srcMg1Tri;
                    settings.rm1a = 0.3f;
                    perSample.beginBlock(settings);
                    chunked.beginBlock(settings);
                }
                if (n % 16 == 0)
                {
                    mod[(size_t) srcMg1Tri] = std::sin(twoPi * 3.0 * n / c.sampleRate);
                    perSample.updateResonators(settings, mod);
                    chunked.updateResonators(settings, mod);
                }
                // A chunk stops at the next update and at the block's end, as the engine's do.
                const int toUpdate = 16 - n % 16, toBlock = blockLength - n % blockLength;
                const int length = std::min({ (int) (chunkLengths() % 16) + 1, toUpdate, toBlock, total - n });
                for (int i = 0; i < length; ++i)
                {
                    mixes[(size_t) i] = c.drive * keyMixAt(n + i, c.sampleRate, noise);
                    amGains[(size_t) i] = 1.0 - 0.2 * std::sin(0.001 * (n + i));
                    vcaGains[(size_t) i] = 0.9 + 0.1 * std::cos(0.0007 * (n + i));
                }
                chunked.processChunk(mixes.data(), amGains.data(), vcaGains.data(), left.data(), right.data(), length);
                for (int i = 0; i < length; ++i)
                {
                    float l, r;
                    perSample.process(mixes[(size_t) i], amGains[(size_t) i], vcaGains[(size_t) i], l, r);
                    if (!sameBits(l, left[(size_t) i]) || !sameBits(r, right[(size_t) i]))
                        ++mismatches;
                }
                EXPECT_EQ(perSample.silent(), chunked.silent()) << "at sample " << n;
                silentChunks += chunked.silent() ? 1 : 0;
                n += length;
            }
            EXPECT_EQ(mismatches, 0);
            if (c.skipSilence)
            {
                EXPECT_GT(silentChunks, 0) << "the silences let every stage fall quiet";
            }
        }
}

// The engine in chunks against the engine once a sample, in slices of every length, with keys
// that start and end mid-slice and a release into silence.
TEST(CommonSectionChunks, EngineGivesThePerSampleBits)
{
    auto perSample = makeEngine();
    auto chunked = makeEngine();
    for (auto* engine : { perSample.get(), chunked.get() })
    {
        engine->settings.ensOn = true;
        engine->settings.revMix = 0.3f;
        engine->settings.revSize = 0.0f;
        engine->settings.rel = 0.1f;
        engine->prepare(48000.0);
    }
    perSample->setChunkedCommon(false);

    struct Event
    {
        int sample, key;
        bool on;
    };
    const Event events[] = { { 100, 20, true }, { 20000, 20, false }, { 50000, 33, true }, { 60000, 33, false } };
    std::size_t next = 0;
    std::minstd_rand slices(3);
    int mismatches = 0;
    for (int n = 0; n < 5 * 48000;)
    {
        for (; next < std::size(events) && events[next].sample <= n; ++next)
            for (auto* engine : { perSample.get(), chunked.get() })
            {
                if (events[next].on)
                    engine->keyOn(events[next].key);
                else
                    engine->keyOff(events[next].key);
            }
        const int length = (int) (slices() % 37) + 1;
        std::array<float, 40> l1 {}, r1 {}, l2 {}, r2 {};
        perSample->render(l1.data(), r1.data(), length);
        chunked->render(l2.data(), r2.data(), length);
        for (int i = 0; i < length; ++i)
            if (!sameBits(l1[(size_t) i], l2[(size_t) i]) || !sameBits(r1[(size_t) i], r2[(size_t) i]))
                ++mismatches;
        n += length;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(chunked->commonSection().silent()) << "the release ran into silence";
}

} // namespace
} // namespace zt::test

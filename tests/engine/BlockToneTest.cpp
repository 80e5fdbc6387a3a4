// The tone stage in block form (CommonSection::setBlockTone) against its plain steps: over the
// output-hash cases the engine's output stays within -120 dB of the plain path, sample by sample,
// and a resonator that glides keeps the plain steps' bits.

#include "OutputHashCases.h"

#include "engine/CommonSection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

namespace zt::test
{
namespace
{

TEST(BlockTone, StaysWithinTheBoundOfThePlainSteps)
{
    double worstOfAll = 0.0;
    int changed = 0;
    for (bool wide : { false, true })
        for (const auto& c : hashCases())
        {
            const auto plain = play(c, true, wide, true);
            const auto block = play(c, true, wide, true, true, true, true, [](Engine& e) { e.setBlockTone(true); });
            const double worst = largestDifference(plain, block);
            EXPECT_LT(worst, 1e-6) << c.name << (wide ? ", wide lanes" : ", narrow lanes");
            changed += plain.hash != block.hash ? 1 : 0;
            worstOfAll = std::max(worstOfAll, worst);
        }
    // Every case that holds a note for a chunk with its resonators at rest takes the block form.
    EXPECT_GE(changed, 4);
    RecordProperty("worstDifference", (std::ostringstream {} << worstOfAll).str());
    RecordProperty("casesChanged", changed);
}

// The block form runs over whole sub-rate intervals however the render calls slice them: slices
// of any length give the same bits, also where a resonator level moves within an interval (a new
// block's settings) and a key lets go within one.
TEST(BlockTone, SlicingChangesNoBit)
{
    const auto playSliced = [](int blockSize, bool blockTone)
    {
        Engine engine;
        engine.setBlockTone(blockTone);
        // The folded key filters restart their fold at each stretch, so their last bits follow
        // the slicing; they are bounded on their own (KeyFilterFolding.*).
        engine.setFoldedKeyFilters(false);
        engine.settings.revMix = 0.3f;
        engine.settings.r2l = 0.4f;
        engine.prepare(48000.0);
        for (int key : { 12, 24, 31 })
            engine.keyOn(key);
        Rendered out;
        std::vector<float> left((size_t) blockSize), right((size_t) blockSize);
        const int levelMoves = 6008, keyLetsGo = 12005, total = 24000;
        for (int done = 0; done < total;)
        {
            if (done == levelMoves)
                engine.settings.r2l = 0.9f;
            if (done == keyLetsGo)
                engine.keyOff(24);
            const int next = done < levelMoves ? levelMoves : done < keyLetsGo ? keyLetsGo : total;
            const int count = std::min(blockSize, next - done);
            engine.render(left.data(), right.data(), count);
            out.left.insert(out.left.end(), left.begin(), left.begin() + count);
            out.right.insert(out.right.end(), right.begin(), right.begin() + count);
            done += count;
        }
        return out;
    };
    const auto whole = playSliced(480, true);
    for (int blockSize : { 1, 7, 100 })
    {
        const auto sliced = playSliced(blockSize, true);
        EXPECT_TRUE(sliced.left == whole.left && sliced.right == whole.right) << "blocks of " << blockSize;
    }
    const auto plain = playSliced(480, false);
    EXPECT_FALSE(plain.left == whole.left) << "the block form ran";
    EXPECT_LT(largestDifference(plain, whole), 1e-6);
}

// The common section alone, fed a loud input in whole chunks, with and without the block form.
struct TonePair
{
    CommonSection plain, block;
    EngineSettings settings;
    std::array<double, numModSources> mod {};
    int mismatches = 0;
    double worst = 0.0;

    explicit TonePair(bool wide)
    {
        settings.ensOn = false;
        plain.setBlockTone(false);
        for (auto* section : { &plain, &block })
        {
            section->setWideLanes(wide);
            section->prepare(48000.0);
        }
    }

    void chunk(int n, double modulation)
    {
        mod[(std::size_t) srcMg1Tri] = modulation;
        std::array<double, CommonSection::maxChunk> mixes {}, amGains {}, vcaGains {};
        for (std::size_t i = 0; i < mixes.size(); ++i)
        {
            const double t = (n + (int) i) / 48000.0;
            mixes[i] = 0.5 * std::sin(2.0 * 3.14159265358979 * 220.0 * t) + 0.2 * std::sin(7919.0 * t);
            amGains[i] = 1.0;
            vcaGains[i] = 0.9;
        }
        std::array<float, CommonSection::maxChunk> l1 {}, r1 {}, l2 {}, r2 {};
        for (auto* section : { &plain, &block })
        {
            section->beginBlock(settings);
            section->updateResonators(settings, mod);
        }
        plain.processChunk(mixes.data(), amGains.data(), vcaGains.data(), l1.data(), r1.data(),
                           CommonSection::maxChunk);
        block.processChunk(mixes.data(), amGains.data(), vcaGains.data(), l2.data(), r2.data(),
                           CommonSection::maxChunk);
        for (std::size_t i = 0; i < l1.size(); ++i)
        {
            mismatches += std::memcmp(&l1[i], &l2[i], sizeof(float)) != 0 ? 1 : 0;
            worst = std::max(worst, (double) std::abs(l1[i] - l2[i]));
        }
    }
};

TEST(BlockTone, AGlidingResonatorTakesThePlainSteps)
{
    for (bool wide : { false, true })
    {
        SCOPED_TRACE(wide ? "wide lanes" : "narrow lanes");
        TonePair gliding(wide);
        gliding.settings.rm1s = srcMg1Tri;
        gliding.settings.rm1a = 0.5f;
        // A new modulation value at every update: the coefficients never stand still.
        for (int n = 0; n < 48000; n += CommonSection::maxChunk)
            gliding.chunk(n, std::sin(2.0 * 3.14159265358979 * 3.0 * n / 48000.0));
        EXPECT_EQ(gliding.mismatches, 0);

        // Resonators that stand still from the start take the block form, within rounding of the
        // plain steps.
        TonePair still(wide);
        still.settings.r1l = still.settings.r2l = still.settings.r3l = 1.0f;
        for (int n = 0; n < 48000; n += CommonSection::maxChunk)
            still.chunk(n, 0.0);
        EXPECT_GT(still.mismatches, 0) << "the block form ran";
        EXPECT_LT(still.worst, 1e-9);
    }
}

} // namespace
} // namespace zt::test

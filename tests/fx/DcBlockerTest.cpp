// The output's DC blocker skips blocks of exact zeros while it is at rest. Skipping must give the
// plain loop's bits in every block: loud music, its tail decaying through the flush threshold,
// zeros while a tail still rings (not skipped), negative zeros, tiny values, and music again.

#include "fx/DcBlocker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zt
{
namespace
{

struct Blocks
{
    std::vector<std::vector<float>> left, right;

    void add(float (*sample)(int), int count)
    {
        std::vector<float> l((size_t) count), r((size_t) count);
        for (int i = 0; i < count; ++i)
        {
            l[(size_t) i] = sample(i);
            r[(size_t) i] = 0.5f * sample(i + 7); // keeps the sign of a zero
        }
        left.push_back(l);
        right.push_back(r);
    }
};

struct Counts
{
    long restBlocks, redoneSpans;
};

Counts runCounting(Blocks& blocks, bool skipping, bool paired, bool spans)
{
    DcBlocker blocker;
    blocker.setRestSkipping(skipping);
    blocker.setPairedLanes(paired);
    blocker.setCheckedSpans(spans);
    blocker.prepare(48000.0);
    for (size_t b = 0; b < blocks.left.size(); ++b)
        blocker.process(blocks.left[b].data(), blocks.right[b].data(), (int) blocks.left[b].size());
    return { DcBlocker::Probe::restBlocks(blocker), DcBlocker::Probe::redoneSpans(blocker) };
}

long run(Blocks& blocks, bool skipping, bool paired = true)
{
    return runCounting(blocks, skipping, paired, true).restBlocks;
}

Blocks musicThenRest()
{
    Blocks input;
    const auto zero = [](int) { return 0.0f; };
    input.add([](int i) { return 0.3f + 0.6f * (float) std::sin(0.01 * i); }, 512); // with DC
    for (int b = 0; b < 40; ++b)                                                    // the tail rings
        input.add(zero, 512);
    for (int b = 0; b < 400; ++b) // 4 s: the tail falls below the flush and the blocker rests
        input.add(zero, 480);
    input.add([](int) { return -0.0f; }, 64);
    input.add(zero, 1);
    input.add([](int i) { return i == 3 ? 1e-30f : 0.0f; }, 32);
    input.add(zero, 512);
    input.add([](int i) { return 0.2f * (float) std::cos(0.02 * i); }, 300);
    input.add(zero, 512);
    return input;
}

void expectSameBits(const Blocks& a, const Blocks& b)
{
    for (size_t i = 0; i < a.left.size(); ++i)
    {
        const size_t bytes = a.left[i].size() * sizeof(float);
        EXPECT_EQ(0, std::memcmp(a.left[i].data(), b.left[i].data(), bytes)) << "block " << i;
        EXPECT_EQ(0, std::memcmp(a.right[i].data(), b.right[i].data(), bytes)) << "block " << i;
    }
}

TEST(DcBlocker, RestSkippingKeepsThePlainBits)
{
    const Blocks input = musicThenRest();
    Blocks skipped = input, plain = input;
    const long rested = run(skipped, true);
    EXPECT_EQ(run(plain, false), 0);
    EXPECT_GT(rested, 300) << "the blocker came to rest and skipped";
    EXPECT_LT(rested, 440) << "no block was skipped while the tail rang";
    expectSameBits(skipped, plain);
}

// Both channels as one register's lanes against the two serial loops, every block run (no rest
// skipping): the loud start, the tail crossing the flush threshold on each channel at its own
// time (the right is half the left), zeros of both signs, a lone tiny value, music again; and
// full-scale clipping material with the channels of opposite sign.
TEST(DcBlocker, PairedLanesKeepThePlainBits)
{
    Blocks input = musicThenRest();
    input.add([](int i) { return (i % 3 == 0 ? -1.0f : 1.0f) * (float) (i % 17) / 4.0f; }, 777);
    Blocks paired = input, plain = input;
    run(paired, false, true);
    run(plain, false, false);
    expectSameBits(paired, plain);
}

// Checked spans against the paired loop with its flush at every sample: the tail crosses the
// flush level inside spans (which are then run again), and blocks of lengths that leave a part
// span at their end.
TEST(DcBlocker, CheckedSpansKeepThePlainBits)
{
    Blocks input = musicThenRest();
    input.add([](int i) { return 0.4f * (float) std::sin(0.003 * i) + (i % 5 == 0 ? 1e-25f : 0.0f); }, 999);
    input.add([](int) { return 0.0f; }, 7);
    Blocks spans = input, plain = input;
    const Counts counted = runCounting(spans, false, true, true);
    runCounting(plain, false, true, false);
    expectSameBits(spans, plain);
    EXPECT_GT(counted.redoneSpans, 0) << "some span met the flush level";
}

} // namespace
// The zero check in both its forms: one stray bit anywhere (the vector loops' body, their tail,
// the first and last sample) is found, -0.0 and the smallest denormal included.
TEST(DcBlocker, ZeroCheckFindsAnyBitInEitherForm)
{
    const std::vector<bool> forms =
        zt::DcBlocker::wideCheckAvailable() ? std::vector<bool> { false, true } : std::vector<bool> { false };
    for (bool wide : forms)
        for (int count : { 0, 1, 7, 8, 9, 31, 512, 515 })
        {
            std::vector<float> x((size_t) count, 0.0f);
            EXPECT_TRUE(zt::DcBlocker::allPositiveZero(x.data(), count, wide)) << count;
            for (int at : { 0, count / 2, count - 1 })
                for (float stray : { -0.0f, std::numeric_limits<float>::denorm_min(), 1.0f })
                {
                    if (at < 0 || at >= count)
                        continue;
                    x[(size_t) at] = stray;
                    EXPECT_FALSE(zt::DcBlocker::allPositiveZero(x.data(), count, wide))
                        << (wide ? "wide, " : "narrow, ") << count << " samples, at " << at << ": " << stray;
                    x[(size_t) at] = 0.0f;
                }
        }
}

} // namespace zt

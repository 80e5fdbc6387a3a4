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

long run(Blocks& blocks, bool skipping)
{
    DcBlocker blocker;
    blocker.setRestSkipping(skipping);
    blocker.prepare(48000.0);
    for (size_t b = 0; b < blocks.left.size(); ++b)
        blocker.process(blocks.left[b].data(), blocks.right[b].data(), (int) blocks.left[b].size());
    return DcBlocker::Probe::restBlocks(blocker);
}

TEST(DcBlocker, RestSkippingKeepsThePlainBits)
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

    Blocks skipped = input, plain = input;
    const long rested = run(skipped, true);
    EXPECT_EQ(run(plain, false), 0);
    EXPECT_GT(rested, 300) << "the blocker came to rest and skipped";
    EXPECT_LT(rested, 440) << "no block was skipped while the tail rang";
    for (size_t b = 0; b < input.left.size(); ++b)
    {
        const size_t bytes = input.left[b].size() * sizeof(float);
        EXPECT_EQ(0, std::memcmp(skipped.left[b].data(), plain.left[b].data(), bytes)) << "block " << b;
        EXPECT_EQ(0, std::memcmp(skipped.right[b].data(), plain.right[b].data(), bytes)) << "block " << b;
    }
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

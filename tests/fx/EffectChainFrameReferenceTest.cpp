// The chain's frame against a plain model of it written step by step from its description: the
// same four stages, but every chunk converted to double, every running stage given a dry copy and
// then crossfaded sample by sample, every stage that stops running reset once. The chain may skip
// work wherever the result is the same; it may not change a single bit of the output.

#include "fx/EffectChain.h"

#include "FxTestSignals.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{

class PlainFrame
{
public:
    explicit PlainFrame(double sampleRate) : rate(sampleRate), fadeStep(1.0 / (0.02 * sampleRate))
    {
        eq.prepare(rate);
        comp.prepare(rate);
        delay->prepare(rate);
        verb->prepare(rate);
    }

    void block(float* left, float* right, int n, const zt::FxSettings& s)
    {
        const bool on[4] = { s.eqOn, s.cmpOn, s.dlyOn, s.revOn };
        eq.beginBlock(s);
        comp.beginBlock(s);
        delay->beginBlock(s);
        verb->beginBlock(s);
        for (int start = 0; start < n; start += 256)
        {
            const int count = std::min(256, n - start);
            for (int i = 0; i < count; ++i)
            {
                workLeft[i] = left[start + i];
                workRight[i] = right[start + i];
            }
            stage(
                0, on[0], count, [this](int c) { eq.process(workLeft, workRight, c); }, [this] { eq.reset(); });
            stage(
                1, on[1], count, [this](int c) { comp.process(workLeft, workRight, c); }, [this] { comp.reset(); });
            stage(
                2, on[2], count, [this](int c) { delay->process(workLeft, workRight, c); }, [this] { delay->reset(); });
            stage(
                3, on[3], count, [this](int c) { verb->process(workLeft, workRight, c); }, [this] { verb->reset(); });
            for (int i = 0; i < count; ++i)
            {
                left[start + i] = (float) workLeft[i];
                right[start + i] = (float) workRight[i];
            }
        }
    }

    double level(int which) const { return fade[which]; }
    bool resetDone(int which) const { return done[which]; }

private:
    template <typename Process, typename Reset>
    void stage(int which, bool on, int count, Process process, Reset reset)
    {
        if (on || fade[which] > 0.0)
        {
            done[which] = false;
            for (int i = 0; i < count; ++i)
            {
                dryLeft[i] = workLeft[i];
                dryRight[i] = workRight[i];
            }
            process(count);
            const double target = on ? 1.0 : 0.0;
            for (int i = 0; i < count; ++i)
            {
                if (fade[which] < target)
                    fade[which] = std::min(target, fade[which] + fadeStep);
                else if (fade[which] > target)
                    fade[which] = std::max(target, fade[which] - fadeStep);
                if (fade[which] < 1.0)
                {
                    workLeft[i] = dryLeft[i] + (workLeft[i] - dryLeft[i]) * fade[which];
                    workRight[i] = dryRight[i] + (workRight[i] - dryRight[i]) * fade[which];
                }
            }
        }
        else if (!done[which])
        {
            reset();
            done[which] = true;
        }
    }

    double rate, fadeStep;
    double fade[4] {};
    bool done[4] { true, true, true, true };
    double workLeft[256] {}, workRight[256] {}, dryLeft[256] {}, dryRight[256] {};
    zt::Equaliser eq;
    zt::Compressor comp;
    std::unique_ptr<zt::TapeDelay> delay = std::make_unique<zt::TapeDelay>();
    std::unique_ptr<zt::Reverb> verb = std::make_unique<zt::Reverb>();
};

// The four switches of one block, as a bit mask in chain order.
zt::FxSettings switched(unsigned mask)
{
    zt::FxSettings s;
    s.eqBass = 6.0f;
    s.eqTreb = -4.0f;
    s.eqLmG = 5.0f;
    s.eqHmG = -7.0f;
    s.cmpAmt = 0.8f;
    s.cmpOut = 2.5f;
    s.cmpMix = 0.7f;
    s.dlySync = false;
    s.dlyTime = 0.03f;
    s.dlyRegen = 0.7f;
    s.dlyMix = 0.6f;
    s.revBig = 0.1f;
    s.revMix = 0.5f;
    for (size_t i = 0; i < zt::fxStages.size(); ++i)
        s.*zt::fxStages[i].onSwitch = (mask >> i) & 1u;
    return s;
}

TEST(EffectChain, FrameMatchesThePlainModelBitForBit)
{
    // Each stage switches on, off within and past its fade, and on again, in blocks that are
    // shorter and longer than a chunk and, once, empty.
    struct Block
    {
        unsigned mask;
        int length;
    };
    const Block blocks[] = {
        { 0b0001, 300 },  { 0b0011, 700 },  { 0b0111, 1 },    { 0b1111, 513 }, { 0b1110, 0 },
        { 0b1110, 200 },  { 0b1111, 256 },  { 0b0101, 1500 }, { 0b1010, 97 },  { 0b1010, 2000 },
        { 0b0000, 2100 }, { 0b1111, 1200 }, { 0b0000, 40 },   { 0b1001, 600 }, { 0b1111, 3000 },
    };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        int total = 0;
        for (const auto& b : blocks)
            total += b.length;
        auto left = fxtest::noise(total, 0.8f, 31u), right = fxtest::noise(total, 0.8f, 32u);
        auto modelLeft = left, modelRight = right;

        auto chain = std::make_unique<zt::EffectChain>();
        chain->prepare(rate);
        auto model = std::make_unique<PlainFrame>(rate);
        int at = 0;
        for (size_t b = 0; b < std::size(blocks); ++b)
        {
            const auto s = switched(blocks[b].mask);
            chain->process(left.data() + at, right.data() + at, blocks[b].length, s);
            model->block(modelLeft.data() + at, modelRight.data() + at, blocks[b].length, s);
            for (int k = 0; k < 4; ++k)
            {
                ASSERT_EQ(chain->fadeLevel((zt::FxStage) k), model->level(k))
                    << rate << " Hz, block " << b << ", stage " << k;
                ASSERT_EQ(chain->resetDone((zt::FxStage) k), model->resetDone(k))
                    << rate << " Hz, block " << b << ", stage " << k;
            }
            for (int i = at; i < at + blocks[b].length; ++i)
            {
                ASSERT_EQ(left[(size_t) i], modelLeft[(size_t) i])
                    << rate << " Hz, block " << b << ", left sample " << i;
                ASSERT_EQ(right[(size_t) i], modelRight[(size_t) i])
                    << rate << " Hz, block " << b << ", right sample " << i;
            }
            at += blocks[b].length;
        }
    }
}

// The later stages' sine passes are carried along in the earlier stages' loops; with every stage
// on and the filter settings jumping every block (so the equaliser and the tape delay glide all
// the time, in spans), the chain still gives what the stages give run one after the other.
TEST(EffectChain, SinesTakenAheadMatchThePlainModelWhileGliding)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        const int blockLength = 333, blockCount = 12;
        auto left = fxtest::noise(blockLength * blockCount, 0.8f, 41u),
             right = fxtest::noise(blockLength * blockCount, 0.8f, 42u);
        auto modelLeft = left, modelRight = right;
        auto chain = std::make_unique<zt::EffectChain>();
        chain->prepare(rate);
        auto model = std::make_unique<PlainFrame>(rate);
        for (int b = 0; b < blockCount; ++b)
        {
            auto s = switched(0b1111);
            s.eqLmF = s.eqHmF = (b % 2 == 0) ? 0.1f : 0.9f;
            s.dlyFreq = (b % 3 == 0) ? 0.2f : 0.8f;
            s.dlyFlut = 0.9f;
            s.revDet = 1.0f;
            const int at = b * blockLength;
            chain->process(left.data() + at, right.data() + at, blockLength, s);
            model->block(modelLeft.data() + at, modelRight.data() + at, blockLength, s);
            for (int i = at; i < at + blockLength; ++i)
            {
                ASSERT_EQ(left[(size_t) i], modelLeft[(size_t) i]) << rate << " Hz, left sample " << i;
                ASSERT_EQ(right[(size_t) i], modelRight[(size_t) i]) << rate << " Hz, right sample " << i;
            }
        }
    }
}

} // namespace

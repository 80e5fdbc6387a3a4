// A skipped tape delay moves its heads in bulk wherever the flutter's sine cannot change the head
// speed, and steps plainly elsewhere. Both must leave the transport exactly where the plain steps
// leave it: the same head, flutter phase, held sine and guard noise, and the same echo of the next
// note. The flutter phase is placed in the binades where silence moves it by several ulps, by one,
// or not at all, and past 2π where its first step wraps.

#include "FxTestSignals.h"
#include "fx/TapeDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{

using TapeProbe = zt::TapeDelay::Probe;

constexpr double twoPi = 2.0 * 3.14159265358979323846;

struct Transport
{
    double head, phase, sinePhase, sine;
    std::uint32_t noise;
};

Transport transportOf(const zt::TapeDelay& d, int channel)
{
    return { TapeProbe::headPosition(d, channel), TapeProbe::flutterPhase(d, channel),
             TapeProbe::flutterSinePhase(d, channel), TapeProbe::heldSine(d, channel),
             TapeProbe::guardNoise(d, channel) };
}

::testing::AssertionResult sameTransport(const zt::TapeDelay& steady, const zt::TapeDelay& plain)
{
    const char* channelNames[] = { "left", "right" };
    for (int channel = 0; channel < 2; ++channel)
    {
        const Transport a = transportOf(steady, channel), b = transportOf(plain, channel);
        const struct
        {
            const char* name;
            double a, b;
        } fields[] = { { "head", a.head, b.head },
                       { "flutter phase", a.phase, b.phase },
                       { "sine phase", a.sinePhase, b.sinePhase },
                       { "sine", a.sine, b.sine } };
        for (const auto& f : fields)
            if (!zt::sameBits(f.a, f.b))
                return ::testing::AssertionFailure()
                       << channelNames[channel] << " " << f.name << ": " << f.a << " vs " << f.b;
        if (a.noise != b.noise)
            return ::testing::AssertionFailure() << channelNames[channel] << " noise: " << a.noise << " vs " << b.noise;
    }
    if (steady.cycleCounter() != plain.cycleCounter())
        return ::testing::AssertionFailure() << "cycle counter";
    return ::testing::AssertionSuccess();
}

// Where the skip counts the steps that move the phase, the least moving noise state must be the
// one the plain step moves by, for phases of either last bit.
TEST(TapeDelaySteadySkip, CreepingNoiseIsWhereThePlainStepStartsToMove)
{
    auto phaseAfter = [](double phase, std::uint32_t state)
    {
        const double x = (double) state * 1.18e-17;
        return phase + 0.05 * (x * x);
    };
    for (double bottom : { 0.5, 1.0 })
    {
        const double ulp = std::nextafter(bottom, 4.0) - bottom;
        const double top = 2.0 * bottom;
        for (double phase :
             { bottom, bottom + ulp, bottom * 1.37, bottom * 1.37 + ulp, top - 2.0 * ulp, top - 3.0 * ulp })
        {
            const std::uint32_t least = TapeProbe::creepingNoise(phase);
            ASSERT_NE(least, 0u) << phase;
            EXPECT_EQ(phaseAfter(phase, least - 1), phase) << phase;
            EXPECT_EQ(phaseAfter(phase, least), phase + ulp) << phase;
            EXPECT_EQ(phaseAfter(phase, 0xffffffffu), phase + ulp) << phase;
        }
    }
    // Below, a step may move the phase by several ulps; above, not at all: both walk plainly.
    for (double phase : { 0.0, 1e-9, 0.3, std::nextafter(0.5, 0.0), 2.0, 3.0 })
        EXPECT_EQ(TapeProbe::creepingNoise(phase), 0u) << phase;
}

TEST(TapeDelaySteadySkip, BulkSkipsMoveTheTransportAsThePlainStepsDo)
{
    const double phases[] = {
        0.0,                                // after a reset: the first moves are many ulps
        1e-9,                               // a tiny binade, several ulps a step
        0.3,                                // up to two ulps a step
        0.7,                                // one ulp in about a third of the steps
        std::nextafter(1.0, 0.0),           // crosses into [1, 2) at once
        1.5,                                // one ulp now and then
        std::nextafter(2.0, 0.0) - 0x1p-50, // creeps into 2, where it stands still
        3.0,                                // stands still
        std::nextafter(twoPi, 10.0),        // past 2π: the first step wraps
    };
    const float flutters[] = { 0.1f, 0.25f, 0.6f, 1.0f };
    const float times[] = { 0.05f, 0.4f, 1.0f };

    long steadyChunks = 0, plainChunks = 0;
    for (double rate : { 44100.0, 48000.0, 88200.0 })
        for (float flutter : flutters)
            for (float time : times)
                for (double phase : phases)
                {
                    const std::string where = "rate " + std::to_string(rate) + ", flutter " + std::to_string(flutter)
                                              + ", time " + std::to_string(time) + ", phase " + std::to_string(phase);
                    zt::FxSettings settings;
                    settings.dlySync = false;
                    settings.dlyFlut = flutter;
                    settings.dlyTime = time;

                    auto steady = std::make_unique<zt::TapeDelay>();
                    auto plain = std::make_unique<zt::TapeDelay>();
                    plain->setSteadySkips(false);
                    for (auto* d : { steady.get(), plain.get() })
                    {
                        d->prepare(rate);
                        d->beginBlock(settings);
                        TapeProbe::placeFlutter(*d, phase);
                    }

                    // About two seconds of silence in skips of every length.
                    std::uint32_t pick = 4242u;
                    for (int skipped = 0; skipped < (int) (2.0 * rate);)
                    {
                        pick = zt::xorshift32(pick);
                        const int count = 1 + (int) (pick % 700u);
                        steady->beginBlock(settings);
                        plain->beginBlock(settings);
                        steady->skip(count);
                        plain->skip(count);
                        skipped += count;
                        ASSERT_TRUE(sameTransport(*steady, *plain)) << where << ", after " << skipped << " samples";
                    }
                    EXPECT_EQ(TapeProbe::steadySkipChunks(*plain), 0) << where;
                    steadyChunks += TapeProbe::steadySkipChunks(*steady);
                    plainChunks += TapeProbe::plainSkipChunks(*steady);

                    // A note wakes both: the echo reads where the heads stand.
                    const auto noteLeft = fxtest::noise(4000, 0.5f, 31u), noteRight = fxtest::noise(4000, 0.5f, 32u);
                    std::vector<double> left(noteLeft.begin(), noteLeft.end());
                    std::vector<double> right(noteRight.begin(), noteRight.end());
                    auto otherLeft = left, otherRight = right;
                    steady->beginBlock(settings);
                    plain->beginBlock(settings);
                    for (size_t done = 0; done < left.size(); done += zt::maxChunk)
                    {
                        const int count = (int) std::min<size_t>(zt::maxChunk, left.size() - done);
                        steady->process(left.data() + done, right.data() + done, count);
                        plain->process(otherLeft.data() + done, otherRight.data() + done, count);
                    }
                    for (size_t i = 0; i < left.size(); ++i)
                    {
                        ASSERT_TRUE(zt::sameBits(left[i], otherLeft[i])) << where << ", left sample " << i;
                        ASSERT_TRUE(zt::sameBits(right[i], otherRight[i])) << where << ", right sample " << i;
                    }
                    ASSERT_TRUE(sameTransport(*steady, *plain)) << where << ", after the note";
                }
    // Both ways were taken, so both were compared.
    EXPECT_GT(steadyChunks, 0);
    EXPECT_GT(plainChunks, 0);
}

} // namespace

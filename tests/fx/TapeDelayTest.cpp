#include "fx/TapeDelay.h"

#include "FxTestSignals.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace
{

// A dry-free echo with no flutter, so a click comes back at exactly one loop of the tape.
zt::FxSettings plainEcho(float regen = 0.0f)
{
    zt::FxSettings s;
    s.dlyOn = true;
    s.dlySync = false;
    s.dlyTime = 0.4f;
    s.dlyRegen = regen;
    s.dlyFlut = 0.0f;
    s.dlyMix = 1.0f;
    return s;
}

std::vector<float> click(int length, int at = 0)
{
    std::vector<float> x((size_t) length, 0.0f);
    x[(size_t) at] = 1.0f;
    return x;
}

fxtest::StereoOut render(double sampleRate, const zt::FxSettings& settings, const std::vector<float>& input)
{
    auto delay = std::make_unique<zt::TapeDelay>(); // the tape is too large for the stack
    return fxtest::runStage(*delay, sampleRate, settings, input, input);
}

int firstAbove(const std::vector<double>& signal, double threshold, size_t from = 0)
{
    for (size_t i = from; i < signal.size(); ++i)
        if (std::fabs(signal[i]) > threshold)
            return (int) i;
    return -1;
}

double energy(const std::vector<double>& signal, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < std::min(to, signal.size()); ++i)
        sum += signal[i] * signal[i];
    return sum;
}

// The band-pass as a plain difference equation (direct form I), an independent way to write
// the stage's filters: y[n] = a0 x[n] - a0 x[n-2] - b1 y[n-1] - b2 y[n-2].
std::vector<double> bandPassed(const std::vector<double>& x, double frequency, double q)
{
    const double k = std::tan(fxtest::pi * frequency);
    const double norm = 1.0 / (k / q + 1.0 + k * k);
    const double a0 = k / q * norm, b1 = 2.0 * (k * k - 1.0) * norm, b2 = (1.0 - k / q + k * k) * norm;
    std::vector<double> y(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
    {
        const double x2 = n >= 2 ? x[n - 2] : 0.0;
        const double y1 = n >= 1 ? y[n - 1] : 0.0, y2 = n >= 2 ? y[n - 2] : 0.0;
        y[n] = a0 * x[n] - a0 * x2 - b1 * y1 - b2 * y2;
    }
    return y;
}

TEST(TapeDelay, ClickReturnsAfterTheDelayTime)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        bool sync;
        int rate;
        float bpm;
        float seconds;
        int samples;
    };
    const Case cases[] = {
        { "free 0.4 s", 48000, false, 0, 120, 0.4f, 19200 },
        { "free 0.4 s at 44.1 kHz", 44100, false, 0, 120, 0.4f, 17640 },
        { "free 1.8 s fits the tape", 48000, false, 0, 120, 1.8f, 86400 },
        { "dotted eighth at 120", 48000, true, 7, 120, 0.4f, 18000 },
        { "bar at 40 halved twice", 48000, true, 9, 40, 0.4f, 72000 },
        { "half at 60 halved once", 48000, true, 8, 60, 0.4f, 48000 },
    };
    for (const auto& c : cases)
    {
        auto s = plainEcho();
        s.dlySync = c.sync;
        s.dlyRate = c.rate;
        s.arpBpm = c.bpm;
        s.dlyTime = c.seconds;
        const auto out = render(c.sampleRate, s, click(c.samples + 200));
        EXPECT_NEAR(firstAbove(out.left, 1e-3), c.samples, 1) << c.name;
        EXPECT_NEAR(firstAbove(out.right, 1e-3), c.samples, 1) << c.name;
    }
}

// With the speed an exact binary fraction (4.59375 positions per sample) the echo is the click
// through the feedback band-pass, then the output band-pass, one loop later.
TEST(TapeDelay, EchoIsTheClickThroughBothBandPasses)
{
    auto s = plainEcho();
    s.dlyFreq = 0.3f;
    s.dlyReso = 0.7f;
    constexpr int loop = 19200, span = 3000;
    const auto out = render(48000, s, click(loop + span));

    std::vector<double> impulse(span, 0.0);
    impulse[0] = 1.0;
    const double frequency = 0.3 * 0.3 * 0.3 * 0.4 + 0.0001, q = 0.7 * 0.7 + 0.01;
    const auto expected = bandPassed(bandPassed(impulse, frequency, q), frequency, 1.618033988749895 * q);

    double peak = 0.0;
    for (size_t k = 0; k < (size_t) span; ++k)
    {
        EXPECT_NEAR(out.left[loop + k], expected[k], 1e-6) << k;
        peak = std::max(peak, std::fabs(expected[k]));
    }
    EXPECT_GT(peak, 0.02);
    // Nothing before the echo but the denormal guard's tiny values.
    EXPECT_LT(std::sqrt(energy(out.left, 0, loop)), 1e-5);
}

// Each pass through the loop costs the feedback gain (regen squared) and one more band-pass.
TEST(TapeDelay, RegenSetsHowMuchOfEachEchoComesBack)
{
    constexpr int loop = 19200;
    // The square law stops at the largest feedback, which a regeneration of 1 reaches.
    for (float regen : { 0.0f, 0.5f, 0.9f, 1.0f })
    {
        const auto out = render(48000, plainEcho(regen), click(3 * loop + 2000));
        const double first = energy(out.left, loop, 2 * loop);
        const double second = energy(out.left, 2 * loop, 3 * loop);
        const double gain = std::min((double) regen * regen, zt::TapeDelay::largestFeedbackGain);
        ASSERT_GT(first, 0.1) << regen;
        if (regen == 0.0f)
            EXPECT_LT(second, 1e-9 * first) << "regen 0: the click is heard once";
        else
        {
            EXPECT_LE(second, gain * gain * first * 1.0001) << regen;
            EXPECT_GE(second, 0.5 * gain * gain * first) << regen;
        }
    }
}

TEST(TapeDelay, MixWeighsDryAndEcho)
{
    struct Case
    {
        float mix;
        double dry, wet;
    };
    const Case cases[] = { { 0.25f, 1.0, 0.5 }, { 0.5f, 1.0, 1.0 }, { 0.75f, 0.5, 1.0 } };

    auto input = fxtest::noise(20000, 0.5f);
    std::fill(input.begin() + 4000, input.end(), 0.0f);
    auto s = plainEcho(0.6f);
    s.dlyTime = 0.2f;
    s.dlyFlut = 0.5f;

    s.dlyMix = 0.0f;
    const auto dryOnly = render(48000, s, input);
    s.dlyMix = 1.0f;
    const auto wetOnly = render(48000, s, input);

    for (size_t i = 0; i < 4000; ++i)
        ASSERT_EQ(dryOnly.left[i], (double) input[i]) << "mix 0 returns the input, sample " << i;
    EXPECT_GT(std::sqrt(energy(wetOnly.left, 9600, 20000)), 1.0) << "the echo is there at mix 1";

    for (const auto& c : cases)
    {
        s.dlyMix = c.mix;
        const auto mixed = render(48000, s, input);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(mixed.left[i], c.dry * dryOnly.left[i] + c.wet * wetOnly.left[i], 1e-12)
                << "mix " << c.mix << " sample " << i;
    }
}

// Above 88.2 kHz the tape advances once every c samples with the same per-step speed, so its
// core sees the same numbers as at the rate / c; what differs is the output: linear steps
// between core results (the c = 3 step puts two thirds of the new value first), one core period
// late, then c - 1 two-tap averages.
TEST(TapeDelay, SubRateCoreIsInterpolatedAndSmoothed)
{
    struct Case
    {
        double sampleRate;
        int cycles;
        std::vector<double> newShare;
    };
    const Case cases[] = {
        { 88200, 2, { 0.0, 0.5 } },
        { 96000, 2, { 0.0, 0.5 } },
        { 132300, 3, { 0.0, 2.0 / 3.0, 1.0 / 3.0 } },
        { 192000, 4, { 0.0, 0.25, 0.5, 0.75 } },
    };
    constexpr int coreSteps = 19200 + 400;
    for (const auto& c : cases)
    {
        auto s = plainEcho(0.5f);
        s.dlyReso = 0.4f;
        const auto reference = render(c.sampleRate / c.cycles, s, click(coreSteps));

        // The click lands on the first sample on which the core runs.
        const int length = coreSteps * c.cycles;
        const auto out = render(c.sampleRate, s, click(length, c.cycles - 1));

        std::vector<double> expected((size_t) length, 0.0);
        for (int step = 0; step < coreSteps; ++step)
        {
            const double previous = step > 0 ? reference.left[(size_t) step - 1] : 0.0;
            const double current = reference.left[(size_t) step];
            for (int j = 0; j < c.cycles && step * c.cycles + c.cycles - 1 + j < length; ++j)
                expected[(size_t) (step * c.cycles + c.cycles - 1 + j)] =
                    previous + c.newShare[(size_t) j] * (current - previous);
        }
        for (int stage = 1; stage < c.cycles; ++stage)
            for (size_t i = expected.size(); i-- > 1;)
                expected[i] = (expected[i] + expected[i - 1]) / 2.0;

        double peak = 0.0;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            ASSERT_NEAR(out.left[i], expected[i], 1e-6) << c.sampleRate << " sample " << i;
            peak = std::max(peak, std::fabs(expected[i]));
        }
        EXPECT_GT(peak, 0.1) << c.sampleRate;
        // 0.4 s of core steps, plus the core period the interpolation lags by.
        const int loopSteps = (int) std::lround(0.4 * c.sampleRate / c.cycles);
        EXPECT_NEAR(firstAbove(out.left, 1e-3), loopSteps * c.cycles + c.cycles, 1) << c.sampleRate;
    }
}

// Flutter only ever speeds the head up, by up to twice its depth. A lone click moves the flutter
// phase from 0 to 0.05 and silence leaves it there, so the head keeps one faster speed.
TEST(TapeDelay, FlutterSpeedsTheHeadUp)
{
    auto s = plainEcho();
    s.dlyFlut = 1.0f;
    const double frequency = 0.55 * 0.55 * 0.55 * 0.4 + 0.0001;
    const double baseSpeed = 88200.0 / (0.4 * 48000.0);
    const double depth = baseSpeed * (0.09 * frequency + 0.025);

    auto delay = std::make_unique<zt::TapeDelay>();
    delay->prepare(48000);
    s.dlyFreq = 0.55f;
    delay->beginBlock(s);
    EXPECT_NEAR(delay->blockConstants().flutterDepth, depth, 1e-6);

    s.dlyFlut = 0.5f;
    delay->beginBlock(s);
    EXPECT_NEAR(delay->blockConstants().flutterDepth, depth / 32.0, 1e-6) << "depth follows flutter to the fifth";

    s.dlyFlut = 1.0f;
    const auto out = render(48000, s, click(20000));
    const double speed = baseSpeed + depth * (1.0 + std::sin(0.05));
    EXPECT_NEAR(firstAbove(out.left, 1e-3), 88200.0 / speed, 2.0);
}

TEST(TapeDelay, TimesBelowTwentyMillisecondsPlayAsTwenty)
{
    auto delay = std::make_unique<zt::TapeDelay>();
    delay->prepare(48000);
    auto s = plainEcho();
    s.dlySync = true;
    s.dlyRate = 5;      // 1/32
    s.hostBpm = 1000.0; // 7.5 ms
    delay->beginBlock(s);
    EXPECT_DOUBLE_EQ(delay->blockConstants().delaySeconds, 0.0075);
    EXPECT_DOUBLE_EQ(delay->blockConstants().playedSeconds, 0.02);
    EXPECT_DOUBLE_EQ(delay->blockConstants().baseSpeed, 88200.0 / (0.02 * 48000.0));

    const auto out = render(48000, s, click(2000));
    EXPECT_NEAR(firstAbove(out.left, 1e-3), 960, 1);
}

// A new time changes the head's speed, not a read offset: what is already on the tape comes back
// sooner and an octave up when the time is halved.
TEST(TapeDelay, HalvingTheTimeReplaysTheTapeAnOctaveUp)
{
    constexpr double rate = 48000;
    constexpr int burst = 4800, switchAt = 19 * zt::maxChunk, length = 20000;
    auto input = fxtest::sine(length, 500.0, rate, 0.5f);
    std::fill(input.begin() + burst, input.end(), 0.0f);
    std::vector<double> left(input.begin(), input.end()), right = left;

    auto delay = std::make_unique<zt::TapeDelay>();
    delay->prepare(rate);
    auto s = plainEcho();
    for (int done = 0; done < length; done += zt::maxChunk)
    {
        // The burst is written at the 0.4 s speed; from sample 4864 on the head runs at the 0.2 s one.
        s.dlyTime = done < switchAt ? 0.4f : 0.2f;
        delay->beginBlock(s);
        delay->process(left.data() + done, right.data() + done, std::min(zt::maxChunk, length - done));
    }

    // The burst fills 4800 x 4.59375 = 22050 positions down from the loop's end. At the switch
    // the head is 4864 x 4.59375 = 22344 positions down; at 9.1875 positions per sample it meets
    // the burst's start after (88200 - 22344) / 9.1875 = 7168 samples and plays it in 2400.
    constexpr int echoStart = switchAt + 7168, echoLength = 2400;
    const std::vector<double> echo(left.begin() + echoStart + 200, left.begin() + echoStart + echoLength - 200);
    EXPECT_GT(fxtest::amplitudeAt(echo, 1000.0, rate, 0), 0.2);
    EXPECT_LT(fxtest::amplitudeAt(echo, 500.0, rate, 0), 0.02);
    EXPECT_LT(std::sqrt(energy(left, 0, echoStart - 2)), 1e-5) << "nothing before the echo";
    constexpr int after = echoStart + echoLength + 100;
    EXPECT_LT(std::sqrt(energy(left, after, length) / (length - after)), 0.01) << "only the band-pass's tail after it";
}

// The head wraps below zero by adding a loop; a result that rounds to a whole loop would put the
// head where the ramp writer, walking down from the old position, can never arrive.
TEST(TapeDelay, HeadStaysInsideTheLoop)
{
    struct Case
    {
        double head, speed, expected;
    };
    const Case cases[] = {
        { 100.5, 4.59375, 95.90625 },
        { 4.0, 4.0, 0.0 },
        { 1.0, 4.5, 88196.5 },
        { 4.0, 4.0 + std::ldexp(1.0, -40), std::nextafter(88200.0, 0.0) }, // 88200 - 2^-40 rounds up
    };
    for (const auto& c : cases)
    {
        const double head = zt::TapeDelay::moveHead(c.head, c.speed);
        EXPECT_EQ(head, c.expected) << c.head << " - " << c.speed;
        EXPECT_GE(head, 0.0);
        EXPECT_LT(head, (double) zt::TapeDelay::loopLength);
    }
}

} // namespace

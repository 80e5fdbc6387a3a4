// The tape delay against a plain, slow model written step by step from its description: one
// channel after the other, the write ramp as a single loop, a sine on every core step. The stage
// writes both channels' ramps side by side and reuses sines; none of that may change a single
// bit of the output.

#include "fx/TapeDelay.h"

#include "FxTestSignals.h"
#include "ReverbAndTapeDelayPlainModel.h"

#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>

namespace
{

// Call block before chunk: it turns the settings into the gains, delay time and first filter
// coefficients that chunk then uses. All other state, such as tape, heads, phases and noise,
// carries over between calls.
class PlainTapeDelay
{
public:
    explicit PlainTapeDelay(double sampleRate) : rate(sampleRate)
    {
        for (auto& ch : channel)
            ch.tape.assign(88211, 0.0);
    }

    void block(const zt::FxSettings& s)
    {
        // Widened to double first, so the powers below round in double, not in float.
        const double regen = s.dlyRegen, freq = s.dlyFreq, reso = s.dlyReso, mix = s.dlyMix;
        feedbackGain = std::min(regen * regen, zt::TapeDelay::largestFeedbackGain);
        // As a fraction of the core rate this runs from 0.0001 to 0.4001 for freq 0 to 1, below
        // the 0.5 where the tangent in design blows up.
        f = freq * freq * freq * 0.4 + 0.0001;
        // The band-passes' frequency and resonance glide when they change; the flutter depth
        // follows the block's frequency.
        filterFrequency.set(f, fresh, rate);
        // The added 0.01 keeps q above zero, since design divides by it.
        filterResonance.set(reso * reso + 0.01, fresh, rate);
        // Needed here because chunk designs nothing when no glide is running.
        designFilters();
        // Both parts are at full level at mix 0.5; 0.25 gives dry 1 and wet 0.5, 0.75 gives dry
        // 0.5 and wet 1.
        dry = std::max(0.0, std::min(1.0, 2.0 - 2.0 * mix));
        wet = std::max(0.0, std::min(1.0, 2.0 * mix));
        t = zt::delayTimeSeconds(s, rate);
        flutter = s.dlyFlut;
    }

    void chunk(double* left, double* right, int count)
    {
        // Cleared only when audio runs, so every block set before the first chunk still counts as
        // fresh.
        fresh = false;
        if (filterFrequency.remaining == 0 && filterResonance.remaining == 0)
        {
            span(left, right, count);
            return;
        }
        for (int done = 0; done < count; done += plainmodel::glideSpan)
        {
            const int n = std::min(plainmodel::glideSpan, count - done);
            filterFrequency.move(n);
            filterResonance.move(n);
            designFilters();
            span(left + done, right + done, n);
        }
    }

private:
    // Only coefficients change; the filters' s1 and s2 stay, so a glide goes on from the running
    // sound.
    void designFilters()
    {
        const double q1 = filterResonance.now, q2 = 1.618033988749895 * q1;
        for (auto& ch : channel)
        {
            design(ch.feedbackFilter, filterFrequency.now, q1);
            design(ch.outputFilter, filterFrequency.now, q2);
        }
    }

    void span(double* left, double* right, int count)
    {
        const int c = plainmodel::cycles(rate);
        if (cycleCounter >= c)
            cycleCounter = c - 1;
        // At speed 1 a lap of 88200 cells takes 88200 core steps of c samples each. Half that time
        // needs speed 2.
        const double longest = c * 88200.0 / rate;
        const double T = t < 0.02 ? 0.02 : std::min(longest, t);
        const double baseSpeed = std::max(1.0, c * 88200.0 / (T * rate));
        // The fifth power makes flutter 0.5 only 1/32 as deep as 1. At full flutter the depth is
        // 2.5 to about 6.1 percent of the base speed.
        const double depth = baseSpeed * (flutter * flutter * flutter * flutter * flutter) * (0.09 * f + 0.025);

        for (int n = 0; n < count; ++n)
        {
            double* io[2] = { left + n, right + n };
            double x[2];
            for (int k = 0; k < 2; ++k)
                x[k] = std::fabs(*io[k]) < 1.18e-23 ? (double) noise[k] * 1.18e-17 : *io[k];

            // The core runs once in c samples, on the input of that very sample; the samples
            // between read the held values.
            cycleCounter++;
            if (cycleCounter == c)
            {
                for (int k = 0; k < 2; ++k)
                    plainmodel::hold(channel[k].held, core(channel[k], x[k], baseSpeed, depth), c);
                cycleCounter = 0;
            }

            for (int k = 0; k < 2; ++k)
            {
                Channel& ch = channel[k];
                double v = ch.held[cycleCounter];
                // There are c - 1 two-point averages in a row, so none when c is 1.
                for (int stage = c - 2; stage >= 0; --stage) // third, second, first
                {
                    const double out = (ch.smoothing[stage] + v) / 2.0;
                    ch.smoothing[stage] = v;
                    v = out;
                }
                *io[k] = x[k] * dry + v * wet;
            }

            // Advanced on every sample, whether or not the guard used the noise.
            plainmodel::advance(noise);
        }
    }

    struct Filter
    {
        double a0 = 0, a1 = 0, a2 = 0, b1 = 0, b2 = 0, s1 = 0, s2 = 0;
        double run(double w)
        {
            const double y = a0 * w + s1;
            // s1 takes the old s2, so it must be updated first.
            s1 = a1 * w - b1 * y + s2;
            s2 = a2 * w - b2 * y;
            return y;
        }
    };

    struct Channel
    {
        std::vector<double> tape;
        double lastWritten = 0, head = 0, phase = 0;
        Filter feedbackFilter, outputFilter;
        double held[5] {};
        double smoothing[3] {};
    };

    static void design(Filter& filter, double f, double q)
    {
        const double K = std::tan(fxtest::pi * f);
        const double norm = 1.0 / (K / q + 1.0 + K * K);
        filter.a0 = K / q * norm;
        filter.a1 = 0.0;
        filter.a2 = -filter.a0;
        filter.b1 = 2.0 * (K * K - 1.0) * norm;
        filter.b2 = (1.0 - K / q + K * K) * norm;
    }

    double core(Channel& ch, double x, double baseSpeed, double depth) const
    {
        // The sine term runs from 0 to 2, so flutter only ever speeds the head up. The phase moves
        // with the input's energy: x = 0.9 adds 0.0405, near silence almost nothing.
        const double speed = baseSpeed + depth * (1.0 + std::sin(ch.phase));
        ch.phase += 0.05 * (x * x);
        if (ch.phase > 2.0 * fxtest::pi)
            ch.phase -= 2.0 * fxtest::pi;

        int i = (int) std::floor(ch.head);
        double w = ch.tape[(size_t) i] * feedbackGain + x;
        w = ch.feedbackFilter.run(w);

        ch.head = ch.head - speed;
        if (ch.head < 0.0)
            ch.head += 88200.0;

        // The ramp spans the cells the head passes. From head 10 at speed 2.5, with lastWritten 0
        // and w 5, cells 10, 9 and 8 get 0, 2 and 4, and the head stops in cell 7.
        const double increment = (w - ch.lastWritten) / speed;
        ch.tape[(size_t) i] = ch.lastWritten;
        while (i != (int) std::floor(ch.head))
        {
            ch.tape[(size_t) i] = ch.lastWritten;
            ch.lastWritten = ch.lastWritten + increment;
            i = i == 0 ? i + 88199 : i - 1;
        }
        // Set to w itself, because the loop's sum may overshoot (6 in that example) and gathers
        // rounding.
        ch.lastWritten = w;
        // This cell is not yet overwritten, so it holds the sound of a lap ago; the next step
        // feeds the same cell back.
        return ch.outputFilter.run(ch.tape[(size_t) std::floor(ch.head)]);
    }

    double rate;
    double feedbackGain = 0, f = 0, dry = 0, wet = 0, t = 0, flutter = 0;
    bool fresh = true;
    plainmodel::Glide filterFrequency { true }, filterResonance { true };
    Channel channel[2];
    int cycleCounter = 0;
    // These must start as the stage's do, as the guard lets them into the output.
    std::uint32_t noise[2] = { 1557133u, 4400089u };
};

TEST(TapeDelay, MatchesThePlainModelBitForBit)
{
    // Times change from block to block, the shortest one included, so the head changes speed with
    // echoes on the tape; flutter 0 and silence let the stage skip sines it would multiply by 0.
    struct Step
    {
        float time, regen, freq, reso, flutter, mix;
    };
    const Step steps[] = {
        { 0.4f, 0.45f, 0.55f, 0.0f, 0.25f, 0.25f }, { 0.02f, 0.9f, 0.3f, 0.6f, 1.0f, 1.0f },
        { 0.13f, 1.0f, 0.8f, 1.0f, 0.0f, 0.5f },    { 1.8f, 0.0f, 0.1f, 0.2f, 0.6f, 0.0f },
        { 0.07f, 0.7f, 1.0f, 0.4f, 0.9f, 0.75f },
    };
    auto settingsOf = [&steps](int block)
    {
        const auto& step = steps[(size_t) block % std::size(steps)];
        zt::FxSettings s;
        s.dlySync = false;
        s.dlyTime = step.time;
        s.dlyRegen = step.regen;
        s.dlyFreq = step.freq;
        s.dlyReso = step.reso;
        s.dlyFlut = step.flutter;
        s.dlyMix = step.mix;
        return s;
    };

    auto left = fxtest::noise(40000, 0.7f, 7u), right = fxtest::noise(40000, 0.7f, 8u);
    // The left falls silent 5000 samples before the right, so one channel runs on guard noise
    // while the other still plays.
    std::fill(left.begin() + 25000, left.end(), 0.0f);
    std::fill(right.begin() + 30000, right.end(), 0.0f);
    for (double rate : { 44100.0, 48000.0, 96000.0, 132300.0, 192000.0 })
    {
        auto stage = std::make_unique<zt::TapeDelay>();
        stage->prepare(rate);
        auto model = std::make_unique<PlainTapeDelay>(rate);
        plainmodel::expectSameBits(*stage, *model, { left.begin(), left.end() }, { right.begin(), right.end() }, 2500,
                                   settingsOf, std::to_string(rate).c_str());
    }
}

} // namespace

// The reverb against a plain, slow model written step by step from its description: one array per
// line and channel, one channel after the other, no shortcuts. The stage runs its channels in
// lockstep and reuses sines; none of that may change a single bit of the output.

#include "fx/Reverb.h"

#include "FxTestSignals.h"
#include "ReverbAndTapeDelayPlainModel.h"

#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>

namespace
{

// Driven by expectSameBits: block() once per settings change, then chunk() for each piece of that
// block. Each sample passes through the vibrato, the input low-pass, the network (every c
// samples), the held output and the output low-pass. State carries over between calls, so stage
// and model must see the same cuts. Rounding counts, so regrouping the arithmetic can break the
// match.
class PlainReverb
{
public:
    explicit PlainReverb(double sampleRate) : rate(sampleRate)
    {
        // A counter runs up to and including its line's length, so a line needs length + 1 slots.
        // At bigness 1 the longest is 7607 x 1.87 = 14225 steps, within 15220.
        const int capacity[12] = { 6480, 3660, 1720, 680, 9700, 6000, 2320, 940, 15220, 8460, 4540, 3200 };
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 12; ++i)
                line[ch][i].assign((size_t) capacity[i], 0.0);
        for (auto& c : counter)
            c = 1;
    }

    void block(const zt::FxSettings& s)
    {
        const double A = s.revRepl, B = s.revBright, C = s.revDet, D = s.revBig, E = s.revMix;
        // The three mixes of a trip round the network together gain 8, so the loop gain is 8 x
        // regen: 1 at replace 0, where attenuate becomes 0 and shuts out new input, and 0.5 at
        // replace 1.
        regen = 0.0625 + (1.0 - A) * 0.0625;
        attenuate = (1.0 - 8.0 * regen) * 1.333;
        lowPass = (B - 1.0 + 1.00001) * (B - 1.0 + 1.00001);
        drift = C * C * C * 0.001;
        const double size = D * 1.77 + 0.1;
        const int factor[12] = { 3407, 1823, 859, 331, 4801, 2909, 1153, 461, 7607, 4217, 2269, 1597 };
        // The cast cuts the fraction off: at bigness 0 the first line is 3407 x 0.1 = 340.7, so
        // 340 steps.
        for (int i = 0; i < 12; ++i)
            blockLength[i] = (int) (factor[i] * size);
        wet = 1.0 - (1.0 - E) * (1.0 - E) * (1.0 - E);
        dry = 1.0 - wet;
    }

    void chunk(double* left, double* right, int count)
    {
        const double chunkLowPass = lowPass / std::sqrt(rate * (1.0 / 44100.0));
        const int c = plainmodel::cycles(rate);
        if (cycleCounter >= c)
            cycleCounter = c - 1;
        for (int i = 0; i < 12; ++i)
            length[i] = blockLength[i];

        for (int n = 0; n < count; ++n)
        {
            double* io[2] = { left + n, right + n };
            double x[2];
            // Near-silent input becomes noise of at most about 5e-8, which keeps the recursions
            // out of denormals. The replaced value also feeds the dry part below.
            for (int ch = 0; ch < 2; ++ch)
                x[ch] = std::fabs(*io[ch]) < 1.18e-23 ? (double) noise[ch] * 1.18e-17 : *io[ch];

            phase += speed * drift;
            if (phase > 2.0 * fxtest::pi)
            {
                // The phase restarts at 0 instead of keeping its excess, and the speed is redrawn
                // between about 0.43 and 0.69. With drift 0 the phase never moves.
                phase = 0.0;
                speed = (double) noise[0] * 6.18e-11 + 0.4294967295;
            }

            m[0][mCounter] = x[0] * attenuate;
            m[1][mCounter] = x[1] * attenuate;
            mCounter = mCounter + 1 == 257 ? 0 : mCounter + 1;

            double u[2];
            for (int ch = 0; ch < 2; ++ch)
            {
                // The offset sweeps 0 to 254 slots ahead of the next write position, the right
                // channel a quarter cycle on. An offset of k reads what was written 256 - k
                // samples ago: phase 3.0 gives 144.9, between 112 and 111 samples.
                const double o = (std::sin(ch == 0 ? phase : phase + fxtest::pi / 2.0) + 1.0) * 127.0;
                int p = mCounter + (int) std::trunc(o);
                const double frac = o - std::floor(o);
                const int p0 = p >= 257 ? p - 257 : p;
                const int p1 = p + 1 >= 257 ? p + 1 - 257 : p + 1;
                const double value = m[ch][p0] * (1.0 - frac) + m[ch][p1] * frac;
                inputLowPass[ch] = inputLowPass[ch] * (1.0 - chunkLowPass) + value * chunkLowPass;
                u[ch] = inputLowPass[ch];
            }

            cycleCounter++;
            // The network sees only the input of the sample it runs on. Zeroing the counter
            // afterwards makes this sample read held[ch][0], which for c above 1 is the previous
            // network output.
            if (cycleCounter == c)
            {
                double y[2];
                network(u, y);
                for (int ch = 0; ch < 2; ++ch)
                    plainmodel::hold(held[ch], y[ch], c);
                cycleCounter = 0;
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                outputLowPass[ch] = outputLowPass[ch] * (1.0 - chunkLowPass) + held[ch][cycleCounter] * chunkLowPass;
                *io[ch] = wet < 1.0 ? outputLowPass[ch] * wet + x[ch] * dry : outputLowPass[ch];
            }

            // Stepped once per sample whatever c is, and only after both channels and the vibrato
            // have read the old states.
            plainmodel::advance(noise);
        }
    }

private:
    // Write the four lines of a layer at their counters, advance the counters, read.
    void layer(int first, const double in[2][4], double out[2][4])
    {
        for (int k = 0; k < 4; ++k)
        {
            line[0][first + k][(size_t) counter[first + k]] = in[0][k];
            line[1][first + k][(size_t) counter[first + k]] = in[1][k];
        }
        for (int k = 0; k < 4; ++k)
        {
            int& c = counter[first + k];
            // Writing before advancing and reading after it gives a delay of exactly the length:
            // 340 uses slots 0 to 340. If a new block has shortened the line, the counter stands
            // beyond the length, writes there once more and then returns to 0.
            c = (c >= length[first + k] || c < -1) ? 0 : c + 1;
            out[0][k] = line[0][first + k][(size_t) c];
            out[1][k] = line[1][first + k][(size_t) c];
        }
    }

    // Each output is its own input minus the other three, which doubles the overall level (root of
    // summed squares) without favouring any line.
    static void mix(const double v[4], double out[4])
    {
        out[0] = v[0] - (v[1] + v[2] + v[3]);
        out[1] = v[1] - (v[0] + v[2] + v[3]);
        out[2] = v[2] - (v[0] + v[1] + v[3]);
        out[3] = v[3] - (v[0] + v[1] + v[2]);
    }

    void network(const double u[2], double y[2])
    {
        double in[2][4], read[2][4], mixed[2][4];
        for (int k = 0; k < 4; ++k)
        {
            // The channels cross here: each takes the other's feedback, kept from the previous
            // network step.
            in[0][k] = u[0] + feedback[1][k] * regen;
            in[1][k] = u[1] + feedback[0][k] * regen;
        }
        layer(0, in, read);
        for (int ch = 0; ch < 2; ++ch)
            mix(read[ch], mixed[ch]);
        layer(4, mixed, read);
        for (int ch = 0; ch < 2; ++ch)
            mix(read[ch], mixed[ch]);
        layer(8, mixed, read);
        for (int ch = 0; ch < 2; ++ch)
        {
            mix(read[ch], feedback[ch]);
            // The output sums the last layer's reads before mixing, while the mixed values go back
            // as feedback.
            y[ch] = (read[ch][0] + read[ch][1] + read[ch][2] + read[ch][3]) * 0.125;
        }
    }

    double rate;
    double regen = 0, attenuate = 0, lowPass = 0, drift = 0, wet = 0, dry = 0;
    int blockLength[12] {}, length[12] {}, counter[12] {};
    std::vector<double> line[2][12];
    double m[2][3111] {};
    int mCounter = 1;
    // These starting values, like the counters and noise seeds, shape the output and so must equal
    // the stage's own. A noise seed must not be 0, since the xorshift would stay there.
    double phase = 3.0, speed = 429496.7295;
    double inputLowPass[2] {}, outputLowPass[2] {};
    double feedback[2][4] {};
    double held[2][5] {};
    int cycleCounter = 0;
    std::uint32_t noise[2] = { 1234567u, 7654321u };
};

// The rates cover every interpolation case: c is 1 at 44.1 and 48 kHz, then 2, 3 and 4. Ten blocks
// of 3000 samples go through the five steps twice, with mix 1 and mix 0 among them.
TEST(Reverb, MatchesThePlainModelBitForBit)
{
    // Settings change from block to block, bigness included, so lines shrink under their counters.
    struct Step
    {
        float replace, brightness, detune, bigness, mix;
    };
    const Step steps[] = {
        { 0.5f, 0.5f, 0.5f, 1.0f, 0.3f }, { 0.1f, 0.9f, 1.0f, 0.2f, 1.0f }, { 1.0f, 0.0f, 0.0f, 0.6f, 0.5f },
        { 0.3f, 0.7f, 0.8f, 0.0f, 0.8f }, { 0.7f, 0.4f, 0.2f, 0.9f, 0.0f },
    };
    auto settingsOf = [&steps](int block)
    {
        const auto& step = steps[(size_t) block % std::size(steps)];
        zt::FxSettings s;
        s.revRepl = step.replace;
        s.revBright = step.brightness;
        s.revDet = step.detune;
        s.revBig = step.bigness;
        s.revMix = step.mix;
        return s;
    };

    auto left = fxtest::noise(30000, 0.7f, 5u);
    const auto right = fxtest::noise(30000, 0.7f, 6u);
    std::fill(left.begin() + 20000, left.end(), 0.0f); // and some silence for the guard
    for (double rate : { 44100.0, 48000.0, 96000.0, 132300.0, 192000.0 })
    {
        // A new pair for each rate, because expectSameBits neither prepares nor resets what it is
        // given.
        auto stage = std::make_unique<zt::Reverb>();
        stage->prepare(rate);
        auto model = std::make_unique<PlainReverb>(rate);
        plainmodel::expectSameBits(*stage, *model, { left.begin(), left.end() }, { right.begin(), right.end() }, 3000,
                                   settingsOf, std::to_string(rate).c_str());
    }
}

} // namespace

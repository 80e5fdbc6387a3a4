// The equaliser against a plain, slow model written step by step from its description: eight
// separate biquad records chosen by the flip on every sample, both mid bands run sample by sample
// from the same input, every coefficient derived again for every chunk. The stage runs its sets in
// pairs and its band stages over whole chunks; none of that may change a single bit of the output.

#include "fx/Equaliser.h"

#include "FxTestSignals.h"
#include "ReverbAndTapeDelayPlainModel.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <iterator>
#include <string>

namespace
{

// Renders the equaliser's two sections in place on stereo double buffers, to be compared with
// zt::Equaliser on the same noise. block() turns the settings into targets for six glides, and
// chunk() moves those glides, then sends the audio through toneControl() and on into parametric().
// block() has to come before the first chunk(), because both sections design their filters from
// the glides' current values. Filter memory, the flip and the two noise pairs carry over from
// chunk to chunk, so the result depends on every sample since construction.
class PlainEqualiser
{
public:
    explicit PlainEqualiser(double sampleRate) : rate(sampleRate) {}

    // The block's positions and controls, as 32-bit floats, and what the coefficients come from:
    // decibels, normalised mid frequencies and mid positions, each gliding when it changes.
    void block(const zt::FxSettings& s)
    {
        // Dividing in float rounds to 32 bits before the value is widened and turned back into
        // decibels. A setting of 0 dB survives exactly (0.5 * 48 - 24), but 3.5 dB does not, so
        // simplifying this to use s.eqBass directly would change output bits.
        const float bassPosition = (s.eqBass + 24.0f) / 48.0f;
        const float treblePosition = (s.eqTreb + 24.0f) / 48.0f;
        const double G = s.eqLmF, D = s.eqHmF;
        bassDb.set((double) bassPosition * 48.0 - 24.0, fresh, rate);
        trebleDb.set((double) treblePosition * 48.0 - 24.0, fresh, rate);
        // Frequencies are kept as fractions of the sample rate. Control 0.5 gives 0.125 * 2200 +
        // 20 = 295 Hz, or about 0.00615 at 48 kHz.
        lowMidFrequency.set(std::max(0.00001, (G * G * G * 2200.0 + 20.0) / rate), fresh, rate);
        lowMidGain.set(position(s.eqLmG), fresh, rate);
        highMidFrequency.set(std::max(0.0001, (D * D * D * 6400.0 + 600.0) / rate), fresh, rate);
        highMidGain.set(position(s.eqHmG), fresh, rate);
    }

    void chunk(double* left, double* right, int count)
    {
        // From here on block() passes fresh as false, so later settings count as changes to a
        // running stage.
        fresh = false;
        plainmodel::Glide* all[] = {
            &bassDb, &trebleDb, &lowMidFrequency, &lowMidGain, &highMidFrequency, &highMidGain
        };
        // With nothing gliding, one design serves the whole chunk. Otherwise the chunk is cut into
        // spans, each with its own design.
        if (std::none_of(std::begin(all), std::end(all), [](const plainmodel::Glide* g) { return g->remaining > 0; }))
        {
            toneControl(left, right, count);
            parametric(left, right, count);
            return;
        }
        for (int done = 0; done < count; done += plainmodel::glideSpan)
        {
            const int n = std::min(plainmodel::glideSpan, count - done);
            // The glides move before the span is filtered, so a span already uses the values
            // reached by the move.
            for (auto* g : all)
                g->move(n);
            toneControl(left + done, right + done, n);
            parametric(left + done, right + done, n);
        }
    }

private:
    struct Record
    {
        double frequency = 0, resonance = 0, a0 = 0, a1 = 0, a2 = 0, b1 = 0, b2 = 0, s1 = 0, s2 = 0;

        double run(double x)
        {
            const double y = a0 * x + s1;
            // s1 takes the old s2, so this line must stay ahead of the s2 update.
            s1 = a1 * x - b1 * y + s2;
            s2 = a2 * x - b2 * y;
            return y;
        }
    };

    struct Band
    {
        double frequency = 0, resonance = 0, gain = 0, position = 0;
        double a0[3] {}, b1[3] {}, b2[3] {};
        double s[2][3][2] {}; // channel, stage, {s1, s2}
    };

    // Mid-band gain in dB to its control position, all in 32-bit float.
    static float position(float db)
    {
        // Entry i is the gain at position 0.05 * (i + 1), so 0 dB sits at 0.5 and the last entry
        // at 1.0. For 12 dB the segment from 11.49 to 14.19 gives 0.85 + 0.05 * 0.51 / 2.70, about
        // 0.859.
        const float table[20] = { -14.42f, -8.87f, -5.85f, -3.88f, -2.5f, -1.51f, -0.82f, -0.35f, -0.09f, 0.0f,
                                  0.34f,   1.29f,  2.67f,  4.3f,   6.03f, 8.73f,  11.49f, 14.19f, 16.75f, 19.16f };
        float x = db;
        if (x < -14.42f)
            x = -14.42f;
        if (x > 19.16f)
            x = 19.16f;
        // Exactly 0.5 makes the band's gain exactly zero, which is what parametric() tests to skip
        // it. Interpolating 0.004 dB would give about 0.5006 and keep the band running.
        if (std::fabs(x) < 0.01f)
            return 0.5f;
        for (int i = 0; i < 19; ++i)
            if (table[i] <= x && x <= table[i + 1])
                return 0.05f * (float) (i + 1) + 0.05f * (x - table[i]) / (table[i + 1] - table[i]);
        return 0.5f;
    }

    // Rewrites the coefficients only; s1 and s2 stay, so a redesign in mid-signal keeps the
    // filter's memory. f must stay below 0.5, where the tangent has its pole.
    static void lowPass(Record& r, double f, double q)
    {
        const double K = std::tan(fxtest::pi * f);
        const double norm = 1.0 / (1.0 + K / q + K * K);
        r.frequency = f;
        r.resonance = q;
        r.a0 = K * K * norm;
        r.a1 = 2.0 * r.a0;
        r.a2 = r.a0;
        r.b1 = 2.0 * (K * K - 1.0) * norm;
        r.b2 = (1.0 - K / q + K * K) * norm;
    }

    // Records: 0 treble A left, 1 treble B left, 2 bass A left, 3 bass B left, then 4..7 the same right.
    void toneControl(double* left, double* right, int count)
    {
        const double bassDb = this->bassDb.now, trebleDb = this->trebleDb.now;
        const double bassGain = std::pow(10.0, bassDb / 20.0), trebleGain = std::pow(10.0, trebleDb / 20.0);
        // The corner moves against the bass gain: +12 dB lowers it to about 2215 Hz, while -12 dB
        // asks for about 35 kHz, which at 48 kHz is 0.73 of the rate and is capped at 0.45.
        const double bassF = std::min(0.45, 8820.0 * std::pow(10.0, -bassDb / 20.0) / rate);
        const double trebleF = std::min(0.45, 4410.0 * std::pow(10.0, trebleDb / 20.0) / rate);
        for (int r : { 0, 1, 4, 5 })
            lowPass(records[r], trebleF, 0.4);
        for (int r : { 2, 3, 6, 7 })
            lowPass(records[r], bassF, 0.2);

        for (int n = 0; n < count; ++n)
        {
            double* io[2] = { left + n, right + n };
            for (int ch = 0; ch < 2; ++ch)
            {
                // Near silence is replaced by a tiny positive value, about 3e-11 from the left
                // seed. The generator advances on every sample, used or not, so the value depends
                // on the sample's place in the stream.
                const double x = std::fabs(*io[ch]) < 1.18e-23 ? (double) toneNoise[ch] * 1.18e-17 : *io[ch];
                const int set = flip ? 0 : 1;
                Record& treble = records[ch * 4 + set];
                Record& bass = records[ch * 4 + 2 + set];
                const double trebleOut = treble.run(x);
                const double bassOut = bass.run(x);
                *io[ch] = bassOut * bassGain + (x - trebleOut) * trebleGain;
            }
            // Toggled once per stereo sample, after both channels, so left and right use the same
            // set. An odd-length chunk leaves the other set to start the next one.
            flip = !flip;
            plainmodel::advance(toneNoise);
        }
    }

    void design(Band& band, double f, double gainPosition)
    {
        const float resonanceControl = 0.5f;
        band.frequency = f;
        band.position = gainPosition;
        band.gain = 2.0 * band.position - 1.0;
        // Only boosts are doubled, so the gain runs from -0.9 at position 0.05 through 0 at 0.5 to
        // 2 at 1.0.
        if (band.gain > 0.0)
            band.gain = band.gain * 2.0;
        band.resonance = (1.0 - resonanceControl) * (1.0 - resonanceControl) + std::sqrt(f) + band.position;
        const double m[3] = { 1.93185165, 0.70710678, 0.51763809 };
        const double K = std::tan(fxtest::pi * f);
        for (int k = 0; k < 3; ++k)
        {
            const double Kq = K / (band.resonance * m[k]);
            // The sum starts from Kq, whereas lowPass() starts from 1.0. Floating-point addition
            // depends on order, so making the two alike could alter the last bit.
            const double norm = 1.0 / (Kq + 1.0 + K * K);
            band.a0[k] = Kq * norm;
            band.b1[k] = 2.0 * (K * K - 1.0) * norm;
            band.b2[k] = (1.0 - Kq + K * K) * norm;
        }
    }

    static double runBand(Band& band, int ch, double x)
    {
        double v = std::fabs(band.gain) * x;
        double y = 0.0;
        for (int k = 0; k < 3; ++k)
        {
            // The drive follows the signal and is worked out afresh for each stage from that
            // stage's input. It scales only the input coefficient, which is then held to at most
            // 1; b1 and b2 stay as designed.
            const double drive = std::clamp(v * band.position, -zt::Equaliser::maxDrive, zt::Equaliser::maxDrive);
            const double c = std::min(1.0, std::fabs(band.a0[k] * (1.0 + drive)));
            double& s1 = band.s[ch][k][0];
            double& s2 = band.s[ch][k][1];
            y = c * v + s1;
            s1 = s2 - band.b1[k] * y;
            s2 = -c * v - band.b2[k] * y;
            v = y;
        }
        // The magnitude of the gain was applied on the way in, and the sign returns here. A gain
        // of -0.9 adds -0.81 of the band, leaving 0.19 at its centre, about -14.4 dB; a gain of 2
        // adds 8, about 19.1 dB.
        return band.gain <= 1.0 ? band.gain * y : band.gain * band.gain * y;
    }

    void parametric(double* left, double* right, int count)
    {
        design(lowMid, lowMidFrequency.now, lowMidGain.now);
        design(highMid, highMidFrequency.now, highMidGain.now);

        for (int n = 0; n < count; ++n)
        {
            double* io[2] = { left + n, right + n };
            for (int ch = 0; ch < 2; ++ch)
            {
                const double x = std::fabs(*io[ch]) < 1.18e-23 ? (double) midNoise[ch] * 1.18e-17 : *io[ch];
                double sum = 0.0;
                // Both bands read the same x, so neither hears the other. A skipped band's memory
                // is frozen, not cleared, and it resumes from there.
                if (highMid.gain != 0.0)
                    sum += runBand(highMid, ch, x);
                if (lowMid.gain != 0.0)
                    sum += runBand(lowMid, ch, x);
                *io[ch] = x + 1.0 * sum;
            }
            plainmodel::advance(midNoise);
        }
    }

    double rate;
    bool fresh = true;
    plainmodel::Glide bassDb, trebleDb;
    plainmodel::Glide highMidFrequency { true }, highMidGain, lowMidFrequency { true }, lowMidGain;
    Record records[8];
    bool flip = false;
    // The seeds and the starting flip are part of the expected output: any other value would
    // change the bits wherever the guards act or the sets alternate.
    std::uint32_t toneNoise[2] = { 2502281u, 7012871u };
    Band highMid, lowMid;
    std::uint32_t midNoise[2] = { 3301987u, 9120443u };
};

TEST(Equaliser, MatchesThePlainModelBitForBit)
{
    // Every control moves from block to block, past the tone control's cap and both ends of the
    // mid-gain table, with one band or both skipped; odd block lengths leave either set next.
    struct Step
    {
        float bass, treble, lowGain, lowFreq, highGain, highFreq;
    };
    const Step steps[] = {
        { 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f },        { 12.0f, -12.0f, 9.0f, 0.1f, -12.0f, 0.9f },
        { -12.0f, 12.0f, -0.005f, 1.0f, 6.03f, 0.0f }, { 3.5f, -7.25f, -12.0f, 0.0f, 12.0f, 1.0f },
        { -1.0f, 0.5f, 0.34f, 0.7f, 0.004f, 0.3f },    { 7.0f, 2.0f, 11.0f, 0.45f, -3.3f, 0.6f },
    };
    // The steps repeat after six blocks, so block 6 uses step 0 again.
    auto settingsOf = [&steps](int block)
    {
        const auto& step = steps[(size_t) block % std::size(steps)];
        zt::FxSettings s;
        s.eqOn = true;
        s.eqBass = step.bass;
        s.eqTreb = step.treble;
        s.eqLmG = step.lowGain;
        s.eqLmF = step.lowFreq;
        s.eqHmG = step.highGain;
        s.eqHmF = step.highFreq;
        return s;
    };

    // Loud enough for the bands' limiter to act, with stretches of silence for the guards.
    auto left = fxtest::noise(12000, 1.6f, 11u), right = fxtest::noise(12000, 0.9f, 12u);
    std::fill(left.begin() + 5000, left.begin() + 6000, 0.0f);
    std::fill(right.begin() + 9000, right.end(), 0.0f);
    // A 30 ms glide takes about 661 samples at 22050 Hz and settles within a block of 1001, but
    // takes 1440 at 48 kHz and is re-aimed while still moving. Together the rates exercise both
    // paths through chunk().
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int blockLength : { 1001, 77 })
        {
            // Stage and model are built anew for each combination, so both start from their seeds
            // with empty filters.
            zt::Equaliser stage;
            stage.prepare(rate);
            PlainEqualiser model(rate);
            plainmodel::expectSameBits(
                stage, model, { left.begin(), left.end() }, { right.begin(), right.end() }, blockLength, settingsOf,
                (std::to_string(rate) + " Hz, blocks of " + std::to_string(blockLength)).c_str());
        }
}

} // namespace

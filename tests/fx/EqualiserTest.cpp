#include "fx/Equaliser.h"

#include "FxTestSignals.h"

#include <complex>
#include <gtest/gtest.h>

namespace
{

using fxtest::decibels;

zt::FxSettings equaliserSettings(float bass, float treble, float lowMidGain = 0.0f, float highMidGain = 0.0f)
{
    return fxtest::equaliser(bass, treble, lowMidGain, 0.5f, highMidGain, 0.5f);
}

TEST(Equaliser, ToneControlCornersAndGains)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        float bass, treble;
        double bassGain, bassHz, trebleGain, trebleHz;
    };
    const Case cases[] = {
        { "flat", 48000, 0, 0, 1.0, 8820, 1.0, 4410 },
        { "bass +12, treble -12", 48000, 12, -12, 3.981072, 2215.48, 0.251189, 1107.74 },
        { "treble +12 capped at 22.05 kHz", 22050, 0, 12, 1.0, 8820, 3.981072, 0.45 * 22050 },
        { "bass -12 capped at 48 kHz", 48000, -12, 0, 0.251189, 0.45 * 48000, 1.0, 4410 },
    };
    for (const auto& c : cases)
    {
        zt::Equaliser eq;
        eq.prepare(c.sampleRate);
        eq.beginBlock(equaliserSettings(c.bass, c.treble));
        const auto& tone = eq.toneCoefficients();
        EXPECT_NEAR(tone.bassGain, c.bassGain, 1e-5) << c.name;
        EXPECT_NEAR(tone.trebleGain, c.trebleGain, 1e-5) << c.name;
        EXPECT_NEAR(tone.bassFrequency * c.sampleRate, c.bassHz, 0.01) << c.name;
        EXPECT_NEAR(tone.trebleFrequency * c.sampleRate, c.trebleHz, 0.01) << c.name;
    }
}

TEST(Equaliser, MidGainMappingInvertsTheMeasuredBandGain)
{
    struct Case
    {
        float db;
        float position;
        float tolerance;
    };
    const Case cases[] = {
        { 0.0f, 0.5f, 0.0f },
        { 0.005f, 0.5f, 0.0f }, // below 0.01 dB: exactly flat, the band is skipped
        { -0.005f, 0.5f, 0.0f },
        { 6.03f, 0.75f, 1e-6f },
        { -12.0f, 0.05f + 0.05f * 2.42f / 5.55f, 1e-6f }, // about 0.0718
        { 12.0f, 0.85f + 0.05f * 0.51f / 2.70f, 1e-6f },
        { 0.34f, 0.55f, 1e-6f },
        { -0.09f, 0.45f, 1e-6f },
        { 40.0f, 1.0f, 1e-6f }, // clamped to the table's ends
        { -40.0f, 0.05f, 1e-6f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(zt::Equaliser::midGainPosition(c.db), c.position, c.tolerance) << c.db << " dB";
    EXPECT_EQ(zt::Equaliser::midGainPosition(0.005f), 0.5f);
}

// The tone control's two filter sets each see every other sample, so in steady state a sine at
// w meets each low-pass's transfer function at 2w: out = bass gain * Hb(z^2) + treble gain * (1 - Ht(z^2)).
std::complex<double> lowPassResponse(double cornerHz, double q, double sampleRate, std::complex<double> z)
{
    const double k = std::tan(fxtest::pi * std::min(0.45, cornerHz / sampleRate));
    const double norm = 1.0 / (1.0 + k / q + k * k);
    const double a0 = k * k * norm;
    const double b1 = 2.0 * (k * k - 1.0) * norm, b2 = (1.0 - k / q + k * k) * norm;
    const auto zi = 1.0 / z;
    return a0 * (1.0 + 2.0 * zi + zi * zi) / (1.0 + b1 * zi + b2 * zi * zi);
}

double predictedToneGain(double sampleRate, double bassDb, double trebleDb, double frequency)
{
    const auto z2 = std::polar(1.0, 2.0 * 2.0 * fxtest::pi * frequency / sampleRate);
    const double bassGain = std::pow(10.0, bassDb / 20.0), trebleGain = std::pow(10.0, trebleDb / 20.0);
    const auto bass = lowPassResponse(8820.0 / bassGain, 0.2, sampleRate, z2);
    const auto treble = lowPassResponse(4410.0 * trebleGain, 0.4, sampleRate, z2);
    return std::abs(bassGain * bass + trebleGain * (1.0 - treble));
}

TEST(Equaliser, ToneControlResponseRunsEachSetOnAlternateSamples)
{
    struct Case
    {
        double sampleRate;
        float bass, treble;
        double frequency;
    };
    const Case cases[] = {
        { 48000, 0, 0, 100 },   { 48000, 0, 0, 3000 },    { 48000, 0, 0, 9000 },    { 48000, 0, 0, 15000 },
        { 48000, 12, -12, 80 }, { 48000, 12, -12, 2000 }, { 48000, 12, -12, 8000 }, { 44100, -6, 6, 300 },
        { 44100, -6, 6, 6000 }, { 96000, 3, 9, 20000 },   { 22050, 0, 12, 5000 },
    };
    for (const auto& c : cases)
    {
        const int n = (int) (c.sampleRate * 0.1);
        const auto in = fxtest::sine(n, c.frequency, c.sampleRate, 0.25f);
        zt::Equaliser eq;
        const auto out = fxtest::runStage(eq, c.sampleRate, equaliserSettings(c.bass, c.treble), in, in);
        const double measured = fxtest::amplitudeAt(out.left, c.frequency, c.sampleRate, (size_t) n / 2)
                                / fxtest::amplitudeAt(in, c.frequency, c.sampleRate, (size_t) n / 2);
        const double predicted = predictedToneGain(c.sampleRate, c.bass, c.treble, c.frequency);
        EXPECT_NEAR(decibels(measured), decibels(predicted), 0.02)
            << c.sampleRate << " Hz rate, bass " << c.bass << ", treble " << c.treble << ", at " << c.frequency
            << " Hz";
    }
}

TEST(Equaliser, FlatToneControlIsNotTransparent)
{
    // At 0 dB it is low-pass(8820) + x - low-pass(4410) on alternate samples: highs are shaped.
    const double rate = 48000;
    const int n = (int) (rate * 0.1);
    const auto sine = fxtest::sine(n, 3000.0, rate, 0.25f);
    zt::Equaliser flat;
    const auto shaped = fxtest::runStage(flat, rate, equaliserSettings(0, 0), sine, sine);
    EXPECT_GT(decibels(fxtest::amplitudeAt(shaped.left, 3000.0, rate, (size_t) n / 2)
                       / fxtest::amplitudeAt(sine, 3000.0, rate, (size_t) n / 2)),
              1.0);

    // An impulse enters set B only; the samples that set A handles carry no trace of it.
    std::vector<float> impulse(64, 0.0f);
    impulse[0] = 1.0f;
    zt::Equaliser eq;
    const auto out = fxtest::runStage(eq, rate, equaliserSettings(0, 0), impulse, impulse);
    EXPECT_GT(std::fabs(out.left[2]), 1e-3);
    for (size_t i = 1; i < out.left.size(); i += 2)
        EXPECT_LT(std::fabs(out.left[i]), 1e-6) << i; // only the denormal guard's noise
}

TEST(Equaliser, MidBandReachesTheRequestedGainAtItsCentre)
{
    const double rate = 48000;
    struct Case
    {
        bool highMid;
        float db;
    };
    const Case cases[] = { { true, 12.0f }, { true, 6.03f }, { true, -6.0f },  { true, -12.0f },
                           { false, 9.0f }, { false, 3.0f }, { false, -3.0f }, { false, -12.0f } };
    for (const auto& c : cases)
    {
        // Control 0.5 puts the bands at 0.125 * 6400 + 600 = 1400 Hz and 0.125 * 2200 + 20 = 295 Hz.
        const double centre = c.highMid ? 1400.0 : 295.0;
        const int n = (int) (rate * 0.5);
        const auto in = fxtest::sine(n, centre, rate, 0.001f); // small: the band's limiter stays out of play
        zt::Equaliser flat, boosted;
        const auto reference = fxtest::runStage(flat, rate, equaliserSettings(0, 0), in, in);
        const auto out = fxtest::runStage(
            boosted, rate, equaliserSettings(0, 0, c.highMid ? 0.0f : c.db, c.highMid ? c.db : 0.0f), in, in);
        const double gain = fxtest::amplitudeAt(out.right, centre, rate, (size_t) n / 2)
                            / fxtest::amplitudeAt(reference.right, centre, rate, (size_t) n / 2);
        // At its centre the band cascade has unit gain, so the section gives 1 + g|g| (cut or
        // mild boost) or 1 + g^2|g| (strong boost), g being the band's gain from its position.
        const double g0 = 2.0 * (double) zt::Equaliser::midGainPosition(c.db) - 1.0;
        const double g = g0 > 0.0 ? 2.0 * g0 : g0;
        const double closedForm = g <= 1.0 ? 1.0 + g * std::fabs(g) : 1.0 + g * g * std::fabs(g);
        EXPECT_NEAR(decibels(gain), decibels(closedForm), 0.05)
            << (c.highMid ? "high" : "low") << " mid " << c.db << " dB";
        // The mapping interpolates linearly between measured points: close for boosts, and up to
        // about half a decibel off between the steep first points of the cut side.
        EXPECT_NEAR(decibels(gain), c.db, c.db > 0.0f ? 0.1 : 0.6)
            << (c.highMid ? "high" : "low") << " mid " << c.db << " dB";
    }
}

TEST(Equaliser, NearZeroMidGainSkipsTheBand)
{
    const auto in = fxtest::noise(2048);
    zt::Equaliser a, b;
    const auto flat = fxtest::runStage(a, 48000, equaliserSettings(3, -3, 0.0f, 0.0f), in, in);
    const auto tiny = fxtest::runStage(b, 48000, equaliserSettings(3, -3, 0.009f, -0.009f), in, in);
    EXPECT_EQ(flat.left, tiny.left);
    EXPECT_EQ(flat.right, tiny.right);
}

// A jumped setting glides over 30 ms instead of throwing the filters (a full-range jump of a
// boosting mid band rang at a hundred times its input); once there it designs exactly what a
// stage that never jumped designs, so a setting that stays still sounds as it always did.
TEST(Equaliser, AJumpedSettingGlidesThenMatchesAStageThatNeverJumped)
{
    const double rate = 48000;
    std::vector<double> left(zt::maxChunk, 0.1), right(zt::maxChunk, -0.1);
    zt::Equaliser jumped, still;
    jumped.prepare(rate);
    still.prepare(rate);
    still.beginBlock(equaliserSettings(12, 0));

    jumped.beginBlock(equaliserSettings(-12, 0));
    jumped.process(left.data(), right.data(), zt::maxChunk);
    jumped.beginBlock(equaliserSettings(12, 0));
    const double start = jumped.toneCoefficients().bassGain, end = still.toneCoefficients().bassGain;
    EXPECT_NEAR(start, 0.251189, 1e-5) << "the new setting is not taken at once";

    const int glide = (int) (0.03 * rate);
    for (int done = 0; done < glide; done += zt::maxChunk)
    {
        jumped.process(left.data(), right.data(), zt::maxChunk);
        const double now = jumped.toneCoefficients().bassGain;
        if (done + zt::maxChunk < glide)
        {
            EXPECT_TRUE(now > start && now < end) << done;
        }
    }
    EXPECT_EQ(jumped.toneCoefficients().bassGain, end);
    EXPECT_EQ(jumped.toneCoefficients().bassFrequency, still.toneCoefficients().bassFrequency);
    EXPECT_EQ(jumped.toneCoefficients().trebleFrequency, still.toneCoefficients().trebleFrequency);
}

} // namespace

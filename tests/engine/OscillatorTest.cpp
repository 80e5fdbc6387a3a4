/*
 * Checks the engine's tuning, drift, phase seeding and divider shapes against values worked out in
 * the tests themselves. The pitch and drift tests write to an engine's settings, render, and then
 * either measure the audio or read the masters' increments. The waveform tests, apart from one
 * that renders PWM, call the free functions rawKeyWaveform, dividerStages and pwmWidth without an
 * engine. Each test builds its own engines, so no setting carries over from one test or table row
 * to the next. The drift and seeding tests also run the random sequence alongside the engine,
 * which only works while both take the same draws in the same order.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace zt::test
{
namespace
{

// Renders one held key through a filter opened just to its expected pitch, so the output is
// close to a sine, and measures the frequency after the attack has settled.
double measureKeyFrequency(Engine& engine, int key, double expectedHz)
{
    auto& s = engine.settings;
    s.egInt = 0.0f;
    const int octave = key / 12;
    // Solves cutoff = 30 Hz * 2^(octave + 9.5 * fc) for fc. The key's own octave is subtracted
    // because the filter is taken to follow the keyboard in whole octaves. A2 (key 9, 110 Hz)
    // gives log2(110 / 30) / 9.5 = 0.197, and A5 (key 45, 880 Hz) gives (4.874 - 3) / 9.5, the
    // same value.
    s.fc = (float) ((std::log2(expectedHz / 30.0) - octave) / 9.5);
    engine.keyOn(key);
    const auto out = render(engine, secondsToSamples(engine, 0.6));
    return measureFrequency(out.left, engine.sampleRate, (size_t) secondsToSamples(engine, 0.1));
}

// One row of the pitch table. The setter runs on a fresh engine before the key goes down, and
// expectedHz serves twice: it aims the filter and it is the value the measurement must hit. Since
// measureKeyFrequency writes egInt and fc afterwards, a setter cannot use those two.
struct PitchCase
{
    const char* name;
    int key;
    std::function<void(EngineSettings&)> set;
    double expectedHz;
};

// Key n is expected at 440 * 2^((n - 33) / 12) Hz, so key 9 is 110 Hz and key 45 is 880 Hz. The
// temperament rows show that temper is indexed by pitch class (45 % 12 = 9) and that a full step
// of 1 is worth 50 cents.
TEST(OscillatorPitch, RenderedKeysSoundAtTheirTunedPitch)
{
    const double a2 = 110.0;
    const std::vector<PitchCase> cases {
        { "A2 at the defaults", 9, [](EngineSettings&) {}, a2 },
        { "A5 at the defaults", 45, [](EngineSettings&) {}, 880.0 },
        { "C2, the lowest key", 0, [](EngineSettings&) {}, 440.0 * std::exp2(-33.0 / 12.0) },
        { "4' raises an octave", 9, [](EngineSettings& s) { s.octave = 1; }, 2.0 * a2 },
        { "16' lowers an octave", 9, [](EngineSettings& s) { s.octave = -1; }, 0.5 * a2 },
        { "tune +1 is a semitone up", 9, [](EngineSettings& s) { s.tune = 1.0f; }, a2 * std::exp2(1.0 / 12.0) },
        { "tune -0.5 is 50 cents down", 9, [](EngineSettings& s) { s.tune = -0.5f; }, a2 * std::exp2(-0.5 / 12.0) },
        { "temperament of A is +50 cents", 9, [](EngineSettings& s) { s.temper[9] = 1.0f; },
          a2 * std::exp2(0.5 / 12.0) },
        { "temperament of A leaves A#", 10, [](EngineSettings& s) { s.temper[9] = 1.0f; }, a2 * std::exp2(1.0 / 12.0) },
        { "temperament of A moves A5 too", 45, [](EngineSettings& s) { s.temper[9] = -1.0f; },
          880.0 * std::exp2(-0.5 / 12.0) },
        { "bend +2 and a full slot at +1 give 14 semitones", 9,
          [](EngineSettings& s)
          {
              // The bend counts directly in semitones and a full slot adds 12, so the sum is 2 +
              // 12 = 14.
              s.pitchBend = 2.0f;
              s.pm1s = srcWheel;
              s.pm1a = 1.0f;
              s.wheel = 1.0f;
          },
          a2 * std::exp2(14.0 / 12.0) },
        { "half a slot amount acts squared: 3 semitones", 9,
          [](EngineSettings& s)
          {
              s.pm2s = srcWheel;
              // The slot's depth is 12 semitones times the amount squared: 12 * 0.5 * 0.5 = 3.
              s.pm2a = 0.5f;
              s.wheel = 1.0f;
          },
          a2 * std::exp2(3.0 / 12.0) },
        { "a negative amount keeps its sign: -12 semitones", 21,
          [](EngineSettings& s)
          {
              s.pm1s = srcWheel;
              // Squaring alone would lose the sign and raise the pitch. Key 21 is 220 Hz, so a
              // drop of 12 semitones must land on a2.
              s.pm1a = -1.0f;
              s.wheel = 1.0f;
          },
          a2 },
        { "bend -2", 9, [](EngineSettings& s) { s.pitchBend = -2.0f; }, a2 * std::exp2(-2.0 / 12.0) },
    };
    for (const auto& c : cases)
    {
        auto engine = makeEngine();
        c.set(engine->settings);
        const double hz = measureKeyFrequency(*engine, c.key, c.expectedHz);
        // The comparison is in cents, so one tolerance fits low and high keys alike. At 110 Hz,
        // 0.05 cents is about 0.003 Hz.
        EXPECT_NEAR(cents(hz, c.expectedHz), 0.0, 0.05) << c.name << ": measured " << hz << " Hz";
    }
}

// Compares increments instead of audio, which allows a far tighter bound than a frequency
// measurement. The short render lets the engine work out its increments from the settings before
// they are read.
TEST(OscillatorPitch, OctaveSwitchScalesEveryMasterByExactlyTwo)
{
    for (int octave : { -1, 1 })
    {
        auto normal = makeEngine();
        auto shifted = makeEngine();
        shifted->settings.octave = octave;
        render(*normal, 16);
        render(*shifted, 16);
        for (int p = 0; p < MasterOscillators::count; ++p)
            EXPECT_NEAR(shifted->masterOscillators().inc[(size_t) p] / normal->masterOscillators().inc[(size_t) p],
                        std::exp2(octave), 1e-14);
    }
}

TEST(OscillatorPitch, VanishingModulationLeavesIncrementsExact)
{
    EXPECT_EQ(pitchModulationFactor(0.0), 1.0);
    // In semitones, 9e-13 would give a factor of about 1 + 5e-14, which a double can represent. An
    // exact 1.0 therefore needs a deliberate dead band around zero and does not come from
    // rounding.
    EXPECT_EQ(pitchModulationFactor(9e-13), 1.0);
    EXPECT_GT(pitchModulationFactor(1e-9), 1.0);

    auto engine = makeEngine();
    // A bend inside that dead band must leave the effective increments bit for bit equal to the
    // plain ones, hence EXPECT_EQ with no tolerance.
    engine->settings.pitchBend = 5e-13f;
    render(*engine, 20);
    for (int p = 0; p < MasterOscillators::count; ++p)
        EXPECT_EQ(engine->masterOscillators().incEff[(size_t) p], engine->masterOscillators().inc[(size_t) p]);
}

TEST(OscillatorPitch, DriftStaysWithinSixCents)
{
    auto engine = makeEngine();
    engine->settings.drift = 1.0f;
    // The undrifted increment of master 0, in cycles per sample: key 0 at 65.41 Hz divided by the
    // sample rate.
    const double base = 440.0 * std::exp2(-33.0 / 12.0) / engine->sampleRate;
    double widest = 0.0;
    for (int block = 0; block < 1500; ++block) // 16 s: several redraws per master
    {
        render(*engine, 512);
        widest = std::max(widest, std::abs(cents(engine->masterOscillators().inc[0], base)));
        for (int p = 0; p < MasterOscillators::count; ++p)
            EXPECT_LE(std::abs(engine->masterOscillators().driftTarget[(size_t) p]), 1.0);
    }
    // The upper bound holds because the drift targets stay within -1 to 1 and full drift scales
    // them by 6 cents. The lower bound catches a drift that is never applied, which would pass the
    // first check.
    EXPECT_LE(widest, 6.0);
    EXPECT_GT(widest, 0.05) << "drift should move the master at full setting";
}

// Predicts every master's increment after each 16-sample update. The replayed generator must
// advance by exactly as many samples as the engine has rendered, otherwise all later draws and
// glides fall out of step.
TEST(OscillatorPitch, DriftRedrawsAndGlidesByItsLawWithTheOtherOffsets)
{
    auto engine = makeEngine();
    auto& s = engine->settings;
    s.drift = 0.8f;
    s.tune = 0.2f;
    s.octave = 1;
    s.temper[4] = -0.6f;
    GeneratorReplay generator;
    const double sr = engine->sampleRate;
    double widestDrift = 0.0;
    for (int update = 0; update < 12000; ++update) // 4 s
    {
        render(*engine, 16, 16);
        for (int n = 0; n < 16; ++n)
            generator.nextSample();
        for (size_t p = 0; p < 12; ++p)
        {
            const double driftCents = 6.0 * (double) s.drift * generator.driftSmooth[p];
            // The offsets add up in cents before a single exponential. Leaving drift aside, master
            // 4 gets -30 + 20 + 1200 = 1190 cents and the others 1220. The settings are widened
            // from their float values on purpose: 0.2f differs from 0.2 by about 3e-9, which would
            // already shift the result by more than the 1e-13 relative tolerance.
            const double cents = driftCents + 50.0 * (double) s.temper[p] + 100.0 * (double) s.tune + 1200.0 * s.octave;
            const double expected = 440.0 * std::pow(2.0, cents / 1200.0 + ((double) p - 33.0) / 12.0) / sr;
            ASSERT_NEAR(engine->masterOscillators().inc[p], expected, 1e-13 * expected)
                << "master " << p << " update " << update;
            // Targets are raw draws with no arithmetic of the test's own in between, so they must
            // match exactly. The assertions abort on the first mismatch, as one lost draw would
            // otherwise report thousands of failures.
            ASSERT_EQ(engine->masterOscillators().driftTarget[p], generator.driftTarget[p]);
            widestDrift = std::max(widestDrift, std::abs(driftCents));
        }
    }
    // About 28 redraws are due in 4 s over twelve masters; the glide then moves them audibly.
    EXPECT_GT(generator.redraws, 12);
    // The limits sit well to either side of the expected 28, which is roughly one redraw per
    // master every 1.7 s.
    EXPECT_LT(generator.redraws, 50);
    EXPECT_GT(widestDrift, 0.5);
}

// Reads the phases straight after prepare, before any render can advance them. A draw added ahead
// of the seeding, or a different order of masters, would change these values.
TEST(OscillatorSeeding, PhasesComeFromTheEnginesGeneratorInPitchClassOrder)
{
    Engine engine;
    engine.prepare(48000.0);
    std::uint32_t x = 22222;
    for (int p = 0; p < MasterOscillators::count; ++p)
    {
        // Unsigned arithmetic wraps modulo 2^32, which the sequence depends on. The top 24 bits
        // divided by 2^24 give a phase in [0, 1): the first draw is 3643240405, its top bits
        // 14231407, and the phase about 0.8483.
        x = x * 1664525u + 1013904223u;
        EXPECT_EQ(engine.masterOscillators().phase[(size_t) p], (double) (x >> 8) / 16777216.0);
    }
}

// ---- raw divider waveforms ----

// Samples one master cycle of a key's raw waveform at a negligible increment (no smoothing of
// the steps) and offset from the exact transitions.
std::vector<double> sweep(int wave, int octave, int stages, double width = 0.5, int points = 1 << 16)
{
    std::vector<double> out;
    // Divider edges lie on multiples of 1/128 or coarser, which are whole sample indices at 65536
    // points. The 0.37 keeps each sample at least 5.6e-6 from an edge, far outside the reach of a
    // 1e-10 increment's smoothing.
    for (int i = 0; i < points; ++i)
        out.push_back(rawKeyWaveform(wave, (i + 0.37) / points, 1e-10, octave, stages, width));
    return out;
}

// The expected counts follow 6 - octave + grain, so the coarse grain at octave 3 is left with 6 -
// 3 - 1 = 2 stages.
TEST(DividerWaveforms, StageCountFollowsOctaveAndGrain)
{
    const int fine = 1, standard = 0, coarse = -1;
    EXPECT_EQ(dividerStages(0, standard), 6);
    EXPECT_EQ(dividerStages(3, standard), 3);
    EXPECT_EQ(dividerStages(0, fine), 7);
    EXPECT_EQ(dividerStages(3, fine), 4);
    EXPECT_EQ(dividerStages(0, coarse), 5);
    EXPECT_EQ(dividerStages(3, coarse), 2);
}

// A sawtooth of n stages has 2^n levels and a triangle half as many. The sawtooth's fall counts as
// a step too: 4 levels make 3 rises and 1 drop.
TEST(DividerWaveforms, StaircasesHaveTheirNumberOfSteps)
{
    struct Case
    {
        const char* name;
        int wave, octave, grain;
        int levels, stepsPerKeyCycle;
    };
    const Case cases[] {
        { "Coarse sawtooth, octave 3", waveSawtooth, 3, -1, 4, 4 },
        { "Fine sawtooth, octave 0", waveSawtooth, 0, +1, 128, 128 },
        { "Standard sawtooth, octave 1", waveSawtooth, 1, 0, 32, 32 },
        // A triangle of L levels climbs L - 1 steps and falls as many.
        { "Standard triangle, octave 0", waveTriangle, 0, 0, 32, 62 },
        { "Coarse triangle, octave 3", waveTriangle, 3, -1, 2, 2 },
    };
    for (const auto& c : cases)
    {
        const int stages = dividerStages(c.octave, c.grain);
        const auto x = sweep(c.wave, c.octave, stages);
        std::set<long long> levels;
        int steps = 0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            // Rounding to 1e-9 merges samples of one plateau that differ only by floating-point
            // noise, which would otherwise count as separate levels.
            levels.insert(std::llround(x[i] * 1e9));
            // Cyclic: the wrap from the last sample to the first may be a step too.
            if (std::abs(x[i] - x[(i + x.size() - 1) % x.size()]) > 1e-9)
                ++steps;
        }
        // One master cycle holds 2^octave key cycles.
        const int keyCycles = 1 << c.octave;
        EXPECT_EQ((int) levels.size(), c.levels) << c.name;
        // The coarse sawtooth at octave 3 must show 4 * 8 = 32 steps over the sweep.
        EXPECT_EQ(steps, c.stepsPerKeyCycle * keyCycles) << c.name;
        const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
        EXPECT_NEAR(*lo, -*hi, 1e-12) << c.name << " is centred";
    }
}

TEST(DividerWaveforms, SawtoothRisesAndTriangleSpansFullScale)
{
    const auto saw = sweep(waveSawtooth, 0, 6);
    // At octave 0 the sweep holds a single key cycle, so the sawtooth's drop falls between the
    // last sample and the first and never appears inside the loop.
    for (size_t i = 1; i < saw.size(); ++i)
        EXPECT_GE(saw[i], saw[i - 1]) << "at " << i;
    const auto tri = sweep(waveTriangle, 0, 6);
    EXPECT_NEAR(*std::min_element(tri.begin(), tri.end()), -1.0, 1e-12);
    EXPECT_NEAR(*std::max_element(tri.begin(), tri.end()), 1.0, 1e-12);
}

TEST(DividerWaveforms, BandLimitedTriangleKeepsItsPeaksAcrossTheKeysOwnEdges)
{
    // Around phase 0 and one half every stage flips at once and the triangle sits at -1 / +1:
    // band-limiting must not notch it there.
    const double inc = 110.0 / 48000.0;
    for (double edge : { 0.0, 0.5 })
        for (int i = -40; i <= 40; ++i)
        {
            // Scans two increments to either side of the edge. With 6 stages the flat peak reaches
            // 1/64 = 0.0156 each way, while two increments are only 0.0046, so no neighbouring
            // step can disturb the value. Adding 1.0 keeps the argument of frac positive just
            // below phase 0.
            const double phase = frac(edge + i * 0.05 * inc + 1.0);
            const double expected = edge == 0.0 ? -1.0 : 1.0;
            ASSERT_NEAR(rawKeyWaveform(waveTriangle, phase, inc, 0, 6, 0.5), expected, 1e-12) << "phase " << phase;
        }
}

TEST(DividerWaveforms, PulseShapesAndGains)
{
    const auto square = sweep(waveSquare, 1, 5);
    const auto pulse25 = sweep(wavePulse25, 1, 5);
    const auto pulse12 = sweep(wavePulse12, 1, 5);
    // Measures the share of samples above zero and the highest value. The sweep covers two whole
    // key cycles at octave 1, so the share equals the duty cycle of one.
    auto dutyAndPeak = [](const std::vector<double>& x)
    {
        const double peak = *std::max_element(x.begin(), x.end());
        const auto high = std::count_if(x.begin(), x.end(), [&](double v) { return v > 0.0; });
        return std::pair<double, double> { (double) high / (double) x.size(), peak };
    };
    EXPECT_NEAR(dutyAndPeak(square).first, 0.5, 1e-3);
    EXPECT_DOUBLE_EQ(dutyAndPeak(square).second, 0.75);
    EXPECT_NEAR(dutyAndPeak(pulse25).first, 0.25, 1e-3);
    EXPECT_DOUBLE_EQ(dutyAndPeak(pulse25).second, 0.8);
    EXPECT_NEAR(dutyAndPeak(pulse12).first, 0.125, 1e-3);
    EXPECT_DOUBLE_EQ(dutyAndPeak(pulse12).second, 0.85);
}

// The two waves may differ only in gain, 0.8 against 0.75, so the square is rescaled before
// comparing. This needs a width of exactly one half, as any other would move the falling edge.
TEST(DividerWaveforms, PwmAtHalfWidthIsTheSquareAtGainPointEight)
{
    for (int octave = 0; octave < 4; ++octave)
    {
        const int stages = dividerStages(octave, 0);
        const double width = pwmWidth(0.5, stages);
        EXPECT_EQ(width, 0.5);
        // A realistic increment, so the band-limiting corrections are part of the comparison.
        for (int i = 0; i < 5000; ++i)
        {
            const double phase = (i + 0.5) / 5000.0;
            const double pwm = rawKeyWaveform(wavePwm, phase, 0.004, octave, stages, width);
            const double sq = rawKeyWaveform(waveSquare, phase, 0.004, octave, stages, width);
            ASSERT_NEAR(pwm, sq / 0.75 * 0.8, 1e-12) << "octave " << octave << " phase " << phase;
        }
    }
}

TEST(DividerWaveforms, PwmWidthIsQuantisedToTheDividerAndKeptOffTheEdges)
{
    struct Case
    {
        double width;
        int stages;
        double expected;
    };
    const Case cases[] {
        { 0.0, 6, 1.0 / 64 },    { 1.0, 6, 63.0 / 64 }, { -0.4, 3, 1.0 / 8 },
        { 1.4, 2, 0.75 },        { 0.3, 3, 0.25 }, // 2.4 eighths round to 2
        { 0.3125, 3, 0.375 },                      // 2.5 eighths round away from zero
        { 0.26, 7, 33.0 / 128 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(pwmWidth(c.width, c.stages), c.expected) << c.width << " at " << c.stages << " stages";
}

// Checks the same limit from the panel setting to the audio: a width of exactly 0 or 1 would be a
// constant level with nothing to hear.
TEST(DividerWaveforms, PwmNeverFallsSilentAtTheWidthExtremes)
{
    for (float pw : { 0.0f, 1.0f })
    {
        auto engine = makeEngine();
        engine->settings.wave = wavePwm;
        engine->settings.pw = pw;
        engine->settings.fc = 1.0f;
        engine->keyOn(40);
        const auto out = render(*engine, 4800);
        EXPECT_GT(rms(out.left, 2400), 0.02) << "pw " << pw;
    }
}

// Aliasing of one waveform: the power outside the harmonics of a fundamental chosen so no alias
// lands on a harmonic, relative to the fundamental's power, in dB.
double aliasLevelDb(int wave, double f0, double incrementScale)
{
    const int n = 48000; // one second: f0 is a whole, prime number of cycles
    const double inc = f0 / n;
    std::vector<double> x((size_t) n);
    double phase = 0.0;
    for (auto& v : x)
    {
        // The phase advances by the true increment while the waveform is told the scaled one. The
        // scale thus changes only the width of the edge corrections, not the pitch.
        v = rawKeyWaveform(wave, phase, inc * incrementScale, 0, 6, 0.5);
        phase += inc;
        if (phase >= 1.0)
            phase -= 1.0;
    }
    // Pulses with unequal halves have a constant offset. It is no harmonic, so left in place it
    // would be counted as aliasing.
    double mean = 0.0;
    for (double v : x)
        mean += v / n;
    double total = 0.0;
    for (auto& v : x)
    {
        v -= mean;
        total += v * v;
    }
    double harmonics = 0.0, fundamental = 0.0;
    for (int h = 1; h * f0 < n / 2; ++h)
    {
        // Goertzel: the power of one exactly periodic component.
        const double c = 2.0 * std::cos(twoPi * h * f0 / n);
        double s1 = 0.0, s2 = 0.0;
        for (double v : x)
        {
            const double s0 = v + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // Scaled to match the sum of squares in total: a sine of amplitude A gives n * A * A / 2
        // in both, so the two can be subtracted.
        const double power = 2.0 * (s1 * s1 + s2 * s2 - c * s1 * s2) / n;
        harmonics += power;
        if (h == 1)
            fundamental = power;
    }
    return 10.0 * std::log10((total - harmonics) / fundamental);
}

TEST(DividerWaveforms, BandLimitingKeepsAliasesFarBelowTheFundamental)
{
    // Neither frequency divides 48000, so folded harmonics miss the series. Harmonic 114 of 211
    // Hz, at 24054 Hz, folds to 23946 Hz, between harmonic 113 at 23843 Hz and 24054 Hz.
    for (int wave : { waveSawtooth, waveTriangle, waveSquare, wavePulse25, wavePulse12 })
        for (double f0 : { 211.0, 1009.0 })
        {
            // The same waveform with its corrections squeezed to nothing is the naive one.
            const double naive = aliasLevelDb(wave, f0, 1e-9);
            const double limited = aliasLevelDb(wave, f0, 1.0);
            EXPECT_LT(limited, -25.0) << "wave " << wave << " at " << f0 << " Hz";
            // The second bound shows that the corrections do the work, as a waveform with weak
            // upper harmonics could meet the first one without them.
            EXPECT_LT(limited, naive - 10.0) << "wave " << wave << " at " << f0 << " Hz, naive " << naive;
        }
}

} // namespace
} // namespace zt::test

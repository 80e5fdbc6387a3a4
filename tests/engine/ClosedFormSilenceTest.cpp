// A silent engine advances its masters, drift and generators in closed form. A note played after
// 1, 10 and 60 seconds of it must be the note the stepped engine plays: every master's pitch
// within 0.01 cent and the note's level within 0.01 dB (in fact the increments differ by rounding
// in the smoothed drift, and the waveform by rounding in the phases).

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

namespace zt::test
{
namespace
{

struct AfterSilence
{
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    Stereo note;
};

// The default sound (drift and ensemble on): a chord, its release into silence, `silence`
// seconds of nothing in host-sized blocks, then one note held for half a second.
AfterSilence noteAfter(double silence, bool closedForm)
{
    AfterSilence run;
    Engine& e = *run.engine;
    e.setClosedFormSilence(closedForm);
    e.prepare(48000.0);
    for (int key : { 12, 16, 19 })
        e.keyOn(key);
    render(e, secondsToSamples(e, 0.5));
    for (int key : { 12, 16, 19 })
        e.keyOff(key);
    render(e, secondsToSamples(e, 1.5 + silence));
    e.keyOn(24);
    run.note = render(e, secondsToSamples(e, 0.5));
    return run;
}

double rms(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += (double) v * v;
    return std::sqrt(sum / (double) x.size());
}

// A jump lands on the state the draws themselves reach, for the counts an idle engine skips (up to
// a sub-rate interval) and far beyond, from states other than the seed.
TEST(ClosedFormSilence, GeneratorSkipLandsWhereTheDrawsWould)
{
    for (std::uint32_t start : { 22222u, 0u, 0xffffffffu, 0x9e3779b9u })
        for (std::uint32_t draws : { 0u, 1u, 2u, 3u, 15u, 16u, 17u, 1000u, 65537u })
        {
            Random drawn, skipped;
            drawn.state = skipped.state = start;
            for (std::uint32_t n = 0; n < draws; ++n)
                drawn.uniform();
            skipped.skip(draws);
            EXPECT_EQ(skipped.state, drawn.state) << start << " after " << draws;
        }
}

TEST(ClosedFormSilence, NoteAfterSilenceMatchesThePlainSteps)
{
    for (double silence : { 1.0, 10.0, 60.0 })
    {
        const AfterSilence closed = noteAfter(silence, true);
        const AfterSilence stepped = noteAfter(silence, false);
        // The release did end in silence, so the closed form had the seconds to act.
        ASSERT_GT(rms(stepped.note.left), 1e-3) << silence << " s";

        const auto& mc = closed.engine->masterOscillators();
        const auto& ms = stepped.engine->masterOscillators();
        for (size_t p = 0; p < (size_t) MasterOscillators::count; ++p)
            EXPECT_LT(std::abs(1200.0 * std::log2(mc.incEff[p] / ms.incEff[p])), 0.01) << silence << " s, master " << p;
        for (auto channel : { &Stereo::left, &Stereo::right })
        {
            const double dB = 20.0 * std::log10(rms(closed.note.*channel) / rms(stepped.note.*channel));
            EXPECT_LT(std::abs(dB), 0.01) << silence << " s";
        }
        double worst = 0.0;
        for (size_t i = 0; i < stepped.note.left.size(); ++i)
            worst = std::max(worst, std::abs((double) closed.note.left[i] - stepped.note.left[i]));
        EXPECT_LT(worst, 1e-6) << silence << " s";
        RecordProperty("worstAfter" + std::to_string((int) silence) + "s", (std::ostringstream {} << worst).str());
    }
}

// Tune, temperament and drift turned while nothing sounds, in odd-sized blocks: the closed form
// takes the new pitch at its next update, so the note after is the stepped one (its increments
// within rounding of the smoothed drift).
TEST(ClosedFormSilence, KnobsTurnedInSilenceTakeTheirPitch)
{
    Stereo notes[2];
    std::unique_ptr<Engine> runs[2];
    std::array<double, 3> gliding[2];
    for (int closed : { 0, 1 })
    {
        runs[closed] = std::make_unique<Engine>();
        Engine& e = *runs[closed];
        e.setClosedFormSilence(closed == 1);
        e.prepare(44100.0);
        e.keyOn(30);
        render(e, 4000, 333);
        e.keyOff(30);
        render(e, secondsToSamples(e, 2.0), 333);
        e.settings.tune = 0.4f;
        e.settings.temper[3] = -0.6f;
        e.settings.drift = 1.0f;
        e.settings.r2f = 0.2f; // from a resonator glide at rest
        render(e, secondsToSamples(e, 0.05), 333);
        for (int i = 0; i < 3; ++i)
            gliding[closed][(size_t) i] = e.commonSection().resonatorFrequency(i);
        render(e, secondsToSamples(e, 1.0), 333);
        e.settings.octave = -1;
        render(e, 1000, 333);
        e.keyOn(27);
        notes[closed] = render(e, 8000, 333);
    }
    EXPECT_EQ(gliding[0], gliding[1]);
    EXPECT_NE(gliding[0][1], runs[0]->commonSection().resonatorFrequency(1)) << "still gliding";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runs[0]->commonSection().resonatorFrequency(i), runs[1]->commonSection().resonatorFrequency(i));
    const auto& a = runs[0]->masterOscillators();
    const auto& b = runs[1]->masterOscillators();
    for (size_t p = 0; p < (size_t) MasterOscillators::count; ++p)
        EXPECT_LT(std::abs(b.inc[p] / a.inc[p] - 1.0), 1e-13) << "master " << p;
    double worst = 0.0;
    for (size_t i = 0; i < notes[0].left.size(); ++i)
        worst = std::max(worst, std::abs((double) notes[0].left[i] - notes[1].left[i]));
    EXPECT_GT(rms(notes[0].left), 1e-3);
    EXPECT_LT(worst, 1e-6);
}

// The closed form acts only where nothing would hear the samples it does not step: a slot that
// reads the noise, or an idle GEG's cycle under auto-repeat, keeps the stepped engine's bits.
TEST(ClosedFormSilence, StandsAsideWhereTheSilenceIsHeard)
{
    const auto patch = [](EngineSettings& s, int which)
    {
        if (which == 0)
            s.rm1s = srcNoise; // the resonators glide on the noise
        else
        {
            s.gegAuto = true;
            s.rm1s = srcGeg;
            s.rm1a = 0.5f;
        }
    };
    for (int which : { 0, 1 })
    {
        std::unique_ptr<Engine> runs[2];
        for (int closed : { 0, 1 })
        {
            runs[closed] = std::make_unique<Engine>();
            patch(runs[closed]->settings, which);
            runs[closed]->setClosedFormSilence(closed == 1);
            runs[closed]->prepare(48000.0);
            runs[closed]->keyOn(20);
            runs[closed]->keyOff(20);
            render(*runs[closed], secondsToSamples(*runs[closed], 3.0));
        }
        const auto& a = runs[0]->masterOscillators();
        const auto& b = runs[1]->masterOscillators();
        EXPECT_TRUE(std::equal(a.phase.begin(), a.phase.end(), b.phase.begin())) << "case " << which;
        EXPECT_EQ(runs[0]->commonSection().resonatorFrequency(0), runs[1]->commonSection().resonatorFrequency(0))
            << "case " << which;
    }
}

} // namespace
} // namespace zt::test

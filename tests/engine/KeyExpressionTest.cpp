// Per-key expression: one key's own cutoff, EG intensity and level, on top of the panel.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using namespace zt;
using zt::test::makeEngine;
using zt::test::render;

constexpr int shifted = 0, other = 7; // C2 and G2

// Two keys held, the envelope sweep off so the cutoff is the knob's alone; at 96 kHz, so that
// the top of the cutoff knob stays below the guard against the Nyquist frequency.
std::unique_ptr<Engine> heldChord(float fc = 0.5f)
{
    auto engine = makeEngine(96000.0);
    engine->settings.fc = fc;
    engine->settings.egInt = 0.0f;
    engine->keyOn(shifted);
    engine->keyOn(other);
    render(*engine, 2400);
    return engine;
}

double octavesBetween(double hz, double reference)
{
    return std::log2(hz / reference);
}

TEST(KeyExpression, MovesOneKeysCutoffThroughTheKnobsLawAndClamp)
{
    struct Case
    {
        const char* what;
        float fc, prsCut;
        double cutoff, pressure, expectedOctaves;
    };
    const Case cases[] = {
        { "a cutoff shift, in knob units", 0.5f, 0.0f, 0.2, 0.0, 9.5 * 0.2 },
        { "clamped at the knob's top", 0.9f, 0.0f, 0.5, 0.0, 9.5 * 0.1 },
        { "clamped at the knob's bottom", 0.1f, 0.0f, -0.5, 0.0, -9.5 * 0.1 },
        { "full pressure at half depth: two octaves", 0.5f, 0.5f, 0.0, 1.0, 2.0 },
        { "pressure with no depth does nothing", 0.5f, 0.0f, 0.0, 1.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto plain = heldChord(c.fc);
        auto engine = heldChord(c.fc);
        engine->settings.prsCut = c.prsCut;
        engine->expression.cutoff[shifted] = c.cutoff;
        engine->expression.pressure[shifted] = c.pressure;
        engine->expression.touch(shifted);
        render(*engine, 9600); // 100 ms: twenty times the glide
        render(*plain, 9600);
        EXPECT_NEAR(octavesBetween(engine->keyCutoffHz(shifted), plain->keyCutoffHz(shifted)), c.expectedOctaves, 1e-3);
        EXPECT_DOUBLE_EQ(engine->keyCutoffHz(other), plain->keyCutoffHz(other));
    }
}

TEST(KeyExpression, EgIntensityShiftIsClampedLikeTheKnob)
{
    auto plain = heldChord(), engine = heldChord();
    for (auto* e : { plain.get(), engine.get() })
        e->settings.egInt = 0.8f;
    engine->expression.egInt[shifted] = 0.7; // 1.5, held at 1
    engine->expression.touch(shifted);
    render(*engine, 4800);
    render(*plain, 4800);
    // EG intensity 1 against 0.8 opens the key by 5 x 0.2 octaves per unit of envelope level.
    EXPECT_NEAR(octavesBetween(engine->keyCutoffHz(shifted), plain->keyCutoffHz(shifted)),
                5.0 * 0.2 * engine->envLevel[shifted], 2e-3);
    EXPECT_DOUBLE_EQ(engine->keyCutoffHz(other), plain->keyCutoffHz(other));
}

TEST(KeyExpression, GlidesToItsTargetInsteadOfJumping)
{
    auto plain = heldChord(), engine = heldChord();
    engine->expression.cutoff[shifted] = 0.4;
    engine->expression.touch(shifted);
    const double target = 9.5 * 0.4;
    render(*engine, 16);
    render(*plain, 16);
    const double afterOneStep = octavesBetween(engine->keyCutoffHz(shifted), plain->keyCutoffHz(shifted));
    EXPECT_GT(afterOneStep, 0.0);
    EXPECT_LT(afterOneStep, 0.3 * target) << "no jump a zipper could be heard in";
    render(*engine, 9600); // 100 ms: twenty times the glide
    render(*plain, 9600);
    EXPECT_NEAR(octavesBetween(engine->keyCutoffHz(shifted), plain->keyCutoffHz(shifted)), target, 1e-3);
}

TEST(KeyExpression, LevelScalesOneKeysOutput)
{
    // One key sounding, so the key mix is that key's output.
    const auto single = [](float vca1)
    {
        auto engine = makeEngine();
        engine->settings.vca1 = vca1;
        engine->keyOn(shifted);
        render(*engine, 2400);
        return engine;
    };
    struct Case
    {
        const char* what;
        float vca1;
        double vcaShift, volume, gain;
    };
    const Case cases[] = {
        { "VCA level halved", 1.0f, -0.5, 1.0, 0.5 },
        { "VCA level clamped at the knob's top", 1.0f, 0.5, 1.0, 1.0 },
        { "volume expression", 1.0f, 0.0, 0.25, 0.25 },
        { "both", 1.0f, -0.5, 2.0, 1.0 },
        { "raised from a quarter", 0.25f, 0.5, 1.0, 3.0 },
        // The key bus runs before the VCA: from a closed VCA the ratio is bounded, not infinite.
        { "raised from a closed VCA", 0.0f, 1.0, 1.0, 100.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto plain = single(c.vca1), engine = single(c.vca1);
        engine->expression.vcaShift[shifted] = c.vcaShift;
        engine->expression.volume[shifted] = c.volume;
        engine->expression.touch(shifted);
        render(*engine, 4800);
        render(*plain, 4800);
        ASSERT_NE(plain->lastKeyMix(), 0.0);
        EXPECT_NEAR(engine->lastKeyMix() / plain->lastKeyMix(), c.gain, 1e-6);
    }
}

TEST(KeyExpression, EndsWithItsVoice)
{
    auto engine = heldChord();
    engine->expression.cutoff[shifted] = 0.3;
    engine->expression.volume[shifted] = 0.5;
    engine->expression.touch(shifted);
    render(*engine, 2400);
    engine->keyOff(shifted);
    render(*engine, 48000); // the release of 0.5 ends well within a second
    ASSERT_EQ(engine->envStage[shifted], Engine::envIdle);
    EXPECT_EQ((engine->expression.live >> shifted) & 1u, 0u);
    EXPECT_EQ(engine->expression.cutoff[shifted], 0.0);
    EXPECT_EQ(engine->expression.volume[shifted], 1.0);

    // Struck again, the key plays as the panel says.
    auto plain = heldChord();
    engine->keyOn(shifted);
    plain->keyOff(shifted);
    render(*plain, 48000);
    plain->keyOn(shifted);
    render(*engine, 2400);
    render(*plain, 2400);
    EXPECT_DOUBLE_EQ(engine->keyCutoffHz(shifted), plain->keyCutoffHz(shifted));
}

TEST(KeyExpression, AKeyBackAtNeutralCostsNothingAgain)
{
    auto engine = heldChord();
    engine->expression.cutoff[shifted] = 0.2;
    engine->expression.touch(shifted);
    render(*engine, 2400);
    engine->expression.cutoff[shifted] = 0.0;
    render(*engine, 9600);
    EXPECT_EQ(engine->expression.live, 0u) << "a neutral key costs nothing again";
}

} // namespace

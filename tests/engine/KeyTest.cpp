/*
 * Checks what one key does from strike to silence: envelope stages and times, gates and hold
 * together with the GEG that all keys share, the cutoff law and its update rhythm, and the balance
 * between keyboard halves. A test builds its own engine, sets the panel, strikes keys and renders,
 * then reads the engine's state directly. Stages read right after a key call, before any render,
 * show what that call changed by itself; levels and cutoffs need rendered samples to move. No
 * engine is shared between tests, so no state carries over from one to the next.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace zt::test
{
namespace
{

// ---- envelopes ----

TEST(KeyEnvelope, AttackDecayAndReleaseTakeTheirKnobTimes)
{
    struct Case
    {
        const char* name;
        float atk, dec, rel;
        double attackSeconds, releaseSeconds; // release: time to fall by 95 %
    };
    // Both times follow 0.002 s x 5000^knob: knob 0 gives 2 ms, 0.5 gives about 141 ms, 0.2 about
    // 11 ms and 1 gives 10 s.
    const Case cases[] {
        { "shortest", 0.0f, 0.0f, 0.0f, 0.002, 0.002 },
        { "middle", 0.5f, 0.5f, 0.5f, 0.002 * std::sqrt(5000.0), 0.002 * std::sqrt(5000.0) },
        { "longest attack", 1.0f, 0.0f, 0.2f, 10.0, 0.002 * std::pow(5000.0, 0.2) },
    };
    for (const auto& c : cases)
    {
        auto engine = makeEngine();
        auto& s = engine->settings;
        s.atk = c.atk;
        s.dec = c.dec;
        s.rel = c.rel;
        // With full sustain the decay has nowhere to fall, so the release below starts from
        // exactly 1 and a level of 0.05 marks the 95 % fall.
        s.sus = 1.0f;
        engine->keyOn(5);
        // The end of the attack is seen as the switch to decay. The 11 s limit leaves room for the
        // longest attack of 10 s.
        const int attack = renderUntil(
            *engine, [&] { return engine->envStage[5] == Engine::envDecay; }, secondsToSamples(*engine, 11.0));
        // Two samples of slack cover rounding to whole samples, which dominates at 2 ms; the
        // relative part takes over for long times.
        EXPECT_NEAR(attack, c.attackSeconds * engine->sampleRate, 2.0 + 0.001 * c.attackSeconds * engine->sampleRate)
            << c.name;
        EXPECT_EQ(engine->envLevel[5], 1.0) << c.name;

        engine->keyOff(5);
        // No sample has been rendered since the key-off, so the call itself must change the stage.
        EXPECT_EQ(engine->envStage[5], Engine::envRelease) << c.name;
        const int fall = renderUntil(
            *engine, [&] { return engine->envLevel[5] <= 0.05; }, secondsToSamples(*engine, 11.0));
        EXPECT_NEAR(fall, c.releaseSeconds * engine->sampleRate, 2.0 + 0.005 * c.releaseSeconds * engine->sampleRate)
            << c.name;
        // The release ends in silence and frees the key.
        renderUntil(
            *engine, [&] { return engine->envStage[5] == Engine::envIdle; }, secondsToSamples(*engine, 5.0));
        EXPECT_EQ(engine->envStage[5], Engine::envIdle) << c.name;
        EXPECT_EQ(engine->envLevel[5], 0.0) << c.name;
    }
}

TEST(KeyEnvelope, DecayFallsToTheSustainLevel)
{
    auto engine = makeEngine();
    engine->settings.atk = 0.0f;
    engine->settings.dec = 0.2f;
    engine->settings.sus = 0.4f;
    engine->keyOn(30);
    render(*engine, secondsToSamples(*engine, 1.0));
    // A key resting at its sustain level still reports envDecay; code that looks for sounding keys
    // must not expect a separate sustain stage.
    EXPECT_EQ(engine->envStage[30], Engine::envDecay);
    EXPECT_NEAR(engine->envLevel[30], 0.4, 1e-6);
}

TEST(KeyEnvelope, ReleaseFromTheAttackStartsAtTheCurrentLevel)
{
    auto engine = makeEngine();
    engine->settings.atk = 0.8f; // about 1.7 s
    engine->keyOn(12);
    render(*engine, secondsToSamples(*engine, 0.2));
    const double reached = engine->envLevel[12];
    ASSERT_GT(reached, 0.05);
    // The bounds keep the attack clearly under way: far enough from 0 and from 1 that a release
    // starting at either end would be noticed below.
    ASSERT_LT(reached, 0.5);

    engine->keyOff(12);
    EXPECT_EQ(engine->envStage[12], Engine::envRelease);
    // Starting from the level at key-off means the first rendered sample must already lie below
    // it; a jump up to full level would fail at once, and a jump down to silence fails the final
    // check.
    double previous = reached;
    for (int i = 0; i < 200; ++i)
    {
        render(*engine, 1);
        ASSERT_LT(engine->envLevel[12], previous);
        previous = engine->envLevel[12];
    }
    EXPECT_GT(previous, 0.5 * reached) << "the release continues from where the attack was";
}

// A level near zero must not free the key while its gate is on. Only the key-off starts the
// release, and since the level is then already tiny, a single sample is enough to reach idle.
TEST(KeyEnvelope, ZeroSustainKeepsTheKeyInDecayUntilReleased)
{
    auto engine = makeEngine();
    engine->settings.atk = 0.0f;
    engine->settings.dec = 0.0f;
    engine->settings.sus = 0.0f;
    engine->keyOn(40);
    render(*engine, secondsToSamples(*engine, 1.0));
    EXPECT_EQ(engine->envStage[40], Engine::envDecay);
    EXPECT_LT(engine->envLevel[40], 1e-6);
    engine->keyOff(40);
    EXPECT_EQ(engine->envStage[40], Engine::envRelease);
    render(*engine, 1);
    EXPECT_EQ(engine->envStage[40], Engine::envIdle);
}

TEST(KeyEnvelope, ReStrikeAttacksFromTheCurrentLevelAndKeepsTheFilter)
{
    auto engine = makeEngine();
    engine->settings.atk = 0.0f;
    engine->keyOn(20);
    render(*engine, secondsToSamples(*engine, 0.1));
    engine->keyOff(20);
    render(*engine, secondsToSamples(*engine, 0.05));
    const double level = engine->envLevel[20];
    ASSERT_GT(level, 0.1);
    // A level well inside 0 to 1 tells a continued attack from one restarted at either end.
    ASSERT_LT(level, 0.8);
    // Held as a separate object, so the state from before the strike survives for comparison.
    // Clearing it on a key that still sounds would make the output jump; only a strike from idle
    // clears it, as KeyOnOfAnIdleKeyClearsItsFilter checks.
    const KeyFilter before = engine->keyFilter(20);

    engine->keyOn(20);
    EXPECT_EQ(engine->envStage[20], Engine::envAttack);
    EXPECT_EQ(engine->envLevel[20], level);
    EXPECT_EQ(engine->keyFilter(20).s1, before.s1);
    EXPECT_EQ(engine->keyFilter(20).s2, before.s2);
    EXPECT_EQ(engine->keyFilter(20).s3, before.s3);
    render(*engine, 1);
    EXPECT_GT(engine->envLevel[20], level);
}

TEST(KeyEnvelope, DisplayCopyFollowsEveryRender)
{
    auto engine = makeEngine();
    engine->keyOn(3);
    engine->keyOn(44);
    // One sample, an odd length and a large block: the copy must be refreshed at the end of a
    // render whatever its length, even off the 16-sample coefficient grid.
    for (int block : { 1, 37, 512 })
    {
        render(*engine, block, block);
        for (int k = 0; k < Engine::numKeys; ++k)
            EXPECT_EQ(engine->envLevelOut[(size_t) k].load(), (float) engine->envLevel[(size_t) k]);
    }
    // Without a sounding key the comparisons above would pass on zeros alone.
    EXPECT_GT(engine->envLevelOut[3].load(), 0.0f);
}

// ---- key events ----

TEST(KeyEvents, GatesStagesHoldAndReleases)
{
    // Nothing is rendered in this test, so every stage seen here was set by the key calls
    // themselves, and key 47 stays in its attack until releaseAll.
    auto engine = makeEngine();
    engine->keyOn(0);
    engine->keyOn(47);
    EXPECT_TRUE(engine->anyGate());
    EXPECT_EQ(engine->envStage[0], Engine::envAttack);
    EXPECT_EQ(engine->gegStage, Engine::gegDelay);

    // Hold: a key-off only drops the gate.
    engine->settings.hold = true;
    engine->keyOff(0);
    EXPECT_EQ(engine->gate[0], 0);
    EXPECT_EQ(engine->envStage[0], Engine::envAttack);

    // Hold let go: the key without a gate releases, the held one keeps sounding.
    engine->settings.hold = false;
    // Key 0 lost its gate under hold and is let go here; key 47 still has its gate and is passed
    // over.
    engine->releaseUnheldKeys();
    EXPECT_EQ(engine->envStage[0], Engine::envRelease);
    EXPECT_EQ(engine->envStage[47], Engine::envAttack);
    EXPECT_EQ(engine->gegStage, Engine::gegDelay) << "a key still held keeps the GEG going";

    // Without hold, a key-off while another key is held leaves the GEG alone too.
    engine->keyOn(20);
    // Key 47 still has its gate, so anyGate stays true and the GEG is not released.
    engine->keyOff(20);
    EXPECT_EQ(engine->envStage[20], Engine::envRelease);
    EXPECT_EQ(engine->gegStage, Engine::gegDelay);

    // Releasing everything also ends the GEG's delay.
    engine->releaseAll();
    EXPECT_FALSE(engine->anyGate());
    EXPECT_EQ(engine->envStage[47], Engine::envRelease);
    EXPECT_EQ(engine->gegStage, Engine::gegRelease);
}

TEST(KeyEvents, ReleaseAllOverridesHoldAndAKeyOnRestartsTheGegFromItsLevel)
{
    auto engine = makeEngine();
    engine->settings.hold = true;
    engine->settings.atk = 0.0f;
    engine->settings.gegA = 0.0f;
    engine->settings.gegR = 0.6f;
    engine->keyOn(9);
    engine->keyOn(33);
    render(*engine, 480);
    engine->keyOff(9);
    engine->keyOff(33);
    ASSERT_EQ(engine->envStage[9], Engine::envDecay) << "hold keeps a released key sounding";
    ASSERT_EQ(engine->gegStage, Engine::gegSustain);

    // Releasing everything does not ask the hold; the GEG, already in sustain, falls once no
    // gate and no hold keeps it (hold is let go here).
    engine->releaseAll();
    // Hold is still on at this point, which shows that releaseAll ignores it for the keys.
    EXPECT_EQ(engine->envStage[9], Engine::envRelease);
    EXPECT_EQ(engine->envStage[33], Engine::envRelease);
    engine->settings.hold = false;
    // The GEG leaves its sustain during rendering, not in releaseAll, so samples must run before
    // its stage is read.
    render(*engine, 2400);
    ASSERT_EQ(engine->gegStage, Engine::gegRelease);
    const double falling = engine->gegLevel;
    ASSERT_GT(falling, 0.1);
    // Strictly between silence and full level, so that the equality after the next key-on can tell
    // a kept level from one reset to 0 or 1.
    ASSERT_LT(falling, 0.99);

    // A new key-on sends the GEG back through its delay without resetting its level.
    engine->keyOn(12);
    EXPECT_EQ(engine->gegStage, Engine::gegDelay);
    EXPECT_EQ(engine->gegTimer, 0.0);
    EXPECT_EQ(engine->gegLevel, falling);
}

TEST(KeyEvents, KeyOnOfAnIdleKeyClearsItsFilter)
{
    auto engine = makeEngine();
    engine->settings.rel = 0.0f;
    engine->keyOn(10);
    render(*engine, 2000);
    engine->keyOff(10);
    render(*engine, 2000);
    ASSERT_EQ(engine->envStage[10], Engine::envIdle);
    // Going idle leaves the old filter state in place; the clearing belongs to the next key-on.
    // Were the state already zero here, the checks below would prove nothing.
    ASSERT_NE(engine->keyFilter(10).s2, 0.0);
    engine->keyOn(10);
    EXPECT_EQ(engine->keyFilter(10).s1, 0.0);
    EXPECT_EQ(engine->keyFilter(10).s2, 0.0);
    EXPECT_EQ(engine->keyFilter(10).s3, 0.0);
}

TEST(KeyEvents, PrepareSilencesSoundingKeys)
{
    auto engine = makeEngine();
    engine->keyOn(7);
    engine->keyOn(31);
    render(*engine, 4800);
    // Called with both gates on and both envelopes running, the state in which leftover levels or
    // filter memory would be heard at the new rate.
    engine->prepare(44100.0);
    EXPECT_FALSE(engine->anyGate());
    for (int k = 0; k < Engine::numKeys; ++k)
    {
        EXPECT_EQ(engine->envStage[(size_t) k], Engine::envIdle);
        EXPECT_EQ(engine->envLevel[(size_t) k], 0.0);
        EXPECT_EQ(engine->keyFilter(k).s1, 0.0);
    }
    EXPECT_EQ(engine->gegStage, Engine::gegIdle);
    EXPECT_EQ(engine->gegLevel, 0.0);
    const auto out = render(*engine, 4410);
    EXPECT_LT(rms(out.left, 441), 1e-6);
}

// ---- filter ----

// Cutoff of one key after the first coefficient update, with the envelope sweep off.
double cutoffOf(int key, const std::function<void(EngineSettings&)>& set, double sampleRate = 48000.0)
{
    auto engine = makeEngine(sampleRate);
    engine->settings.egInt = 0.0f;
    set(engine->settings);
    engine->keyOn(key);
    // Sixteen samples span one coefficient update, so the cutoff read next already reflects the
    // settings.
    render(*engine, 16);
    return engine->keyCutoffHz(key);
}

TEST(KeyFilterCutoff, FollowsKnobKeyboardBalanceAndClamps)
{
    struct Case
    {
        const char* name;
        int key;
        std::function<void(EngineSettings&)> set;
        double expectedHz;
    };
    const auto fc0 = [](EngineSettings& s) { s.fc = 0.0f; };
    // Unclamped, the cutoff is 30 Hz x 2^(9.5 x fc + octave), plus balance and modulation in
    // octaves. The octave is the key divided by 12, rounded down: key 35 is still in octave 2 (120
    // Hz), key 36 is in octave 3 (240 Hz).
    const Case cases[] {
        { "fc 0, octave 0", 0, fc0, 30.0 },
        { "fc 0, octave 1", 12, fc0, 60.0 },
        { "fc 0, octave 2", 35, fc0, 120.0 },
        { "fc 0, octave 3", 36, fc0, 240.0 },
        { "fc 0.5", 0, [](EngineSettings& s) { s.fc = 0.5f; }, 30.0 * std::exp2(4.75) },
        { "fbal +1 opens the upper half", 24,
          [](EngineSettings& s)
          {
              // Key 24 starts at 120 Hz, and full balance lifts it by one octave to 240 Hz.
              s.fc = 0.0f;
              s.fbal = 1.0f;
          },
          240.0 },
        { "fbal +1 closes the lower half", 12,
          [](EngineSettings& s)
          {
              // The same setting lowers key 12 by an octave, from 60 to 30 Hz.
              s.fc = 0.0f;
              s.fbal = 1.0f;
          },
          30.0 },
        { "fbal -1 closes the upper half", 47,
          [](EngineSettings& s)
          {
              // With the sign turned, key 47 drops from 240 to 120 Hz.
              s.fc = 0.0f;
              s.fbal = -1.0f;
          },
          120.0 },
        { "a cutoff slot moves by 4 octaves", 12,
          [](EngineSettings& s)
          {
              // The knob gives 9.5 x 0.2 = 1.9 octaves; the slot adds 4 x 0.5 x wheel 1 = 2 more,
              // above the 60 Hz of key 12.
              s.fc = 0.2f;
              s.cm1s = srcWheel;
              s.cm1a = 0.5f;
              s.wheel = 1.0f;
          },
          60.0 * std::exp2(1.9 + 2.0) },
        { "below 20 Hz is held at 20 Hz", 0,
          [](EngineSettings& s)
          {
              // Four octaves below 30 Hz would be about 1.9 Hz, so the lower clamp decides.
              s.fc = 0.0f;
              s.cm2s = srcWheel;
              s.cm2a = -1.0f;
              s.wheel = 1.0f;
          },
          20.0 },
        { "above 0.45 of the rate is held there", 47, [](EngineSettings& s) { s.fc = 1.0f; }, 0.45 * 48000.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(cutoffOf(c.key, c.set), c.expectedHz, 1e-6 * c.expectedHz) << c.name;
    // The upper clamp follows the sample rate: 21.6 kHz at 48 kHz, 43.2 kHz here. Unclamped, key
    // 47 would ask for about 174 kHz.
    EXPECT_NEAR(cutoffOf(
                    47, [](EngineSettings& s) { s.fc = 1.0f; }, 96000.0),
                0.45 * 96000.0, 1e-3);
}

TEST(KeyFilterCutoff, EnvelopeSweepsTheCutoffByUpToFiveOctaves)
{
    auto engine = makeEngine();
    auto& s = engine->settings;
    s.fc = 0.1f;
    s.atk = 0.0f;
    s.sus = 1.0f;
    // Intensity counts in units of five octaves, so 0.6 at full level gives 3; fc 0.1 adds 0.95,
    // which puts key 2 near 464 Hz.
    s.egInt = 0.6f;
    engine->keyOn(2);
    render(*engine, 480);
    // Full level: 3 octaves up; the coefficients lag the level by at most one update.
    EXPECT_NEAR(engine->keyCutoffHz(2), 30.0 * std::exp2(0.95 + 3.0), 1e-6 * 500.0);
    s.egInt = -1.0f;
    // Sixteen samples are sure to include one refresh, wherever the last block ended, so the new
    // intensity is in effect.
    render(*engine, 16);
    EXPECT_NEAR(engine->keyCutoffHz(2), 20.0, 1e-9) << "-5 octaves from 58 Hz is below the clamp";
}

TEST(KeyFilterCutoff, CoefficientsRefreshEverySixteenSamples)
{
    // While the envelope sweeps the cutoff, the key's coefficients move only every 16th sample,
    // starting with the very first sample rendered.
    auto engine = makeEngine();
    engine->settings.egInt = 1.0f;
    // An attack of about 11 ms outlasts the 160 samples, so the level, and with it the cutoff,
    // differs at each refresh.
    engine->settings.atk = 0.2f;
    engine->keyOn(13);
    std::vector<int> changes;
    // No cutoff is negative, so sample 0 counts as a change; with 16, 32 and so on up to 144 that
    // makes ten.
    double previous = -1.0;
    for (int n = 0; n < 160; ++n)
    {
        render(*engine, 1);
        const double hz = engine->keyCutoffHz(13);
        if (hz != previous)
            changes.push_back(n);
        previous = hz;
    }
    ASSERT_EQ(changes.size(), 10u);
    for (size_t i = 0; i < changes.size(); ++i)
        EXPECT_EQ(changes[i], 16 * (int) i);
}

TEST(KeyFilterSound, LowerCutoffDarkensAndPeakOneStaysBounded)
{
    // A closed filter passes far less of a sawtooth than an open one.
    auto level = [](float fc, float peak, int wave)
    {
        auto engine = makeEngine();
        engine->settings.fc = fc;
        engine->settings.peak = peak;
        engine->settings.wave = wave;
        engine->settings.egInt = 0.0f;
        engine->keyOn(0);
        double widest = 0.0;
        std::vector<float> left(512), right(512);
        std::vector<float> all;
        for (int block = 0; block < 40; ++block)
        {
            engine->render(left.data(), right.data(), 512);
            // Reads the mix once per block, at its last sample, so this samples the peak rather
            // than tracking it.
            widest = std::max(widest, std::abs(engine->lastKeyMix()));
            const auto& f = engine->keyFilter(0);
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // this lambda returns a level.
            EXPECT_TRUE(std::isfinite(f.s1) && std::isfinite(f.s2) && std::isfinite(f.s3));
            all.insert(all.end(), left.begin(), left.end());
        }
        EXPECT_LE(widest, 0.2 * 1.5) << "key mix of one key at peak " << peak;
        return rms(all, 4800);
    };
    EXPECT_LT(level(0.0f, 0.1f, waveSawtooth), 0.25 * level(0.6f, 0.1f, waveSawtooth));
    // Eighteen runs at full peak; the finiteness and bound checks inside the lambda do the main
    // work, and a level above zero shows that the filter still passes sound.
    for (int wave = 0; wave < 6; ++wave)
        for (float fc : { 0.0f, 0.5f, 1.0f })
            EXPECT_GT(level(fc, 1.0f, wave), 0.0) << "wave " << wave;
}

TEST(KeyboardBalance, FullBalanceSilencesOneHalf)
{
    struct Case
    {
        float kbal;
        int key;
        bool silent;
    };
    // Positive balance fades keys 0 to 23, negative balance keys 24 to 47; 23 and 24 pin the
    // split, and at 0 both ends sound.
    const Case cases[] {
        { 1.0f, 0, true },   { 1.0f, 23, true },   { 1.0f, 24, false }, { -1.0f, 47, true },
        { -1.0f, 24, true }, { -1.0f, 23, false }, { 0.0f, 0, false },  { 0.0f, 47, false },
    };
    for (const auto& c : cases)
    {
        auto engine = makeEngine();
        engine->settings.kbal = c.kbal;
        engine->keyOn(c.key);
        const auto out = render(*engine, 4800);
        if (c.silent)
            EXPECT_EQ(rms(out.left), 0.0) << "kbal " << c.kbal << " key " << c.key;
        else
            EXPECT_GT(rms(out.left, 2400), 0.01) << "kbal " << c.kbal << " key " << c.key;
    }

    // Half balance halves the faded side and leaves the other at full level.
    auto a = makeEngine(), lower = makeEngine(), upper = makeEngine();
    a->settings.kbal = 0.5f;
    a->keyOn(5);
    a->keyOn(29);
    lower->keyOn(5);
    upper->keyOn(29);
    // Equal lengths matter: the mixes are compared at one instant, so all three engines must have
    // run the same number of samples. Key 5 lies in the faded half and counts 0.5, key 29 counts
    // in full.
    render(*a, 1000);
    render(*lower, 1000);
    render(*upper, 1000);
    EXPECT_NEAR(a->lastKeyMix(), 0.5 * lower->lastKeyMix() + upper->lastKeyMix(), 1e-12);
}

} // namespace
} // namespace zt::test

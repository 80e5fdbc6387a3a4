// The whole instrument's output (engine and effect chain, driven the way the processor drives
// them) over a set of patches, sample rates and block sizes, hashed bit for bit. The recorded
// hashes lock the sound: work on speed must leave every one of them unchanged.
//
// The one allowed difference is the silence rule: a stage whose input and state stayed below
// -160 dB for as long as its memory reaches is zeroed and skipped. With that switched off the
// hashes must match exactly; with it on, the output may differ only far below anything audible.
//
// Each script plays, leaves a long silence, then plays again, so whatever runs while nothing
// sounds (the masters, the modulation generators, the random generator's draws) is checked by
// the notes that follow it.

#include "engine/Engine.h"
#include "fx/EffectChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zt::test
{
namespace
{

struct KeyEvent
{
    double seconds;
    int key;
    bool on;
};

struct HashCase
{
    const char* name;
    double sampleRate;
    int blockSize;
    std::function<void(EngineSettings&, FxSettings&)> patch;
    std::vector<KeyEvent> script;
    double seconds;
    std::uint64_t expected;
    // Effect switches flipped at this time, for the stages' fades (negative: never).
    double fxToggleSeconds = -1.0;
};

// A chord, a silence long enough for every tail to die away, then a different chord.
std::vector<KeyEvent> playSilencePlay()
{
    std::vector<KeyEvent> s;
    for (int key : { 0, 7, 16, 24, 31, 40, 47 })
        s.push_back({ 0.01, key, true });
    for (int key : { 0, 7, 16, 24, 31, 40, 47 })
        s.push_back({ 0.6, key, false });
    for (int key : { 3, 12, 22, 29, 38 })
        s.push_back({ 7.0, key, true });
    for (int key : { 3, 12, 22, 29, 38 })
        s.push_back({ 7.4, key, false });
    return s;
}

// Every key at once, released together, and struck again after a pause.
std::vector<KeyEvent> fullChordTwice()
{
    std::vector<KeyEvent> s;
    for (double start : { 0.0, 3.0 })
    {
        for (int key = 0; key < Engine::numKeys; ++key)
            s.push_back({ start + 0.0003 * key, key, true });
        for (int key = 0; key < Engine::numKeys; ++key)
            s.push_back({ start + 1.0, key, false });
    }
    return s;
}

void defaults(EngineSettings&, FxSettings&) {}

void allEffects(EngineSettings& e, FxSettings& f)
{
    e.revMix = 0.3f;
    e.warm = 0.5f;
    f.eqOn = f.cmpOn = f.dlyOn = f.revOn = true;
    f.eqBass = 6.0f;
    f.eqTreb = -3.0f;
    f.eqLmG = 4.0f;
    f.eqHmG = -5.0f;
    f.cmpAmt = 0.6f;
    f.dlySync = false;
    f.dlyTime = 0.23f;
    f.dlyFlut = 0.6f;
}

void budget(EngineSettings& e, FxSettings&)
{
    e.dividerOffset = 1;
    e.revMix = 0.3f;
    e.warm = 0.5f;
}

// Every modulation slot busy, resonators up, a fast GEG cycling on its own.
void modulated(EngineSettings& e, FxSettings& f)
{
    e.wave = waveTriangle;
    e.drift = 1.0f;
    e.temper = { 0.1f, -0.2f, 0.0f, 0.3f, 0.0f, -0.1f, 0.0f, 0.2f, 0.0f, -0.3f, 0.0f, 0.05f };
    e.pm1s = srcMg2;
    e.pm1a = 0.2f;
    e.pm2s = srcSampleHold;
    e.pm2a = 0.1f;
    e.cm1s = srcNoise;
    e.cm1a = 0.3f;
    e.cm2s = srcGeg;
    e.cm2a = 0.4f;
    e.rm1s = srcMg1Tri;
    e.rm1a = 0.5f;
    e.rm2s = srcMg2;
    e.rm2a = -0.3f;
    e.r1l = 0.8f;
    e.r2l = 0.5f;
    e.r3l = 0.3f;
    e.amD = 0.5f;
    e.amSrc = srcMg1Square;
    e.v1s = srcGeg;
    e.v1a = 0.7f;
    e.gegAuto = true;
    e.gegA = 0.1f;
    e.gegR = 0.2f;
    e.shSrc = 1;
    e.mg2d = 0.3f;
    e.ensSt = true;
    e.peak = 0.9f;
    f.revOn = true;
}

void pulseWidth(EngineSettings& e, FxSettings& f)
{
    e.wave = wavePwm;
    e.pwms = srcMg1Tri;
    e.pwma = 0.8f;
    e.dividerOffset = -1;
    e.octave = 1;
    e.fbal = 0.5f;
    e.kbal = -0.3f;
    e.ensOn = false;
    e.revMix = 0.6f;
    e.revSize = 1.0f;
    f.dlyOn = true;
    f.dlyRegen = 0.8f;
}

void squareCoarse(EngineSettings& e, FxSettings& f)
{
    e.wave = waveSquare;
    e.octave = -1;
    e.egInt = -0.5f;
    e.atk = 0.0f;
    e.rel = 0.2f;
    f.cmpOn = true;
    f.eqOn = true;
}

void pulses(EngineSettings& e, FxSettings&)
{
    e.wave = wavePulse25;
    e.tune = 0.3f;
    e.fc = 0.2f;
    e.peak = 1.0f;
}

void narrowPulses(EngineSettings& e, FxSettings& f)
{
    e.wave = wavePulse12;
    e.hold = true;
    f.revOn = true;
    f.revBig = 0.4f;
}

struct Rendered
{
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a offset basis
    std::vector<float> left, right;              // the engine's output, before the effect chain
    std::vector<float> chained;                  // both channels after the chain, interleaved

    void add(float x)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
};

// Blocks as the processor runs them: the engine in slices between key events, then the chain
// over the whole block.
// `closedForm`: a silent engine advances its running state in closed form (only where stages are
// skipped, as silence is found only then).
// `anchored`: the masters' increments by a quartic from their last exponentials.
Rendered play(const HashCase& c, bool skipSilence, bool wideLanes = true, bool fastSines = false,
              bool chunkedCommon = true, bool closedForm = false, bool anchored = false)
{
    auto engine = std::make_unique<Engine>();
    auto chain = std::make_unique<EffectChain>();
    engine->setAnchoredIncrements(anchored);
    engine->setSilenceSkipping(skipSilence);
    engine->setChunkedCommon(chunkedCommon);
    engine->setClosedFormSilence(closedForm);
    engine->setWideLanes(wideLanes);
    engine->setFastSines(fastSines);
    chain->setSilenceSkipping(skipSilence);
    FxSettings fx;
    c.patch(engine->settings, fx);
    engine->prepare(c.sampleRate);
    chain->prepare(c.sampleRate);

    const auto at = [&](double seconds) { return (long) std::lround(seconds * c.sampleRate); };
    const long total = at(c.seconds);
    const long toggle = c.fxToggleSeconds >= 0.0 ? at(c.fxToggleSeconds) : -1;
    std::vector<float> left((size_t) c.blockSize), right((size_t) c.blockSize);
    Rendered out;
    out.left.reserve((size_t) total);
    out.right.reserve((size_t) total);
    out.chained.reserve(2 * (size_t) total);
    size_t next = 0;

    for (long start = 0; start < total; start += c.blockSize)
    {
        const int count = (int) std::min<long>(c.blockSize, total - start);
        if (toggle >= start && toggle < start + count)
            for (const auto& stage : fxStages)
                fx.*stage.onSwitch = !(fx.*stage.onSwitch);

        int rendered = 0;
        while (next < c.script.size() && at(c.script[next].seconds) < start + count)
        {
            const int position = (int) std::max<long>(0, at(c.script[next].seconds) - start);
            if (position > rendered)
            {
                engine->render(left.data() + rendered, right.data() + rendered, position - rendered);
                rendered = position;
            }
            if (c.script[next].on)
                engine->keyOn(c.script[next].key);
            else
                engine->keyOff(c.script[next].key);
            ++next;
        }
        if (rendered < count)
            engine->render(left.data() + rendered, right.data() + rendered, count - rendered);
        out.left.insert(out.left.end(), left.begin(), left.begin() + count);
        out.right.insert(out.right.end(), right.begin(), right.begin() + count);
        chain->process(left.data(), right.data(), count, fx);

        for (int i = 0; i < count; ++i)
        {
            out.add(left[(size_t) i]);
            out.add(right[(size_t) i]);
            out.chained.push_back(left[(size_t) i]);
            out.chained.push_back(right[(size_t) i]);
        }
    }
    return out;
}

std::vector<HashCase> hashCases()
{
    return {
        { "default 48k/512", 48000.0, 512, defaults, playSilencePlay(), 8.5, 0x64957f9fdf25a9a7ull },
        { "default 44.1k/1", 44100.0, 1, defaults, playSilencePlay(), 8.5, 0xdfab4b3ad8803a0full },
        { "all effects 48k/512", 48000.0, 512, allEffects, playSilencePlay(), 8.5, 0x8bf97b9d6d6c2f6eull },
        { "all effects 96k/333", 96000.0, 333, allEffects, playSilencePlay(), 8.5, 0x6e00146ac32db1b5ull },
        { "budget 48k/64", 48000.0, 64, budget, fullChordTwice(), 5.0, 0x1140f458b370c74dull },
        { "budget 96k/4096", 96000.0, 4096, budget, fullChordTwice(), 5.0, 0x58b85432c6749e1dull },
        { "modulated 48k/100", 48000.0, 100, modulated, playSilencePlay(), 8.5, 0x3f71a0cbccdfe08aull, 3.0 },
        { "pwm 44.1k/512", 44100.0, 512, pulseWidth, playSilencePlay(), 8.5, 0x360605982470698cull },
        { "square coarse 96k/256", 96000.0, 256, squareCoarse, fullChordTwice(), 5.0, 0xea464be133cc43bcull, 2.0 },
        { "pulse 25 48k/512", 48000.0, 512, pulses, playSilencePlay(), 8.5, 0x386de9a7ccb5726full },
        { "pulse 12.5 held 48k/512", 48000.0, 512, narrowPulses, playSilencePlay(), 8.5, 0x728e3aff137ad6ebull },
    };
}

// Both vector widths (the wide one where the processor has it), the ensemble's sines from libm
// and by polynomial (which the test below bounds; here it also keeps every recorded hash).
TEST(OutputHash, EveryCaseRendersTheRecordedBits)
{
    for (bool fastSines : { false, true })
        for (bool wide : { false, true })
            for (const auto& c : hashCases())
            {
                const auto out = play(c, false, wide, fastSines);
                EXPECT_EQ(out.hash, c.expected)
                    << c.name << (wide ? ", wide lanes" : "") << (fastSines ? ", polynomial sines" : "") << ": 0x"
                    << std::hex << out.hash << "ull";
            }
}

// Skipping silent stages moves no sample of the engine by more than -120 dB, and only where it
// acted: the music before the first silence is untouched, engine and chain alike. (After a skip
// the chain may differ by more: the tape delay's flutter follows the signal's energy, so the
// smallest difference in what it was fed moves its heads by a hair and, now and then, a write
// lands on the neighbouring tape position.)
TEST(OutputHash, SkippingSilenceChangesNothingAudible)
{
    for (const auto& c : hashCases())
    {
        const auto full = play(c, false);
        const auto skipping = play(c, true);
        double worst = 0.0;
        size_t first = full.left.size();
        for (size_t i = 0; i < full.left.size(); ++i)
        {
            const double d = std::max(std::abs((double) full.left[i] - skipping.left[i]),
                                      std::abs((double) full.right[i] - skipping.right[i]));
            if (d > 0.0)
                first = std::min(first, i);
            worst = std::max(worst, d);
        }
        EXPECT_LT(worst, 1e-6) << c.name;
        EXPECT_GT((double) first / c.sampleRate, 0.6) << c.name << ": a difference while the first notes sound";

        const auto firstChained = std::mismatch(full.chained.begin(), full.chained.end(), skipping.chained.begin());
        const double chainedAt = (double) (firstChained.first - full.chained.begin()) / 2.0 / c.sampleRate;
        EXPECT_GT(chainedAt, 0.6) << c.name << ": the chain's output differs while the first notes sound";
    }
}

// The common section once a sample instead of in chunks: the recorded bits again, with silent
// stages skipped too (where the chunks must stop at the very sample the engine falls silent).
TEST(OutputHash, PerSampleCommonSectionGivesTheChunksBits)
{
    for (bool skipSilence : { false, true })
        for (const auto& c : hashCases())
        {
            const auto chunked = play(c, skipSilence, true, true, true);
            const auto perSample = play(c, skipSilence, true, true, false);
            EXPECT_EQ(chunked.hash, perSample.hash) << c.name << (skipSilence ? ", skipping silence" : "");
            if (!skipSilence)
            {
                EXPECT_EQ(perSample.hash, c.expected) << c.name;
            }
        }
}

// The ensemble's polynomial sines (what the instrument runs) against the plain libm ones: no
// sample of the engine moves by as much as -120 dB.
TEST(OutputHash, FastSinesChangeNothingAudible)
{
    for (const auto& c : hashCases())
    {
        const auto plain = play(c, false, true, false);
        const auto fast = play(c, false, true, true);
        double worst = 0.0;
        for (size_t i = 0; i < plain.left.size(); ++i)
            worst = std::max({ worst, std::abs((double) plain.left[i] - fast.left[i]),
                               std::abs((double) plain.right[i] - fast.right[i]) });
        EXPECT_LT(worst, 1e-6) << c.name;
    }
}

// Closed-form silence (what the instrument runs) against the stepped silence, both skipping
// silent stages: the notes after each silence, and the tails before, move by less than -120 dB
// in every case. (The recorded hashes are of the plain path, which never goes silent, so they
// stay as they are.)
TEST(OutputHash, ClosedFormSilenceChangesNothingAudible)
{
    double worstOfAll = 0.0;
    for (const auto& c : hashCases())
    {
        const auto stepped = play(c, true, true, false, true, false);
        const auto closed = play(c, true, true, false, true, true);
        double worst = 0.0;
        for (size_t i = 0; i < stepped.left.size(); ++i)
            worst = std::max({ worst, std::abs((double) stepped.left[i] - closed.left[i]),
                               std::abs((double) stepped.right[i] - closed.right[i]) });
        EXPECT_LT(worst, 1e-6) << c.name;
        worstOfAll = std::max(worstOfAll, worst);
    }
    RecordProperty("worstDifference", (std::ostringstream {} << worstOfAll).str());
}

// The masters' increments anchored to their last exponentials (what the instrument runs) against
// an exponential at every update: no sample of the engine moves by as much as -120 dB.
TEST(OutputHash, AnchoredIncrementsChangeNothingAudible)
{
    double worstOfAll = 0.0;
    int changed = 0;
    for (const auto& c : hashCases())
    {
        const auto plain = play(c, false);
        const auto anchored = play(c, false, true, false, true, false, true);
        double worst = 0.0;
        for (size_t i = 0; i < plain.left.size(); ++i)
            worst = std::max({ worst, std::abs((double) plain.left[i] - anchored.left[i]),
                               std::abs((double) plain.right[i] - anchored.right[i]) });
        EXPECT_LT(worst, 1e-6) << c.name;
        changed += plain.hash != anchored.hash ? 1 : 0;
        worstOfAll = std::max(worstOfAll, worst);
    }
    // Where the masters drift the anchors act (a case without drift never needs an exponential).
    EXPECT_GE(changed, 3);
    RecordProperty("worstDifference", (std::ostringstream {} << worstOfAll).str());
    RecordProperty("casesChanged", changed);
}

} // namespace
} // namespace zt::test

/*
 * Defines the patches and key scripts of the recorded renders, plays a case through the engine and
 * the effect chain, and measures how far two renders lie apart. A case's patch fills the engine's
 * and the effects' settings, and its script is then played block by block. The engine's output is
 * stored first; the chain then works on the same buffers in place, and its result is what gets
 * hashed. Every patch value, event time, block size and duration feeds into that hash, so changing
 * one calls for a new recorded value.
 */
#include "OutputHashCases.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace zt::test
{
namespace
{

// A chord, a silence long enough for every tail to die away, then a different chord.
std::vector<KeyEvent> playSilencePlay()
{
    // Events must be listed in order of time, because play walks the script with a single cursor
    // and would sound an earlier event late if it stood behind a later one. The 6.4 s between
    // release and second chord is the silence.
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
        // The onsets are 0.3 ms apart, 14.4 samples at 48 kHz, so keys start at different samples
        // and cut the blocks into many short slices. The releases all share one instant.
        for (int key = 0; key < Engine::numKeys; ++key)
            s.push_back({ start + 0.0003 * key, key, true });
        for (int key = 0; key < Engine::numKeys; ++key)
            s.push_back({ start + 1.0, key, false });
    }
    return s;
}

// Leaves both structs as constructed, so these cases also depend on the settings' default values.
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
    // The case using this patch also flips the effect switches at 3 s, within the script's
    // silence. The reverb, switched on here, is then switched off.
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
    // The only patch here that turns ensOn off, so its render does not rest on the ensemble's
    // output.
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
    // Played with an effect toggle at 2 s, between the release of the first full chord at 1 s and
    // the second strike at 3 s.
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

} // namespace

// Blocks as the processor runs them: the engine in slices between key events, then the chain
// over the whole block.
// `closedForm`: a silent engine advances its running state in closed form (only where stages are
// skipped, as silence is found only then).
// `anchored`: the masters' increments by a quartic from their last exponentials.
Rendered play(const HashCase& c, bool skipSilence, bool wideLanes, bool fastSines, bool chunkedCommon, bool closedForm,
              bool anchored, const std::function<void(Engine&)>& configure)
{
    auto engine = std::make_unique<Engine>();
    auto chain = std::make_unique<EffectChain>();
    engine->setAnchoredIncrements(anchored);
    engine->setSilenceSkipping(skipSilence);
    engine->setChunkedCommon(chunkedCommon);
    engine->setClosedFormSilence(closedForm);
    engine->setWideLanes(wideLanes);
    engine->setFastSines(fastSines);
    engine->setFoldedKeyFilters(false); // the hashes are of the plain key filter
    engine->setBlockTone(false);        // the hashes are of the plain tone stage
    engine->setAnchoredSweeps(false);   // the recorded bits are the plain sweeps' and low-passes'
    engine->setDirectLowPasses(false);
    chain->setSilenceSkipping(skipSilence);
    // Runs after the fixed switches so that a caller can override them, as the test of all fast
    // paths together does with the four turned off just above.
    if (configure)
        configure(*engine);
    FxSettings fx;
    // The patch is applied before prepare, so the engine is prepared with the case's settings
    // already in place. The effect settings stay local and are handed to the chain with every
    // block.
    c.patch(engine->settings, fx);
    engine->prepare(c.sampleRate);
    chain->prepare(c.sampleRate);

    // Rounds to the nearest sample, so the same script fits every rate: 0.01 s is sample 441 at
    // 44.1 kHz and 960 at 96 kHz.
    const auto at = [&](double seconds) { return (long) std::lround(seconds * c.sampleRate); };
    const long total = at(c.seconds);
    // With -1 the range test below never succeeds, since start is never negative.
    const long toggle = c.fxToggleSeconds >= 0.0 ? at(c.fxToggleSeconds) : -1;
    std::vector<float> left((size_t) c.blockSize), right((size_t) c.blockSize);
    Rendered out;
    out.left.reserve((size_t) total);
    out.right.reserve((size_t) total);
    out.chained.reserve(2 * (size_t) total);
    size_t next = 0;

    for (long start = 0; start < total; start += c.blockSize)
    {
        // The last block may be shorter: 8.5 s at 48 kHz is 408000 samples, or 796 blocks of 512
        // and one of 448.
        const int count = (int) std::min<long>(c.blockSize, total - start);
        // The chain takes one set of switches per block, so a toggle applies from the first sample
        // of the block that contains it.
        if (toggle >= start && toggle < start + count)
            for (const auto& stage : fxStages)
                fx.*stage.onSwitch = !(fx.*stage.onSwitch);

        int rendered = 0;
        // Renders up to each event and then applies it, so keys change at their exact sample
        // whatever the block size. With blocks of 512 at 48 kHz the first chord falls on sample
        // 480: one slice of 480 is rendered, seven keys go down with nothing rendered between
        // them, and the remaining 32 samples follow.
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
        // The copy has to come before chain->process, which overwrites both buffers.
        out.left.insert(out.left.end(), left.begin(), left.begin() + count);
        out.right.insert(out.right.end(), right.begin(), right.begin() + count);
        chain->process(left.data(), right.data(), count, fx);

        for (int i = 0; i < count; ++i)
        {
            // Only the chain's output enters the hash, left before right. The order matters,
            // because each byte is mixed into the result of those before it.
            out.add(left[(size_t) i]);
            out.add(right[(size_t) i]);
            out.chained.push_back(left[(size_t) i]);
            out.chained.push_back(right[(size_t) i]);
        }
    }
    return out;
}

// The durations fit the scripts: 8.5 s and 5 s each leave about a second after the last release
// for the tails. The block sizes run from 1, where every event starts a block, to 4096, where one
// block can hold many events.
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

// Widens to double before subtracting, so the float samples' difference is not rounded to float.
// The comparison ends with the shorter render, and an empty one gives 0.
double largestDifference(const Rendered& a, const Rendered& b)
{
    double worst = 0.0;
    for (size_t i = 0; i < a.left.size() && i < b.left.size(); ++i)
        worst =
            std::max({ worst, std::abs((double) a.left[i] - b.left[i]), std::abs((double) a.right[i] - b.right[i]) });
    return worst;
}

} // namespace zt::test

#include "fx/Equaliser.h"

namespace zt
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// Centre-frequency gain (dB) of one mid band measured at gain positions 0.05, 0.10 ... 1.00.
constexpr std::array<float, 20> midBandGainAtPosition { -14.42f, -8.87f, -5.85f, -3.88f, -2.5f,  -1.51f, -0.82f,
                                                        -0.35f,  -0.09f, 0.0f,   0.34f,  1.29f,  2.67f,  4.3f,
                                                        6.03f,   8.73f,  11.49f, 14.19f, 16.75f, 19.16f };

// The three band-pass stages of a mid band split its resonance like a sixth-order Butterworth.
constexpr std::array<double, 3> midStageResonance { 1.93185165, 0.70710678, 0.51763809 };

// Low-pass of the tone control, the same for every record of one kind.
Biquad lowPass(double normalisedFrequency, double resonance) noexcept
{
    const double k = std::tan(pi * normalisedFrequency);
    const double norm = 1.0 / (1.0 + k / resonance + k * k);
    Biquad b {};
    b.a0 = k * k * norm;
    b.a1 = 2.0 * b.a0;
    b.a2 = b.a0;
    b.b1 = 2.0 * (k * k - 1.0) * norm;
    b.b2 = (1.0 - k / resonance + k * k) * norm;
    return b;
}

void setCoefficients(Biquad& target, const Biquad& from) noexcept
{
    target.a0 = from.a0;
    target.a1 = from.a1;
    target.a2 = from.a2;
    target.b1 = from.b1;
    target.b2 = from.b2;
}
} // namespace

float Equaliser::midGainPosition(float gainDb) noexcept
{
    const auto& table = midBandGainAtPosition;
    const float x = std::clamp(gainDb, table.front(), table.back());
    if (std::fabs(x) < 0.01f)
        return 0.5f;

    for (size_t i = 0; i + 1 < table.size(); ++i)
        if (table[i] <= x && x <= table[i + 1])
            return 0.05f * (float) (i + 1) + 0.05f * (x - table[i]) / (table[i + 1] - table[i]);

    return 0.5f; // unreachable: x lies within the table after the clamp
}

void Equaliser::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    reset();
}

void Equaliser::reset() noexcept
{
    toneLeft = {};
    toneRight = {};
    flip = false;
    toneNoise = { 2502281u, 7012871u };
    highMid = {};
    lowMid = {};
    midNoise = { 3301987u, 9120443u };
    fresh = true;
    designed = false;
}

void Equaliser::beginBlock(const FxSettings& settings) noexcept
{
    const double bassDb = (double) tonePosition(settings.eqBass) * 48.0 - 24.0;
    const double trebleDb = (double) tonePosition(settings.eqTreb) * 48.0 - 24.0;
    const double lowMidControl = settings.eqLmF, highMidControl = settings.eqHmF;
    const double lowMidFrequency =
        std::max(0.00001, (lowMidControl * lowMidControl * lowMidControl * 2200.0 + 20.0) / sampleRate);
    const double highMidFrequency =
        std::max(0.0001, (highMidControl * highMidControl * highMidControl * 6400.0 + 600.0) / sampleRate);

    const std::array<double, 6> targets { bassDb,           trebleDb,
                                          highMidFrequency, midGainPosition(settings.eqHmG),
                                          lowMidFrequency,  midGainPosition(settings.eqLmG) };
    const auto glides = settingsNow.all();
    const int samples = glideSamples(sampleRate);
    for (size_t i = 0; i < glides.size(); ++i)
        glides[i]->follow(targets[i], fresh, samples);
    design();
}

void Equaliser::design() noexcept
{
    // The coefficients follow from the six values alone (at one rate: a new one resets), so a
    // block whose settings stand where they stood keeps them, without its powers and tangents.
    const auto glides = settingsNow.all();
    std::array<double, 6> values;
    for (size_t i = 0; i < glides.size(); ++i)
        values[i] = glides[i]->value();
    if (designed && values == designedFrom)
        return;
    designedFrom = values;
    designed = true;

    const double bassDb = settingsNow.bassDb.value(), trebleDb = settingsNow.trebleDb.value();
    tone.bassGain = std::pow(10.0, bassDb / 20.0);
    tone.trebleGain = std::pow(10.0, trebleDb / 20.0);
    // Boosting the bass lowers its corner, boosting the treble raises its own.
    tone.bassFrequency = std::min(0.45, 8820.0 * std::pow(10.0, -bassDb / 20.0) / sampleRate);
    tone.trebleFrequency = std::min(0.45, 4410.0 * std::pow(10.0, trebleDb / 20.0) / sampleRate);

    const Biquad treble = lowPass(tone.trebleFrequency, 0.4);
    const Biquad bass = lowPass(tone.bassFrequency, 0.2);
    for (auto* sets : { &toneLeft, &toneRight })
        for (auto& set : *sets)
        {
            setCoefficients(set.treble, treble);
            setCoefficients(set.bass, bass);
        }

    highMid.design(settingsNow.highMidFrequency.value(), settingsNow.highMidPosition.value());
    lowMid.design(settingsNow.lowMidFrequency.value(), settingsNow.lowMidPosition.value());
}

void Equaliser::process(double* left, double* right, int count, AlongsideWork* alongside) noexcept
{
    fresh = false;
    if (!gliding())
    {
        processSpan(left, right, count, alongside);
        return;
    }

    // A setting on its way: the coefficients follow it every few samples.
    processInGlideSpans(
        left, right, count, [this](int samples) noexcept { followGlides(samples); },
        [this, alongside](double* l, double* r, int n) noexcept { processSpan(l, r, n, alongside); });
}

void Equaliser::followGlides(int samples) noexcept
{
    for (auto* glide : settingsNow.all())
        glide->advance(samples);
    design();
}

bool Equaliser::gliding() noexcept
{
    auto glides = settingsNow.all();
    return std::any_of(glides.begin(), glides.end(), [](const Glide* g) { return g->gliding(); });
}

void Equaliser::processSpan(double* left, double* right, int count, AlongsideWork* alongside) noexcept
{
    processToneControl(left, right, count);
    processMidBands(left, right, count, alongside);
}

void Equaliser::processToneControl(double* left, double* right, int count) noexcept
{
    // Both channels side by side, one lane each; the two sets share every coefficient.
    const Biquad& treble = toneLeft[0].treble;
    const Biquad& bass = toneLeft[0].bass;
    const StereoLanes trebleA0 = bothLanes(treble.a0), trebleA1 = bothLanes(treble.a1), trebleA2 = bothLanes(treble.a2);
    const StereoLanes trebleB1 = bothLanes(treble.b1), trebleB2 = bothLanes(treble.b2);
    const StereoLanes bassA0 = bothLanes(bass.a0), bassA1 = bothLanes(bass.a1), bassA2 = bothLanes(bass.a2);
    const StereoLanes bassB1 = bothLanes(bass.b1), bassB2 = bothLanes(bass.b2);
    const StereoLanes bassGain = bothLanes(tone.bassGain), trebleGain = bothLanes(tone.trebleGain);

    // The filter memories of one set, both channels.
    struct SetMemories
    {
        StereoLanes trebleS1, trebleS2, bassS1, bassS2;
    };
    auto load = [this](size_t set) noexcept
    {
        const ToneSet& l = toneLeft[set];
        const ToneSet& r = toneRight[set];
        return SetMemories { lanes(l.treble.s1, r.treble.s1), lanes(l.treble.s2, r.treble.s2),
                             lanes(l.bass.s1, r.bass.s1), lanes(l.bass.s2, r.bass.s2) };
    };
    auto store = [this](size_t set, const SetMemories& m) noexcept
    {
        ToneSet& l = toneLeft[set];
        ToneSet& r = toneRight[set];
        l.treble.s1 = m.trebleS1[0], r.treble.s1 = m.trebleS1[1];
        l.treble.s2 = m.trebleS2[0], r.treble.s2 = m.trebleS2[1];
        l.bass.s1 = m.bassS1[0], r.bass.s1 = m.bassS1[1];
        l.bass.s2 = m.bassS2[0], r.bass.s2 = m.bassS2[1];
    };

    NoisePair noise = toneNoise;
    auto shelve = [&](SetMemories& m, double* l, double* r) noexcept
    {
        const StereoLanes x = lanes(noise.guardLeft(*l), noise.guardRight(*r));
        noise.advance();
        const StereoLanes trebleLow = trebleA0 * x + m.trebleS1;
        m.trebleS1 = trebleA1 * x - trebleB1 * trebleLow + m.trebleS2;
        m.trebleS2 = trebleA2 * x - trebleB2 * trebleLow;
        const StereoLanes bassLow = bassA0 * x + m.bassS1;
        m.bassS1 = bassA1 * x - bassB1 * bassLow + m.bassS2;
        m.bassS2 = bassA2 * x - bassB2 * bassLow;
        const StereoLanes out = bassLow * bassGain + (x - trebleLow) * trebleGain;
        *l = out[0];
        *r = out[1];
    };

    // Named by the order in which the two sets take this chunk's samples; locals, so the
    // memories stay in registers (they cannot alias the sample buffers).
    const size_t firstSet = flip ? 0 : 1, secondSet = 1 - firstSet;
    SetMemories first = load(firstSet), second = load(secondSet);

    int i = 0;
    for (; i + 1 < count; i += 2)
    {
        shelve(first, left + i, right + i);
        shelve(second, left + i + 1, right + i + 1);
    }
    if (i < count)
    {
        shelve(first, left + i, right + i);
        flip = !flip; // an odd count leaves the other set next
    }

    store(firstSet, first);
    store(secondSet, second);
    toneNoise = noise;
}

void Equaliser::MidBand::design(double normalisedFrequency, double gainPosition) noexcept
{
    constexpr float resonanceControl = 0.5f;
    frequency = normalisedFrequency;
    position = gainPosition;
    gain = 2.0 * position - 1.0;
    if (gain > 0.0)
        gain *= 2.0; // boosts reach +2, cuts stop at -1
    inputScale = std::fabs(gain);
    outputScale = gain <= 1.0 ? gain : gain * gain; // strong boosts weigh the output by g twice
    const double r = 1.0 - (double) resonanceControl;
    resonance = r * r + std::sqrt(frequency) + position;

    const double k = std::tan(pi * frequency);
    for (size_t stage = 0; stage < 3; ++stage)
    {
        const double kq = k / (resonance * midStageResonance[stage]);
        const double norm = 1.0 / (kq + 1.0 + k * k);
        a0[stage] = kq * norm;
        b1[stage] = 2.0 * (k * k - 1.0) * norm;
        b2[stage] = (1.0 - kq + k * k) * norm;
    }
}

inline StereoLanes Equaliser::MidBand::runStage(size_t stage, StereoLanes v) noexcept
{
    const StereoLanes one = bothLanes(1.0);
    // The louder the signal on the boosted side, the wider the band opens, by at most half
    // again (maxDrive): a band whose width followed the level without bound would raise its own
    // gain with the level, and hot input (a stage's input is the one before's output) then runs
    // away by tens of decibels.
    const StereoLanes limit = bothLanes(maxDrive);
    const StereoLanes drive = lanesMax(-limit, lanesMin(limit, v * bothLanes(position)));
    const StereoLanes c = lanesMin(one, lanesAbs(bothLanes(a0[stage]) * (one + drive)));
    const StereoLanes y = c * v + s1[stage];
    s1[stage] = s2[stage] - bothLanes(b1[stage]) * y;
    s2[stage] = -c * v - bothLanes(b2[stage]) * y;
    return y;
}

// One band over the chunk, its output added into the running sum (high mid first, starting
// from 0); the last band active adds the sum to the input. A pass per band keeps each band's state
// and coefficients in registers.
// Within one sample the three stages wait on each other, each for the whole of the one before;
// across samples each stage waits only on its own memories. So the stages run skewed: each
// iteration takes stage 0 of one sample, stage 1 of the sample before and stage 2 of the one
// before that, three independent computations side by side. Every stage still sees its samples
// in order, so every value is the same.
template <bool firstBand, bool lastBand>
void Equaliser::addMidBand(MidBand& band, double* left, double* right, int count, AlongsideWork* alongside) noexcept
{
    MidBand local = band;
    NoisePair noise = midNoise;
    const StereoLanes inputScale = bothLanes(local.inputScale), outputScale = bothLanes(local.outputScale);
    // The first band's pass reads the input through the denormal guard and leaves it guarded,
    // for the other band and the sum.
    auto input = [&](size_t i) noexcept
    {
        if (alongside != nullptr)
            alongside->nextSample(0.0, 0.0);
        if constexpr (firstBand)
        {
            left[i] = noise.guardLeft(left[i]);
            right[i] = noise.guardRight(right[i]);
            noise.advance();
        }
        return inputScale * lanes(left[i], right[i]);
    };
    auto finish = [&](size_t i, StereoLanes y) noexcept
    {
        StereoLanes sum = firstBand ? bothLanes(0.0) : bandSum[i];
        sum += outputScale * y;
        if constexpr (lastBand)
        {
            const StereoLanes out = lanes(left[i], right[i]) + 1.0 * sum;
            left[i] = out[0];
            right[i] = out[1];
        }
        else
            bandSum[i] = sum;
    };

    const size_t n = (size_t) count;
    if (n == 0)
        return;
    StereoLanes first = local.runStage(0, input(0)); // stage 0's output, for stage 1
    StereoLanes second = local.runStage(1, first);   // stage 1's output, for stage 2
    if (n > 1)
        first = local.runStage(0, input(1));
    for (size_t i = 2; i < n; ++i)
    {
        finish(i - 2, local.runStage(2, second));
        second = local.runStage(1, first);
        first = local.runStage(0, input(i));
    }
    if (n > 1)
    {
        finish(n - 2, local.runStage(2, second));
        second = local.runStage(1, first);
    }
    finish(n - 1, local.runStage(2, second));
    band = local;
    midNoise = noise;
}

void Equaliser::processMidBands(double* left, double* right, int count, AlongsideWork* alongside) noexcept
{
    // A band whose gain is exactly 0 is skipped; with both skipped the guarded input passes. The
    // first band's pass guards the input as it reads it.
    const bool highOn = highMid.gain != 0.0, lowOn = lowMid.gain != 0.0;
    if (highOn && lowOn)
    {
        addMidBand<true, false>(highMid, left, right, count, alongside);
        addMidBand<false, true>(lowMid, left, right, count, nullptr);
    }
    else if (highOn)
        addMidBand<true, true>(highMid, left, right, count, alongside);
    else if (lowOn)
        addMidBand<true, true>(lowMid, left, right, count, alongside);
    else
    {
        NoisePair noise = midNoise;
        for (int i = 0; i < count; ++i)
        {
            left[i] = noise.guardLeft(left[i]);
            right[i] = noise.guardRight(right[i]);
            noise.advance();
        }
        midNoise = noise;
    }
}

// Silence: the filters ring out well within a fifth of a second, and the output shows it.
int Equaliser::memorySamples() const noexcept
{
    return (int) (0.2 * sampleRate);
}

bool Equaliser::atRest() const noexcept
{
    return true;
}

void Equaliser::silence() noexcept
{
    for (auto* sets : { &toneLeft, &toneRight })
        for (auto& set : *sets)
            set.treble.s1 = set.treble.s2 = set.bass.s1 = set.bass.s2 = 0.0;
    for (auto* band : { &highMid, &lowMid })
    {
        band->s1 = {};
        band->s2 = {};
    }
}

// The noise generators draw on, the A/B sets alternate and the glides move, as if the samples had
// been processed.
void Equaliser::skip(int count) noexcept
{
    fresh = false;
    if (gliding())
        followInGlideSpans(count, [this](int samples) noexcept { followGlides(samples); });
    toneNoise.advance(count);
    midNoise.advance(count);
    if (count % 2 != 0)
        flip = !flip;
}

} // namespace zt

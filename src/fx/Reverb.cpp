#include "fx/Reverb.h"

namespace zt
{

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

// Vibrato speed after a reset: so large that any detune above 0 wraps the phase on the first
// sample and draws a fresh random speed.
constexpr double initialVibratoSpeed = 429496.7295;
constexpr double initialVibratoPhase = 3.0;
} // namespace

void Reverb::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    reset();
}

void Reverb::reset() noexcept
{
    silence();
    vibratoPhase = initialVibratoPhase;
    sinePhase = initialVibratoPhase;
    sineLeft = std::sin (initialVibratoPhase);
    sineRight = std::sin (initialVibratoPhase + pi / 2.0);
    vibratoSpeed = initialVibratoSpeed;
    lineCounter.fill (1);
    lineLength.fill (0);
    vibratoCounter = 1;
    counter = 0;
    noise = { 1234567u, 7654321u };
}

void Reverb::beginBlock (const FxSettings& settings) noexcept
{
    const double replace = settings.revRepl, brightness = settings.revBright;
    const double detune = settings.revDet, bigness = settings.revBig, mix = settings.revMix;

    // The more the network feeds back, the less new input it takes, so the level stays put.
    block.regen = 0.0625 + (1.0 - replace) * 0.0625;
    block.attenuate = (1.0 - 8.0 * block.regen) * 1.333;

    // The filters were voiced at 44.1 kHz; at higher rates the coefficient is divided by the
    // square root of the rate ratio.
    const double brightnessTerm = brightness - 1.0 + 1.00001;
    block.lowPass = brightnessTerm * brightnessTerm / std::sqrt (rateFactor (rate));
    block.drift = detune * detune * detune * 0.001;

    const double size = bigness * 1.77 + 0.1;
    for (size_t i = 0; i < lineLengthFactor.size(); ++i)
        block.lengths[i] = (int) (lineLengthFactor[i] * size);

    const double dryPart = 1.0 - mix;
    block.wet = 1.0 - dryPart * dryPart * dryPart;
    block.dry = 1.0 - block.wet;
    block.cycles = cycleCount (rate);
}

// Each line minus the sum of the other three: a Householder mix scaled by 2, per channel.
inline Reverb::FourPairs Reverb::householder (const FourPairs& v) noexcept
{
    auto mix = [&v] (double StereoPair::*lane)
    {
        const double a = v[0].*lane, b = v[1].*lane, c = v[2].*lane, d = v[3].*lane;
        return std::array<double, 4> { a - (b + c + d), b - (a + c + d), c - (a + b + d), d - (a + b + c) };
    };
    const auto l = mix (&StereoPair::left), r = mix (&StereoPair::right);
    return { { { l[0], r[0] }, { l[1], r[1] }, { l[2], r[2] }, { l[3], r[3] } } };
}

// Writes a line at its counter, moves the counter on and reads the line where it now points:
// the value written `length` network steps earlier. A layer is four lines side by side.
template <int line>
inline Reverb::StereoPair Reverb::runLine (StereoPair input) noexcept
{
    StereoPair* const start = lines.data() + lineStart[line];
    std::int32_t& position = lineCounter[line];

    start[position] = input;
    // A line shortened since the last block starts over instead of running past its end.
    position = position >= lineLength[line] ? 0 : position + 1;
    return start[position];
}

template <int firstLine>
inline Reverb::FourPairs Reverb::runLayer (const FourPairs& input) noexcept
{
    return { runLine<firstLine> (input[0]), runLine<firstLine + 1> (input[1]),
             runLine<firstLine + 2> (input[2]), runLine<firstLine + 3> (input[3]) };
}

inline Reverb::StereoPair Reverb::runNetwork (double inLeft, double inRight) noexcept
{
    const double regen = block.regen;
    FourPairs first;
    for (size_t k = 0; k < 4; ++k)
    {
        // Crosswise: each channel's first layer hears the other channel's tail.
        first[k].left = inLeft + feedback[k].right * regen;
        first[k].right = inRight + feedback[k].left * regen;
    }

    const FourPairs third = runLayer<8> (householder (runLayer<4> (householder (runLayer<0> (first)))));
    feedback = householder (third);

    auto sum = [&third] (double StereoPair::*lane)
    {
        return (third[0].*lane + third[1].*lane + third[2].*lane + third[3].*lane) * 0.125;
    };
    return { sum (&StereoPair::left), sum (&StereoPair::right) };
}

// Linear interpolation inside the vibrato ring, 0..254 positions past the write position.
inline double Reverb::readVibrato (const Channel& ch, int writePosition, double offset) noexcept
{
    constexpr int ring = vibratoLength + 1;
    auto wrap = [] (int p) { return p >= ring ? p - ring : p; };

    // The offset is never negative, so truncation is its floor.
    const int whole = (int) offset;
    const int p = writePosition + whole;
    const double frac = offset - (double) whole;
    return ch.vibrato[(size_t) wrap (p)] * (1.0 - frac) + ch.vibrato[(size_t) wrap (p + 1)] * frac;
}

void Reverb::process (double* leftIo, double* rightIo, int count) noexcept
{
    const int cycles = block.cycles;
    lineLength = block.lengths;

    const double attenuate = block.attenuate, lowPass = block.lowPass, drift = block.drift;
    const double keep = 1.0 - lowPass, wet = block.wet, dry = block.dry;

    // The vibrato's path depends on nothing but its own state and the noise generator, so its
    // sines for the whole chunk are taken first, in a pass of their own: the calls then do not
    // force the audio loop's running values out of registers around every sample.
    std::array<double, maxChunk> sinesLeft, sinesRight;
    double phase = vibratoPhase, speed = vibratoSpeed;
    double sinesAt = sinePhase, sinLeft = sineLeft, sinRight = sineRight;
    {
        NoisePair generator = noise;
        for (size_t n = 0; n < (size_t) count; ++n)
        {
            phase += speed * drift;
            if (phase > twoPi)
            {
                // Every vibrato cycle gets its own speed, between about 0.4295 and 0.6949.
                phase = 0.0;
                speed = (double) generator.left * 6.18e-11 + 0.4294967295;
            }
            // The two channels read a quarter cycle apart.
            if (phase != sinesAt)   // with detune at 0 the phase stands still
            {
                sinesAt = phase;
                sinLeft = std::sin (phase);
                sinRight = std::sin (phase + pi / 2.0);
            }
            sinesLeft[n] = sinLeft;
            sinesRight[n] = sinRight;
            generator.advance();
        }
    }

    // The running state in locals for the loop: the output buffers could otherwise alias it and
    // force every value back through memory after each store.
    double inLeft = left.inputLowPass, inRight = right.inputLowPass;
    double outLeft = left.outputLowPass, outRight = right.outputLowPass;
    int writePosition = vibratoCounter;
    int step = clampCycleCounter (counter, cycles);
    NoisePair generator = noise;

    for (int n = 0; n < count; ++n)
    {
        const double xl = generator.guardLeft (leftIo[n]);
        const double xr = generator.guardRight (rightIo[n]);

        left.vibrato[(size_t) writePosition] = xl * attenuate;
        right.vibrato[(size_t) writePosition] = xr * attenuate;
        writePosition = writePosition + 1 > vibratoLength ? 0 : writePosition + 1;

        const double vl = readVibrato (left, writePosition, (sinesLeft[(size_t) n] + 1.0) * 127.0);
        const double vr = readVibrato (right, writePosition, (sinesRight[(size_t) n] + 1.0) * 127.0);

        inLeft = inLeft * keep + vl * lowPass;
        inRight = inRight * keep + vr * lowPass;

        if (++step == cycles)
        {
            const StereoPair y = runNetwork (inLeft, inRight);
            left.held.push (y.left, cycles);
            right.held.push (y.right, cycles);
            step = 0;
        }

        outLeft = outLeft * keep + left.held.at[(size_t) step] * lowPass;
        outRight = outRight * keep + right.held.at[(size_t) step] * lowPass;

        if (wet < 1.0)
        {
            leftIo[n] = outLeft * wet + xl * dry;
            rightIo[n] = outRight * wet + xr * dry;
        }
        else
        {
            leftIo[n] = outLeft;
            rightIo[n] = outRight;
        }

        generator.advance();
    }

    vibratoPhase = phase;
    vibratoSpeed = speed;
    sinePhase = sinesAt;
    sineLeft = sinLeft;
    sineRight = sinRight;
    left.inputLowPass = inLeft;
    right.inputLowPass = inRight;
    left.outputLowPass = outLeft;
    right.outputLowPass = outRight;
    vibratoCounter = writePosition;
    counter = step;
    noise = generator;
}

// Silence: a sound passes the vibrato and the three layers within one pass of their longest
// lines; the crosswise feedback, at most 0.125, is far below the floor after three.
int Reverb::memorySamples() const noexcept
{
    return 3 * block.cycles * (block.lengths[0] + block.lengths[4] + block.lengths[8]) + vibratoLength + maxChunk;
}

bool Reverb::atRest() const noexcept
{
    return true;
}

void Reverb::silence() noexcept
{
    for (auto* ch : { &left, &right })
    {
        ch->inputLowPass = ch->outputLowPass = 0.0;
        ch->vibrato.fill (0.0);
        ch->held = {};
    }
    lines.fill ({ 0.0, 0.0 });
    feedback = {};
}

namespace
{
// `steps` moves of a write position that goes back to 0 once it is at `last` (or beyond it, for
// a line shortened since).
std::int32_t advancePosition (std::int32_t position, std::int32_t last, long steps) noexcept
{
    if (steps <= 0)
        return position;
    if (position >= last)
    {
        position = 0;
        --steps;
    }
    return (std::int32_t) ((position + steps) % ((long) last + 1));
}
} // namespace

// The vibrato runs on, with its speed redrawn from the noise generator at every cycle, and every
// write position moves as if the samples had been processed.
void Reverb::skip (int count) noexcept
{
    lineLength = block.lengths;
    const double drift = block.drift;
    for (int n = 0; n < count; ++n)
    {
        vibratoPhase += vibratoSpeed * drift;
        if (vibratoPhase > twoPi)
        {
            vibratoPhase = 0.0;
            vibratoSpeed = (double) noise.left * 6.18e-11 + 0.4294967295;
        }
        noise.advance();
    }
    vibratoCounter = advancePosition (vibratoCounter, vibratoLength, count);

    const int cycles = block.cycles;
    const int step = clampCycleCounter (counter, cycles);
    const long networkSteps = (step + count) / cycles;
    counter = (step + count) % cycles;
    for (size_t i = 0; i < (size_t) lineCount; ++i)
        lineCounter[i] = advancePosition (lineCounter[i], lineLength[i], networkSteps);
}

} // namespace zt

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

// Each line minus the sum of the other three: a Householder mix scaled by 2.
std::array<double, 4> householder (const std::array<double, 4>& v) noexcept
{
    return { v[0] - (v[1] + v[2] + v[3]),
             v[1] - (v[0] + v[2] + v[3]),
             v[2] - (v[0] + v[1] + v[3]),
             v[3] - (v[0] + v[1] + v[2]) };
}
} // namespace

void Reverb::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    reset();
}

void Reverb::reset() noexcept
{
    for (auto* ch : { &left, &right })
    {
        ch->inputLowPass = ch->outputLowPass = 0.0;
        ch->lines.fill (0.0);
        ch->vibrato.fill (0.0);
        ch->feedback = {};
        ch->held = {};
    }
    vibratoPhase = initialVibratoPhase;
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

    // The filters were voiced at 44.1 kHz; higher rates get a proportionally lower coefficient.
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

// Writes one layer of four lines per channel at their counters, moves the counters on and reads
// each line where it now points: the value written `length` network steps earlier.
void Reverb::runLayer (int firstLine, const Four& inLeft, const Four& inRight, Four& outLeft, Four& outRight) noexcept
{
    for (size_t k = 0; k < 4; ++k)
    {
        const size_t line = (size_t) firstLine + k;
        const size_t start = (size_t) lineStart[line];
        std::int32_t& position = lineCounter[line];

        left.lines[start + (size_t) position] = inLeft[k];
        right.lines[start + (size_t) position] = inRight[k];

        // A line shortened since the last block starts over instead of running past its end.
        position = position >= lineLength[line] ? 0 : position + 1;

        outLeft[k] = left.lines[start + (size_t) position];
        outRight[k] = right.lines[start + (size_t) position];
    }
}

void Reverb::runNetwork (double inLeft, double inRight, double& outLeft, double& outRight) noexcept
{
    const double regen = block.regen;
    Four firstLeft, firstRight;
    for (size_t k = 0; k < 4; ++k)
    {
        // Crosswise: each channel's first layer hears the other channel's tail.
        firstLeft[k] = inLeft + right.feedback[k] * regen;
        firstRight[k] = inRight + left.feedback[k] * regen;
    }

    Four readLeft, readRight;
    runLayer (0, firstLeft, firstRight, readLeft, readRight);
    runLayer (4, householder (readLeft), householder (readRight), readLeft, readRight);
    runLayer (8, householder (readLeft), householder (readRight), readLeft, readRight);

    left.feedback = householder (readLeft);
    right.feedback = householder (readRight);

    auto sum = [] (const Four& v) { return (v[0] + v[1] + v[2] + v[3]) * 0.125; };
    outLeft = sum (readLeft);
    outRight = sum (readRight);
}

// Linear interpolation inside the vibrato ring at 0..254 positions past the write position.
double Reverb::readVibrato (const Channel& ch, double offset) const noexcept
{
    constexpr int ring = vibratoLength + 1;
    auto wrap = [] (int p) { return p >= ring ? p - ring : p; };

    const int p = vibratoCounter + (int) offset;
    const double frac = offset - std::floor (offset);
    return ch.vibrato[(size_t) wrap (p)] * (1.0 - frac) + ch.vibrato[(size_t) wrap (p + 1)] * frac;
}

void Reverb::process (double* leftIo, double* rightIo, int count) noexcept
{
    const int cycles = block.cycles;
    counter = clampCycleCounter (counter, cycles);
    lineLength = block.lengths;

    const double attenuate = block.attenuate, lowPass = block.lowPass, drift = block.drift;
    const double keep = 1.0 - lowPass, wet = block.wet, dry = block.dry;

    for (int n = 0; n < count; ++n)
    {
        const double xl = noise.guardLeft (leftIo[n]);
        const double xr = noise.guardRight (rightIo[n]);

        vibratoPhase += vibratoSpeed * drift;
        if (vibratoPhase > twoPi)
        {
            // Every vibrato cycle gets its own speed, between about 0.4295 and 0.6949.
            vibratoPhase = 0.0;
            vibratoSpeed = (double) noise.left * 6.18e-11 + 0.4294967295;
        }

        left.vibrato[(size_t) vibratoCounter] = xl * attenuate;
        right.vibrato[(size_t) vibratoCounter] = xr * attenuate;
        vibratoCounter = vibratoCounter + 1 > vibratoLength ? 0 : vibratoCounter + 1;

        // The two channels read a quarter cycle apart.
        const double vl = readVibrato (left, (std::sin (vibratoPhase) + 1.0) * 127.0);
        const double vr = readVibrato (right, (std::sin (vibratoPhase + pi / 2.0) + 1.0) * 127.0);

        left.inputLowPass = left.inputLowPass * keep + vl * lowPass;
        right.inputLowPass = right.inputLowPass * keep + vr * lowPass;

        if (++counter == cycles)
        {
            double yl, yr;
            runNetwork (left.inputLowPass, right.inputLowPass, yl, yr);
            left.held.push (yl, cycles);
            right.held.push (yr, cycles);
            counter = 0;
        }

        left.outputLowPass = left.outputLowPass * keep + left.held.at[(size_t) counter] * lowPass;
        right.outputLowPass = right.outputLowPass * keep + right.held.at[(size_t) counter] * lowPass;

        if (wet < 1.0)
        {
            leftIo[n] = left.outputLowPass * wet + xl * dry;
            rightIo[n] = right.outputLowPass * wet + xr * dry;
        }
        else
        {
            leftIo[n] = left.outputLowPass;
            rightIo[n] = right.outputLowPass;
        }

        noise.advance();
    }
}

} // namespace zt

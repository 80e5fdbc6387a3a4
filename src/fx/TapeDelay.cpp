#include "fx/TapeDelay.h"

namespace zt
{

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

// The output band-pass is a golden ratio narrower than the one in the feedback path.
constexpr double goldenRatio = 1.618033988749895;

// The shortest echo the tape plays. Shorter times, reachable only when synced to very fast
// tempi, are played at this one: the head never sweeps more than 100 positions per step at 44.1 kHz.
constexpr double shortestPlayedSeconds = 0.02;

// The tape position under the head, floor (head): the head is never negative, so truncation
// gives the same integer.
int tapePosition (double head) noexcept
{
    return (int) head;
}

// Resonant band-pass (a1 = 0, a2 = -a0), the same for both channels.
Biquad bandPass (double normalisedFrequency, double resonance) noexcept
{
    const double k = std::tan (pi * normalisedFrequency);
    const double norm = 1.0 / (k / resonance + 1.0 + k * k);
    Biquad b {};
    b.a0 = k / resonance * norm;
    b.a1 = 0.0;
    b.a2 = -b.a0;
    b.b1 = 2.0 * (k * k - 1.0) * norm;
    b.b2 = (1.0 - k / resonance + k * k) * norm;
    return b;
}
} // namespace

void TapeDelay::prepare (double sampleRate) noexcept
{
    rate = sampleRate;
    reset();
}

void TapeDelay::reset() noexcept
{
    for (auto* ch : { &left, &right })
    {
        ch->tape.fill (0.0);
        ch->lastWritten = ch->head = ch->flutterPhase = 0.0;
        ch->sinePhase = ch->sine = 0.0;
        ch->feedbackFilter = {};
        ch->outputFilter = {};
        ch->held = {};
        ch->smoothing = {};
    }
    counter = 0;
    noise = { 1557133u, 4400089u };
}

void TapeDelay::beginBlock (const FxSettings& settings) noexcept
{
    const double regen = settings.dlyRegen, freq = settings.dlyFreq, reso = settings.dlyReso;
    const double flutter = settings.dlyFlut, mix = settings.dlyMix;

    block.feedbackGain = regen * regen;
    const double frequency = freq * freq * freq * 0.4 + 0.0001;
    const double feedbackQ = reso * reso + 0.01;
    feedbackDesign = bandPass (frequency, feedbackQ);
    outputDesign = bandPass (frequency, goldenRatio * feedbackQ);

    // Both weights are full at mix 0.5, so the middle of the knob adds the echo at full level.
    block.dry = std::max (0.0, std::min (1.0, 2.0 - 2.0 * mix));
    block.wet = std::max (0.0, std::min (1.0, 2.0 * mix));

    // One loop of the tape passes in the played time: the head speed is what sets the delay.
    block.cycles = cycleCount (rate);
    block.delaySeconds = delayTimeSeconds (settings, rate);
    const double longest = maxDelaySeconds (rate);
    block.playedSeconds = block.delaySeconds < shortestPlayedSeconds ? shortestPlayedSeconds
                                                                     : std::min (longest, block.delaySeconds);
    block.baseSpeed = std::max (1.0, block.cycles * (double) loopLength / (block.playedSeconds * rate));
    block.flutterDepth = block.baseSpeed * (flutter * flutter * flutter * flutter * flutter) * (0.09 * frequency + 0.025);

    // New coefficients each block; the filter memories carry on.
    auto redesign = [] (Biquad& filter, const Biquad& design)
    {
        const double s1 = filter.s1, s2 = filter.s2;
        filter = design;
        filter.s1 = s1;
        filter.s2 = s2;
    };
    for (auto* ch : { &left, &right })
    {
        redesign (ch->feedbackFilter, feedbackDesign);
        redesign (ch->outputFilter, outputDesign);
    }
}

double TapeDelay::moveHead (double head, double speed) noexcept
{
    head -= speed;
    if (head < 0.0)
    {
        head += loopLength;
        // A head a hair below zero would round up to a whole loop, a position the ramp writer
        // walking down from the old head never meets; keep it inside the loop.
        if (head >= loopLength)
            head = std::nextafter ((double) loopLength, 0.0);
    }
    return head;
}

inline double TapeDelay::flutterSine (Transport& ch) noexcept
{
    if (ch.flutterPhase != ch.sinePhase)
    {
        ch.sinePhase = ch.flutterPhase;
        ch.sine = std::sin (ch.flutterPhase);
    }
    return ch.sine;
}

// One step of the tape, first half: read under the head, mix in the input, move the head. The
// filtered sum is then written as a ramp over every position the head passed (writeRamps), so
// the tape holds a continuous signal whatever the speed.
// The head speed of one core step, from the flutter, whose phase follows the input alone.
inline double TapeDelay::flutterSpeed (Transport& ch, double x) const noexcept
{
    // Without flutter the sine would be multiplied by zero: skip it.
    const double speed = block.flutterDepth == 0.0 ? block.baseSpeed
                                                   : block.baseSpeed + block.flutterDepth * (1.0 + flutterSine (ch));
    // Louder signals flutter faster.
    ch.flutterPhase += 0.05 * x * x;
    if (ch.flutterPhase > twoPi)
        ch.flutterPhase -= twoPi;
    return speed;
}

inline TapeDelay::Ramp TapeDelay::startStep (Transport& ch, double* tape, double x, double speed) const noexcept
{
    const int from = tapePosition (ch.head);
    const double written = ch.feedbackFilter.run (tape[from] * block.feedbackGain + x);

    // Wrapping past the loop start is rare: the plain step stays inline, without a call.
    const double moved = ch.head - speed;
    ch.head = moved < 0.0 ? moveHead (ch.head, speed) : moved;
    const int target = tapePosition (ch.head);

    Ramp ramp { from, from >= target ? from - target : from + loopLength - target,
                ch.lastWritten, (written - ch.lastWritten) / speed };
    ch.lastWritten = written;
    tape[from] = ramp.value;
    return ramp;
}

// Writes the ramps of both channels from their old head positions down to (not including) the
// new ones, stepping back around the loop. The two channels' ramps are independent: running them
// side by side lets the additions of one overlap those of the other.
inline void TapeDelay::writeRamps (const Ramp& l, const Ramp& r) noexcept
{
    // Locals, not the records: stores into the tape must not force the running values back
    // through memory.
    double* const tapeLeft = left.tape.data();
    double* const tapeRight = right.tape.data();
    int positionLeft = l.position, positionRight = r.position;
    double valueLeft = l.value, valueRight = r.value;
    const double incrementLeft = l.increment, incrementRight = r.increment;
    auto stepBack = [] (int position) { return position == 0 ? loopLength - 1 : position - 1; };

    const int both = std::min (l.steps, r.steps);
    for (int k = 0; k < both; ++k)
    {
        tapeLeft[positionLeft] = valueLeft;
        tapeRight[positionRight] = valueRight;
        valueLeft += incrementLeft;
        valueRight += incrementRight;
        positionLeft = stepBack (positionLeft);
        positionRight = stepBack (positionRight);
    }
    for (int k = both; k < l.steps; ++k)
    {
        tapeLeft[positionLeft] = valueLeft;
        valueLeft += incrementLeft;
        positionLeft = stepBack (positionLeft);
    }
    for (int k = both; k < r.steps; ++k)
    {
        tapeRight[positionRight] = valueRight;
        valueRight += incrementRight;
        positionRight = stepBack (positionRight);
    }
}

// The filtered value under the new head position, which was written one loop earlier.
inline double TapeDelay::readUnderHead (Transport& ch, const double* tape) noexcept
{
    return ch.outputFilter.run (tape[tapePosition (ch.head)]);
}

// Two-tap averages after the interpolation of a core that runs every c samples, c - 1 of them,
// to soften the corners the interpolation leaves.
inline double TapeDelay::smooth (Transport& ch, double v) const noexcept
{
    auto average = [&ch] (size_t stage, double u)
    {
        const double out = (ch.smoothing[stage] + u) / 2.0;
        ch.smoothing[stage] = u;
        return out;
    };

    switch (block.cycles)
    {
        case 1: return v;
        case 2: return average (0, v);
        case 3: return average (0, average (1, v));
        default: return average (0, average (1, average (2, v)));
    }
}

void TapeDelay::process (double* leftIo, double* rightIo, int count) noexcept
{
    const int cycles = block.cycles;
    counter = clampCycleCounter (counter, cycles);
    const double dry = block.dry, wet = block.wet;

    // The flutter depends on the input and its own phase only, never on the tape, so the head
    // speeds of the chunk's core steps are taken first, in a pass of their own: its sine calls
    // then do not force the tape loop's running values out of registers at every step.
    std::array<double, maxChunk> speedsLeft, speedsRight;
    {
        NoisePair generator = noise;
        int step = counter;
        size_t steps = 0;
        for (int n = 0; n < count; ++n)
        {
            if (++step == cycles)
            {
                speedsLeft[steps] = flutterSpeed (left, generator.guardLeft (leftIo[n]));
                speedsRight[steps] = flutterSpeed (right, generator.guardRight (rightIo[n]));
                ++steps;
                step = 0;
            }
            generator.advance();
        }
    }

    Transport l = left, r = right;
    double* const tapeLeft = left.tape.data();
    double* const tapeRight = right.tape.data();
    NoisePair generator = noise;
    int step = counter;
    size_t steps = 0;
    for (int n = 0; n < count; ++n)
    {
        const double xl = generator.guardLeft (leftIo[n]);
        const double xr = generator.guardRight (rightIo[n]);

        if (++step == cycles)
        {
            writeRamps (startStep (l, tapeLeft, xl, speedsLeft[steps]), startStep (r, tapeRight, xr, speedsRight[steps]));
            ++steps;
            l.held.push (readUnderHead (l, tapeLeft), cycles);
            r.held.push (readUnderHead (r, tapeRight), cycles);
            step = 0;
        }

        const double vl = smooth (l, l.held.at[(size_t) step]);
        const double vr = smooth (r, r.held.at[(size_t) step]);
        leftIo[n] = xl * dry + vl * wet;
        rightIo[n] = xr * dry + vr * wet;

        generator.advance();
    }
    static_cast<Transport&> (left) = l;
    static_cast<Transport&> (right) = r;
    counter = step;
    noise = generator;
}

} // namespace zt

#include "fx/TapeDelay.h"

namespace zt
{

namespace
{
constexpr double pi = 3.14159265358979323846;

// The output band-pass is a golden ratio narrower than the one in the feedback path.
constexpr double goldenRatio = 1.618033988749895;

// The shortest echo the tape plays. Shorter times, reachable only when synced to very fast
// tempi, are played at this one: the head never sweeps more than 100 positions per step at 44.1 kHz.
constexpr double shortestPlayedSeconds = 0.02;

// The tape position under the head, floor (head): the head is never negative, so truncation
// gives the same integer.
int tapePosition(double head) noexcept
{
    return (int) head;
}

// Resonant band-pass (a1 = 0, a2 = -a0), the same for both channels.
Biquad bandPass(double normalisedFrequency, double resonance) noexcept
{
    const double k = std::tan(pi * normalisedFrequency);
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

void TapeDelay::prepare(double sampleRate) noexcept
{
    rate = sampleRate;
    reset();
}

void TapeDelay::reset() noexcept
{
    silence();
    for (auto* ch : { &left, &right })
    {
        ch->head = ch->flutterPhase = 0.0;
        ch->sinePhase = ch->sine = 0.0;
        ch->feedbackFilter = {};
        ch->outputFilter = {};
    }
    counter = 0;
    noise = { 1557133u, 4400089u };
    fresh = true;
    designed = false;
}

void TapeDelay::beginBlock(const FxSettings& settings) noexcept
{
    const double regen = settings.dlyRegen, freq = settings.dlyFreq, reso = settings.dlyReso;
    const double flutter = settings.dlyFlut, mix = settings.dlyMix;

    block.feedbackGain = feedbackGainFor(regen);
    const double frequency = freq * freq * freq * 0.4 + 0.0001;
    const double feedbackQ = reso * reso + 0.01;
    filterFrequency.follow(frequency, fresh, glideSamples(rate));
    filterResonance.follow(feedbackQ, fresh, glideSamples(rate));
    designFilters();

    // Both weights are full at mix 0.5, so the middle of the knob adds the echo at full level.
    block.dry = std::max(0.0, std::min(1.0, 2.0 - 2.0 * mix));
    block.wet = std::max(0.0, std::min(1.0, 2.0 * mix));

    // One loop of the tape passes in the played time: the head speed is what sets the delay.
    block.cycles = cycleCount(rate);
    block.delaySeconds = delayTimeSeconds(settings, rate);
    const double longest = maxDelaySeconds(rate);
    block.playedSeconds =
        block.delaySeconds < shortestPlayedSeconds ? shortestPlayedSeconds : std::min(longest, block.delaySeconds);
    block.baseSpeed = std::max(1.0, block.cycles * (double) loopLength / (block.playedSeconds * rate));
    block.flutterDepth =
        block.baseSpeed * (flutter * flutter * flutter * flutter * flutter) * (0.09 * frequency + 0.025);
}

// New coefficients for both channels; the filter memories carry on.
void TapeDelay::designFilters() noexcept
{
    const double frequency = filterFrequency.value(), feedbackQ = filterResonance.value();
    // Settings standing where they stood keep the coefficients (at one rate: a new one resets).
    if (designed && frequency == designedFrequency && feedbackQ == designedResonance)
        return;
    designed = true;
    designedFrequency = frequency;
    designedResonance = feedbackQ;
    feedbackDesign = bandPass(frequency, feedbackQ);
    outputDesign = bandPass(frequency, goldenRatio * feedbackQ);
    auto redesign = [](Biquad& filter, const Biquad& design)
    {
        const double s1 = filter.s1, s2 = filter.s2;
        filter = design;
        filter.s1 = s1;
        filter.s2 = s2;
    };
    for (auto* ch : { &left, &right })
    {
        redesign(ch->feedbackFilter, feedbackDesign);
        redesign(ch->outputFilter, outputDesign);
    }
}

double TapeDelay::moveHead(double head, double speed) noexcept
{
    head -= speed;
    if (head < 0.0)
    {
        head += loopLength;
        // A head a hair below zero would round up to a whole loop, a position the ramp writer
        // walking down from the old head never meets; keep it inside the loop.
        if (head >= loopLength)
            head = std::nextafter((double) loopLength, 0.0);
    }
    return head;
}

inline double TapeDelay::flutterSine(Transport& ch) noexcept
{
    if (ch.flutterPhase != ch.sinePhase)
    {
        ch.sinePhase = ch.flutterPhase;
        ch.sine = std::sin(ch.flutterPhase);
    }
    return ch.sine;
}

// One step of the tape, first half: read under the head, mix in the input, move the head. The
// filtered sum is then written as a ramp over every position the head passed (writeRamps), so
// the tape holds a continuous signal whatever the speed.
// The head speed of one core step, from the flutter, whose phase follows the input alone.
inline double TapeDelay::flutterSpeed(Transport& ch, double x) const noexcept
{
    // Without flutter the sine would be multiplied by zero: skip it.
    const double speed = block.flutterDepth == 0.0 ? block.baseSpeed : speedAtSine(flutterSine(ch));
    ch.flutterPhase = nextFlutterPhase(ch.flutterPhase, x);
    return speed;
}

// Writes the ramps of both channels from their old head positions down to (not including) the
// new ones, stepping back around the loop. The two channels' ramps are independent: running them
// side by side lets the additions of one overlap those of the other.
inline void TapeDelay::writeRamps(const Ramp& l, const Ramp& r) noexcept
{
    // Locals, not the records: stores into the tape must not force the running values back
    // through memory.
    double* const tapeLeft = left.tape.data();
    double* const tapeRight = right.tape.data();
    int positionLeft = l.position, positionRight = r.position;
    double valueLeft = l.value, valueRight = r.value;
    const double incrementLeft = l.increment, incrementRight = r.increment;
    auto stepBack = [](int position) { return position == 0 ? loopLength - 1 : position - 1; };

    const int both = std::min(l.steps, r.steps);
    for (int k = 0; k < both; ++k)
    {
        tapeLeft[positionLeft] = valueLeft;
        tapeRight[positionRight] = valueRight;
        valueLeft += incrementLeft;
        valueRight += incrementRight;
        positionLeft = stepBack(positionLeft);
        positionRight = stepBack(positionRight);
    }
    for (int k = both; k < l.steps; ++k)
    {
        tapeLeft[positionLeft] = valueLeft;
        valueLeft += incrementLeft;
        positionLeft = stepBack(positionLeft);
    }
    for (int k = both; k < r.steps; ++k)
    {
        tapeRight[positionRight] = valueRight;
        valueRight += incrementRight;
        positionRight = stepBack(positionRight);
    }
}

TapeDelay::FlutterPass::State TapeDelay::FlutterPass::stateOf(const TapeDelay& tape) noexcept
{
    const Transport& l = tape.left;
    const Transport& r = tape.right;
    return { { l.flutterPhase, l.sinePhase, l.sine, r.flutterPhase, r.sinePhase, r.sine },
             tape.block.baseSpeed,
             tape.block.flutterDepth,
             tape.noise.left,
             tape.noise.right,
             clampCycleCounter(tape.counter, tape.block.cycles),
             tape.block.cycles };
}

bool TapeDelay::FlutterPass::State::sameAs(const State& o) const noexcept
{
    for (size_t i = 0; i < flutter.size(); ++i)
        if (!sameBits(flutter[i], o.flutter[i]))
            return false;
    return sameBits(baseSpeed, o.baseSpeed) && sameBits(flutterDepth, o.flutterDepth) && noiseLeft == o.noiseLeft
           && noiseRight == o.noiseRight && step == o.step && cycles == o.cycles;
}

void TapeDelay::FlutterPass::begin(const TapeDelay& owner, int count) noexcept
{
    tape = &owner;
    from = stateOf(owner);
    left = owner.left;
    right = owner.right;
    generator = owner.noise;
    step = from.step;
    total = count;
    done = 0;
    steps = 0;
}

inline void TapeDelay::FlutterPass::take(double inLeft, double inRight) noexcept
{
    if (++step == from.cycles)
    {
        speedsLeft[steps] = tape->flutterSpeed(left, generator.guardLeft(inLeft));
        speedsRight[steps] = tape->flutterSpeed(right, generator.guardRight(inRight));
        ++steps;
        step = 0;
    }
    generator.advance();
    ++done;
}

void TapeDelay::FlutterPass::next(double inLeft, double inRight) noexcept
{
    take(inLeft, inRight);
}

void TapeDelay::FlutterPass::run(const double* inLeft, const double* inRight, int count) noexcept
{
    for (int n = 0; n < count; ++n)
        take(inLeft[n], inRight[n]);
}

void TapeDelay::process(double* leftIo, double* rightIo, int count) noexcept
{
    fresh = false;

    // The flutter depends on the input and its own phase only, never on the tape, so the head
    // speeds of the chunk's core steps are taken first, in a pass of their own (unless they were
    // taken ahead for this very input): its sine calls then do not force the tape loop's running
    // values out of registers at every step.
    FlutterPass& pass = ahead;
    if (!pass.beganFor(*this, count))
    {
        pass.begin(*this, count);
        pass.run(leftIo, rightIo, count);
    }
    pass.total = 0; // taken
    for (auto [ch, ran] : { std::pair { &left, &pass.left }, std::pair { &right, &pass.right } })
    {
        ch->flutterPhase = ran->flutterPhase;
        ch->sinePhase = ran->sinePhase;
        ch->sine = ran->sine;
    }
    const double* speedsLeft = pass.speedsLeft.data();
    const double* speedsRight = pass.speedsRight.data();

    if (!filterFrequency.gliding() && !filterResonance.gliding())
    {
        processSpan(leftIo, rightIo, count, speedsLeft, speedsRight);
        return;
    }

    // A filter setting on its way: the band-passes follow it every few samples.
    processInGlideSpans(
        leftIo, rightIo, count, [this](int samples) noexcept { followGlides(samples); },
        [&](double* l, double* r, int n) noexcept
        {
            const size_t steps = processSpan(l, r, n, speedsLeft, speedsRight);
            speedsLeft += steps;
            speedsRight += steps;
        });
}

void TapeDelay::followGlides(int samples) noexcept
{
    filterFrequency.advance(samples);
    filterResonance.advance(samples);
    designFilters();
}

size_t TapeDelay::processSpan(double* leftIo, double* rightIo, int count, const double* speedsLeft,
                              const double* speedsRight) noexcept
{
    const int cycles = block.cycles;
    counter = clampCycleCounter(counter, cycles);
    const double dry = block.dry, wet = block.wet;

    // The tape machine of both channels side by side, one lane each, in locals: the stores into
    // the tapes cannot alias them. Only the tape positions are handled one channel at a time.
    const Biquad& fb = feedbackDesign;
    const Biquad& ob = outputDesign;
    const StereoLanes fbA0 = bothLanes(fb.a0), fbA1 = bothLanes(fb.a1), fbA2 = bothLanes(fb.a2);
    const StereoLanes fbB1 = bothLanes(fb.b1), fbB2 = bothLanes(fb.b2);
    const StereoLanes outA0 = bothLanes(ob.a0), outA1 = bothLanes(ob.a1), outA2 = bothLanes(ob.a2);
    const StereoLanes outB1 = bothLanes(ob.b1), outB2 = bothLanes(ob.b2);
    const StereoLanes feedbackGain = bothLanes(block.feedbackGain);
    const StereoLanes dryLanes = bothLanes(dry), wetLanes = bothLanes(wet);

    StereoLanes head = lanes(left.head, right.head), lastWritten = lanes(left.lastWritten, right.lastWritten);
    StereoLanes fbS1 = lanes(left.feedbackFilter.s1, right.feedbackFilter.s1);
    StereoLanes fbS2 = lanes(left.feedbackFilter.s2, right.feedbackFilter.s2);
    StereoLanes outS1 = lanes(left.outputFilter.s1, right.outputFilter.s1);
    StereoLanes outS2 = lanes(left.outputFilter.s2, right.outputFilter.s2);
    BasicHeldSamples<StereoLanes> held;
    for (size_t k = 0; k < held.at.size(); ++k)
        held.at[k] = lanes(left.held.at[k], right.held.at[k]);
    std::array<StereoLanes, 3> smoothing;
    for (size_t k = 0; k < smoothing.size(); ++k)
        smoothing[k] = lanes(left.smoothing[k], right.smoothing[k]);

    // Two-tap averages after the interpolation of a core that runs every c samples, c - 1 of
    // them, to soften the corners the interpolation leaves.
    auto smooth = [&smoothing, cycles](StereoLanes v) noexcept
    {
        auto average = [&smoothing](size_t stage, StereoLanes u) noexcept
        {
            const StereoLanes out = (smoothing[stage] + u) / 2.0;
            smoothing[stage] = u;
            return out;
        };
        switch (cycles)
        {
            case 1: return v;
            case 2: return average(0, v);
            case 3: return average(0, average(1, v));
            default: return average(0, average(1, average(2, v)));
        }
    };
    auto rampLength = [](int from, int target) noexcept
    { return from >= target ? from - target : from + loopLength - target; };

    double* const tapeLeft = left.tape.data();
    double* const tapeRight = right.tape.data();
    // The positions under the heads, kept from one step to the next: the head only moves in a step.
    int underHeadLeft = tapePosition(head[0]), underHeadRight = tapePosition(head[1]);
    NoisePair generator = noise;
    int step = counter;
    size_t steps = 0;
    for (int n = 0; n < count; ++n)
    {
        const StereoLanes x = lanes(generator.guardLeft(leftIo[n]), generator.guardRight(rightIo[n]));

        if (++step == cycles)
        {
            // One step of the tape: read under the head, mix in the input, move the head. The
            // filtered sum is then written as a ramp over every position the head passed, so the
            // tape holds a continuous signal whatever the speed.
            const StereoLanes speed = lanes(speedsLeft[steps], speedsRight[steps]);
            ++steps;
            const int fromLeft = underHeadLeft, fromRight = underHeadRight;
            const StereoLanes in = lanes(tapeLeft[fromLeft], tapeRight[fromRight]) * feedbackGain + x;
            const StereoLanes written = fbA0 * in + fbS1;
            fbS1 = fbA1 * in - fbB1 * written + fbS2;
            fbS2 = fbA2 * in - fbB2 * written;

            // Wrapping past the loop start is rare: the plain step stays inline, without a call.
            const StereoLanes moved = head - speed;
            head = moved[0] < 0.0 || moved[1] < 0.0 ? lanes(moveHead(head[0], speed[0]), moveHead(head[1], speed[1]))
                                                    : moved;
            const int targetLeft = tapePosition(head[0]), targetRight = tapePosition(head[1]);
            underHeadLeft = targetLeft;
            underHeadRight = targetRight;

            const StereoLanes increment = (written - lastWritten) / speed;
            tapeLeft[fromLeft] = lastWritten[0];
            tapeRight[fromRight] = lastWritten[1];
            writeRamps({ fromLeft, rampLength(fromLeft, targetLeft), lastWritten[0], increment[0] },
                       { fromRight, rampLength(fromRight, targetRight), lastWritten[1], increment[1] });
            lastWritten = written;

            // The filtered value under the new head position, which was written one loop earlier.
            const StereoLanes read = lanes(tapeLeft[targetLeft], tapeRight[targetRight]);
            const StereoLanes y = outA0 * read + outS1;
            outS1 = outA1 * read - outB1 * y + outS2;
            outS2 = outA2 * read - outB2 * y;
            held.push(y, cycles);
            step = 0;
        }

        const StereoLanes out = x * dryLanes + smooth(held.at[(size_t) step]) * wetLanes;
        leftIo[n] = out[0];
        rightIo[n] = out[1];

        generator.advance();
    }

    left.head = head[0], right.head = head[1];
    left.lastWritten = lastWritten[0], right.lastWritten = lastWritten[1];
    left.feedbackFilter.s1 = fbS1[0], right.feedbackFilter.s1 = fbS1[1];
    left.feedbackFilter.s2 = fbS2[0], right.feedbackFilter.s2 = fbS2[1];
    left.outputFilter.s1 = outS1[0], right.outputFilter.s1 = outS1[1];
    left.outputFilter.s2 = outS2[0], right.outputFilter.s2 = outS2[1];
    for (size_t k = 0; k < held.at.size(); ++k)
        left.held.at[k] = held.at[k][0], right.held.at[k] = held.at[k][1];
    for (size_t k = 0; k < smoothing.size(); ++k)
        left.smoothing[k] = smoothing[k][0], right.smoothing[k] = smoothing[k][1];
    counter = step;
    noise = generator;
    return steps;
}

// Silence: whatever is on the tape comes past the head within one loop, and what it feeds back
// within the next.
int TapeDelay::memorySamples() const noexcept
{
    return (int) (2.0 * block.playedSeconds * rate) + maxChunk;
}

bool TapeDelay::atRest() const noexcept
{
    return true;
}

void TapeDelay::silence() noexcept
{
    for (auto* ch : { &left, &right })
    {
        ch->tape.fill(0.0);
        ch->lastWritten = 0.0;
        ch->feedbackFilter.s1 = ch->feedbackFilter.s2 = 0.0;
        ch->outputFilter.s1 = ch->outputFilter.s2 = 0.0;
        ch->held = {};
        ch->smoothing = {};
    }
}

} // namespace zt

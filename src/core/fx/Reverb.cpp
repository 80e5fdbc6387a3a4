#include "fx/Reverb.h"

#include <limits>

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

void Reverb::prepare(double sampleRate) noexcept
{
    rate = sampleRate;
    reset();
}

void Reverb::reset() noexcept
{
    silence();
    vibratoPhase = initialVibratoPhase;
    sinePhase = initialVibratoPhase;
    sineLeft = std::sin(initialVibratoPhase);
    sineRight = std::sin(initialVibratoPhase + pi / 2.0);
    vibratoSpeed = initialVibratoSpeed;
    lineCounter.fill(1);
    lineLength.fill(0);
    vibratoCounter = 1;
    counter = 0;
    noise = { 1234567u, 7654321u };
}

void Reverb::beginBlock(const FxSettings& settings) noexcept
{
    const double replace = settings.revRepl, brightness = settings.revBright;
    const double detune = settings.revDet, bigness = settings.revBig, mix = settings.revMix;

    // The more the network feeds back, the less new input it takes, so the level stays put.
    block.regen = 0.0625 + (1.0 - replace) * 0.0625;
    block.attenuate = (1.0 - 8.0 * block.regen) * 1.333;

    // The filters were voiced at 44.1 kHz; at higher rates the coefficient is divided by the
    // square root of the rate ratio.
    const double brightnessTerm = brightness - 1.0 + 1.00001;
    block.lowPass = brightnessTerm * brightnessTerm / std::sqrt(rateFactor(rate));
    block.drift = detune * detune * detune * 0.001;

    const double size = bigness * 1.77 + 0.1;
    for (size_t i = 0; i < lineLengthFactor.size(); ++i)
        block.lengths[i] = (int) (lineLengthFactor[i] * size);

    const double dryPart = 1.0 - mix;
    block.wet = 1.0 - dryPart * dryPart * dryPart;
    block.dry = 1.0 - block.wet;
    block.cycles = cycleCount(rate);
}

// Each line minus the sum of the other three: a Householder mix scaled by 2, per channel.
inline Reverb::FourPairs Reverb::householder(const FourPairs& v) noexcept
{
    auto mix = [&v](double StereoPair::*lane)
    {
        const double a = v[0].*lane, b = v[1].*lane, c = v[2].*lane, d = v[3].*lane;
        return std::array<double, 4> { a - (b + c + d), b - (a + c + d), c - (a + b + d), d - (a + b + c) };
    };
    const auto l = mix(&StereoPair::left), r = mix(&StereoPair::right);
    return { { { l[0], r[0] }, { l[1], r[1] }, { l[2], r[2] }, { l[3], r[3] } } };
}

template <int line>
inline Reverb::StereoPair Reverb::CountedLines::run(StereoPair input) noexcept
{
    StereoPair* const start = reverb.lines.data() + lineStart[line];
    std::int32_t& position = reverb.lineCounter[line];

    start[position] = input;
    // A line shortened since the last block starts over instead of running past its end.
    position = position >= reverb.lineLength[line] ? 0 : position + 1;
    return start[position];
}

template <int line>
inline Reverb::StereoPair Reverb::PlainRun::run(StereoPair input) noexcept
{
    StereoPair* const at = from[line] + offset;
    at[0] = input;
    return at[1];
}

// A plain run lasts as long as every line's position stays below its length.
Reverb::PlainRun Reverb::beginPlainRun() noexcept
{
    PlainRun run {};
    run.length = std::numeric_limits<std::int32_t>::max();
    for (size_t i = 0; i < (size_t) lineCount; ++i)
    {
        run.from[i] = lines.data() + lineStart[i] + lineCounter[i];
        run.length = std::min(run.length, std::max(0, lineLength[i] - lineCounter[i]));
    }
    return run;
}

void Reverb::endPlainRun(const PlainRun& run) noexcept
{
    for (auto& position : lineCounter)
        position += run.offset;
}

// A layer is four lines side by side.
template <typename Lines, int firstLine>
inline Reverb::FourPairs Reverb::runLayer(Lines& lines, const FourPairs& input) noexcept
{
    return { lines.template run<firstLine>(input[0]), lines.template run<firstLine + 1>(input[1]),
             lines.template run<firstLine + 2>(input[2]), lines.template run<firstLine + 3>(input[3]) };
}

template <typename Lines>
[[gnu::always_inline]] inline Reverb::StereoPair Reverb::runNetwork(Lines& lines, double inLeft,
                                                                    double inRight) noexcept
{
    const double regen = block.regen;
    FourPairs first;
    for (size_t k = 0; k < 4; ++k)
    {
        // Crosswise: each channel's first layer hears the other channel's tail.
        first[k].left = inLeft + feedback[k].right * regen;
        first[k].right = inRight + feedback[k].left * regen;
    }

    const FourPairs third = runLayer<Lines, 8>(
        lines, householder(runLayer<Lines, 4>(lines, householder(runLayer<Lines, 0>(lines, first)))));
    feedback = householder(third);

    auto sum = [&third](double StereoPair::*lane)
    { return (third[0].*lane + third[1].*lane + third[2].*lane + third[3].*lane) * 0.125; };
    return { sum(&StereoPair::left), sum(&StereoPair::right) };
}

// Linear interpolation inside the vibrato ring, 0..254 positions past the write position.
inline StereoLanes Reverb::readVibrato(int writePosition, StereoLanes offset) const noexcept
{
    constexpr int ring = vibratoLength + 1;
    auto wrap = [](int p) { return (size_t) (p >= ring ? p - ring : p); };

    // The offset is never negative, so truncation is its floor.
    const int wholeLeft = (int) offset[0], wholeRight = (int) offset[1];
    const int pl = writePosition + wholeLeft, pr = writePosition + wholeRight;
    const StereoLanes frac = offset - lanes((double) wholeLeft, (double) wholeRight);
    const StereoLanes before = lanes(left.vibrato[wrap(pl)], right.vibrato[wrap(pr)]);
    const StereoLanes after = lanes(left.vibrato[wrap(pl + 1)], right.vibrato[wrap(pr + 1)]);
    return before * (1.0 - frac) + after * frac;
}

Reverb::VibratoPass::State Reverb::vibratoState() const noexcept
{
    return { vibratoPhase, vibratoSpeed, sinePhase, sineLeft, sineRight, noise.left };
}

void Reverb::VibratoPass::begin(const Reverb& reverb, int count) noexcept
{
    from = now = reverb.vibratoState();
    drift = reverb.block.drift;
    generator = reverb.noise;
    total = count;
    done = 0;
}

inline void Reverb::VibratoPass::take() noexcept
{
    State& s = now;
    s.phase += s.speed * drift;
    if (s.phase > twoPi)
    {
        // Every vibrato cycle gets its own speed, between about 0.4295 and 0.6949.
        s.phase = 0.0;
        s.speed = (double) generator.left * 6.18e-11 + 0.4294967295;
    }
    // The two channels read a quarter cycle apart.
    if (s.phase != s.sinesAt) // with detune at 0 the phase stands still
    {
        s.sinesAt = s.phase;
        s.sinLeft = std::sin(s.phase);
        s.sinRight = std::sin(s.phase + pi / 2.0);
    }
    sinesLeft[(size_t) done] = s.sinLeft;
    sinesRight[(size_t) done] = s.sinRight;
    ++done;
    generator.advance();
}

void Reverb::VibratoPass::next() noexcept
{
    take();
}

void Reverb::VibratoPass::run() noexcept
{
    while (done < total)
        take();
}

void Reverb::process(double* leftIo, double* rightIo, int count) noexcept
{
    const int cycles = block.cycles;
    lineLength = block.lengths;

    const double attenuate = block.attenuate, lowPass = block.lowPass;
    const double keep = 1.0 - lowPass, wet = block.wet, dry = block.dry;

    // The vibrato's sines, unless they were taken ahead for this very chunk: in a pass of their
    // own, so that the calls do not force the audio loop's running values out of registers.
    VibratoPass& pass = ahead;
    if (!pass.beganFor(*this, count))
    {
        pass.begin(*this, count);
        pass.run();
    }
    pass.total = 0; // taken
    const double* const sinesLeft = pass.sinesLeft.data();
    const double* const sinesRight = pass.sinesRight.data();

    // The running state in locals for the loop, both channels side by side, one lane each: the
    // output buffers could otherwise alias it and force every value back through memory after
    // each store.
    const StereoLanes attenuateLanes = bothLanes(attenuate), lowPassLanes = bothLanes(lowPass);
    const StereoLanes keepLanes = bothLanes(keep), wetLanes = bothLanes(wet), dryLanes = bothLanes(dry);
    StereoLanes in = lanes(left.inputLowPass, right.inputLowPass);
    StereoLanes out = lanes(left.outputLowPass, right.outputLowPass);
    BasicHeldSamples<StereoLanes> held;
    for (size_t k = 0; k < held.at.size(); ++k)
        held.at[k] = lanes(left.held.at[k], right.held.at[k]);
    int writePosition = vibratoCounter;
    int step = clampCycleCounter(counter, cycles);
    NoisePair generator = noise;
    PlainRun plain = beginPlainRun();

    for (int n = 0; n < count; ++n)
    {
        const StereoLanes x = lanes(generator.guardLeft(leftIo[n]), generator.guardRight(rightIo[n]));

        const StereoLanes written = x * attenuateLanes;
        left.vibrato[(size_t) writePosition] = written[0];
        right.vibrato[(size_t) writePosition] = written[1];
        writePosition = writePosition + 1 > vibratoLength ? 0 : writePosition + 1;

        const StereoLanes sines = lanes(sinesLeft[(size_t) n], sinesRight[(size_t) n]);
        const StereoLanes v = readVibrato(writePosition, (sines + 1.0) * 127.0);
        in = in * keepLanes + v * lowPassLanes;

        if (++step == cycles)
        {
            StereoPair y;
            if (plain.offset < plain.length)
            {
                y = runNetwork(plain, in[0], in[1]);
                ++plain.offset;
            }
            else
            {
                // A line starts over: this one step counts every position on its own.
                endPlainRun(plain);
                CountedLines counted { *this };
                y = runNetwork(counted, in[0], in[1]);
                plain = beginPlainRun();
            }
            held.push(lanes(y.left, y.right), cycles);
            step = 0;
        }

        out = out * keepLanes + held.at[(size_t) step] * lowPassLanes;
        const StereoLanes mixed = wet < 1.0 ? out * wetLanes + x * dryLanes : out;
        leftIo[n] = mixed[0];
        rightIo[n] = mixed[1];

        generator.advance();
    }

    endPlainRun(plain);
    vibratoPhase = pass.now.phase;
    vibratoSpeed = pass.now.speed;
    sinePhase = pass.now.sinesAt;
    sineLeft = pass.now.sinLeft;
    sineRight = pass.now.sinRight;
    left.inputLowPass = in[0];
    right.inputLowPass = in[1];
    left.outputLowPass = out[0];
    right.outputLowPass = out[1];
    for (size_t k = 0; k < held.at.size(); ++k)
        left.held.at[k] = held.at[k][0], right.held.at[k] = held.at[k][1];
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
        ch->vibrato.fill(0.0);
        ch->held = {};
    }
    lines.fill({ 0.0, 0.0 });
    feedback = {};
}

namespace
{
// `steps` moves of a write position that goes back to 0 once it is at `last` (or beyond it, for
// a line shortened since).
std::int32_t advancePosition(std::int32_t position, std::int32_t last, long steps) noexcept
{
    if (steps <= 0)
        return position;
    if (position >= last)
    {
        position = 0;
        --steps;
    }
    // A chunk mostly moves a position less than once round its line: no division then.
    const long moved = position + steps, period = (long) last + 1;
    return (std::int32_t)(moved < period ? moved : (moved < 2 * period ? moved - period : moved % period));
}
} // namespace

// The vibrato runs on, with its speed redrawn from the noise generator at every cycle, and every
// write position moves as if the samples had been processed. Only a new cycle reads the noise, so
// the phase runs on alone and the generator jumps to each new cycle's sample, then to the end.
void Reverb::skip(int count) noexcept
{
    lineLength = block.lengths;
    const double drift = block.drift;
    double phase = vibratoPhase, speed = vibratoSpeed;
    double increment = speed * drift;
    int noiseAt = 0; // samples of this skip the generator has moved
    for (int n = 0; n < count; ++n)
    {
        n += addWhileAtMost(phase, increment, twoPi, count - n);
        if (n == count)
            break;
        // This sample's sum passes the cycle's end: a new cycle at a new speed.
        phase = 0.0;
        noise.advance(n - noiseAt);
        noiseAt = n;
        speed = (double) noise.left * 6.18e-11 + 0.4294967295;
        increment = speed * drift;
    }
    noise.advance(count - noiseAt);
    vibratoPhase = phase;
    vibratoSpeed = speed;
    vibratoCounter = advancePosition(vibratoCounter, vibratoLength, count);

    const int cycles = block.cycles;
    const int step = clampCycleCounter(counter, cycles);
    const long networkSteps = (step + count) / cycles;
    counter = (step + count) % cycles;
    for (size_t i = 0; i < (size_t) lineCount; ++i)
        lineCounter[i] = advancePosition(lineCounter[i], lineLength[i], networkSteps);
}

} // namespace zt

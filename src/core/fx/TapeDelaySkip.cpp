// The tape delay while it is skipped as silent: its transport runs on exactly, the flutter phase
// following the stage's own guard noise and the heads the speeds it gives, in as few steps as the
// same bits allow.

#include "fx/TapeDelay.h"

#include <cmath>

namespace zt
{

void TapeDelay::Probe::placeFlutter(TapeDelay& d, double phase) noexcept
{
    for (auto* ch : { &d.left, &d.right })
    {
        ch->flutterPhase = ch->sinePhase = phase;
        ch->sine = std::sin(phase);
    }
}

// The transport runs on: the flutter follows the guard's noise, as it would on a silent input, and
// the heads travel at the speeds it gives; the filter glides move on.
void TapeDelay::skip(int count) noexcept
{
    fresh = false;
    if (filterFrequency.gliding() || filterResonance.gliding())
        followInGlideSpans(count, [this](int samples) noexcept { followGlides(samples); });
    const int cycles = block.cycles;
    const int step = clampCycleCounter(counter, cycles);
    // The channels never meet: each runs on its own, its first core step on sample cycles - 1 - step.
    skipTransport(left, noise.left, cycles - 1 - step, count);
    skipTransport(right, noise.right, cycles - 1 - step, count);
    counter = (step + count) % cycles;
}

// In silence the flutter phase moves by at most the increment of the guard's largest value. Once
// even that rounds away, the phase stands still for good; and once its sine has been taken there
// (or the flutter is off), so does the head speed.
inline bool TapeDelay::flutterStandsStill(const Transport& ch) const noexcept
{
    const double largest = flutterIncrement(NoisePair::guard(0.0, 0xffffffffu));
    return ch.flutterPhase + largest == ch.flutterPhase && !(ch.flutterPhase > twoPi)
           && (block.flutterDepth == 0.0 || ch.sinePhase == ch.flutterPhase);
}

// Phases in [0.5, 2) move by one ulp in silence, or not at all: the guard's noise is at most
// 5e-8, its increment below one and a half ulps. Whether a step moves then depends on its noise
// state alone (the increment rises with it), unless some increment is exactly half an ulp, which
// rounds by the phase's last bit. The least moving state is found by the real operations, at a
// phase of each parity; a binade where the two disagree, or a move is not exactly one ulp, is left
// to the plain walk.
TapeDelay::CreepBinade TapeDelay::findCreepBinade(int exponent) noexcept
{
    CreepBinade b { std::ldexp(1.0, exponent), std::ldexp(1.0, exponent + 1), std::ldexp(1.0, exponent - 52), 0,
                    false };
    auto phaseAfter = [](double phase, std::uint32_t state) noexcept
    { return nextFlutterPhase(phase, NoisePair::guard(0.0, state)); };
    std::uint32_t least[2] {};
    bool oneUlp = true;
    for (int odd = 0; odd < 2; ++odd)
    {
        const double phase = b.bottom + odd * b.ulp;
        oneUlp = oneUlp && phaseAfter(phase, 0xffffffffu) == phase + b.ulp;
        std::uint64_t low = 0, high = 0xffffffffu; // the least moving state is in (low, high]
        while (high - low > 1)
        {
            const std::uint64_t middle = (low + high) / 2;
            (phaseAfter(phase, (std::uint32_t) middle) != phase ? high : low) = middle;
        }
        least[odd] = (std::uint32_t) high;
    }
    b.moving = least[0];
    b.usable = oneUlp && least[0] == least[1] && phaseAfter(b.bottom, 0u) == b.bottom;
    return b;
}

const std::array<TapeDelay::CreepBinade, 2> TapeDelay::creepBinades = { findCreepBinade(-1), findCreepBinade(0) };

// The binade holding `phase` and every phase `steps` ulps above it, if it is a creeping one.
const TapeDelay::CreepBinade* TapeDelay::creepBinadeFor(double phase, int steps) noexcept
{
    for (const auto& b : creepBinades)
        if (b.usable && phase >= b.bottom && phase < b.top - steps * b.ulp)
            return &b;
    return nullptr;
}

namespace
{
// How many of `steps` successive xorshift32 states, the first `state`, are at least `bound`;
// `last` gets the last of them. Four stretches of the sequence run side by side, one per lane:
// the noise chain is the walk's only dependency, and the count does not care for order.
int countAtLeast(std::uint32_t state, int steps, std::uint32_t bound, std::uint32_t& last) noexcept
{
    using Four = std::uint32_t __attribute__((vector_size(16)));
    const int stretch = steps / 4;
    int count = 0;
    std::uint32_t s = state;
    if (stretch > 0)
    {
        const std::uint32_t second = xorshift32Ahead(state, stretch), third = xorshift32Ahead(second, stretch);
        Four lanes = { state, second, third, xorshift32Ahead(third, stretch) };
        const Four bounds = { bound, bound, bound, bound };
        Four counts = {};
        for (int i = 1; i < stretch; ++i)
        {
            counts -= (Four) (lanes >= bounds);
            lanes = xorshift32Lanes(lanes);
        }
        counts -= (Four) (lanes >= bounds);
        count = (int) (counts[0] + counts[1] + counts[2] + counts[3]);
        s = lanes[3];
    }
    else
        count = s >= bound ? 1 : 0;
    for (int j = std::max(4 * stretch, 1); j < steps; ++j)
    {
        s = xorshift32(s);
        count += s >= bound ? 1 : 0;
    }
    last = s;
    return count;
}
} // namespace

// Whether every sine of the phases from `lowest` to `highest` gives the head the speed of the held
// sine: `speed`. sin is 1-Lipschitz, and the library's sine lies within an ulp of it, here and
// at the held phase; so all lie within the phases' distance from the held one, plus a margin far
// above those errors and the roundings of this bound. The speed is monotone in the sine (the
// depth is positive and each rounding monotone): equal bits at both ends hold for all between.
inline bool TapeDelay::steadySpeed(const Transport& t, double lowest, double highest, double& speed) const noexcept
{
    constexpr double margin = 0x1p-48;
    const double reach = std::max(highest - t.sinePhase, t.sinePhase - lowest) + margin;
    if (!(block.flutterDepth > 0.0 && lowest <= highest && reach < 1.0 && std::fabs(t.sine) <= 1.0))
        return false;
    speed = speedAtSine(t.sine);
    return sameBits(speedAtSine(t.sine - reach), speed) && sameBits(speedAtSine(t.sine + reach), speed);
}

// One channel's transport over the skip's core steps, the first at sample `first`, then every
// cycle. Only the core steps read the noise, so its generator jumps from one to the next.
void TapeDelay::skipTransport(Transport& ch, std::uint32_t& noiseState, int first, int count) noexcept
{
    const int cycles = block.cycles;
    const bool flutters = block.flutterDepth != 0.0;
    Transport t = ch;
    std::uint32_t generator = noiseState;
    int noiseAt = 0; // samples of this skip the generator has moved
    auto move = [](double head, double speed) noexcept
    {
        // Wrapping past the loop start is rare: the plain step stays inline, without a call.
        const double moved = head - speed;
        return moved < 0.0 ? moveHead(head, speed) : moved;
    };
    // `steps` moves at one speed, in bulk: the head falls by the very roundings by which its
    // negative rises (addWhileAtMost).
    auto moveSteadily = [&t](double speed, int steps) noexcept
    {
        while (steps > 0)
        {
            double rising = -t.head;
            steps -= addWhileAtMost(rising, speed, 0.0, steps);
            t.head = 0.0 - rising;
            if (steps > 0)
            {
                t.head = moveHead(t.head, speed); // the step past the loop start
                --steps;
            }
        }
    };

    int n = first;
    while (n < count && !flutterStandsStill(t))
    {
        if (flutters && steadySkips)
        {
            // In silence the phase creeps by an ulp or so per step, and each move costs a sine for
            // a speed that mostly rounds to the same bits. Walk the chunk's phases first, exactly
            // (step by step, or by counting the moves where each is one ulp); if the sine cannot
            // leave a range whose speeds share their bits, the head moves in bulk and one sine is
            // taken for the last phase, as the plain steps leave it.
            const int chunkStart = n, noiseStart = noiseAt;
            const std::uint32_t generatorStart = generator;
            const int steps = std::min(maxChunk, (count - 1 - n) / cycles + 1);
            bool wrapped = false;
            const double lowest = t.flutterPhase;
            double phase = lowest, seen = phase; // seen: the phase of the chunk's last step
            const CreepBinade* creep = cycles == 1 ? creepBinadeFor(lowest, steps) : nullptr;
            if (creep != nullptr)
            {
                // Each step moves the phase by one ulp or none, by its noise alone: count them.
                std::uint32_t last = 0;
                const std::uint32_t state = xorshift32Ahead(generator, n - noiseAt);
                const int moves = countAtLeast(state, steps, creep->moving, last);
                const int lastMoves = last >= creep->moving ? 1 : 0;
                seen = lowest + (moves - lastMoves) * creep->ulp; // exact inside the binade
                phase = seen + lastMoves * creep->ulp;
                generator = last;
                noiseAt = n + steps - 1;
                n += steps;
            }
            else
                for (int j = 0; j < steps; ++j, n += cycles)
                {
                    generator = xorshift32Ahead(generator, n - noiseAt);
                    noiseAt = n;
                    seen = phase;
                    const double next = nextFlutterPhase(phase, NoisePair::guard(0.0, generator));
                    wrapped |= next < phase;
                    phase = next;
                }
            // Without a wrap the phases rise from `lowest` to `seen`.
            double speed = 0.0;
            if (!wrapped && steadySpeed(t, lowest, seen, speed))
            {
                moveSteadily(speed, steps);
                t.flutterPhase = phase;
                if (t.sinePhase != lowest || lowest != seen)
                {
                    t.sinePhase = seen;
                    t.sine = std::sin(seen);
                }
                ++steadyChunks;
                continue;
            }
            n = chunkStart; // the plain steps below take the chunk again
            noiseAt = noiseStart;
            generator = generatorStart;
        }
        ++plainChunks;
        // The flutter phase hangs on the noise alone. The phases of up to a chunk of core steps are
        // taken first; then the sines of those the phase moved to, in a pass of their own with no
        // branch around the calls (whether the phase moves is as random as the noise); then the
        // head. sines[runs[j]] is the sine step j sees: the last one taken at or before it.
        std::array<double, maxChunk> movedTo;
        std::array<double, maxChunk + 1> sines;
        std::array<int, maxChunk> runs;
        int steps = 0, taken = 0;
        double phase = t.flutterPhase, sinePhase = t.sinePhase;
        for (; n < count && steps < maxChunk; n += cycles, ++steps)
        {
            generator = xorshift32Ahead(generator, n - noiseAt);
            noiseAt = n;
            movedTo[(size_t) taken] = phase;
            taken += phase != sinePhase ? 1 : 0;
            sinePhase = phase;
            runs[(size_t) steps] = taken;
            phase = nextFlutterPhase(phase, NoisePair::guard(0.0, generator));
        }
        t.flutterPhase = phase;

        if (flutters)
        {
            sines[0] = t.sine;
            for (int r = 0; r < taken; ++r)
                sines[(size_t) r + 1] = std::sin(movedTo[(size_t) r]);
            for (int j = 0; j < steps; ++j)
                t.head = move(t.head, speedAtSine(sines[(size_t) runs[(size_t) j]]));
            if (taken > 0)
            {
                t.sinePhase = movedTo[(size_t) taken - 1];
                t.sine = sines[(size_t) taken];
            }
        }
        else
            moveSteadily(block.baseSpeed, steps); // without flutter the speed never changes
    }

    // The speed stands still: the remaining steps go in bulk.
    if (n < count)
        moveSteadily(flutters ? speedAtSine(t.sine) : block.baseSpeed, (count - 1 - n) / cycles + 1);
    noiseState = xorshift32Ahead(generator, count - noiseAt);
    ch = t;
}

} // namespace zt

// The divider bank and the keys' waveforms drawn from it (staircase sawtooth and triangle, pulses),
// for the whole keyboard in lanes or for a few keys by themselves. The masters that feed it are in
// MasterOscillators.cpp.

#include "Oscillators.h"

#include "common/Lanes.h"

ZT_LANES_KERNELS

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zt
{

namespace
{
// 1.0 when the condition holds, else 0.0, by masking the bits of 1.0: compilers turn the plain
// conditional into a branch, which the higher divider stages, wrapping every few samples,
// mispredict half the time.
inline double oneIf(bool condition) noexcept
{
    const std::uint64_t bits = (std::uint64_t) 0 - (std::uint64_t) condition;
    const std::uint64_t oneBits = 0x3FF0000000000000ull;
    const std::uint64_t masked = bits & oneBits;
    double result;
    std::memcpy(&result, &masked, sizeof result);
    return result;
}

// frac() for arguments known to lie in (-1, 1): the same result without a floor.
inline double fracAboveMinusOne(double x) noexcept
{
    return x + oneIf(x < 0.0);
}

// Band-limited pulse of duty `width`, +1 while the phase is below it.
inline double bandLimitedPulse(double t, double dt, double width) noexcept
{
    return (t >= width ? -1.0 : 1.0) + blep(t, dt) - blep(fracAboveMinusOne(t - width), dt);
}

// Exact powers of two, 2^-i for the stage counts in use.
constexpr std::array<double, 9> inversePowersOfTwo { 1.0,     0.5,      0.25,      0.125,     0.0625,
                                                     0.03125, 0.015625, 0.0078125, 0.00390625 };
} // namespace

namespace
{
// blep() on every lane: the same arithmetic, the side picked by masks.
template <typename V>
ZT_LANES_INLINE V blepLanes(V t, V dt) noexcept
{
    const auto after = t < dt;
    const auto before = t > 1.0 - dt;
    const V x = selectLanes(after, t, t - 1.0) / dt;
    const V afterEdge = 2.0 * x - x * x - 1.0;
    const V beforeEdge = x * x + 2.0 * x + 1.0;
    return selectLanes(after, afterEdge, selectLanes(before, beforeEdge, V {}));
}

// A divider stage at phase v and increment u on every lane, band-limited at both its edges:
// `plain` the plain square, `wrap` the term of the edge at phase 0; returns the band-limited
// square (away from the edges both terms are zero, so it is the plain square exactly).
template <typename V>
ZT_LANES_INLINE V bandLimitedSquareLanes(V v, V u, V& plain, V& wrap) noexcept
{
    const V one = splatLanes<V>(1.0);
    plain = 1.0 - 2.0 * selectLanes(v >= 0.5, one, V {});
    wrap = blepLanes(v, u);
    const V shifted = v + 0.5;
    return plain + wrap - blepLanes(shifted - selectLanes(shifted >= 1.0, one, V {}), u);
}

// The largest lane (NaN-free lanes).
template <typename V>
ZT_LANES_INLINE double maxLane(V x) noexcept
{
    double most = x[0];
    for (int i = 1; i < (int) (sizeof(V) / sizeof(double)); ++i)
        most = x[i] > most ? x[i] : most;
    return most;
}

// bandLimitedSquareLanes with the same bits for stages below a quarter of the sample rate (u < 0.25
// in every lane), whose two edges (at phase 0 and at 1/2) are more than two increments apart, so
// at most one of the two band-limiting terms is non-zero: one blep() of whichever edge is near
// instead of both (a zero term adds nothing: the plain square is ±1). `wrap` as there.
template <typename V>
ZT_LANES_INLINE V nearEdgeSquareLanes(V v, V u, V& plain, V& wrap) noexcept
{
    const V one = splatLanes<V>(1.0);
    plain = 1.0 - 2.0 * selectLanes(v >= 0.5, one, V {});
    const V shifted = v + 0.5;
    const V half = shifted - selectLanes(shifted >= 1.0, one, V {});
    const auto nearWrap = (v < u) | (v > 1.0 - u);
    const V edge = blepLanes(selectLanes(nearWrap, v, half), u);
    wrap = selectLanes(nearWrap, edge, V {});
    return plain + selectLanes(nearWrap, edge, -edge);
}

// A staircase sawtooth's bit of a stage whose band-limited square is `sq`; a stage at or above
// Nyquist gives its mean.
template <typename V>
ZT_LANES_INLINE V sawtoothBitLanes(V u, V sq) noexcept
{
    return selectLanes(u >= 0.5, splatLanes<V>(0.5), (1.0 - sq) / 2.0);
}

// The stage loop for one set of needs, fixed at compile time so the loop carries only the work
// that waveform reads; the pitch classes go through it `L::count` at a time.
template <int needs, typename L>
ZT_LANES_INLINE void computeStages(DividerBank& bank, const DividerBank::Row& masterPhase,
                                   const DividerBank::Row& masterInc,
                                   const std::array<int, DividerBank::lanes>& stageCounts) noexcept
{
    using V = typename L::Value;
    constexpr bool wantPhase = (needs & DividerBank::needPhase) != 0;
    constexpr bool wantTriangle = (needs & DividerBank::needTriangle) != 0;
    constexpr bool wantBits = (needs & DividerBank::needBits) != 0;
    constexpr bool wantSquare = (needs & DividerBank::needSquare) != 0 || wantTriangle || wantBits;
    constexpr size_t lanes = (size_t) DividerBank::lanes;
    static_assert(lanes % L::count == 0, "the pitch classes fill whole vectors");
    const V one = splatLanes<V>(1.0);

    for (size_t p = 0; p < lanes; p += L::count)
    {
        size_t count = 0;
        for (size_t i = p; i < p + L::count; ++i)
            count = std::max(count, (size_t) stageCounts[i]);
        V v = loadLanes<V>(&masterPhase[p]);
        V u = loadLanes<V>(&masterInc[p]);
        size_t a = 0;

        // Lower stages, while no edge is near in any lane: the plain square is exact there. Every
        // edge of a stage is an edge of all the stages above it, so once one stage is near an edge
        // the higher ones are too, and the lanes leave this loop for the next one for good. (The
        // band-limited formula of the next loop gives exactly the plain square away from the edges,
        // so lanes that leave early lose nothing.) A lane computing stages above its own count
        // writes values nobody reads.
        if constexpr (wantSquare)
        {
            for (; a < count; ++a)
            {
                // The next stage's phase, frac(2v), also tells where this stage stands: it is near 0
                // or 1 just when v is near one of this stage's edges at 0 and 1/2. The reach is a hair
                // wider than the band-limiting's, so rounding never skips a stage that needs it.
                const V secondHalf = selectLanes(v >= 0.5, one, V {});
                const V next = 2.0 * v - secondHalf;
                const V reach = 2.0 * u + 1e-12;
                if (anyLane((next < reach) | (next > 1.0 - reach)))
                    break;
                if constexpr (wantTriangle)
                {
                    storeLanes(&bank.phase[a][p], v);
                    storeLanes(&bank.inc[a][p], u);
                }
                const V plain = 1.0 - 2.0 * secondHalf;
                if constexpr (!wantBits)
                    storeLanes(&bank.square[a][p], plain);
                if constexpr (wantTriangle)
                {
                    storeLanes(&bank.naive[a][p], plain);
                    storeLanes(&bank.wrapStep[a][p], V {});
                }
                if constexpr (wantBits)
                    storeLanes(&bank.bit[a][p], secondHalf); // (1 - plain) / 2, exactly
                // Doubling and taking the fraction are exact, so stage a is frac(2^a × master phase).
                v = next;
                u = 2.0 * u;
            }
        }

        // Upper stages, near an edge: with the band-limiting terms.
        for (; a < count; ++a)
        {
            const V secondHalf = selectLanes(v >= 0.5, one, V {});
            const V next = 2.0 * v - secondHalf;
            if constexpr (wantPhase || wantTriangle)
            {
                storeLanes(&bank.phase[a][p], v);
                storeLanes(&bank.inc[a][p], u);
            }
            if constexpr (wantSquare)
            {
                V plain, wrap;
                const V sq = bandLimitedSquareLanes(v, u, plain, wrap);
                if constexpr (!wantBits)
                    storeLanes(&bank.square[a][p], sq);
                if constexpr (wantTriangle)
                {
                    storeLanes(&bank.naive[a][p], plain);
                    storeLanes(&bank.wrapStep[a][p], wrap);
                }
                if constexpr (wantBits)
                    storeLanes(&bank.bit[a][p], sawtoothBitLanes(u, sq));
            }
            v = next;
            u = 2.0 * u;
        }
    }
}

template <typename L>
ZT_LANES_INLINE void computeBank(DividerBank& bank, const DividerBank::Row& masterPhase,
                                 const DividerBank::Row& masterInc,
                                 const std::array<int, DividerBank::lanes>& stageCounts, int needs) noexcept
{
    switch (needs)
    {
        case DividerBank::needTriangle:
            computeStages<DividerBank::needTriangle, L>(bank, masterPhase, masterInc, stageCounts);
            break;
        case DividerBank::needBits:
            computeStages<DividerBank::needBits, L>(bank, masterPhase, masterInc, stageCounts);
            break;
        case DividerBank::needSquare:
            computeStages<DividerBank::needSquare, L>(bank, masterPhase, masterInc, stageCounts);
            break;
        default: computeStages<DividerBank::needPhase, L>(bank, masterPhase, masterInc, stageCounts); break;
    }
}
} // namespace

void DividerBank::compute(const Row& masterPhase, const Row& masterInc, const std::array<int, lanes>& stageCounts,
                          int needs) noexcept
{
    computeBank<Lanes<2>>(*this, masterPhase, masterInc, stageCounts, needs);
}

double pwmWidth(double width, int stages) noexcept
{
    const double steps = 1.0 / inversePowersOfTwo[(size_t) stages];
    const double step = 1.0 / steps;
    return std::clamp(std::round(width * steps) / steps, step, 1.0 - step);
}

namespace
{
using Row = DividerBank::Row;
constexpr size_t lanes = (size_t) DividerBank::lanes;

// Staircase triangle: the exclusive-or of every higher stage with the key's own stage folds the
// rising staircase into a falling one in the second half of the cycle.
//
// At the key's own edges every higher stage flips too, so the exclusive-or does not change there.
// Multiplying two band-limited squares would still round both edges and notch the triangle's
// peaks by more than half its height for a sample or two; so while the key's own square is on an
// edge, the higher stage's coinciding edge is left unrounded and the key's plain square used.
template <size_t used = lanes>
ZT_LANES_INLINE void staircaseTriangles(const DividerBank& bank, int octave, int stages, Row& out) noexcept
{
    const auto& own = bank.naive[(size_t) octave];
    const auto& ownSquare = bank.square[(size_t) octave];
    Row sum {};
    double weight = 0.5;
    for (int j = 1; j < stages; ++j)
    {
        const auto a = (size_t) (octave + j);
        for (size_t p = 0; p < used; ++p)
        {
            const double stage = ownSquare[p] != own[p] ? bank.square[a][p] - bank.wrapStep[a][p] : bank.square[a][p];
            const double x = bank.inc[a][p] >= 0.5 ? 0.5 : (1.0 - stage * own[p]) / 2.0;
            sum[p] += weight * x;
        }
        weight *= 0.5;
    }
    const double span = 1.0 - inversePowersOfTwo[(size_t) (stages - 1)];
    for (size_t p = 0; p < used; ++p)
        out[p] = 2.0 * sum[p] / span - 1.0;
}

// Staircase sawtooth: the stages read as a binary counter, the key's own stage the most significant bit.
template <size_t used = lanes>
ZT_LANES_INLINE void staircaseSawtooths(const DividerBank& bank, int octave, int stages, Row& out) noexcept
{
    Row sum {};
    double weight = 0.5;
    for (int j = 0; j < stages; ++j)
    {
        const auto& bits = bank.bit[(size_t) (octave + j)];
        for (size_t p = 0; p < used; ++p)
            sum[p] += weight * bits[p];
        weight *= 0.5;
    }
    const double offset = 1.0 - inversePowersOfTwo[(size_t) stages];
    for (size_t p = 0; p < used; ++p)
        out[p] = 2.0 * sum[p] - offset;
}

template <size_t used = lanes>
ZT_LANES_INLINE void pulses(const DividerBank& bank, int octave, double duty, double gain, Row& out) noexcept
{
    const auto o = (size_t) octave;
    for (size_t p = 0; p < used; ++p)
        out[p] = gain * bandLimitedPulse(bank.phase[o][p], bank.inc[o][p], duty);
}

// The waveforms of the twelve keys of one octave, or of its first `used` lanes only.
template <size_t used = lanes>
ZT_LANES_INLINE void octaveWaveforms(const DividerBank& bank, int wave, int octave, int stages, double width,
                                     Row& out) noexcept
{
    const auto o = (size_t) octave;
    switch (wave)
    {
        case waveTriangle: staircaseTriangles<used>(bank, octave, stages, out); return;
        case waveSawtooth: staircaseSawtooths<used>(bank, octave, stages, out); return;
        case waveSquare:
            for (size_t p = 0; p < used; ++p)
                out[p] = 0.75 * bank.square[o][p];
            return;
        case wavePulse25: pulses<used>(bank, octave, 0.25, 0.8, out); return;
        case wavePulse12: pulses<used>(bank, octave, 0.125, 0.85, out); return;
        case wavePwm: pulses<used>(bank, octave, width, 0.8, out); return;
        default: out.fill(0.0); return;
    }
}

} // namespace

namespace
{
// One key's waveform by itself, with scalars: the same operations, in the same order, as the
// bank and the waveform loops give that key's lane, for when only a few keys sound and the
// bank's passes over whole vectors of pitch classes would mostly compute silent lanes. (The
// bank's plain-square shortcut away from the edges gives exactly what the band-limited formula
// gives there, so taking it per stage here instead of per group of lanes changes no bit.)
struct SoleStage
{
    double v, u;            // the stage's phase and increment
    double plain, wrap, sq; // its plain square, the band-limiting term at phase 0, its band-limited square

    SoleStage(double phase, double inc) noexcept : v(phase), u(inc)
    {
        const double secondHalf = v >= 0.5 ? 1.0 : 0.0;
        plain = 1.0 - 2.0 * secondHalf;
        const double next = 2.0 * v - secondHalf;
        const double reach = 2.0 * u + 1e-12;
        if (!(next < reach || next > 1.0 - reach))
        {
            wrap = 0.0;
            sq = plain;
            return;
        }
        wrap = blep(v, u);
        const double shifted = v + 0.5;
        sq = plain + wrap - blep(shifted - (shifted >= 1.0 ? 1.0 : 0.0), u);
    }
    // The stage an octave up.
    SoleStage up() const noexcept { return { 2.0 * v - (v >= 0.5 ? 1.0 : 0.0), 2.0 * u }; }
};

// The staircase sawtooth of one key from its own stage's phase v and increment u, its stages side
// by side in lanes, `L::count` at a time: the phases and increments by the same exact doubling,
// every stage band-limited (which away from the edges is the plain square, as SoleStage takes
// it), and the weighted bits summed in stage order as the one-stage-at-a-time loop sums them.
template <typename L>
ZT_LANES_INLINE double soleSawtooth(double v, double u, int stages) noexcept
{
    using V = typename L::Value;
    double sum = 0.0, weight = 0.5;
    for (int j = 0; j < stages; j += L::count)
    {
        V vs, us;
        for (int i = 0; i < L::count; ++i)
        {
            vs[i] = v;
            us[i] = u;
            v = 2.0 * v - (v >= 0.5 ? 1.0 : 0.0);
            u = 2.0 * u;
        }
        V plain, wrap;
        const V bits = sawtoothBitLanes(us, bandLimitedSquareLanes(vs, us, plain, wrap));
        for (int i = 0; i < L::count && j + i < stages; ++i)
        {
            sum += weight * bits[i];
            weight *= 0.5;
        }
    }
    return 2.0 * sum - (1.0 - inversePowersOfTwo[(size_t) stages]);
}

template <typename L>
ZT_LANES_INLINE double soleKeyWaveform(int wave, double masterPhase, double masterInc, int octave, int stages,
                                       double width) noexcept
{
    double v = masterPhase, u = masterInc;
    for (int a = 0; a < octave; ++a)
    {
        v = 2.0 * v - (v >= 0.5 ? 1.0 : 0.0);
        u = 2.0 * u;
    }
    switch (wave)
    {
        case waveTriangle:
        {
            const SoleStage own(v, u);
            SoleStage stage = own.up();
            double sum = 0.0, weight = 0.5;
            for (int j = 1; j < stages; ++j, stage = stage.up())
            {
                const double s = own.sq != own.plain ? stage.sq - stage.wrap : stage.sq;
                const double x = stage.u >= 0.5 ? 0.5 : (1.0 - s * own.plain) / 2.0;
                sum += weight * x;
                weight *= 0.5;
            }
            return 2.0 * sum / (1.0 - inversePowersOfTwo[(size_t) (stages - 1)]) - 1.0;
        }
        case waveSawtooth: return soleSawtooth<L>(v, u, stages);
        case waveSquare: return 0.75 * SoleStage(v, u).sq;
        case wavePulse25: return 0.8 * bandLimitedPulse(v, u, 0.25);
        case wavePulse12: return 0.85 * bandLimitedPulse(v, u, 0.125);
        case wavePwm: return 0.8 * bandLimitedPulse(v, u, width);
        default: return 0.0;
    }
}

} // namespace

namespace
{
// Up to this many packed pitch classes, the octaves' waveforms are computed over these first lanes
// of the bank alone (lanes the packing leaves stale hold finite values nobody reads).
constexpr size_t packedVector = 4;

// Packing the pitch classes of `classes` (bit p for class p) side by side fills fewer vectors of
// `width` lanes than leaving each in its own lane.
template <int width>
bool packingSaves(unsigned classes) noexcept
{
    constexpr unsigned group = (1u << width) - 1;
    int groups = 0, count = 0;
    for (int p = 0; p < (int) lanes; p += width)
        groups += ((classes >> p) & group) != 0;
    for (; classes != 0; classes &= classes - 1)
        ++count;
    return (count + width - 1) / width < groups;
}

// staircaseSawtooths over the first packedVector lanes, `L::count` at a time, each sum held in a
// register: the same products summed in the same stage order.
template <typename L>
ZT_LANES_INLINE void packedSawtooths(const DividerBank& bank, int octave, int stages, Row& out) noexcept
{
    using V = typename L::Value;
    const double offset = 1.0 - inversePowersOfTwo[(size_t) stages];
    for (size_t p = 0; p < packedVector; p += (size_t) L::count)
    {
        V sum {};
        double weight = 0.5;
        for (int j = 0; j < stages; ++j)
        {
            sum = sum + weight * loadLanes<V>(&bank.bit[(size_t) (octave + j)][p]);
            weight *= 0.5;
        }
        storeLanes(&out[p], 2.0 * sum - offset);
    }
}

// Works out `layout` for `sounding`: each pitch class as far up as its highest sounding key
// reaches, silent ones not at all. With `sparse`, the sounding pitch classes go side by side in
// the bank's first lanes when that fills fewer vectors of `width` lanes than each class in its
// own lane (three classes, one in each group of four, take one vector instead of three). The
// lanes never depend on each other, so a class gets the bits its own lane gives it.
template <int width>
void layOut(DividerBank::Layout& layout, int wave, int dividerOffset, std::uint64_t sounding, bool sparse) noexcept
{
    constexpr std::uint64_t octaveMask = (1u << lanes) - 1;
    layout.sounding = sounding;
    layout.wave = wave;
    layout.dividerOffset = dividerOffset;
    layout.octaveCount = 0;
    layout.keyCount = 0;
    const bool staircase = wave == waveTriangle || wave == waveSawtooth;
    std::array<int, lanes> lengths {};
    unsigned classes = 0;
    for (int o = 0; o < DividerBank::Layout::octaves; ++o)
    {
        const auto keys = (unsigned) ((sounding >> (o * (int) lanes)) & octaveMask);
        if (keys == 0)
            continue;
        const auto i = (size_t) layout.octaveCount++;
        const int n = dividerStages(o, dividerOffset);
        const int reach = o + (staircase ? n : 1);
        layout.octave[i] = o;
        layout.stages[i] = n;
        layout.firstKey[i] = layout.keyCount;
        for (unsigned left = keys; left != 0; left &= left - 1)
        {
            const auto p = (size_t) __builtin_ctz(left);
            lengths[p] = std::max(lengths[p], reach);
            layout.key[(size_t) layout.keyCount++] = o * (int) lanes + (int) p;
        }
        classes |= keys;
    }
    layout.firstKey[(size_t) layout.octaveCount] = layout.keyCount;

    layout.packed = sparse && packingSaves<width>(classes);
    if (!layout.packed)
    {
        layout.lengths = lengths;
        for (size_t j = 0; j < (size_t) layout.keyCount; ++j)
            layout.keyLane[j] = layout.key[j] % (int) lanes;
        return;
    }
    std::array<int, lanes> laneOf {}; // the packed lane of each sounding pitch class
    layout.lengths.fill(0);
    int used = 0;
    for (unsigned left = classes; left != 0; left &= left - 1, ++used)
    {
        const auto p = __builtin_ctz(left);
        laneOf[(size_t) p] = used;
        layout.laneClass[(size_t) used] = p;
        layout.lengths[(size_t) used] = lengths[(size_t) p];
    }
    // The lanes past the classes repeat the first class, so that the rest of the last vector
    // computes nothing odd; nobody reads it. Vectors past it have no stages to compute.
    for (auto c = (size_t) used; c < lanes; ++c)
        layout.laneClass[c] = layout.laneClass[0];
    layout.used = used;
    for (size_t j = 0; j < (size_t) layout.keyCount; ++j)
        layout.keyLane[j] = laneOf[(size_t) (layout.key[j] % (int) lanes)];
}

template <typename L>
ZT_LANES_INLINE void renderWaveforms(const MasterOscillators& masters, DividerBank& bank, int wave, int dividerOffset,
                                     double pwmTarget, std::uint64_t sounding, std::array<double, keyboardKeys>& out,
                                     bool sparse) noexcept
{
    if (sounding == 0)
        return;

    // A few keys: each by itself, without the bank (and without the bank's tables).
    if (sparse && fewKeys(sounding))
    {
        for (std::uint64_t keys = sounding; keys != 0; keys &= keys - 1)
        {
            const int k = __builtin_ctzll(keys);
            const int o = k / (int) lanes;
            const auto p = (size_t) (k % (int) lanes);
            const int n = dividerStages(o, dividerOffset);
            const double width = wave == wavePwm ? pwmWidth(pwmTarget, n) : 0.0;
            out[(size_t) k] = soleKeyWaveform<L>(wave, masters.phase[p], masters.incEff[p], o, n, width);
        }
        return;
    }

    DividerBank::Layout& layout = bank.layout;
    if (!sparse || sounding != layout.sounding || wave != layout.wave || dividerOffset != layout.dividerOffset)
        layOut<L::count>(layout, wave, dividerOffset, sounding, sparse);
    const auto octaves = (size_t) layout.octaveCount;

    if (layout.packed)
    {
        // Whole vectors of packed lanes; the lanes past the classes repeat the first one.
        const auto filled = (size_t) ((layout.used + L::count - 1) & ~(L::count - 1));
        for (size_t c = 0; c < filled; ++c)
        {
            const auto p = (size_t) layout.laneClass[c];
            bank.packedPhase[c] = masters.phase[p];
            bank.packedInc[c] = masters.incEff[p];
        }
        computeBank<L>(bank, bank.packedPhase, bank.packedInc, layout.lengths, DividerBank::needsOf(wave));
        for (size_t i = 0; i < octaves; ++i)
        {
            const int n = layout.stages[i];
            const double width = wave == wavePwm ? pwmWidth(pwmTarget, n) : 0.0;
            Row row;
            // Up to four classes fill one vector: the octave's waveforms over those lanes alone,
            // a loop of fixed length.
            if (layout.used <= (int) packedVector && wave == waveSawtooth)
                packedSawtooths<L>(bank, layout.octave[i], n, row);
            else if (layout.used <= (int) packedVector)
                octaveWaveforms<packedVector>(bank, wave, layout.octave[i], n, width, row);
            else
                octaveWaveforms(bank, wave, layout.octave[i], n, width, row);
            for (auto j = (size_t) layout.firstKey[i]; j < (size_t) layout.firstKey[i + 1]; ++j)
                out[(size_t) layout.key[j]] = row[(size_t) layout.keyLane[j]];
        }
        return;
    }

    computeBank<L>(bank, masters.phase, masters.incEff, layout.lengths, DividerBank::needsOf(wave));
    for (size_t i = 0; i < octaves; ++i)
    {
        const int o = layout.octave[i], n = layout.stages[i];
        const double width = wave == wavePwm ? pwmWidth(pwmTarget, n) : 0.0;
        Row row;
        octaveWaveforms(bank, wave, o, n, width, row);
        std::copy(row.begin(), row.end(), out.begin() + (std::ptrdiff_t)((size_t) o * lanes));
    }
}

void renderWaveformsSse2(const MasterOscillators& masters, DividerBank& bank, int wave, int dividerOffset,
                         double pwmTarget, std::uint64_t sounding, std::array<double, keyboardKeys>& out,
                         bool sparse) noexcept
{
    renderWaveforms<Lanes<2>>(masters, bank, wave, dividerOffset, pwmTarget, sounding, out, sparse);
}

ZT_LANES_AVX2 void renderWaveformsAvx2(const MasterOscillators& masters, DividerBank& bank, int wave, int dividerOffset,
                                       double pwmTarget, std::uint64_t sounding, std::array<double, keyboardKeys>& out,
                                       bool sparse) noexcept
{
    renderWaveforms<Lanes<4>>(masters, bank, wave, dividerOffset, pwmTarget, sounding, out, sparse);
}
} // namespace

namespace
{
// The staircase sawtooth of one key at `L::count` samples at once, a sample in each lane: its
// stages one after the other, each by the same exact doubling and band-limiting soleSawtooth
// gives it, and the weighted bits summed in the same stage order, so each sample gets the bits
// soleSawtooth gives it.
template <typename L>
ZT_LANES_INLINE void soleSawtoothSamples(const double* phases, const double* incs, int octave, int stages,
                                         double* out) noexcept
{
    using V = typename L::Value;
    const V one = splatLanes<V>(1.0);
    V v = loadLanes<V>(phases), u = loadLanes<V>(incs);
    for (int a = 0; a < octave; ++a)
    {
        v = 2.0 * v - selectLanes(v >= 0.5, one, V {});
        u = 2.0 * u;
    }
    V sum {};
    double weight = 0.5;
    // The stages below a quarter of the rate first: one edge term each (nearEdgeSquareLanes), and
    // their bit times its weight in one product, (1 - sq) times weight / 2 (both factors exact
    // powers of two, so the same bits as halving, then weighting). The increments double exactly,
    // so the largest lane's tells how many there are.
    int quarter = 0;
    for (double fastest = maxLane(u); quarter < stages && fastest < 0.25; ++quarter)
        fastest *= 2.0;
    int j = 0;
    for (; j < quarter; ++j)
    {
        V plain, wrap;
        sum = sum + (1.0 - nearEdgeSquareLanes(v, u, plain, wrap)) * (0.5 * weight);
        weight *= 0.5;
        v = 2.0 * v - selectLanes(v >= 0.5, one, V {});
        u = 2.0 * u;
    }
    for (; j < stages; ++j)
    {
        V plain, wrap;
        sum = sum + weight * sawtoothBitLanes(u, bandLimitedSquareLanes(v, u, plain, wrap));
        weight *= 0.5;
        v = 2.0 * v - selectLanes(v >= 0.5, one, V {});
        u = 2.0 * u;
    }
    storeLanes(out, 2.0 * sum - (1.0 - inversePowersOfTwo[(size_t) stages]));
}

// The staircase triangle of one key at `L::count` samples at once, a sample in each lane, as
// soleKeyWaveform gives each: its own stage's plain square and edge, then the higher stages one
// after the other, summed in the same order. (Away from the edges the band-limited formula gives
// the plain square and no wrap term exactly, as SoleStage takes them there.)
template <typename L>
ZT_LANES_INLINE void soleTriangleSamples(const double* phases, const double* incs, int octave, int stages,
                                         double* out) noexcept
{
    using V = typename L::Value;
    const V one = splatLanes<V>(1.0), half = splatLanes<V>(0.5);
    V v = loadLanes<V>(phases), u = loadLanes<V>(incs);
    for (int a = 0; a < octave; ++a)
    {
        v = 2.0 * v - selectLanes(v >= 0.5, one, V {});
        u = 2.0 * u;
    }
    V ownPlain, ownWrap;
    const auto ownOnEdge = bandLimitedSquareLanes(v, u, ownPlain, ownWrap) != ownPlain;
    V sum {};
    double weight = 0.5;
    for (int j = 1; j < stages; ++j)
    {
        v = 2.0 * v - selectLanes(v >= 0.5, one, V {});
        u = 2.0 * u;
        V plain, wrap;
        const V sq = bandLimitedSquareLanes(v, u, plain, wrap);
        const V stage = selectLanes(ownOnEdge, sq - wrap, sq);
        sum = sum + weight * selectLanes(u >= 0.5, half, (1.0 - stage * ownPlain) / 2.0);
        weight *= 0.5;
    }
    storeLanes(out, 2.0 * sum / (1.0 - inversePowersOfTwo[(size_t) (stages - 1)]) - 1.0);
}

template <typename L>
ZT_LANES_INLINE void soleKeyStretch(int wave, int key, int dividerOffset, const double* phases, const double* incs,
                                    const double* pwmTargets, int samples, double* out) noexcept
{
    const int o = key / (int) lanes;
    const int n = dividerStages(o, dividerOffset);
    int i = 0;
    if (wave == waveSawtooth)
        for (; i + L::count <= samples; i += L::count)
            soleSawtoothSamples<L>(phases + i, incs + i, o, n, out + i);
    if (wave == waveTriangle)
        for (; i + L::count <= samples; i += L::count)
            soleTriangleSamples<L>(phases + i, incs + i, o, n, out + i);
    for (; i < samples; ++i)
    {
        const double width = wave == wavePwm ? pwmWidth(pwmTargets[i], n) : 0.0;
        out[i] = soleKeyWaveform<L>(wave, phases[i], incs[i], o, n, width);
    }
}

void soleKeyStretchSse2(int wave, int key, int dividerOffset, const double* phases, const double* incs,
                        const double* pwmTargets, int samples, double* out) noexcept
{
    soleKeyStretch<Lanes<2>>(wave, key, dividerOffset, phases, incs, pwmTargets, samples, out);
}

ZT_LANES_AVX2 void soleKeyStretchAvx2(int wave, int key, int dividerOffset, const double* phases, const double* incs,
                                      const double* pwmTargets, int samples, double* out) noexcept
{
    soleKeyStretch<Lanes<4>>(wave, key, dividerOffset, phases, incs, pwmTargets, samples, out);
}
} // namespace

void soleKeyWaveforms(int wave, int key, int dividerOffset, const double* phases, const double* incs,
                      const double* pwmTargets, int samples, double* out, bool wideLanes) noexcept
{
    if (wideLanes)
        soleKeyStretchAvx2(wave, key, dividerOffset, phases, incs, pwmTargets, samples, out);
    else
        soleKeyStretchSse2(wave, key, dividerOffset, phases, incs, pwmTargets, samples, out);
}

void renderKeyWaveforms(const MasterOscillators& masters, DividerBank& bank, int wave, int dividerOffset,
                        double pwmTarget, std::uint64_t sounding, std::array<double, keyboardKeys>& out, bool wideLanes,
                        bool sparse) noexcept
{
    if (wideLanes)
        renderWaveformsAvx2(masters, bank, wave, dividerOffset, pwmTarget, sounding, out, sparse);
    else
        renderWaveformsSse2(masters, bank, wave, dividerOffset, pwmTarget, sounding, out, sparse);
}

double rawKeyWaveform(int wave, double masterPhase, double masterInc, int octave, int stages, double width) noexcept
{
    Row phases, incs;
    phases.fill(masterPhase);
    incs.fill(masterInc);
    std::array<int, DividerBank::lanes> lengths;
    lengths.fill(octave + stages);
    DividerBank bank;
    bank.compute(phases, incs, lengths, DividerBank::needsOf(wave));
    Row row;
    octaveWaveforms(bank, wave, octave, stages, width, row);
    return row[0];
}

} // namespace zt

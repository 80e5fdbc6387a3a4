#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zt
{

// The last step of the output: two first-order high-passes at 10 Hz, far below the lowest key
// (C2, 65 Hz, is lowered by 0.2 dB), that take out whatever DC and sub-audio drift the stages
// leave: the asymmetric saturations (warmth, the soft clips on uneven waveforms), the
// compressor's two sides, the equaliser's drive. DC eats headroom, thumps when notes start and
// stop in a mix and biases a compressor downstream. In double precision; a tail below 1e-20 is
// flushed, so silence stays exact zero.
class DcBlocker
{
public:
    static constexpr double cornerHz = 10.0;

    void prepare(double sampleRate) noexcept
    {
        keep = std::exp(-2.0 * 3.14159265358979323846 * cornerHz / sampleRate);
        reset();
    }

    void reset() noexcept { channels = {}; }

    // Fast path: rest skipping. With both channels at rest (every state zero), a block of exact
    // +0.0 samples leaves them at rest and comes out as it went in, so the loop is not run: it was
    // most of an idle processor's own cost outside the engine. Same bits, proved by
    // DcBlocker.RestSkippingKeepsThePlainBits; measured by dcBlockerIdle/skip:1 against skip:0.
    // setRestSkipping(false) turns it off.
    void setRestSkipping(bool on) noexcept { restSkipping = on; }

    // Fast path: paired lanes. While sound passes, both channels run as the two lanes of one
    // SSE2 register: the same operations in the same order on each lane, so the same bits, at
    // about half the cost of two serial loops (most of the processor's own work per sample while
    // a note sounds). Proved by DcBlocker.PairedLanesKeepThePlainBits; measured by
    // dcBlockerSounding/paired:1 against paired:0. setPairedLanes(false) turns it off.
    void setPairedLanes(bool on) noexcept { pairedLanes = on; }

    // Fast path, within paired lanes: checked spans. The flush acts only where a first pole's
    // output falls below 1e-20 (the second pole's is flushed only then too), so spans of 16
    // samples run without it and are checked after: a span in which such a value came up is run
    // again from its start with the flush. The recursions then wait on one multiply and one add a
    // sample instead of the flush's compares and selects as well. Same bits, proved by
    // DcBlocker.CheckedSpansKeepThePlainBits; measured by dcBlockerHeld/spans:1 against spans:0.
    // setCheckedSpans(false) turns it off.
    void setCheckedSpans(bool on) noexcept { checkedSpans = on; }

    void process(float* left, float* right, int count) noexcept
    {
        if (restSkipping && atRest() && allPositiveZero(left, count, wideCheck)
            && allPositiveZero(right, count, wideCheck))
        {
            ++restBlocks;
            return;
        }
        if (pairedLanes)
        {
            runPaired(left, right, count);
            return;
        }
        channels[0].run(left, count, keep);
        channels[1].run(right, count, keep);
    }

    // For tests: the blocks the rest skipping let through untouched.
    struct Probe
    {
        static long restBlocks(const DcBlocker& blocker) noexcept { return blocker.restBlocks; }
        // The checked spans run again with the flush.
        static long redoneSpans(const DcBlocker& blocker) noexcept { return blocker.redoneSpans; }
    };

    // Every sample is +0.0 (its bits all clear; -0.0 would come out as +0.0): one OR over the
    // block, in vector registers; `wide` runs it with AVX2 (eight samples an instruction), only
    // where wideCheckAvailable(). The check is most of what an idle processor's block spends
    // outside the engine.
    static bool allPositiveZero(const float* x, int count, bool wide) noexcept;
    static bool wideCheckAvailable() noexcept;

private:
    struct Channel
    {
        double in1 = 0.0, mid1 = 0.0, out1 = 0.0; // last input, first pole's and second pole's output

        void run(float* x, int count, double keep) noexcept
        {
            for (int i = 0; i < count; ++i)
            {
                const double in = x[i];
                const double mid = in - in1 + keep * mid1;
                double out = mid - mid1 + keep * out1;
                if (std::abs(out) < 1.0e-20 && std::abs(mid) < 1.0e-20)
                    out = 0.0;
                in1 = in;
                mid1 = std::abs(mid) < 1.0e-20 ? 0.0 : mid;
                out1 = out;
                x[i] = (float) out;
            }
        }
    };

    using Pair = double __attribute__((vector_size(16)));
    using Mask = std::int64_t __attribute__((vector_size(16)));
    static constexpr int span = 16;

    void runPaired(float* left, float* right, int count) noexcept
    {
        int i = 0;
        if (checkedSpans)
            for (; i + span <= count; i += span)
                if (!runUnflushedSpan(left + i, right + i))
                    runPairedFlushing(left + i, right + i, span);
        if (i < count)
            runPairedFlushing(left + i, right + i, count - i);
    }

    // One span of runPairedFlushing() without its flush, kept only where no first pole's output
    // came below the flush level: then the flush would have changed nothing. Otherwise the span's
    // samples and the states are left as they were and it returns false.
    bool runUnflushedSpan(float* left, float* right) noexcept
    {
        const Pair k = { keep, keep };
        Paired p = pairedStates();
        Mask anyTiny = { 0, 0 };
        float outLeft[span], outRight[span];
        for (int i = 0; i < span; ++i)
        {
            const Pair in = { (double) left[i], (double) right[i] };
            const Pair mid = in - p.in1 + k * p.mid1;
            const Pair out = mid - p.mid1 + k * p.out1;
            anyTiny |= tiny(mid);
            p.in1 = in;
            p.mid1 = mid;
            p.out1 = out;
            outLeft[i] = (float) out[0];
            outRight[i] = (float) out[1];
        }
        if ((anyTiny[0] | anyTiny[1]) != 0)
        {
            ++redoneSpans;
            return false;
        }
        std::memcpy(left, outLeft, sizeof outLeft);
        std::memcpy(right, outRight, sizeof outRight);
        keepPaired(p);
        return true;
    }

    // Both channels' Channel::run at once, left in lane 0 and right in lane 1.
    void runPairedFlushing(float* left, float* right, int count) noexcept
    {
        const Pair k = { keep, keep };
        Paired p = pairedStates();
        for (int i = 0; i < count; ++i)
        {
            const Pair in = { (double) left[i], (double) right[i] };
            const Pair mid = in - p.in1 + k * p.mid1;
            Pair out = mid - p.mid1 + k * p.out1;
            const Mask midTiny = tiny(mid);
            out = (Pair) ((Mask) out & ~(tiny(out) & midTiny));
            p.in1 = in;
            p.mid1 = (Pair) ((Mask) mid & ~midTiny);
            p.out1 = out;
            left[i] = (float) out[0];
            right[i] = (float) out[1];
        }
        keepPaired(p);
    }

    // Both channels' states as the lanes of the paired loops.
    struct Paired
    {
        Pair in1, mid1, out1;
    };
    Paired pairedStates() const noexcept
    {
        Paired p;
        p.in1 = Pair { channels[0].in1, channels[1].in1 };
        p.mid1 = Pair { channels[0].mid1, channels[1].mid1 };
        p.out1 = Pair { channels[0].out1, channels[1].out1 };
        return p;
    }
    void keepPaired(const Paired& p) noexcept
    {
        channels[0] = { p.in1[0], p.mid1[0], p.out1[0] };
        channels[1] = { p.in1[1], p.mid1[1], p.out1[1] };
    }
    // Lanes whose magnitude is below the flush level.
    static Mask tiny(Pair v) noexcept
    {
        const Pair flush = { 1.0e-20, 1.0e-20 };
        const Mask magnitude = { INT64_MAX, INT64_MAX };
        return (Mask) ((Pair) ((Mask) v & magnitude) < flush);
    }

    bool atRest() const noexcept
    {
        for (const auto& c : channels)
            if (c.in1 != 0.0 || c.mid1 != 0.0 || c.out1 != 0.0)
                return false;
        return true;
    }

    double keep = 0.0;
    std::array<Channel, 2> channels {};
    bool restSkipping = true;
    bool pairedLanes = true;
    bool checkedSpans = true;
    bool wideCheck = wideCheckAvailable();
    long restBlocks = 0;
    long redoneSpans = 0;
};

} // namespace zt

// The common section (low-cut, resonators, amplitude gain, ensemble, VCA gain, warmth, hall and
// final clip) against a slow, literal evaluation of the same stages written out here, fed with
// the same busy input. Every stage is on, so a wrong constant, tap, weight or order shows; a
// prepare in the middle shows what it clears and what it keeps.

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace zt::test
{
namespace
{

// A float delay line read at its oldest sample, which the newest then replaces.
struct RefLine
{
    std::vector<float> x;
    size_t i = 0;
    // The length is the delay itself: a value written now is read again after exactly that many
    // writes.
    explicit RefLine(long length) : x((size_t) length, 0.0f) {}
    double read() const { return x[i]; }
    // Must follow the sample's read, because it moves i on; a read after it would give a delay one
    // sample shorter. Storing as float rounds each recirculated value to single precision.
    void write(double v)
    {
        x[i] = (float) v;
        i = (i + 1) % x.size();
    }
};

// Close to tanh, with slope 1 at zero. At x = 3 the fraction is 3 * 36 / 108 = 1 with zero slope,
// so it meets the flat ends without a step or a corner.
double refSat(double x)
{
    if (x > 3.0)
        return 1.0;
    if (x < -3.0)
        return -1.0;
    return x * (x * x + 27.0) / (9.0 * x * x + 27.0);
}

// Settings are held by reference, so they must outlive this object. Call update before the first
// process and then every 16 samples: until the first update the resonator coefficients are zero
// and the three bands add nothing.
struct RefCommon
{
    double sr;
    const EngineSettings& s;

    double b0, b1, b2, a1, a2, hx1 = 0, hx2 = 0, hy1 = 0, hy2 = 0;
    std::array<double, 3> logF {}, A1 {}, A2 {}, A3 {}, ic1 {}, ic2 {};
    bool init = false;
    std::vector<float> ens = std::vector<float>(8192, 0.0f);
    int ensW = 0;
    double lfo0 = 0, lfo1 = 0, in0 = 0, in1 = 0, out0 = 0, out1 = 0;
    std::array<double, 2> warmS {}, warmL {};
    RefLine pre;
    std::vector<RefLine> ap, lines;
    std::array<double, 8> damp {};

    RefCommon(double rate, const EngineSettings& settings) : sr(rate), s(settings), pre(std::lround(0.022 * rate) + 1)
    {
        // A two-pole high-pass at 48 Hz; 1.414 is twice the Q of 0.707, and dividing by a0 lets
        // process leave that coefficient out.
        const double w = 2.0 * pi * 48.0 / sr, alpha = std::sin(w) / 1.414, a0 = 1.0 + alpha;
        b0 = b2 = (1.0 + std::cos(w)) / 2.0 / a0;
        b1 = -(1.0 + std::cos(w)) / a0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - alpha) / a0;
        for (int n : { 142, 107, 379, 277 })
            ap.emplace_back(std::lround(sr * n / 48000.0));
        // Lengths are stated for 48 kHz and rounded after scaling: 1687 becomes 1550 at 44.1 kHz.
        for (int n : { 1687, 1601, 2053, 2251, 1777, 1949, 2399, 1543 })
            lines.emplace_back(std::lround(sr * n / 48000.0));
    }

    // A new prepare at the same rate: every line and filter state cleared and the resonators
    // jump to their next targets; the ensemble's LFOs and low-passes carry on.
    void prepareAgain()
    {
        hx1 = hx2 = hy1 = hy2 = 0.0;
        ic1.fill(0.0);
        ic2.fill(0.0);
        // Makes the next update assign its target instead of gliding to it. A1 to A3 are not
        // cleared and serve until that update.
        init = false;
        std::fill(ens.begin(), ens.end(), 0.0f);
        ensW = 0;
        warmS.fill(0.0);
        warmL.fill(0.0);
        pre = RefLine((long) pre.x.size());
        for (auto* group : { &ap, &lines })
            for (auto& line : *group)
                line = RefLine((long) line.x.size());
        damp.fill(0.0);
    }

    void update(const std::array<double, numModSources>& m)
    {
        // Both slots add up and shift all three peaks together, three octaves at full amount and
        // source: amount 0.6 with the wheel at 1 gives 1.8 octaves.
        const double M = 3.0 * s.rm1a * m[(size_t) s.rm1s] + 3.0 * s.rm2a * m[(size_t) s.rm2s];
        const double knobs[3] { s.r1f, s.r2f, s.r3f };
        for (size_t i = 0; i < 3; ++i)
        {
            const double T = std::log2(50.0) + 7.5 * knobs[i] + M;
            if (init)
            {
                // The glide runs in octaves and the 16 is the update interval. At 48 kHz one
                // update covers about 2.7 % of the remaining distance upward and 0.37 % downward.
                const double e = T > logF[i] ? std::exp(-16.0 / (sr * 0.012)) : std::exp(-16.0 / (sr * 0.09));
                logF[i] += (T - logF[i]) * (1.0 - e);
            }
            else
                logF[i] = T;
            double f = std::pow(2.0, logF[i]);
            f = f < 20.0 ? 20.0 : std::min(f, 0.45 * sr);
            const double g = std::tan(pi * f / sr), k = 1.0 / 6.0;
            A1[i] = 1.0 / (1.0 + g * (g + k));
            A2[i] = g * A1[i];
            A3[i] = g * A2[i];
        }
        init = true;
    }

    double tap(double d) const
    {
        // Floor, not truncation, because pos can be negative: ensW 0 and d 240.5 give pos -240.5,
        // whole -241 and f 0.5, so slots 7951 and 7952 count half each.
        const double pos = ensW - d;
        const double whole = std::floor(pos);
        const double f = pos - whole;
        const int i0 = (int) whole;
        return ens[(size_t) (i0 & 8191)] * (1.0 - f) + ens[(size_t) ((i0 + 1) & 8191)] * f;
    }

    void process(double in, double amGain, double vcaGain, double& outL, double& outR)
    {
        const double x = b0 * in + b1 * hx1 + b2 * hx2 - a1 * hy1 - a2 * hy2;
        hx2 = hx1;
        hx1 = in;
        hy2 = hy1;
        hy1 = x;

        std::array<double, 3> bp {};
        for (size_t i = 0; i < 3; ++i)
        {
            const double hp = x - ic2[i];
            bp[i] = A1[i] * ic1[i] + A2[i] * hp;
            const double lp = ic2[i] + A2[i] * ic1[i] + A3[i] * hp;
            ic1[i] = 2.0 * bp[i] - ic1[i];
            ic2[i] = 2.0 * lp - ic2[i];
        }
        // With damping 1/6 a band peaks at 6 times its input, so dividing by 6 makes a level of 1
        // add 2.5 times the input at the centre.
        double y = x + 2.5 / 6.0 * (s.r1l * bp[0] + s.r2l * bp[1] + s.r3l * bp[2]);
        y *= amGain;

        double L = y, R = y;
        if (s.ensOn)
        {
            const double cin = 1.0 - std::exp(-2.0 * pi * 9000.0 / sr), cout = 1.0 - std::exp(-2.0 * pi * 7500.0 / sr);
            in0 += (y - in0) * cin;
            in1 += (in0 - in1) * cin;
            // Stored before the taps are read, so delays count from this sample. Dividing by 0.8
            // restores unit gain for quiet signals and caps the stored value at 1.25.
            ens[(size_t) ensW] = (float) (refSat(0.8 * in1) / 0.8);
            const double S = std::pow(2.0, (s.ensS - 0.5) * 3.0);
            lfo0 += 2.1 * S / sr;
            if (lfo0 >= 1.0)
                lfo0 -= 1.0;
            lfo1 += 1.75 * S / sr;
            if (lfo1 >= 1.0)
                lfo1 -= 1.0;
            // At 48 kHz with ensI 0.9 the first delay is 240 samples plus or minus about 52; the
            // second swings with the opposite sign around 268.8.
            const double d0 = 0.005 * sr + std::sin(2.0 * pi * lfo0) * s.ensI * 0.0012 * sr;
            const double d1 = 0.0056 * sr - std::sin(2.0 * pi * lfo1) * s.ensI * 0.0012 * sr;
            const double t0 = tap(d0), t1 = tap(d1);
            ensW = (ensW + 1) & 8191;
            out0 += (t0 - out0) * cout;
            out1 += (t1 - out1) * cout;
            const double st = s.ensSt ? 1.0 : 0.0;
            L = 0.75 * (0.55 * y + 0.6 * ((1.0 + st) * out0 + (1.0 - st) * out1));
            R = 0.75 * (0.55 * y + 0.6 * ((1.0 + st) * out1 + (1.0 - st) * out0));
        }

        L *= vcaGain;
        R *= vcaGain;

        if (s.warm > 0.001f)
        {
            // b is the offset the bias leaves at zero input and is subtracted again; nrm divides
            // by about the curve's slope there, so quiet signals keep close to unit gain at this
            // step whatever the warmth.
            const double W = s.warm, b = refSat(0.15 * W), E = 2.0 * W + 1.0, nrm = 1.0 / ((1.0 - b * b) * E);
            const double a = std::exp(-2.0 * pi * 18000.0 * std::pow(2.0, -2.6 * W) / sr);
            double* ch[2] { &L, &R };
            for (size_t c = 0; c < 2; ++c)
            {
                const double q = (refSat(E * *ch[c] + 0.15 * W) - b) * nrm;
                warmS[c] += (q - warmS[c]) * (1.0 - a);
                warmL[c] += (warmS[c] - warmL[c]) * (1.0 - std::exp(-2.0 * pi * 180.0 / sr));
                *ch[c] = warmS[c] + 0.45 * W * warmL[c];
            }
        }

        if (s.revMix > 0.0f)
        {
            double p = pre.read();
            pre.write(0.3 * (L + R));
            for (auto& stage : ap)
            {
                const double d = stage.read();
                const double w = p + 0.62 * d;
                stage.write(w);
                p = d - 0.62 * w;
            }
            std::array<double, 8> o {};
            double S = 0.0;
            for (size_t i = 0; i < 8; ++i)
                S += o[i] = lines[i].read();
            // A quarter of the sum is 2/8 for eight lines, which makes o[i] - S an
            // energy-preserving mix. All eight are read before any is written, so S belongs to one
            // moment.
            S *= 0.25;
            for (size_t i = 0; i < 8; ++i)
            {
                const double u = i % 2 == 0 ? o[i] - S + p : o[i] - S - p;
                damp[i] += (u - damp[i]) * 0.5;
                // The feedback gain runs from 0.72 at size 0 to 0.985 at size 1, below 1 so the
                // tail decays.
                lines[i].write(damp[i] * (0.72 + 0.265 * s.revSize));
            }
            L += 0.35 * s.revMix * (o[0] + o[2] + o[4] + o[6]);
            R += 0.35 * s.revMix * (o[1] + o[3] + o[5] + o[7]);
        }
        outL = refSat(L);
        outR = refSat(R);
    }
};

TEST(CommonSectionReference, EveryStageFollowsItsLaw)
{
    struct Case
    {
        const char* name;
        double sr;
        bool stereo;
    };
    for (const Case c :
         { Case { "48 kHz, mono ensemble", 48000.0, false }, Case { "44.1 kHz, stereo ensemble", 44100.0, true } })
    {
        EngineSettings s;
        s.r1f = 0.3f;
        s.r1l = 0.8f;
        s.r2l = 0.5f;
        s.r3f = 0.85f;
        s.r3l = 1.0f;
        s.rm1s = srcWheel;
        s.rm1a = 0.6f;
        s.ensOn = true;
        s.ensSt = c.stereo;
        s.ensI = 0.9f;
        s.ensS = 0.8f;
        s.warm = 0.7f;
        s.revMix = 0.6f;
        s.revSize = 0.9f;

        CommonSection section;
        section.prepare(c.sr);
        section.beginBlock(s);
        RefCommon ref(c.sr, s);

        // Two partials, a swell and a sweeping resonator shift drive every stage well into its curves.
        std::array<double, numModSources> m {};
        const int samples = (int) (0.3 * c.sr);
        double worst = 0.0, loudest = 0.0, widestSide = 0.0;
        for (int n = 0; n < samples; ++n)
        {
            const double t = n / c.sr;
            if (n == samples / 3)
            {
                // At 48 kHz this is sample 4800, a multiple of 16, so an update follows at once.
                // At 44.1 kHz it is sample 4410, and six samples run on the coefficients from
                // before the prepare until the update at 4416.
                section.prepare(c.sr);
                ref.prepareAgain();
            }
            if (n % 16 == 0)
            {
                m[srcWheel] = std::sin(2.0 * pi * 3.0 * t);
                section.updateResonators(s, m);
                ref.update(m);
            }
            const double in =
                (0.6 + 2.0 * t / 0.3) * (std::sin(2.0 * pi * 220.0 * t) + 0.6 * std::sin(2.0 * pi * 1375.0 * t));
            const double amGain = 0.85 + 0.1 * std::sin(2.0 * pi * 5.0 * t);
            const double vcaGain = 1.3;
            float l, r;
            section.process(in, amGain, vcaGain, l, r);
            double el, er;
            ref.process(in, amGain, vcaGain, el, er);
            worst = std::max({ worst, std::abs(l - el), std::abs(r - er) });
            loudest = std::max(loudest, std::abs(el));
            // With the mono ensemble both sides are equal up to the hall, whose even lines go left
            // and odd lines right, so there this difference can come from the hall alone.
            if (n > samples / 2)
                widestSide = std::max(widestSide, std::abs(el - er));
        }
        EXPECT_LT(worst, 1e-6) << c.name;
        EXPECT_GT(loudest, 0.6) << c.name << ": loud enough for every saturation to bend it";
        EXPECT_GT(widestSide, 0.01) << c.name << ": the hall makes the sides differ";
    }
}

} // namespace
} // namespace zt::test

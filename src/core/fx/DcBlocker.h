#pragma once

#include <array>
#include <cmath>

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

    void process(float* left, float* right, int count) noexcept
    {
        channels[0].run(left, count, keep);
        channels[1].run(right, count, keep);
    }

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

    double keep = 0.0;
    std::array<Channel, 2> channels {};
};

} // namespace zt

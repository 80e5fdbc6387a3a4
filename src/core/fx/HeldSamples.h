#pragma once

// Interpolated output of an effect core that runs below the host rate.

#include <array>

namespace zt
{

// Output of a core that runs once every `cycles` samples: the core's last two results are
// interpolated across the host samples between core steps (so the output runs one core period
// behind the core). The caller keeps the cycle counter and reads at[counter] every sample.
// Value is a double, or both channels side by side (StereoLanes).
template <typename Value>
struct BasicHeldSamples
{
    std::array<Value, 5> at {};

    void push(Value y, int cycles) noexcept
    {
        switch (cycles)
        {
            case 1: at[0] = y; break;
            case 2:
                at[0] = at[2];
                at[1] = (at[2] + y) / 2.0;
                at[2] = y;
                break;
            case 3:
                at[0] = at[3];
                at[1] = (y + at[3] + y) / 3.0;     // two thirds new
                at[2] = (y + at[3] + at[3]) / 3.0; // one third new
                at[3] = y;
                break;
            default:
                at[0] = at[4];
                at[2] = (y + at[4]) / 2.0;
                at[1] = (at[4] + at[2]) / 2.0;
                at[3] = (at[2] + y) / 2.0;
                at[4] = y;
                break;
        }
    }
};
using HeldSamples = BasicHeldSamples<double>;

} // namespace zt

#pragma once

#include "common/Lanes.h"

#include <array>
#include <cmath>

namespace zt
{

// Modulation-source numbers, in the order the source menus list them.
enum ModSource : int
{
    srcOff = 0,
    srcMg1Tri = 1,
    srcMg1Saw = 2,
    srcMg1Ramp = 3,
    srcMg1Square = 4,
    srcMg2 = 5,
    srcSampleHold = 6,
    srcGeg = 7,
    srcNoise = 8,
    srcWheel = 9,
    numModSources = 10
};

// Modulation rates run from 0.05 Hz at 0 to 51.2 Hz at 1, ten octaves.
inline double modulationRateHz(double x) noexcept
{
    return 0.05 * std::exp2(10.0 * x);
}

// The global modulation generators apart from the GEG and MG2 fade, whose stage and level the
// key events drive and which therefore sit with the key state in the engine.
struct ModulationGenerators
{
    // What the clocks and the noise carry from sample to sample, as one value that an idle
    // stretch copies into registers and stores back when it ends.
    struct Running
    {
        double mg1Phase = 0.0, mg2Phase = 0.0;
        // The refined pink filter's states b0 .. b5 in pairs, the two lanes of one vector each
        // (they step together), and b6.
        std::array<Lanes<2>::Value, 3> pink {};
        double pink6 = 0.0;
        double shPhase = 0.0, shHeld = 0.0, shSmooth = 0.0;
    };
    Running running;
    double gegAtkCoef = 0.0, gegRelCoef = 0.0;

    // Per-block constants: phase steps of the three clocks, the MG2 fade step, the GEG delay.
    double mg1Inc = 0.0, mg2Inc = 0.0, shInc = 0.0, mg2FadeStep = 1.0, gegDelaySeconds = 0.0;

    // The ten source values of the current sample, indexed by ModSource. An idle engine fills in
    // only those its running state reads (`stale`); the others follow from the state.
    std::array<double, numModSources> values {};
    bool stale = false;
    double mg2Fade = 0.0; // the MG2 fade of the current sample
};

// MG1's triangle, -1 at phase 0 rising to +1 at one half.
inline double mg1Triangle(double phase) noexcept
{
    return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
}

} // namespace zt

// The LFOs' polynomial sine against libm's, over a dense sweep of phases and at the fold points.

#include "engine/FastSine.h"
#include "engine/MathConstants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zt::test
{
namespace
{

double fastSine(double phase)
{
    return sinTwoPiLanes(Lanes<2>::Value { phase, phase })[0];
}

TEST(FastSine, WithinAFewUnitsOfTheLastPlaceOfLibm)
{
    double worst = 0.0;
    const auto check = [&](double phase)
    { worst = std::max(worst, std::abs(fastSine(phase) - std::sin(twoPi * phase))); };
    // The offset keeps the sweep off the eighths, which come next, and its last phase, 0.99999937,
    // below 1.
    for (int i = 0; i < 1000000; ++i)
        check(i / 1000000.0 + 3.7e-7);
    for (double edge : { 0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875 })
    {
        check(edge);
        check(std::nextafter(edge, 1.0));
        // Stepping down from 0 would give a negative phase, outside the cycle.
        if (edge > 0.0)
            check(std::nextafter(edge, 0.0));
    }
    check(std::nextafter(1.0, 0.0));
    EXPECT_LT(worst, 1e-15);
}

TEST(FastSine, ExactWhereTheSineIsExact)
{
    EXPECT_EQ(fastSine(0.0), 0.0);
    // Compared with zero itself: std::sin(twoPi * 0.5) gives about 1.2e-16, as pi is rounded.
    EXPECT_EQ(fastSine(0.5), 0.0);
    // The doubles beside 1 lie 1.1e-16 below and 2.2e-16 above it, so nothing over 1 passes.
    EXPECT_NEAR(fastSine(0.25), 1.0, 2e-16);
    EXPECT_NEAR(fastSine(0.75), -1.0, 2e-16);
}

} // namespace
} // namespace zt::test

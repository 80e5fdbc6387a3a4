// The ensemble's direct low-passes, (1 - c) y + c x (what the instrument runs), against the plain
// steps y += (x - y) c: no sample moves by as much as -120 dB over the output-hash cases.

#include "OutputHashCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace zt::test
{
namespace
{

TEST(DirectLowPasses, ChangeNothingAudible)
{
    double worstOfAll = 0.0;
    int changed = 0;
    for (bool skipSilence : { false, true })
        for (const auto& c : hashCases())
        {
            const auto lowPasses = [](bool direct) { return [direct](Engine& e) { e.setDirectLowPasses(direct); }; };
            const auto plain = play(c, skipSilence, true, true, true, false, false, lowPasses(false));
            const auto direct = play(c, skipSilence, true, true, true, false, false, lowPasses(true));
            const double worst = largestDifference(plain, direct);
            EXPECT_LT(worst, 1e-6) << c.name << (skipSilence ? ", skipping silence" : "");
            changed += plain.hash != direct.hash ? 1 : 0;
            worstOfAll = std::max(worstOfAll, worst);
        }
    // (The two forms differ by rounding alone, far below a float's last bit: the outputs mostly
    // round to the same floats.)
    RecordProperty("worstDifference", (std::ostringstream {} << worstOfAll).str());
    RecordProperty("casesChanged", changed);
}

} // namespace
} // namespace zt::test

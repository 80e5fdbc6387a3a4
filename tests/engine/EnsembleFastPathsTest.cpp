// The ensemble's relaxed fast paths (what the instrument runs) against their plain forms: the
// anchored sweeps against a polynomial sine a sample and gathered taps, the direct low-passes
// against y += (x - y) c. No sample moves by as much as -120 dB, over the output-hash cases and,
// for the sweeps, over the ensemble's extreme settings, chunk lengths and rates.

#include "OutputHashCases.h"

#include "engine/CommonSection.h"
#include "engine/MathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace zt::test
{
namespace
{

// Every hash case with a switch off and on, silence skipped and not: the worst difference, which
// the caller's test records.
void expectWithinTheBound(void (Engine::*setSwitch)(bool))
{
    double worstOfAll = 0.0;
    int changed = 0;
    for (bool skipSilence : { false, true })
        for (const auto& c : hashCases())
        {
            const auto with = [setSwitch](bool on) { return [setSwitch, on](Engine& e) { (e.*setSwitch)(on); }; };
            const auto plain = play(c, skipSilence, true, true, true, false, false, with(false));
            const auto fast = play(c, skipSilence, true, true, true, false, false, with(true));
            const double worst = largestDifference(plain, fast);
            EXPECT_LT(worst, 1e-6) << c.name << (skipSilence ? ", skipping silence" : "");
            changed += plain.hash != fast.hash ? 1 : 0;
            worstOfAll = std::max(worstOfAll, worst);
        }
    ::testing::Test::RecordProperty("worstDifference", (std::ostringstream {} << worstOfAll).str());
    ::testing::Test::RecordProperty("casesChanged", changed);
}

TEST(AnchoredSweeps, ChangeNothingAudible)
{
    expectWithinTheBound(&Engine::setAnchoredSweeps);
}

// The two forms differ by rounding alone, far below a float's last bit: the outputs mostly round
// to the same floats.
TEST(DirectLowPasses, ChangeNothingAudible)
{
    expectWithinTheBound(&Engine::setDirectLowPasses);
}

// The common section alone, both forms in chunks of random lengths: the deepest and fastest sweep,
// mono and stereo, from 44.1 to 192 kHz, with the speed and depth moving between blocks, so that
// the taps' runs cross the line's ends, the LFOs wrap within chunks and the steps' table is
// filled again.
TEST(AnchoredSweeps, StayWithinTheBoundAtTheExtremes)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        bool stereo;
    };
    const Case cases[] = { { "mono 44.1k", 44100.0, false },
                           { "stereo 48k", 48000.0, true },
                           { "stereo 192k", 192000.0, true } };
    int allDiffering = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineSettings settings;
        settings.ensSt = c.stereo;
        CommonSection plain, anchored;
        plain.setAnchoredSweeps(false);
        for (auto* section : { &plain, &anchored })
            section->prepare(c.sampleRate);

        std::minstd_rand noise(5), chunkLengths(13);
        std::array<double, numModSources> mod {};
        std::array<double, CommonSection::maxChunk> mixes {}, gains {};
        gains.fill(1.0);
        std::array<float, CommonSection::maxChunk> l1 {}, r1 {}, l2 {}, r2 {};
        const int total = (int) (3.0 * c.sampleRate), blockLength = 512;
        double worst = 0.0, loudest = 0.0;
        int differing = 0;
        for (int n = 0; n < total;)
        {
            if (n % blockLength == 0)
            {
                // Mostly the extremes: full depth at full speed.
                const int block = n / blockLength;
                settings.ensS = block % 7 == 3 ? 0.3f : 1.0f;
                settings.ensI = block % 5 == 2 ? 0.5f : 1.0f;
                plain.beginBlock(settings);
                anchored.beginBlock(settings);
            }
            if (n % 16 == 0)
            {
                plain.updateResonators(settings, mod);
                anchored.updateResonators(settings, mod);
            }
            const int toUpdate = 16 - n % 16, toBlock = blockLength - n % blockLength;
            const int length = std::min({ (int) (chunkLengths() % 16) + 1, toUpdate, toBlock, total - n });
            for (int i = 0; i < length; ++i)
            {
                // A bright tone, so that a tap read a sample off would show.
                const double t = (n + i) / c.sampleRate;
                mixes[(size_t) i] =
                    0.5 * std::sin(twoPi * 3100.0 * t) + 0.1 * std::uniform_real_distribution<double>(-1.0, 1.0)(noise);
            }
            plain.processChunk(mixes.data(), gains.data(), gains.data(), l1.data(), r1.data(), length);
            anchored.processChunk(mixes.data(), gains.data(), gains.data(), l2.data(), r2.data(), length);
            for (size_t i = 0; i < (size_t) length; ++i)
            {
                const double d = std::max(std::abs((double) l1[i] - l2[i]), std::abs((double) r1[i] - r2[i]));
                worst = std::max(worst, d);
                differing += d > 0.0 ? 1 : 0;
                loudest = std::max(loudest, std::abs((double) l1[i]));
            }
            n += length;
        }
        EXPECT_LT(worst, 1e-6);
        allDiffering += differing;
        EXPECT_GT(loudest, 0.3) << "the ensemble sounded";
    }
    // The anchors acted: now and then a float rounds the other way (they need AVX2).
    if (cpuHasAvx2())
    {
        EXPECT_GT(allDiffering, 0);
    }
}

} // namespace
} // namespace zt::test

#include "fx/FxShared.h"

#include "common/RateTable.h"

namespace zt
{

namespace xorshift32Jump
{
namespace
{
// The same product as apply(), in a form a constant expression can take.
constexpr std::uint32_t product(const Matrix& m, std::uint32_t x) noexcept
{
    std::uint32_t y = 0;
    for (size_t i = 0; i < 32; ++i)
        y ^= m[i] & (0u - ((x >> i) & 1u));
    return y;
}

constexpr std::array<Matrix, 63> makePowers() noexcept
{
    std::array<Matrix, 63> p {};
    for (size_t i = 0; i < 32; ++i)
        p[0][i] = xorshift32(1u << i);
    for (size_t k = 1; k < p.size(); ++k)
        for (size_t i = 0; i < 32; ++i)
            p[k][i] = product(p[k - 1], p[k - 1][i]);
    return p;
}
} // namespace

// Each the square of the one before; a constant, so it is in place before any code runs.
constexpr std::array<Matrix, 63> powers = makePowers();
} // namespace xorshift32Jump

// The tape loop holds 88200 positions per core step; at 48 kHz that is 1.8375 s, at 44.1 kHz 2 s.
double maxDelaySeconds(double sampleRate) noexcept
{
    return cycleCount(sampleRate) * 88200.0 / sampleRate;
}

double delayTimeSeconds(const FxSettings& settings, double sampleRate) noexcept
{
    const double longest = maxDelaySeconds(sampleRate);

    if (!settings.dlySync)
        return std::min(longest, (double) settings.dlyTime);

    // The host's tempo wins whenever it reports a usable one, playing or not.
    const double tempo = settings.hostBpm > 1.0 ? settings.hostBpm : (double) settings.arpBpm;
    double seconds = rateQuarters(settings.dlyRate) * 60.0 / tempo;
    while (seconds > longest)
        seconds /= 2.0;
    return seconds;
}

} // namespace zt

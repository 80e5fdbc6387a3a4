#include "fx/FxShared.h"

#include "fx/RateTable.h"

namespace zt
{

// The tape loop holds 88200 positions per core step; at 48 kHz that is 1.8375 s, at 44.1 kHz 2 s.
double maxDelaySeconds (double sampleRate) noexcept
{
    return cycleCount (sampleRate) * 88200.0 / sampleRate;
}

double delayTimeSeconds (const FxSettings& settings, double sampleRate) noexcept
{
    const double longest = maxDelaySeconds (sampleRate);

    if (! settings.dlySync)
        return std::min (longest, (double) settings.dlyTime);

    // The host's tempo wins whenever it reports a usable one, playing or not.
    const double tempo = settings.hostBpm > 1.0 ? settings.hostBpm : (double) settings.arpBpm;
    double seconds = rateQuarters (settings.dlyRate) * 60.0 / tempo;
    while (seconds > longest)
        seconds /= 2.0;
    return seconds;
}

} // namespace zt

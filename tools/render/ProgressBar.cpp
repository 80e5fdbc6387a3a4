/*
 * Draws a render's progress on one terminal line: update turns a sample count into a whole
 * percentage, draw formats it, and finish closes the line.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace zt::render
{

namespace
{
constexpr int barWidth = 40;
} // namespace

ProgressBar::ProgressBar(std::ostream& out, std::int64_t total, double rate)
    : stream(out), totalSamples(std::max<std::int64_t>(1, total)), sampleRate(rate)
{
}

void ProgressBar::update(std::int64_t samplesDone)
{
    // Integer division rounds down, so 100 needs the full total to be done; the constructor's
    // minimum total of 1 keeps the divisor above zero.
    const int percent = static_cast<int>(100 * std::clamp<std::int64_t>(samplesDone, 0, totalSamples) / totalSamples);
    if (percent != shownPercent)
    {
        shownPercent = percent;
        draw(samplesDone);
    }
}

void ProgressBar::finish()
{
    shownPercent = 100;
    draw(totalSamples);
    stream << "\n" << std::flush;
}

void ProgressBar::draw(std::int64_t samplesDone)
{
    // At 99 percent this gives 39 of the 40 cells, so the last one fills at 100.
    const int filled = shownPercent * barWidth / 100;
    char figures[64];
    std::snprintf(figures, sizeof(figures), "%3d%% %7.1f s / %.1f s", shownPercent,
                  static_cast<double>(samplesDone) / sampleRate, static_cast<double>(totalSamples) / sampleRate);

    stream << "\rrendering [" << std::string(static_cast<std::size_t>(filled), '#')
           << std::string(static_cast<std::size_t>(barWidth - filled), '.') << "] " << figures << std::flush;
}

} // namespace zt::render

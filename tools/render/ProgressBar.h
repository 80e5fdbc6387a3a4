#pragma once

#include <cstdint>
#include <ostream>

namespace zt::render
{

// A one-line progress bar redrawn in place with '\r', for a terminal. It redraws only when the
// shown percentage changes, so a long render does not flood the terminal.
class ProgressBar
{
public:
    // Renders shorter than this finish before a bar would be worth reading.
    static constexpr double shortestRenderSeconds = 5.0;

    ProgressBar(std::ostream& stream, std::int64_t totalSamples, double sampleRate);

    void update(std::int64_t samplesDone);
    // Draws the full bar and ends the line.
    void finish();

private:
    void draw(std::int64_t samplesDone);

    std::ostream& stream;
    std::int64_t totalSamples;
    double sampleRate;
    int shownPercent = -1;
};

} // namespace zt::render

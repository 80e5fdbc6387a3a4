#include "ArpPattern.h"

#include <algorithm>

namespace zt
{
namespace
{
enum Mode
{
    up = 0,
    down = 1,
    upDown = 2,
    randomOrder = 3,
    asPlayed = 4,
    chord = 5
};

constexpr int highestNote = 127;
constexpr int maxOctaves = 4;

// Remainder that stays non-negative for negative steps (steps before the clock's origin).
int64_t wrap(int64_t step, int64_t length)
{
    const int64_t r = step % length;
    return r < 0 ? r + length : r;
}
} // namespace

void ArpPatternScratch::reserve()
{
    // A pool holds at most the 128 distinct MIDI notes; over four octaves and back that bounds
    // the up-down sequence.
    ordered.reserve(128);
    sequence.reserve(2 * 128 * maxOctaves);
}

void buildStepNotes(const std::vector<int>& pool, int mode, int octaves, int64_t step, juce::Random& random,
                    ArpPatternScratch& scratch, std::vector<int>& chosen)
{
    chosen.clear();

    auto& ordered = scratch.ordered;
    ordered.assign(pool.begin(), pool.end());
    if (mode != asPlayed)
        std::sort(ordered.begin(), ordered.end());

    const int octaveCount = std::clamp(octaves, 1, maxOctaves);

    if (mode == chord)
    {
        // The whole chord each step, climbing one octave per step and starting over.
        const int shift = 12 * (int) wrap(step, octaveCount);
        for (int note : ordered)
            if (note + shift <= highestNote)
                chosen.push_back(note + shift);
        return;
    }

    auto& sequence = scratch.sequence;
    sequence.clear();
    for (int octave = 0; octave < octaveCount; ++octave)
        for (int note : ordered)
            if (note + 12 * octave <= highestNote)
                sequence.push_back(note + 12 * octave);

    if (sequence.empty())
        return;

    if (mode == down)
    {
        std::reverse(sequence.begin(), sequence.end());
    }
    else if (mode == upDown && sequence.size() > 2)
    {
        // Walk back down without repeating the top and bottom notes at the turns.
        const size_t top = sequence.size();
        for (size_t i = top - 2; i >= 1; --i)
        {
            const int note = sequence[i];
            sequence.push_back(note);
        }
    }

    if (mode == randomOrder)
        chosen.push_back(sequence[(size_t) random.nextInt((int) sequence.size())]);
    else
        chosen.push_back(sequence[(size_t) wrap(step, (int64_t) sequence.size())]);
}

} // namespace zt

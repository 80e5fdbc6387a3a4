#pragma once

// How a jumped filter setting of an effect stage glides to its new value.

#include <algorithm>
#include <cmath>

namespace zt
{

// A value that filter coefficients are derived from, taken to a new target along a short glide
// instead of at once. A recursive filter whose coefficients leap while its memories still hold
// the old setting's signal rings out, at the extreme far louder than its input (a band-pass
// thrown from the top of its range to a few hertz); moved in small steps it follows quietly. A
// frequency glides by equal ratios, so every octave of the way takes the same time; a gain or a
// position glides in equal steps. Once there the value is the target exactly, so a setting that
// stays still gives the same coefficients, and the same sound, as without any glide.
class Glide
{
public:
    enum class Law
    {
        linear,
        geometric
    };

    explicit Glide(Law howItMoves) noexcept : law(howItMoves) {}

    // Takes the target at once: for a stage fresh from a reset, which has no memory to upset.
    void jumpTo(double value) noexcept
    {
        from = current = target = value;
        remaining = 0;
    }

    // A new target restarts the glide from wherever the value is now.
    void setTarget(double value, int glideSamples) noexcept
    {
        if (value == target)
            return;
        from = current;
        target = value;
        total = remaining = std::max(1, glideSamples);
    }

    // The block's value: taken at once by a stage fresh from a reset, otherwise glided to.
    void follow(double value, bool atOnce, int glideSamples) noexcept
    {
        if (atOnce)
            jumpTo(value);
        else
            setTarget(value, glideSamples);
    }

    // Moves `samples` along the glide.
    void advance(int samples) noexcept
    {
        remaining = std::max(0, remaining - samples);
        if (remaining == 0)
        {
            current = target;
            return;
        }
        const double left = (double) remaining / (double) total;
        current = law == Law::geometric ? target * std::pow(from / target, left) : target + (from - target) * left;
    }

    bool gliding() const noexcept { return remaining > 0; }
    double value() const noexcept { return current; }

private:
    Law law;
    double from = 0.0, current = 0.0, target = 0.0;
    int total = 1, remaining = 0;
};

// How long a jumped filter setting takes to arrive, and how many samples each redesign of the
// coefficients on the way covers. Near the bottom of their ranges the band-passes are so sensitive
// to their coefficients that a sweep across the whole range in 10 ms still rang at ten times the
// input; in 30 ms, no louder than the settings at either end.
inline constexpr double glideSeconds = 0.03;
inline constexpr int glideSpan = 32;

inline int glideSamples(double sampleRate) noexcept
{
    return (int) std::lround(glideSeconds * sampleRate);
}

// Runs one chunk of a stage whose settings glide: in spans of glideSpan samples, each after
// `follow (n)` has moved the glides n samples on and redesigned the coefficients from them.
template <typename Follow, typename Run>
void processInGlideSpans(double* left, double* right, int count, Follow&& follow, Run&& run) noexcept
{
    for (int done = 0; done < count; done += glideSpan)
    {
        const int n = std::min(glideSpan, count - done);
        follow(n);
        run(left + done, right + done, n);
    }
}

// The same spans without the processing, for a stage that is skipped while silent: its glides
// move on exactly as they would have.
template <typename Follow>
void followInGlideSpans(int count, Follow&& follow) noexcept
{
    for (int done = 0; done < count; done += glideSpan)
        follow(std::min(glideSpan, count - done));
}

} // namespace zt

#pragma once

// The output-hash cases: patches, scripts, sample rates and block sizes that together reach every
// part of the engine, played the way the processor plays them. The recorded hashes are of the
// plain path; a test of a fast path that may change bits plays the same cases with its switch on
// and bounds the difference (largestDifference) instead.

#include "engine/Engine.h"
#include "fx/EffectChain.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace zt::test
{

struct KeyEvent
{
    double seconds;
    int key;
    bool on;
};

struct HashCase
{
    const char* name;
    double sampleRate;
    int blockSize;
    std::function<void(EngineSettings&, FxSettings&)> patch;
    std::vector<KeyEvent> script;
    double seconds;
    std::uint64_t expected;
    // Effect switches flipped at this time, for the stages' fades (negative: never).
    double fxToggleSeconds = -1.0;
};

struct Rendered
{
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a offset basis
    std::vector<float> left, right;              // the engine's output, before the effect chain
    std::vector<float> chained;                  // both channels after the chain, interleaved

    void add(float x)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        for (int byte = 0; byte < 4; ++byte)
        {
            hash ^= (bits >> (8 * byte)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
};

// Blocks as the processor runs them: the engine in slices between key events, then the chain
// over the whole block.
// `closedForm`: a silent engine advances its running state in closed form (only where stages are
// skipped, as silence is found only then).
// `anchored`: the masters' increments by a quartic from their last exponentials.
// The tone stage's block form is off (the recorded hashes are of the plain steps).
// `configure` runs after the switches above, before the engine is prepared: for a switch of its own.
Rendered play(const HashCase& c, bool skipSilence, bool wideLanes = true, bool fastSines = false,
              bool chunkedCommon = true, bool closedForm = false, bool anchored = false,
              const std::function<void(Engine&)>& configure = {});

std::vector<HashCase> hashCases();

// The largest difference between two renders of a case, sample by sample over the engine's two
// channels (before the effect chain).
double largestDifference(const Rendered& a, const Rendered& b);

} // namespace zt::test

#pragma once

#include "fx/FxShared.h"
#include "common/Lanes.h"

namespace zt
{

// First effect stage: a shelving tone control (bass and treble, each the sum of a low-pass and
// its complement, after the Baxandall2 design) followed by a two-band parametric mid section
// (after the Parametric design). Stage interface as described in FxShared.h.
class Equaliser
{
public:
    Equaliser() noexcept { reset(); }

    void prepare(double sampleRate) noexcept;
    void reset() noexcept;
    void beginBlock(const FxSettings& settings) noexcept;
    void process(double* left, double* right, int count) noexcept { process(left, right, count, nullptr); }
    // The same, with `alongside` called once per sample (see AlongsideWork).
    void process(double* left, double* right, int count, AlongsideWork* alongside) noexcept;

    // Silence (the stage contract in StageContract.h).
    int memorySamples() const noexcept;
    bool atRest() const noexcept;
    void silence() noexcept;
    void skip(int count) noexcept;

    // Requested mid-band gain in dB to the band's gain control position, computed in 32-bit
    // float: the inverse of the band's measured centre gain, so a band boosts or cuts by the
    // requested amount at its centre frequency.
    static float midGainPosition(float gainDb) noexcept;

    // Tone-control position of a gain in dB, as stored (32-bit): (dB + 24) / 48.
    static float tonePosition(float gainDb) noexcept { return (gainDb + 24.0f) / 48.0f; }

    // Coefficients of the block, exposed so their derivation can be checked.
    struct ToneCoefficients
    {
        double bassGain, trebleGain;
        double bassFrequency, trebleFrequency; // normalised, capped at 0.45
    };
    const ToneCoefficients& toneCoefficients() const noexcept { return tone; }

    // How far the signal may widen or narrow a mid band's stages: their input coefficient is
    // a0 x (1 + v x position), the product v x position held within +-maxDrive. Signals up to
    // that drive pass as the design computes them; beyond it a band's gain stays what its
    // settings give instead of growing with the level.
    static constexpr double maxDrive = 0.5;

    // One mid band: three cascaded band-passes with a signal-dependent coefficient limit.
    struct MidBand
    {
        double frequency = 0, resonance = 0, gain = 0, position = 0;
        double inputScale = 0, outputScale = 0; // |gain| before the stages, the weight after
        std::array<double, 3> a0 {}, b1 {}, b2 {};
        std::array<StereoLanes, 3> s1 {}, s2 {}; // per stage, { left, right }

        void design(double normalisedFrequency, double gainPosition) noexcept;

        // One band-pass stage for one sample of both channels: the band's input scaled by
        // inputScale goes through stages 0, 1 and 2, and the last one's output, weighted by
        // outputScale, is the band's.
        StereoLanes runStage(size_t stage, StereoLanes v) noexcept;
    };

private:
    // Coefficients from the settings as they stand on their glides.
    void design() noexcept;
    bool gliding() noexcept;
    void followGlides(int samples) noexcept;
    void processSpan(double* left, double* right, int count, AlongsideWork* alongside) noexcept;
    void processToneControl(double* left, double* right, int count) noexcept;
    void processMidBands(double* left, double* right, int count, AlongsideWork* alongside) noexcept;
    template <bool firstBand, bool lastBand>
    void addMidBand(MidBand& band, double* left, double* right, int count, AlongsideWork* alongside) noexcept;

    double sampleRate = 48000.0;

    // Every setting the coefficients come from. A jump glides (see Glide): a mid band thrown
    // from its top frequency to its bottom one while boosting would ring at many times the input.
    struct Settings
    {
        Glide bassDb { Glide::Law::linear }, trebleDb { Glide::Law::linear };
        Glide highMidFrequency { Glide::Law::geometric }, highMidPosition { Glide::Law::linear };
        Glide lowMidFrequency { Glide::Law::geometric }, lowMidPosition { Glide::Law::linear };

        std::array<Glide*, 6> all() noexcept
        {
            return { &bassDb, &trebleDb, &highMidFrequency, &highMidPosition, &lowMidFrequency, &lowMidPosition };
        }
    };
    Settings settingsNow;
    bool fresh = true; // reset and not run since: a new setting is taken at once
    // The glides' values the coefficients were last designed from; a reset clears the
    // coefficients, and `designed` with them.
    std::array<double, 6> designedFrom {};
    bool designed = false;

    // Tone control: two sets (A and B) per channel of one treble and one bass low-pass,
    // alternating sample by sample with shared coefficients.
    struct ToneSet
    {
        Biquad treble, bass;
    };
    ToneCoefficients tone {};
    std::array<ToneSet, 2> toneLeft {}, toneRight {}; // [0] = set A, [1] = set B
    bool flip = false;
    NoisePair toneNoise { 2502281u, 7012871u };

    MidBand highMid, lowMid;
    NoisePair midNoise { 3301987u, 9120443u };
    std::array<StereoLanes, maxChunk> bandSum {}; // scratch: the bands' outputs of a chunk
};

} // namespace zt

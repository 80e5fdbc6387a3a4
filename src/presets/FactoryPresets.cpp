#include "FactoryPresets.h"

// The factory bank. Each row names only what differs from the neutral patch, in a fixed order:
// arpeggiator (arpeggio sounds only), output level and waveform, filter and envelope,
// resonators, ensemble, then the rest of the instrument and its modulation, and last the effect
// chain (only in the categories that carry effects: a row without "fx" settings keeps whatever
// effects the player has set up).
//
// Reading aids: times follow 0.002 * 5000^x s (0.5 = 0.14 s, 0.7 = 0.8 s, 0.85 = 2.8 s);
// resonator frequencies 50 * 2^(7.5 x) Hz (0.35 = 310 Hz, 0.55 = 870 Hz, 0.75 = 2.5 kHz);
// modulation rates 0.05 * 2^(10 x) Hz (0.12 = 0.12 Hz, 0.4 = 0.8 Hz, 0.62 = 3.7 Hz).

namespace zt
{

const std::vector<Preset>& presets()
{
    static const std::vector<Preset> table {
        // ---- Pad ---------------------------------------------------------------------------
        { "Pad", "Nebbia",
          { { "vca1", 0.68f }, { "wave", 1 }, { "fc", 0.4f }, { "peak", 0.22f }, { "egInt", 0.15f },
            { "atk", 0.76f }, { "dec", 0.8f }, { "sus", 0.85f }, { "rel", 0.87f },
            { "r1f", 0.37f }, { "r1l", 0.55f }, { "r2f", 0.57f }, { "r2l", 0.38f }, { "r3f", 0.77f }, { "r3l", 0.2f },
            { "ensI", 0.72f }, { "ensS", 0.42f }, { "ensSt", 1 }, { "revMix", 0.5f }, { "revSize", 0.85f },
            { "rm1s", 1 }, { "rm1a", 0.08f }, { "mg1f", 0.12f }, { "drift", 0.35f } } },
        // Light through thin air: a slowly sweeping pulse width, bright upper peaks.
        { "Pad", "Ljos",
          { { "vca1", 0.62f }, { "wave", 5 }, { "pw", 0.5f }, { "fc", 0.55f }, { "peak", 0.18f }, { "egInt", 0.1f },
            { "atk", 0.7f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.85f },
            { "r2f", 0.7f }, { "r2l", 0.3f }, { "r3f", 0.88f }, { "r3l", 0.4f },
            { "ensI", 0.8f }, { "ensS", 0.55f }, { "ensSt", 1 }, { "revMix", 0.45f }, { "revSize", 0.8f },
            { "pwms", 1 }, { "pwma", 0.5f }, { "mg1f", 0.25f } } },
        // Cotton wool: a closed triangle, almost no edge, a low body peak.
        { "Pad", "Ovatta",
          { { "vca1", 0.85f }, { "wave", 0 }, { "fc", 0.32f }, { "peak", 0.05f }, { "egInt", 0.1f },
            { "atk", 0.65f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.8f },
            { "r1f", 0.3f }, { "r1l", 0.3f },
            { "ensI", 0.6f }, { "ensS", 0.35f }, { "ensSt", 1 }, { "revMix", 0.3f }, { "revSize", 0.7f } } },
        // Blown glass: a hollow narrow pulse through high peaks, a breath of noise on the cutoff.
        { "Pad", "Vetro soffiato",
          { { "vca1", 0.75f }, { "wave", 4 }, { "fc", 0.5f }, { "peak", 0.45f }, { "egInt", 0.2f },
            { "atk", 0.72f }, { "dec", 0.7f }, { "sus", 0.8f }, { "rel", 0.85f },
            { "r1f", 0.62f }, { "r1l", 0.5f }, { "r2f", 0.78f }, { "r2l", 0.45f }, { "r3f", 0.9f }, { "r3l", 0.35f },
            { "ensI", 0.5f }, { "ensS", 0.6f }, { "ensSt", 1 }, { "revMix", 0.5f }, { "revSize", 0.85f },
            { "cm1s", 8 }, { "cm1a", 0.1f }, { "rm1s", 5 }, { "rm1a", 0.05f }, { "mg2f", 0.2f } } },
        // A dusty choir: the three peaks set as the formants of an open "ah", jittered slightly.
        { "Pad", "Coro di polvere",
          { { "vca1", 0.72f }, { "wave", 1 }, { "fc", 0.42f }, { "peak", 0.3f }, { "egInt", 0.05f },
            { "atk", 0.75f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.85f },
            { "r1f", 0.51f }, { "r1l", 0.8f }, { "r2f", 0.61f }, { "r2l", 0.6f }, { "r3f", 0.76f }, { "r3l", 0.4f },
            { "ensI", 0.9f }, { "ensS", 0.45f }, { "ensSt", 1 }, { "revMix", 0.45f }, { "revSize", 0.8f },
            { "rm1s", 6 }, { "rm1a", 0.03f }, { "shf", 0.45f }, { "drift", 0.5f } } },
        // The peaks breathe in and out with a slow triangle, and the level breathes with them.
        { "Pad", "Respiro di vactrol",
          { { "vca1", 0.72f }, { "wave", 1 }, { "fc", 0.45f }, { "peak", 0.35f }, { "egInt", 0.1f },
            { "atk", 0.7f }, { "dec", 0.8f }, { "sus", 0.85f }, { "rel", 0.85f },
            { "r1f", 0.4f }, { "r1l", 0.7f }, { "r2f", 0.6f }, { "r2l", 0.5f }, { "r3f", 0.78f }, { "r3l", 0.3f },
            { "ensI", 0.7f }, { "ensS", 0.4f }, { "ensSt", 1 }, { "revMix", 0.35f }, { "revSize", 0.8f },
            { "rm1s", 1 }, { "rm1a", 0.25f }, { "v1s", 1 }, { "v1a", 0.2f }, { "mg1f", 0.18f } } },
        // A white night: one octave up, wide and shimmering, with a late gentle vibrato.
        { "Pad", "Notte bianca",
          { { "vca1", 0.75f }, { "wave", 1 }, { "oct", 2 }, { "fc", 0.5f }, { "peak", 0.15f }, { "egInt", 0.1f },
            { "atk", 0.8f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.9f },
            { "r2f", 0.68f }, { "r2l", 0.3f }, { "r3f", 0.85f }, { "r3l", 0.5f },
            { "ensI", 0.9f }, { "ensS", 0.7f }, { "ensSt", 1 }, { "revMix", 0.6f }, { "revSize", 0.95f },
            { "pm1s", 5 }, { "pm1a", 0.06f }, { "mg2f", 0.55f }, { "mg2d", 0.6f } } },
        // Long felt: a soft triangle that blooms a little and rings out for seconds.
        { "Pad", "Feltro lungo",
          { { "vca1", 0.9f }, { "wave", 0 }, { "fc", 0.35f }, { "peak", 0.1f }, { "egInt", 0.25f },
            { "atk", 0.55f }, { "dec", 0.85f }, { "sus", 0.6f }, { "rel", 0.9f },
            { "r1f", 0.32f }, { "r1l", 0.4f },
            { "ensI", 0.5f }, { "ensS", 0.3f }, { "ensSt", 1 }, { "revMix", 0.4f }, { "revSize", 0.75f } } },
        // An organ heard from the back of the hall: square stops on the fine dividers.
        { "Pad", "Organo lontano",
          { { "vca1", 0.6f }, { "wave", 2 }, { "grain", 0 }, { "fc", 0.52f }, { "peak", 0.05f }, { "egInt", 0 },
            { "atk", 0.3f }, { "dec", 0.5f }, { "sus", 1 }, { "rel", 0.6f },
            { "r1f", 0.45f }, { "r1l", 0.25f },
            { "ensI", 0.35f }, { "ensS", 0.65f }, { "ensSt", 0 }, { "revMix", 0.7f }, { "revSize", 0.9f } } },
        // Strings under water: closed sawtooth, heavy ensemble, a slow swell of the cutoff.
        { "Pad", "Archi sommersi",
          { { "vca1", 0.72f }, { "wave", 1 }, { "fc", 0.36f }, { "peak", 0.3f }, { "egInt", 0.12f },
            { "atk", 0.7f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.85f },
            { "r1f", 0.42f }, { "r1l", 0.5f }, { "r2f", 0.58f }, { "r2l", 0.3f },
            { "ensI", 0.9f }, { "ensS", 0.5f }, { "ensSt", 1 }, { "revMix", 0.5f }, { "revSize", 0.85f },
            { "cm1s", 5 }, { "cm1a", 0.05f }, { "mg2f", 0.15f } } },

        // ---- Pad caldi: the warmth stage on, bodies low, tops rounded ---------------------------
        { "Pad caldi", "Lana",
          { { "vca1", 0.85f }, { "wave", 1 }, { "fc", 0.34f }, { "peak", 0.12f }, { "egInt", 0.1f },
            { "atk", 0.6f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.8f },
            { "r1f", 0.3f }, { "r1l", 0.5f }, { "r2f", 0.5f }, { "r2l", 0.25f },
            { "ensI", 0.75f }, { "ensS", 0.4f }, { "ensSt", 1 }, { "warm", 0.5f }, { "revMix", 0.3f } } },
        // Embers: a resonant low peak and a faint random flicker of the cutoff.
        { "Pad caldi", "Brace",
          { { "vca1", 0.8f }, { "wave", 1 }, { "fc", 0.3f }, { "peak", 0.55f }, { "egInt", 0.2f },
            { "atk", 0.55f }, { "dec", 0.75f }, { "sus", 0.8f }, { "rel", 0.8f },
            { "r1f", 0.35f }, { "r1l", 0.6f },
            { "ensI", 0.6f }, { "ensS", 0.3f }, { "ensSt", 1 }, { "warm", 0.8f }, { "revMix", 0.25f },
            { "cm1s", 6 }, { "cm1a", 0.04f }, { "shf", 0.35f } } },
        // Amber: a slowly turning pulse width, honeyed mids.
        { "Pad caldi", "Ambra",
          { { "vca1", 0.68f }, { "wave", 5 }, { "pw", 0.4f }, { "fc", 0.4f }, { "peak", 0.2f }, { "egInt", 0.15f },
            { "atk", 0.62f }, { "dec", 0.8f }, { "sus", 0.85f }, { "rel", 0.8f },
            { "r1f", 0.4f }, { "r1l", 0.45f }, { "r2f", 0.56f }, { "r2l", 0.35f },
            { "ensI", 0.7f }, { "ensS", 0.45f }, { "ensSt", 1 }, { "warm", 0.55f }, { "revMix", 0.35f },
            { "pwms", 1 }, { "pwma", 0.4f }, { "mg1f", 0.3f } } },
        // Velvet: a warm triangle with a round low peak.
        { "Pad caldi", "Velluto",
          { { "vca1", 0.85f }, { "wave", 0 }, { "fc", 0.42f }, { "peak", 0.15f }, { "egInt", 0.08f },
            { "atk", 0.58f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.78f },
            { "r1f", 0.33f }, { "r1l", 0.55f },
            { "ensI", 0.8f }, { "ensS", 0.35f }, { "ensSt", 1 }, { "warm", 0.6f }, { "revMix", 0.3f } } },
        // Peat: dark and earthy, the masters drifting apart.
        { "Pad caldi", "Torba",
          { { "vca1", 0.72f }, { "wave", 1 }, { "fc", 0.26f }, { "peak", 0.4f }, { "egInt", 0.15f },
            { "atk", 0.6f }, { "dec", 0.8f }, { "sus", 0.85f }, { "rel", 0.82f },
            { "r1f", 0.25f }, { "r1l", 0.6f }, { "r2f", 0.42f }, { "r2l", 0.3f },
            { "ensI", 0.65f }, { "ensS", 0.3f }, { "ensSt", 1 }, { "warm", 0.7f }, { "revMix", 0.25f },
            { "drift", 0.45f } } },
        // Dark honey: a quarter pulse, thick and slow-moving.
        { "Pad caldi", "Miele scuro",
          { { "vca1", 0.68f }, { "wave", 3 }, { "fc", 0.33f }, { "peak", 0.3f }, { "egInt", 0.2f },
            { "atk", 0.65f }, { "dec", 0.8f }, { "sus", 0.85f }, { "rel", 0.85f },
            { "r1f", 0.38f }, { "r1l", 0.5f }, { "r2f", 0.52f }, { "r2l", 0.4f },
            { "ensI", 0.75f }, { "ensS", 0.38f }, { "ensSt", 1 }, { "warm", 0.65f }, { "revMix", 0.35f },
            { "cm1s", 5 }, { "cm1a", 0.04f }, { "mg2f", 0.1f } } },
        // A winter house: cosy sawtooth, a vibrato that arrives late.
        { "Pad caldi", "Casa d'inverno",
          { { "vca1", 0.72f }, { "wave", 1 }, { "fc", 0.4f }, { "peak", 0.18f }, { "egInt", 0.1f },
            { "atk", 0.6f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.85f },
            { "r1f", 0.36f }, { "r1l", 0.45f }, { "r2f", 0.6f }, { "r2l", 0.25f },
            { "ensI", 0.7f }, { "ensS", 0.45f }, { "ensSt", 1 }, { "warm", 0.45f }, { "revMix", 0.4f }, { "revSize", 0.7f },
            { "pm1s", 5 }, { "pm1a", 0.05f }, { "mg2f", 0.6f }, { "mg2d", 0.5f } } },
        // Under the snow: muffled, with a glint of a high peak above.
        { "Pad caldi", "Sotto la neve",
          { { "vca1", 0.75f }, { "wave", 1 }, { "fc", 0.28f }, { "peak", 0.2f }, { "egInt", 0.05f },
            { "atk", 0.75f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.9f },
            { "r1f", 0.3f }, { "r1l", 0.5f }, { "r3f", 0.8f }, { "r3l", 0.25f },
            { "ensI", 0.8f }, { "ensS", 0.3f }, { "ensSt", 1 }, { "warm", 0.5f }, { "revMix", 0.55f }, { "revSize", 0.9f } } },

        // ---- Archi e organi ---------------------------------------------------------------------
        // The string machine sound the instrument is known for.
        { "Archi e organi", "Archi 1977",
          { { "vca1", 0.85f }, { "wave", 1 }, { "fc", 0.5f }, { "peak", 0.15f }, { "egInt", 0.1f },
            { "atk", 0.5f }, { "dec", 0.7f }, { "sus", 0.9f }, { "rel", 0.65f },
            { "r1f", 0.45f }, { "r1l", 0.35f }, { "r2f", 0.62f }, { "r2l", 0.3f },
            { "ensI", 0.85f }, { "ensS", 0.55f }, { "ensSt", 1 }, { "revMix", 0.25f },
            { "pm1s", 5 }, { "pm1a", 0.05f }, { "mg2f", 0.62f }, { "mg2d", 0.3f } } },
        { "Archi e organi", "Divisori nudi",
          { { "wave", 2 }, { "fc", 1 }, { "peak", 0 }, { "egInt", 0 }, { "atk", 0 }, { "dec", 0.5f },
            { "sus", 1 }, { "rel", 0.15f }, { "ensOn", 0 }, { "drift", 0 } } },
        // Felt: a soft triangle organ, quick to speak.
        { "Archi e organi", "Feltro",
          { { "vca1", 0.95f }, { "wave", 0 }, { "fc", 0.5f }, { "peak", 0.05f }, { "egInt", 0 },
            { "atk", 0.15f }, { "dec", 0.5f }, { "sus", 1 }, { "rel", 0.35f },
            { "r1f", 0.4f }, { "r1l", 0.3f },
            { "ensI", 0.45f }, { "ensS", 0.6f }, { "ensSt", 0 } } },
        // Stepped random glides of the peaks, softened the way a vactrol softens them.
        { "Archi e organi", "Vactrol S&H",
          { { "vca1", 0.68f }, { "wave", 1 }, { "fc", 0.45f }, { "peak", 0.4f }, { "egInt", 0.05f },
            { "atk", 0.3f }, { "dec", 0.6f }, { "sus", 0.9f }, { "rel", 0.5f },
            { "r1f", 0.5f }, { "r1l", 0.8f }, { "r2f", 0.65f }, { "r2l", 0.5f },
            { "ensI", 0.6f }, { "ensSt", 1 },
            { "rm1s", 6 }, { "rm1a", 0.3f }, { "shf", 0.45f } } },

        // ---- Arpeggi ----------------------------------------------------------------------------
        { "Arpeggi", "Cristalli",
          { { "arpOn", 1 }, { "arpMode", 2 }, { "arpRate", 3 }, { "arpOct", 2 }, { "arpGate", 0.6f },
            { "vca1", 1 }, { "wave", 3 }, { "oct", 2 }, { "fc", 0.6f }, { "peak", 0.4f }, { "egInt", 0.3f },
            { "atk", 0 }, { "dec", 0.5f }, { "sus", 0.35f }, { "rel", 0.45f },
            { "r3f", 0.88f }, { "r3l", 0.45f },
            { "ensI", 0.5f }, { "ensSt", 1 }, { "revMix", 0.45f }, { "revSize", 0.8f }, { "r2f", 0.7f }, { "r2l", 0.3f } } },
        // Slow rain: random drops over three octaves, ringing out in the hall.
        { "Arpeggi", "Pioggia lenta",
          { { "arpOn", 1 }, { "arpMode", 3 }, { "arpRate", 1 }, { "arpOct", 3 }, { "arpGate", 0.25f },
            { "vca1", 0.9f }, { "wave", 0 }, { "oct", 2 }, { "fc", 0.5f }, { "peak", 0.2f }, { "egInt", 0.35f },
            { "atk", 0 }, { "dec", 0.6f }, { "sus", 0 }, { "rel", 0.7f },
            { "r2f", 0.7f }, { "r2l", 0.35f },
            { "ensI", 0.6f }, { "ensSt", 1 }, { "revMix", 0.6f }, { "revSize", 0.92f } } },
        { "Arpeggi", "Carillon",
          { { "arpOn", 1 }, { "arpMode", 4 }, { "arpRate", 4 }, { "arpOct", 3 }, { "arpGate", 0.3f },
            { "wave", 4 }, { "oct", 2 }, { "fc", 0.55f }, { "peak", 0.25f }, { "egInt", 0.3f },
            { "atk", 0 }, { "dec", 0.55f }, { "sus", 0 }, { "rel", 0.55f }, { "r3f", 0.85f }, { "r3l", 0.4f },
            { "ensI", 0.4f }, { "ensSt", 1 }, { "revMix", 0.55f }, { "revSize", 0.9f } } },
        // The whole chord struck on swung eighths, each strike snapping the filter open.
        { "Arpeggi", "Battito d'accordo",
          { { "arpOn", 1 }, { "arpMode", 5 }, { "arpRate", 1 }, { "arpOct", 1 }, { "arpGate", 0.5f }, { "arpSwing", 0.2f },
            { "vca1", 1 }, { "wave", 1 }, { "fc", 0.38f }, { "peak", 0.4f }, { "egInt", 0.45f },
            { "atk", 0 }, { "dec", 0.5f }, { "sus", 0.35f }, { "rel", 0.3f },
            { "r1f", 0.42f }, { "r1l", 0.4f },
            { "ensI", 0.6f }, { "ensSt", 1 }, { "revMix", 0.2f } } },

        // ---- Pad + effetti ----------------------------------------------------------------------
        { "Pad + effetti", "Islanda",
          { { "vca1", 0.7f }, { "wave", 1 }, { "fc", 0.42f }, { "peak", 0.25f }, { "egInt", 0.1f },
            { "atk", 0.78f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.9f },
            { "r1f", 0.4f }, { "r1l", 0.5f }, { "r2f", 0.6f }, { "r2l", 0.4f }, { "r3f", 0.8f }, { "r3l", 0.3f },
            { "ensI", 0.8f }, { "ensS", 0.4f }, { "ensSt", 1 }, { "drift", 0.4f },
            { "fxEqOn", 1 }, { "fxEqBass", 1.5f }, { "fxEqTreb", -2 },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.15f }, { "fxCmpOut", 7 }, { "fxDlyOn", 1 }, { "fxDlySync", 1 }, { "fxDlyRate", 6 }, { "fxDlyRegen", 0.45f }, { "fxDlyFreq", 0.4f },
            { "fxDlyFlut", 0.25f }, { "fxDlyMix", 0.18f },
            { "fxRevOn", 1 }, { "fxRevRepl", 0.4f }, { "fxRevBright", 0.4f }, { "fxRevDet", 0.6f }, { "fxRevBig", 1 },
            { "fxRevMix", 0.35f } } },
        // Tape and snow: a wavering free-time echo on a turning pulse width.
        { "Pad + effetti", "Nastro e neve",
          { { "vca1", 0.7f }, { "wave", 5 }, { "fc", 0.38f }, { "peak", 0.2f }, { "egInt", 0.08f },
            { "atk", 0.72f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.88f },
            { "r1f", 0.38f }, { "r1l", 0.45f }, { "r3f", 0.82f }, { "r3l", 0.25f },
            { "ensI", 0.75f }, { "ensS", 0.4f }, { "ensSt", 1 },
            { "pwms", 1 }, { "pwma", 0.35f }, { "mg1f", 0.22f },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.15f }, { "fxCmpOut", 6.5f }, { "fxDlyOn", 1 }, { "fxDlySync", 0 }, { "fxDlyTime", 0.9f }, { "fxDlyRegen", 0.55f }, { "fxDlyFreq", 0.3f },
            { "fxDlyFlut", 0.6f }, { "fxDlyMix", 0.22f },
            { "fxRevOn", 1 }, { "fxRevRepl", 0.3f }, { "fxRevBright", 0.25f }, { "fxRevDet", 0.7f }, { "fxRevBig", 0.8f },
            { "fxRevMix", 0.3f } } },
        // Northern lights: high peaks swaying slowly over a bright, wide reverb.
        { "Pad + effetti", "Luce del nord",
          { { "vca1", 0.7f }, { "wave", 1 }, { "oct", 2 }, { "fc", 0.52f }, { "peak", 0.3f }, { "egInt", 0.1f },
            { "atk", 0.8f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.9f },
            { "r2f", 0.7f }, { "r2l", 0.4f }, { "r3f", 0.86f }, { "r3l", 0.45f },
            { "ensI", 0.9f }, { "ensS", 0.6f }, { "ensSt", 1 },
            { "rm1s", 1 }, { "rm1a", 0.12f }, { "mg1f", 0.15f },
            { "fxEqOn", 1 }, { "fxEqBass", -2 }, { "fxEqHmG", 2 }, { "fxEqHmF", 0.6f },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.15f }, { "fxCmpOut", 7 }, { "fxDlyOn", 1 }, { "fxDlySync", 1 }, { "fxDlyRate", 0 }, { "fxDlyRegen", 0.4f }, { "fxDlyMix", 0.15f },
            { "fxRevOn", 1 }, { "fxRevRepl", 0.6f }, { "fxRevBright", 0.6f }, { "fxRevDet", 0.8f }, { "fxRevBig", 1 },
            { "fxRevMix", 0.45f } } },
        { "Pad + effetti", "Coro sommerso",
          { { "vca1", 1 }, { "wave", 1 }, { "fc", 0.44f }, { "peak", 0.45f }, { "egInt", -0.06f },
            { "atk", 0.82f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.92f },
            { "r1f", 0.51f }, { "r1l", 0.72f }, { "r2f", 0.6f }, { "r2l", 0.55f }, { "r3f", 0.76f }, { "r3l", 0.35f },
            { "rm1s", 5 }, { "rm1a", 0.06f }, { "mg2f", 0.12f }, { "ensI", 0.85f }, { "ensS", 0.4f }, { "ensSt", 1 },
            { "fxEqOn", 1 }, { "fxEqLmF", 0.45f }, { "fxEqLmG", 1.5f }, { "fxEqTreb", -3 },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.15f }, { "fxCmpOut", 6 },
            { "fxDlyOn", 1 }, { "fxDlySync", 1 }, { "fxDlyRate", 8 }, { "fxDlyRegen", 0.5f }, { "fxDlyFreq", 0.35f },
            { "fxDlyFlut", 0.3f }, { "fxDlyMix", 0.16f },
            { "fxRevOn", 1 }, { "fxRevRepl", 0.15f }, { "fxRevBright", 0.35f }, { "fxRevDet", 0.7f }, { "fxRevBig", 1 },
            { "fxRevMix", 0.3f } } },
        // Glass breath: narrow pulse through high peaks, breathed on by noise.
        { "Pad + effetti", "Fiato di vetro",
          { { "vca1", 0.75f }, { "wave", 4 }, { "fc", 0.48f }, { "peak", 0.5f }, { "egInt", 0.15f },
            { "atk", 0.7f }, { "dec", 0.7f }, { "sus", 0.85f }, { "rel", 0.85f },
            { "r1f", 0.66f }, { "r1l", 0.55f }, { "r2f", 0.8f }, { "r2l", 0.45f },
            { "ensI", 0.6f }, { "ensS", 0.5f }, { "ensSt", 1 },
            { "cm1s", 8 }, { "cm1a", 0.15f }, { "amSrc", 8 }, { "amD", 0.3f },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.2f },
            { "fxCmpOut", 10 }, { "fxRevOn", 1 }, { "fxRevRepl", 0.35f }, { "fxRevBright", 0.55f }, { "fxRevDet", 0.5f }, { "fxRevBig", 0.9f },
            { "fxRevMix", 0.35f } } },

        // ---- Keys e plettri ---------------------------------------------------------------------
        // Felt hammers: a soft strike that opens the filter and dies away like a muted piano.
        { "Keys e plettri", "Martelletti di feltro",
          { { "vca1", 1 }, { "wave", 1 }, { "fc", 0.3f }, { "peak", 0.1f }, { "egInt", 0.35f },
            { "atk", 0 }, { "dec", 0.7f }, { "sus", 0 }, { "rel", 0.55f },
            { "r1f", 0.35f }, { "r1l", 0.4f }, { "r2f", 0.55f }, { "r2l", 0.2f },
            { "ensI", 0.35f }, { "ensS", 0.5f }, { "ensSt", 1 }, { "warm", 0.3f },
            { "fxEqOn", 1 }, { "fxEqTreb", -3 }, { "fxEqLmG", 2 }, { "fxEqLmF", 0.4f },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.2f }, { "fxCmpOut", 8 },
            { "fxRevOn", 1 }, { "fxRevRepl", 0.35f }, { "fxRevBright", 0.35f }, { "fxRevDet", 0.3f }, { "fxRevBig", 0.6f },
            { "fxRevMix", 0.22f } } },
        // A music box played into a worn tape echo.
        { "Keys e plettri", "Carillon nel nastro",
          { { "vca1", 1 }, { "wave", 4 }, { "oct", 2 }, { "fc", 0.6f }, { "peak", 0.25f }, { "egInt", 0.25f },
            { "atk", 0 }, { "dec", 0.65f }, { "sus", 0 }, { "rel", 0.6f },
            { "r3f", 0.85f }, { "r3l", 0.4f },
            { "ensI", 0.3f }, { "ensSt", 1 },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.2f }, { "fxCmpOut", 8 }, { "fxDlyOn", 1 }, { "fxDlySync", 1 }, { "fxDlyRate", 7 }, { "fxDlyRegen", 0.5f }, { "fxDlyFreq", 0.5f },
            { "fxDlyReso", 0.2f }, { "fxDlyFlut", 0.55f }, { "fxDlyMix", 0.3f },
            { "fxRevOn", 1 }, { "fxRevRepl", 0.4f }, { "fxRevBright", 0.5f }, { "fxRevDet", 0.5f }, { "fxRevBig", 0.8f },
            { "fxRevMix", 0.25f } } },
        // Frost celesta: a bell-like triangle an octave up, brightened and set in a cold room.
        { "Keys e plettri", "Celesta di brina",
          { { "vca1", 1 }, { "wave", 0 }, { "oct", 2 }, { "fc", 0.62f }, { "peak", 0.2f }, { "egInt", 0.2f },
            { "atk", 0 }, { "dec", 0.62f }, { "sus", 0 }, { "rel", 0.55f },
            { "r2f", 0.8f }, { "r2l", 0.4f }, { "r3f", 0.92f }, { "r3l", 0.35f },
            { "ensI", 0.4f }, { "ensS", 0.55f }, { "ensSt", 1 },
            { "fxEqOn", 1 }, { "fxEqBass", -2 }, { "fxEqTreb", 3 },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.3f }, { "fxCmpOut", 11 }, { "fxRevOn", 1 }, { "fxRevRepl", 0.5f }, { "fxRevBright", 0.7f }, { "fxRevDet", 0.4f }, { "fxRevBig", 0.9f },
            { "fxRevMix", 0.3f } } },

        // ---- Arpeggi + delay --------------------------------------------------------------------
        // A rising pulse figure, each step a resonant blip, echoed on dotted eighths.
        { "Arpeggi + delay", "Pulsar",
          { { "arpOn", 1 }, { "arpMode", 0 }, { "arpRate", 3 }, { "arpOct", 2 }, { "arpGate", 0.5f },
            { "vca1", 1 }, { "wave", 3 }, { "fc", 0.42f }, { "peak", 0.55f }, { "egInt", 0.5f },
            { "atk", 0 }, { "dec", 0.45f }, { "sus", 0.2f }, { "rel", 0.3f },
            { "r1f", 0.5f }, { "r1l", 0.4f },
            { "ensI", 0.4f }, { "ensSt", 1 },
            { "cm1s", 1 }, { "cm1a", 0.1f }, { "mg1f", 0.2f },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.35f }, { "fxCmpOut", 7 }, { "fxDlyOn", 1 }, { "fxDlySync", 1 }, { "fxDlyRate", 7 }, { "fxDlyRegen", 0.5f }, { "fxDlyFreq", 0.55f },
            { "fxDlyMix", 0.3f },
            { "fxRevOn", 1 }, { "fxRevMix", 0.2f } } },
        // Tape rain: random triplet drops smeared by a fluttering echo.
        { "Arpeggi + delay", "Pioggia di nastro",
          { { "arpOn", 1 }, { "arpMode", 3 }, { "arpRate", 4 }, { "arpOct", 3 }, { "arpGate", 0.35f },
            { "vca1", 1 }, { "wave", 0 }, { "oct", 2 }, { "fc", 0.55f }, { "peak", 0.2f }, { "egInt", 0.3f },
            { "atk", 0 }, { "dec", 0.5f }, { "sus", 0 }, { "rel", 0.55f },
            { "r3f", 0.82f }, { "r3l", 0.3f },
            { "ensI", 0.5f }, { "ensSt", 1 },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.2f }, { "fxCmpOut", 9 }, { "fxDlyOn", 1 }, { "fxDlySync", 1 }, { "fxDlyRate", 1 }, { "fxDlyRegen", 0.55f }, { "fxDlyFreq", 0.4f },
            { "fxDlyFlut", 0.5f }, { "fxDlyMix", 0.3f },
            { "fxRevOn", 1 }, { "fxRevRepl", 0.4f }, { "fxRevBright", 0.35f }, { "fxRevDet", 0.6f }, { "fxRevBig", 0.9f },
            { "fxRevMix", 0.3f } } },
        // A distant beat: dark chord pulses on quarters, answered by far-away echoes.
        { "Arpeggi + delay", "Battito lontano",
          { { "arpOn", 1 }, { "arpMode", 5 }, { "arpRate", 0 }, { "arpOct", 1 }, { "arpGate", 0.5f },
            { "vca1", 1 }, { "wave", 1 }, { "fc", 0.33f }, { "peak", 0.3f }, { "egInt", 0.4f },
            { "atk", 0 }, { "dec", 0.55f }, { "sus", 0.3f }, { "rel", 0.45f },
            { "r1f", 0.4f }, { "r1l", 0.35f },
            { "ensI", 0.7f }, { "ensSt", 1 },
            { "fxEqOn", 1 }, { "fxEqBass", -2 }, { "fxEqTreb", -4 },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.2f }, { "fxCmpOut", 9 }, { "fxDlyOn", 1 }, { "fxDlySync", 1 }, { "fxDlyRate", 6 }, { "fxDlyRegen", 0.55f }, { "fxDlyFreq", 0.35f },
            { "fxDlyFlut", 0.3f }, { "fxDlyMix", 0.3f },
            { "fxRevOn", 1 }, { "fxRevRepl", 0.5f }, { "fxRevBright", 0.3f }, { "fxRevBig", 1 }, { "fxRevMix", 0.4f } } },

        // ---- Archi e organi + -------------------------------------------------------------------
        { "Archi e organi +", "Archi del Nord",
          { { "vca1", 0.7f }, { "wave", 1 }, { "fc", 0.46f }, { "peak", 0.2f }, { "egInt", 0.1f },
            { "atk", 0.58f }, { "dec", 0.7f }, { "sus", 0.9f }, { "rel", 0.75f },
            { "r1f", 0.44f }, { "r1l", 0.4f }, { "r2f", 0.62f }, { "r2l", 0.3f },
            { "ensI", 0.9f }, { "ensS", 0.5f }, { "ensSt", 1 },
            { "pm1s", 5 }, { "pm1a", 0.05f }, { "mg2f", 0.6f }, { "mg2d", 0.4f },
            { "fxEqOn", 1 }, { "fxEqTreb", 1.5f }, { "fxEqLmG", -2 }, { "fxEqLmF", 0.35f },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.15f }, { "fxCmpOut", 6 },
            { "fxRevOn", 1 }, { "fxRevRepl", 0.45f }, { "fxRevBright", 0.45f }, { "fxRevDet", 0.6f }, { "fxRevBig", 1 },
            { "fxRevMix", 0.3f } } },
        // An empty church: a plain square organ and a very long reverb.
        { "Archi e organi +", "Chiesa vuota",
          { { "vca1", 0.65f }, { "wave", 2 }, { "fc", 0.6f }, { "peak", 0 }, { "egInt", 0 },
            { "atk", 0.3f }, { "dec", 0.5f }, { "sus", 1 }, { "rel", 0.6f },
            { "r1f", 0.5f }, { "r1l", 0.2f },
            { "ensI", 0.2f }, { "ensS", 0.4f }, { "ensSt", 0 },
            { "fxEqOn", 1 }, { "fxEqBass", 2 }, { "fxEqHmG", -2 },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.1f }, { "fxCmpOut", 6 }, { "fxRevOn", 1 }, { "fxRevRepl", 0.7f }, { "fxRevBright", 0.5f }, { "fxRevDet", 0.2f }, { "fxRevBig", 1 },
            { "fxRevMix", 0.5f } } },

        // ---- Texture ----------------------------------------------------------------------------
        { "Texture", "Deriva",
          { { "vca1", 1 }, { "wave", 1 }, { "fc", 0.38f }, { "peak", 0.5f }, { "egInt", 0.1f },
            { "atk", 0.85f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.94f },
            { "r1l", 0.7f }, { "r2l", 0.55f }, { "r3l", 0.4f },
            { "rm1s", 6 }, { "rm1a", 0.3f }, { "shf", 0.2f }, { "rm2s", 5 }, { "rm2a", 0.1f }, { "mg2f", 0.08f },
            { "ensI", 0.8f }, { "ensS", 0.3f }, { "ensSt", 1 }, { "drift", 0.5f },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.1f }, { "fxCmpOut", 4.5f },
            { "fxDlyOn", 1 }, { "fxDlySync", 0 }, { "fxDlyTime", 1.3f }, { "fxDlyRegen", 0.7f }, { "fxDlyFreq", 0.35f },
            { "fxDlyReso", 0.2f }, { "fxDlyFlut", 0.6f }, { "fxDlyMix", 0.2f },
            { "fxRevOn", 1 }, { "fxRevRepl", 0.1f }, { "fxRevBright", 0.35f }, { "fxRevDet", 0.8f }, { "fxRevBig", 1 },
            { "fxRevMix", 0.3f } } },
        // The breath of a tape: random pulse width, tape hiss on the level, a long wobbling echo.
        { "Texture", "Respiro del nastro",
          { { "vca1", 0.8f }, { "wave", 5 }, { "fc", 0.35f }, { "peak", 0.45f }, { "egInt", 0.05f },
            { "atk", 0.85f }, { "dec", 0.8f }, { "sus", 0.9f }, { "rel", 0.92f },
            { "r1f", 0.45f }, { "r1l", 0.6f }, { "r2f", 0.62f }, { "r2l", 0.4f },
            { "ensI", 0.7f }, { "ensS", 0.35f }, { "ensSt", 1 }, { "drift", 0.6f },
            { "pwms", 6 }, { "pwma", 0.3f }, { "shf", 0.3f }, { "rm1s", 1 }, { "rm1a", 0.15f }, { "mg1f", 0.15f },
            { "v1s", 1 }, { "v1a", 0.3f }, { "amSrc", 8 }, { "amD", 0.25f },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.15f }, { "fxCmpOut", 6 },
            { "fxDlyOn", 1 }, { "fxDlySync", 0 }, { "fxDlyTime", 0.7f }, { "fxDlyRegen", 0.6f }, { "fxDlyFreq", 0.3f },
            { "fxDlyReso", 0.3f }, { "fxDlyFlut", 0.7f }, { "fxDlyMix", 0.25f },
            { "fxRevOn", 1 }, { "fxRevRepl", 0.2f }, { "fxRevBright", 0.3f }, { "fxRevDet", 0.7f }, { "fxRevBig", 1 },
            { "fxRevMix", 0.3f } } },

        // ---- Bassi ------------------------------------------------------------------------------
        // Velvet bass: a 16' sawtooth with a soft pluck of the filter, rounded and held together.
        { "Bassi", "Basso di velluto",
          { { "vca1", 0.85f }, { "wave", 1 }, { "oct", 0 }, { "fc", 0.28f }, { "peak", 0.35f }, { "egInt", 0.35f },
            { "atk", 0 }, { "dec", 0.55f }, { "sus", 0.6f }, { "rel", 0.3f },
            { "r1f", 0.2f }, { "r1l", 0.4f },
            { "ensI", 0.2f }, { "ensSt", 0 }, { "warm", 0.5f }, { "drift", 0.1f },
            { "fxEqOn", 1 }, { "fxEqBass", 3 }, { "fxEqTreb", -4 }, { "fxEqLmG", 2 }, { "fxEqLmF", 0.3f },
            { "fxCmpOn", 1 }, { "fxCmpAmt", 0.35f }, { "fxCmpOut", 2 } } },

        // ---- Base -------------------------------------------------------------------------------
        { "Base", "Init", {} },
    };
    return table;
}

} // namespace zt

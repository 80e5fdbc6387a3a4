/*
 * Builds the parameter rows once and answers lookups on them: a row by its identifier, its skew
 * and its LV2 unit. Small builders turn short calls into rows, and the wrappers stepped, perKey
 * and centred adjust a finished row, so they nest around a builder. Each row joins a display law
 * to a set of writer functions, which lets one raw value be shown as text or stored in a settings
 * record without code of its own. The first call of table() runs makeTable; after that the same
 * constant rows are shared, so pointers to them can be kept.
 */
#include "ParameterTable.h"

#include <cmath>

namespace zt::params
{

namespace
{

using E = EngineSettings;
using A = ArpSettings;
using F = FxSettings;

// The engine reads the octave as an offset from "8'" and the divider steps as stages added.
void octaveOffset(E& s, float raw) noexcept
{
    // The list index is shifted so that its middle entry is zero: 16' (0) gives -1, 8' (1) gives 0
    // and 4' (2) gives +1. Reordering octaveNames would therefore change the sound, not just the
    // labels.
    s.octave = rounded(raw) - 1;
}
void dividerOffset(E& s, float raw) noexcept
{
    // The direction is reversed as well as shifted: Fine (0) gives +1, Standard (1) gives 0 and
    // Coarse (2) gives -1.
    s.dividerOffset = 1 - rounded(raw);
}

// The pitch class is a template argument because a Feed holds plain function pointers, which have
// no room for an index. Each instantiation is a separate function that writes one element. The
// index is not checked here, so it must lie within the temper array; the table uses 0 for C to 11
// for B.
template <int pitchClass>
void temperament(E& s, float raw) noexcept
{
    s.temper[(size_t) pitchClass] = raw;
}

// Wraps a hand-written writer for values that need arithmetic or an array index, where to<>() can
// only copy into a named member. The other two writers stay null, so code that runs a feed has to
// test each pointer before calling it.
constexpr Feed engine(void (*write)(E&, float) noexcept) noexcept
{
    return { write, nullptr, nullptr };
}

// The row keeps the address of the law, not a copy. Pass one of the namespace-level law constants:
// a temporary would leave the pointer dangling, and lv2Unit recognises laws by that same address.
// Interval, centre, choices and perKey keep their defaults until a wrapper sets them.
Row continuous(const char* id, const char* name, float start, float end, float defaultValue, const Law& law, Feed feed)
{
    return { id, name, Kind::continuous, start, end, defaultValue, &law, feed };
}

// A position from 0 to 1; a level from -1 to 1.
Row unit(const char* id, const char* name, float defaultValue, const Law& law, Feed feed)
{
    return continuous(id, name, 0.0f, 1.0f, defaultValue, law, feed);
}

Row bipolar(const char* id, const char* name, float defaultValue, const Law& law, Feed feed)
{
    return continuous(id, name, -1.0f, 1.0f, defaultValue, law, feed);
}

// The range is derived from the list, so adding a name widens it: the six wave names give 0 to 5.
// The default is an index into the same list and is not checked against it; 1 for the waveform
// means "Sawtooth".
Row choice(const char* id, const char* name, Names names, int defaultIndex, Feed feed)
{
    Row row { id, name, Kind::choice, 0.0f, (float) (names.count - 1), (float) defaultIndex, &namesLaw, feed };
    row.choices = names;
    return row;
}

// Choices stay empty for a switch. Its texts come from the row's kind, which is why nameText and
// nameValue look at the kind before they look at the list.
Row toggle(const char* id, const char* name, bool defaultValue, Feed feed)
{
    return { id, name, Kind::toggle, 0.0f, 1.0f, defaultValue ? 1.0f : 0.0f, &namesLaw, feed };
}

// The row is taken by value and the changed copy returned, as in the next two wrappers. The kind
// stays continuous, but a positive interval makes isStepped() true: the tempo row moves from 40 to
// 240 in steps of 1.
Row stepped(Row row, float interval)
{
    row.interval = interval;
    return row;
}

// Sets only the flag on the row; the feed still writes a single value for the whole instrument.
// Use it just for values that the engine keeps per key.
Row perKey(Row row)
{
    row.perKey = true;
    return row;
}

// The centre must lie strictly between start and end, because skew() takes the logarithm of its
// relative position. Zero or a negative value counts as no centre at all.
Row centred(Row row, float centre)
{
    row.centre = centre;
    return row;
}

// The order of this list is the host order, so a new row goes at the very end, even when it
// belongs with an earlier group. Neither duplicate identifiers nor defaults outside the range are
// detected. The arpOct row is written out as a plain Row because none of the builders makes an
// integer kind.
std::vector<Row> makeTable()
{
    // One Names value serves nine rows. It only points at the constant array, which lives as long
    // as the program, so copying it into the rows is cheap and stays valid. Index 0 is "Off", the
    // default of the eight slots; the AM source starts at 5, "MG2".
    const Names sources = namesOf(sourceNames);
    return {
        // Oscillator choices.
        choice("wave", "Waveform", namesOf(waveNames), 1, to<&E::wave>()),
        choice("oct", "Octave", namesOf(octaveNames), 1, engine(octaveOffset)),
        choice("grain", "Divider Steps", namesOf(dividerStepNames), 1, engine(dividerOffset)),

        // The instrument's continuous controls.
        unit("pw", "Pulse Width", 0.5f, percentLaw, to<&E::pw>()),
        bipolar("tune", "Tune", 0.0f, tuneLaw, to<&E::tune>()),
        unit("drift", "Drift", 0.25f, percentLaw, to<&E::drift>()),
        perKey(unit("fc", "Cutoff", 0.5f, cutoffLaw, to<&E::fc>())),
        unit("peak", "Peak", 0.1f, percentLaw, to<&E::peak>()),
        perKey(bipolar("egInt", "EG Intensity", 0.3f, signedPercentLaw, to<&E::egInt>())),
        bipolar("fbal", "Filter U/L Balance", 0.0f, signedPercentLaw, to<&E::fbal>()),
        bipolar("kbal", "Keyboard U/L Balance", 0.0f, signedPercentLaw, to<&E::kbal>()),
        unit("atk", "Attack", 0.3f, envelopeTimeLaw, to<&E::atk>()),
        unit("dec", "Decay", 0.5f, envelopeTimeLaw, to<&E::dec>()),
        unit("sus", "Sustain", 0.7f, percentLaw, to<&E::sus>()),
        unit("rel", "Release", 0.5f, envelopeTimeLaw, to<&E::rel>()),
        unit("r1f", "Resonator 1 Freq", 0.35f, resonatorLaw, to<&E::r1f>()),
        unit("r1l", "Resonator 1 Level", 0.0f, percentLaw, to<&E::r1l>()),
        unit("r2f", "Resonator 2 Freq", 0.55f, resonatorLaw, to<&E::r2f>()),
        unit("r2l", "Resonator 2 Level", 0.0f, percentLaw, to<&E::r2l>()),
        unit("r3f", "Resonator 3 Freq", 0.75f, resonatorLaw, to<&E::r3f>()),
        unit("r3l", "Resonator 3 Level", 0.0f, percentLaw, to<&E::r3l>()),
        unit("amD", "AM Depth", 0.0f, percentLaw, to<&E::amD>()),
        unit("ensI", "Ensemble Intensity", 0.6f, percentLaw, to<&E::ensI>()),
        unit("ensS", "Ensemble Speed", 0.5f, percentLaw, to<&E::ensS>()),
        perKey(unit("vca1", "VCA1 Level", 1.0f, percentLaw, to<&E::vca1>())),
        unit("vol", "Volume", 0.7f, percentLaw, to<&E::vol>()),
        unit("mg1f", "MG1 Freq", 0.4f, modRateLaw, to<&E::mg1f>()),
        unit("mg2f", "MG2 Freq", 0.5f, modRateLaw, to<&E::mg2f>()),
        unit("mg2d", "MG2 Delay", 0.0f, mg2DelayLaw, to<&E::mg2d>()),
        unit("shf", "S&H Clock", 0.5f, modRateLaw, to<&E::shf>()),
        unit("gegD", "GEG Delay", 0.0f, envelopeTimeLaw, to<&E::gegD>()),
        unit("gegA", "GEG Attack", 0.3f, envelopeTimeLaw, to<&E::gegA>()),
        unit("gegR", "GEG Release", 0.4f, envelopeTimeLaw, to<&E::gegR>()),
        bipolar("pm1a", "Freq Mod 1 Amount", 0.0f, signedPercentLaw, to<&E::pm1a>()),
        bipolar("pm2a", "Freq Mod 2 Amount", 0.0f, signedPercentLaw, to<&E::pm2a>()),
        bipolar("pwma", "PWM Mod Amount", 0.0f, signedPercentLaw, to<&E::pwma>()),
        bipolar("cm1a", "Cutoff Mod 1 Amount", 0.0f, signedPercentLaw, to<&E::cm1a>()),
        bipolar("cm2a", "Cutoff Mod 2 Amount", 0.0f, signedPercentLaw, to<&E::cm2a>()),
        bipolar("rm1a", "Resonator Mod 1 Amount", 0.0f, signedPercentLaw, to<&E::rm1a>()),
        bipolar("rm2a", "Resonator Mod 2 Amount", 0.0f, signedPercentLaw, to<&E::rm2a>()),
        bipolar("v1a", "VCA1 Mod Amount", 0.0f, signedPercentLaw, to<&E::v1a>()),
        unit("revMix", "Hall Mix", 0.0f, percentLaw, to<&E::revMix>()),
        unit("revSize", "Hall Size", 0.6f, percentLaw, to<&E::revSize>()),
        unit("warm", "Warmth", 0.0f, percentLaw, to<&E::warm>()),
        bipolar("wheel", "Control Wheel", 0.0f, signedPercentLaw, to<&E::wheel>()),

        // The modulation slots' sources, in slot order.
        choice("pm1s", "Freq Mod 1 Source", sources, 0, to<&E::pm1s>()),
        choice("pm2s", "Freq Mod 2 Source", sources, 0, to<&E::pm2s>()),
        choice("pwms", "PWM Mod Source", sources, 0, to<&E::pwms>()),
        choice("cm1s", "Cutoff Mod 1 Source", sources, 0, to<&E::cm1s>()),
        choice("cm2s", "Cutoff Mod 2 Source", sources, 0, to<&E::cm2s>()),
        choice("rm1s", "Resonator Mod 1 Source", sources, 0, to<&E::rm1s>()),
        choice("rm2s", "Resonator Mod 2 Source", sources, 0, to<&E::rm2s>()),
        choice("v1s", "VCA1 Mod Source", sources, 0, to<&E::v1s>()),

        // Further instrument choices and switches.
        choice("amSrc", "AM Source", sources, 5, to<&E::amSrc>()),
        choice("shSrc", "S&H Input", namesOf(sampleHoldInputNames), 0, to<&E::shSrc>()),
        toggle("hold", "Hold", false, readByProcessor()),
        toggle("ensOn", "Ensemble", true, to<&E::ensOn>()),
        toggle("ensSt", "Ensemble Stereo", false, to<&E::ensSt>()),
        toggle("gegAuto", "GEG Auto", false, to<&E::gegAuto>()),

        // Arpeggiator.
        toggle("arpOn", "Arp On", false, to<&A::on>()),
        toggle("arpLatch", "Arp Latch", false, to<&A::latch>()),
        choice("arpMode", "Arp Mode", namesOf(arpModeNames), 0, to<&A::mode>()),
        choice("arpRate", "Arp Rate", namesOf(rateNames), 3, to<&A::rate>()),
        { "arpOct", "Arp Octaves", Kind::integer, 1.0f, 4.0f, 1.0f, &octavesLaw, to<&A::octaves>() },
        continuous("arpGate", "Arp Gate", 0.05f, 1.0f, 0.6f, percentLaw, to<&A::gate>()),
        unit("arpSwing", "Arp Swing", 0.0f, percentLaw, to<&A::swing>()),
        stepped(continuous("arpBpm", "Arp Tempo (senza DAW)", 40.0f, 240.0f, 100.0f, bpmLaw,
                           both(to<&A::bpm>(), to<&F::arpBpm>())),
                1.0f),

        // Temperament: each pitch class's master oscillator, by up to 50 cents either way.
        bipolar("t0", "Temperament C", 0.0f, temperamentLaw, engine(temperament<0>)),
        bipolar("t1", "Temperament C#", 0.0f, temperamentLaw, engine(temperament<1>)),
        bipolar("t2", "Temperament D", 0.0f, temperamentLaw, engine(temperament<2>)),
        bipolar("t3", "Temperament D#", 0.0f, temperamentLaw, engine(temperament<3>)),
        bipolar("t4", "Temperament E", 0.0f, temperamentLaw, engine(temperament<4>)),
        bipolar("t5", "Temperament F", 0.0f, temperamentLaw, engine(temperament<5>)),
        bipolar("t6", "Temperament F#", 0.0f, temperamentLaw, engine(temperament<6>)),
        bipolar("t7", "Temperament G", 0.0f, temperamentLaw, engine(temperament<7>)),
        bipolar("t8", "Temperament G#", 0.0f, temperamentLaw, engine(temperament<8>)),
        bipolar("t9", "Temperament A", 0.0f, temperamentLaw, engine(temperament<9>)),
        bipolar("t10", "Temperament A#", 0.0f, temperamentLaw, engine(temperament<10>)),
        bipolar("t11", "Temperament B", 0.0f, temperamentLaw, engine(temperament<11>)),

        // The effect chain.
        toggle("fxEqOn", "EQ On", false, to<&F::eqOn>()),
        continuous("fxEqBass", "EQ Bass", -12.0f, 12.0f, 0.0f, decibelLaw, to<&F::eqBass>()),
        continuous("fxEqTreb", "EQ Treble", -12.0f, 12.0f, 0.0f, decibelLaw, to<&F::eqTreb>()),
        continuous("fxEqLmG", "EQ Low Mid Gain", -12.0f, 12.0f, 0.0f, decibelLaw, to<&F::eqLmG>()),
        unit("fxEqLmF", "EQ Low Mid Freq", 0.5f, lowMidLaw, to<&F::eqLmF>()),
        continuous("fxEqHmG", "EQ High Mid Gain", -12.0f, 12.0f, 0.0f, decibelLaw, to<&F::eqHmG>()),
        unit("fxEqHmF", "EQ High Mid Freq", 0.5f, highMidLaw, to<&F::eqHmF>()),
        toggle("fxCmpOn", "Comp On", false, to<&F::cmpOn>()),
        unit("fxCmpAmt", "Comp Amount", 0.3f, percentLaw, to<&F::cmpAmt>()),
        continuous("fxCmpOut", "Comp Output", -12.0f, 12.0f, 0.0f, decibelLaw, to<&F::cmpOut>()),
        unit("fxCmpMix", "Comp Mix", 1.0f, percentLaw, to<&F::cmpMix>()),
        toggle("fxDlyOn", "Delay On", false, to<&F::dlyOn>()),
        toggle("fxDlySync", "Delay Sync", true, to<&F::dlySync>()),
        choice("fxDlyRate", "Delay Rate", namesOf(rateNames), 7, to<&F::dlyRate>()),
        centred(continuous("fxDlyTime", "Delay Time", 0.02f, 1.8f, 0.4f, secondsLaw, to<&F::dlyTime>()), 0.35f),
        unit("fxDlyRegen", "Delay Regen", 0.45f, percentLaw, to<&F::dlyRegen>()),
        unit("fxDlyFreq", "Delay Freq", 0.55f, percentLaw, to<&F::dlyFreq>()),
        unit("fxDlyReso", "Delay Reso", 0.0f, percentLaw, to<&F::dlyReso>()),
        unit("fxDlyFlut", "Delay Flutter", 0.25f, percentLaw, to<&F::dlyFlut>()),
        unit("fxDlyMix", "Delay Mix", 0.25f, percentLaw, to<&F::dlyMix>()),
        toggle("fxRevOn", "Reverb On", false, to<&F::revOn>()),
        unit("fxRevRepl", "Reverb Replace", 0.5f, percentLaw, to<&F::revRepl>()),
        unit("fxRevBright", "Reverb Brightness", 0.5f, percentLaw, to<&F::revBright>()),
        unit("fxRevDet", "Reverb Detune", 0.5f, percentLaw, to<&F::revDet>()),
        unit("fxRevBig", "Reverb Bigness", 1.0f, percentLaw, to<&F::revBig>()),
        unit("fxRevMix", "Reverb Mix", 0.3f, percentLaw, to<&F::revMix>()),

        // Added after the effects so that every earlier parameter keeps its place: how far a
        // key's own pressure (polyphonic aftertouch, or a CLAP host's pressure expression) moves
        // its cutoff.
        bipolar("prsCut", "Pressure Cutoff", 0.0f, signedPercentLaw, to<&E::prsCut>()),
    };
}

} // namespace

// Finds the exponent that maps the centre's relative position to one half. The delay time has
// start 0.02, end 1.8 and centre 0.35: the position is 0.33 / 1.78, about 0.185, and log(0.5) /
// log(0.185) is about 0.41.
float Row::skew() const noexcept
{
    // Rows without a centre leave here with a linear range, before any logarithm is taken.
    if (centre <= 0.0f)
        return 1.0f;
    // In float, as the range has always been computed: the skew is part of every saved
    // normalised value.
    return (float) (std::log(0.5) / std::log((centre - start) / (end - start)));
}

// The returned vector is constant and keeps its size, so references and row pointers taken from it
// stay valid until the program's statics are destroyed.
const std::vector<Row>& table()
{
    // A local static is initialised on the first call, and the language makes concurrent first
    // calls wait for it. That call allocates memory and copies the rows; later calls only return
    // the reference.
    static const std::vector<Row> rows = makeTable();
    return rows;
}

// Scans in host order and compares the identifier's characters exactly, including case. The cost
// grows with the table, so keep the returned pointer when the same row is needed often.
const Row* find(std::string_view id)
{
    // The loop variable must be a reference: with a copy, the returned address would point to a
    // local that is gone after the return.
    for (const auto& row : table())
        if (id == row.id)
            return &row;
    return nullptr;
}

// Compares the law's address rather than its unit, because several laws share a unit.
// envelopeTimeLaw also displays seconds, but its raw value is a position from 0 to 1, so reporting
// "s" would make a host read 0.5 as half a second.
const char* lv2Unit(const Row& row)
{
    if (row.law == &decibelLaw)
        return "db";
    if (row.law == &secondsLaw)
        return "s";
    if (row.law == &bpmLaw)
        return "bpm";
    // This also covers arpOct, whose raw value is a real count of octaves but has no unit string
    // here.
    return nullptr;
}

} // namespace zt::params

// The built CLAP plug-in in the project's own CLAP host (ClapHost.h): what a CLAP host relies on,
// the same sound as the VST3, and the per-key expression and modulation only CLAP carries.
#include "host/clap/ClapHost.h"

#include "arp/AllocationCounter.h"
#include "host/HostSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

namespace
{

using namespace zoclap;

// Used both to create instances and to check the descriptor, so a renamed plug-in id makes the
// descriptor test and every use of makeInstance fail together.
constexpr const char* pluginId = "org.example.zo3100";
constexpr double rate = 48000.0;
constexpr std::uint32_t block = 512;

// The static is initialised once, so the file is loaded on the first call and later calls share
// that result. A failed load is remembered too: each later call fails its expectation again with
// the same stored reason and returns null. The static also keeps one user of the bundle until the
// process ends, so it isn't unloaded between tests.
std::shared_ptr<Bundle> bundle()
{
    // Declared before `loaded`, whose initialiser writes the reason into it. It has to outlive the
    // first call because later calls print it as well.
    static std::string error;
    static const std::shared_ptr<Bundle> loaded = Bundle::load(ZO_CLAP_PLUGIN, error);
    EXPECT_NE(loaded, nullptr) << ZO_CLAP_PLUGIN << ": " << error;
    return loaded;
}

// Returns null after the failure has been recorded, so a caller has to check the pointer before
// using it. Each call gives a fresh instance on the shared bundle, not yet activated.
std::unique_ptr<Instance> makeInstance()
{
    auto b = bundle();
    if (b == nullptr)
        return nullptr;
    auto instance = std::make_unique<Instance>(b, pluginId);
    EXPECT_TRUE(instance->valid());
    // The move is needed because the operand of a conditional isn't moved implicitly on return,
    // and a unique_ptr can't be copied.
    return instance->valid() ? std::move(instance) : nullptr;
}

// Looks the parameter up on the instance that will receive the event, since the info holds that
// instance's cookie. An ASSERT can't be used in a function that returns a value, so a missing name
// is recorded as a failure and the test goes on.
clap_param_info_t param(const Instance& instance, const char* name)
{
    bool found = false;
    const auto info = instance.paramNamed(name, found);
    EXPECT_TRUE(found) << name;
    return info;
}

// Values come in index order, so two results can be compared as whole vectors, provided both
// instances list their parameters in the same order.
std::vector<double> allValues(const Instance& instance)
{
    std::vector<double> values;
    for (std::uint32_t i = 0; i < instance.paramCount(); ++i)
        values.push_back(instance.paramValue(instance.paramInfo(i).id));
    return values;
}

// A rendered stretch, both channels.
struct Render
{
    std::vector<float> left, right;
};

// Plays `blocks` blocks; `eventsFor(b)` gives block b's events.
template <typename EventsFor>
Render play(Instance& instance, int blocks, EventsFor&& eventsFor, std::uint32_t frames = block)
{
    Render out;
    // process appends to the channels, so frame i of block b ends up at b * frames + i; the tests
    // below index the result that way. Output events pile up in the instance's outEvents across
    // blocks, and their times stay relative to the block that sent them.
    for (int b = 0; b < blocks; ++b)
        instance.process(frames, eventsFor(b), out.left, out.right);
    return out;
}

// Magnitude of one frequency in a stretch of a signal (Hann-windowed Goertzel).
double magnitudeAt(const std::vector<float>& x, std::size_t from, std::size_t count, double hz)
{
    // Radians per sample at the fixed `rate`, so only signals rendered at 48 kHz may be measured
    // here. The result isn't scaled by `count`: it is meaningful as a ratio between two stretches
    // of equal length, which is how changeAt uses it.
    const double w = 2.0 * M_PI * hz / rate;
    double re = 0.0, im = 0.0;
    for (std::size_t n = 0; n < count; ++n)
    {
        // The window falls to zero at both ends, which keeps a strong neighbouring partial from
        // leaking into the measured frequency. `count` must be at least 2, or the division is by
        // zero, and `from + count` must stay within the signal.
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * (double) n / (double) (count - 1));
        const double v = hann * x[from + n];
        re += v * std::cos(w * (double) n);
        im -= v * std::sin(w * (double) n);
    }
    return std::hypot(re, im);
}

double noteHz(int note)
{
    // Equal temperament from A4: note 69 gives 440 Hz and 12 notes double it, so note 48 gives 440
    // * 2^(-21/12), about 130.8 Hz.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// The pointers lead into the instance's outEvents. They hold only while the instance lives and
// that vector doesn't grow, so collect them after the last process call or copy the events out.
std::vector<const Event*> eventsOfType(const Instance& instance, std::uint16_t type)
{
    std::vector<const Event*> found;
    for (const auto& e : instance.outEvents)
        if (e.header()->type == type)
            found.push_back(&e);
    return found;
}

//==============================================================================
TEST(ClapPlugin, DescriptorNamesTheInstrumentWithItsFeatures)
{
    auto b = bundle();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->factory()->get_plugin_count(b->factory()), 1u);
    const auto* d = b->factory()->get_plugin_descriptor(b->factory(), 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, pluginId);
    EXPECT_STREQ(d->name, "ZO-3100");
    EXPECT_STREQ(d->vendor, "ZO Strumenti");
    EXPECT_TRUE(clap_version_is_compatible(d->clap_version));
    std::set<std::string> features;
    // The feature list ends with a null pointer instead of carrying a count.
    for (const char* const* f = d->features; *f != nullptr; ++f)
        features.insert(*f);
    for (const char* wanted :
         { CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER, CLAP_PLUGIN_FEATURE_STEREO })
        EXPECT_EQ(features.count(wanted), 1u) << wanted;
    // An id the factory doesn't offer must give null instead of some default instance. No host is
    // passed, as no instance is expected to come of it.
    EXPECT_EQ(b->factory()->create_plugin(b->factory(), nullptr, "org.example.other"), nullptr);
}

TEST(ClapPlugin, ParametersKeepTheirIdsAcrossInstancesAndTheirTextsRoundTrip)
{
    auto first = makeInstance(), second = makeInstance();
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->paramCount(), (std::uint32_t) zohost::numOwnParameters);
    ASSERT_EQ(second->paramCount(), first->paramCount());

    const auto* params = first->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    std::set<clap_id> ids;
    for (std::uint32_t i = 0; i < first->paramCount(); ++i)
    {
        const auto info = first->paramInfo(i);
        SCOPED_TRACE(info.name);
        EXPECT_EQ(info.id, second->paramInfo(i).id);
        EXPECT_STREQ(info.name, second->paramInfo(i).name);
        // insert reports false for an id already in the set, so a duplicate fails at the second
        // parameter that carries it.
        EXPECT_TRUE(ids.insert(info.id).second) << "ids are unique";
        EXPECT_TRUE(info.flags & CLAP_PARAM_IS_AUTOMATABLE);
        // Holds only because `first` is fresh: nothing has been sent to it yet.
        EXPECT_DOUBLE_EQ(first->paramValue(info.id), info.default_value);

        // Both ends and the point three quarters of the way up: for a range of 0 to 1 the middle
        // one is 0.25 * (0 + 3) = 0.75.
        for (double value : { info.min_value, 0.25 * (info.min_value + 3.0 * info.max_value), info.max_value })
        {
            char text[256] {};
            ASSERT_TRUE(params->value_to_text(first->get(), info.id, value, text, sizeof(text)));
            double back = -1.0;
            ASSERT_TRUE(params->text_to_value(first->get(), info.id, text, &back)) << text;
            char again[256] {};
            ASSERT_TRUE(params->value_to_text(first->get(), info.id, back, again, sizeof(again)));
            // The texts are compared, not the values, because a text may be rounded and so lead
            // back to a slightly different value. What has to hold is that this value is shown
            // with the same text again.
            EXPECT_STREQ(again, text) << "value " << value << " read back as " << back;
        }
    }
    // The first 105 keep the order every host saved projects with; the pressure depth is last.
    EXPECT_STREQ(first->paramInfo(0).name, "Waveform");
    // Index 104 is the 105th parameter, the last of the order that must not move. A new parameter
    // has to go after these, or both this check and the order in saved projects break.
    EXPECT_STREQ(first->paramInfo(104).name, "Reverb Mix");
    EXPECT_STREQ(first->paramInfo(105).name, "Pressure Cutoff");
}

TEST(ClapPlugin, CutoffEgIntensityAndVcaLevelAreModulatablePerKeyAndNothingElse)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance);
    // The four flags are tested as one mask, so a listed parameter has to offer modulation by note
    // id, by key and by channel, not just one of them.
    constexpr auto perKey = CLAP_PARAM_IS_MODULATABLE | CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID
                            | CLAP_PARAM_IS_MODULATABLE_PER_KEY | CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL;
    for (std::uint32_t i = 0; i < instance->paramCount(); ++i)
    {
        const auto info = instance->paramInfo(i);
        const std::string name = info.name;
        const bool modulated = name == "Cutoff" || name == "EG Intensity" || name == "VCA1 Level";
        EXPECT_EQ((info.flags & perKey) == perKey, modulated) << name;
        // The mask test alone would let a parameter through that carries only the plain
        // modulatable flag, since an incomplete mask counts as not modulated. This line catches
        // that one.
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_MODULATABLE) != 0, modulated) << name;
    }
}

TEST(ClapPlugin, PortsAreOneStereoOutputAndOneNoteInputInBothDialects)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance);
    const auto* audio = instance->extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(audio, nullptr);
    // The boolean chooses the direction, true for inputs and false for outputs, here and in the
    // note port calls below.
    EXPECT_EQ(audio->count(instance->get(), true), 0u);
    ASSERT_EQ(audio->count(instance->get(), false), 1u);
    clap_audio_port_info_t out {};
    ASSERT_TRUE(audio->get(instance->get(), 0, false, &out));
    EXPECT_EQ(out.channel_count, 2u);
    EXPECT_STREQ(out.port_type, CLAP_PORT_STEREO);
    EXPECT_TRUE(out.flags & CLAP_AUDIO_PORT_IS_MAIN);

    const auto* notes = instance->extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    ASSERT_EQ(notes->count(instance->get(), true), 1u);
    EXPECT_EQ(notes->count(instance->get(), false), 0u) << "no notes or MIDI leave the instrument";
    clap_note_port_info_t in {};
    ASSERT_TRUE(notes->get(instance->get(), 0, true, &in));
    EXPECT_TRUE(in.supported_dialects & CLAP_NOTE_DIALECT_CLAP);
    EXPECT_TRUE(in.supported_dialects & CLAP_NOTE_DIALECT_MIDI);
    EXPECT_EQ(in.preferred_dialect, (std::uint32_t) CLAP_NOTE_DIALECT_CLAP);

    ASSERT_TRUE(instance->activate(rate, block)); // voice info is asked of an active plug-in
    const auto* voices = instance->extension<clap_plugin_voice_info_t>(CLAP_EXT_VOICE_INFO);
    ASSERT_NE(voices, nullptr);
    clap_voice_info_t info {};
    ASSERT_TRUE(voices->get(instance->get(), &info));
    EXPECT_EQ(info.voice_count, 48u);
    EXPECT_EQ(info.voice_capacity, 48u);
    EXPECT_EQ(info.flags & CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES, 0u) << "one voice per key";
}

TEST(ClapPlugin, SavedStateRestoresEveryValueAndDamagedStatesChangeNothing)
{
    auto source = makeInstance(), target = makeInstance();
    ASSERT_TRUE(source && target);
    std::vector<Event> changes;
    for (std::uint32_t i = 0; i < source->paramCount(); ++i)
    {
        // The value chosen below is the end of the range farther from the default. In a range of 0
        // to 1, a default of 0.7 goes to 0, while 0.5 or less goes to 1.
        const auto info = source->paramInfo(i);
        // Somewhere else than the default, on every parameter.
        const double value =
            info.default_value > 0.5 * (info.min_value + info.max_value) ? info.min_value : info.max_value;
        changes.push_back(paramValueEvent(0, info, value));
    }
    source->flush(changes);
    const auto changed = allValues(*source);
    // Guards the test itself: if the flush had changed nothing, restoring the state would succeed
    // without proving anything.
    ASSERT_NE(changed, allValues(*target));

    std::vector<std::uint8_t> state;
    ASSERT_TRUE(source->saveState(state));
    ASSERT_FALSE(state.empty());
    const auto before = allValues(*target);

    // Three kinds of damage: the first half only, the right length with meaningless content, and a
    // mostly intact copy.
    std::vector<std::uint8_t> truncated(state.begin(), state.begin() + (std::ptrdiff_t) state.size() / 2);
    std::vector<std::uint8_t> garbage(state.size(), 0xA5);
    auto flipped = state;
    // The first eight bytes stay as they were, so the damage can't be recognised from them. From
    // there each seventh byte changes, and the xor with a non-zero value guarantees that it really
    // differs.
    for (std::size_t i = 8; i < flipped.size(); i += 7)
        flipped[i] ^= 0x5A;
    for (const auto* damaged : { &truncated, &garbage, &flipped })
    {
        // The return value is left unchecked; what counts is that the parameters stay put. The
        // same target takes the three in turn, so anything one of them changed would still show.
        target->loadState(*damaged);
        EXPECT_EQ(allValues(*target), before) << "a damaged state of " << damaged->size() << " bytes";
    }

    // The intact state goes last, which also shows that the refused ones haven't kept the target
    // from loading a good one.
    ASSERT_TRUE(target->loadState(state));
    EXPECT_EQ(allValues(*target), changed);
}

TEST(ClapPlugin, PlaysAtEveryRateAndBlockSize)
{
    for (double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (std::uint32_t frames : { 1u, 17u, 512u, 4096u })
        {
            SCOPED_TRACE(std::to_string(sampleRate) + " Hz, " + std::to_string(frames) + " frames");
            auto instance = makeInstance();
            ASSERT_TRUE(instance);
            // The block size is also the announced maximum, so each process call uses the full
            // length the plug-in was told to expect.
            ASSERT_TRUE(instance->activate(sampleRate, frames));
            // A quarter of a second, notes starting in the first block.
            const int blocks = (int) std::ceil(0.25 * sampleRate / frames);
            // The block count is rounded up, so at least a quarter of a second is rendered: at
            // 44.1 kHz, 4096 frames need 3 blocks (2.69 before rounding) and single frames need
            // 11025.
            const auto out = play(
                *instance, blocks,
                [&](int b)
                {
                    std::vector<Event> events;
                    if (b == 0)
                        for (int note : { 48, 52, 55 })
                            events.push_back(noteEvent(CLAP_EVENT_NOTE_ON, 0, note, note));
                    return events;
                },
                frames);
            // `finite` is tracked apart from the peak because a NaN compares false with
            // everything: std::max would keep the old peak and the range checks below would pass.
            float peak = 0.0f;
            bool finite = true;
            for (std::size_t i = 0; i < out.left.size(); ++i)
            {
                finite = finite && std::isfinite(out.left[i]) && std::isfinite(out.right[i]);
                peak = std::max({ peak, std::abs(out.left[i]), std::abs(out.right[i]) });
            }
            EXPECT_TRUE(finite);
            EXPECT_GT(peak, 0.01f);
            EXPECT_LE(peak, 1.0f);
        }
    }
}

// The phrase of the comparison: a chord, a pitch-bend, its release; its notes in CLAP's own
// dialect or as MIDI.
std::vector<Event> phrase(int b, bool clapNotes)
{
    // The key doubles as note id in CLAP's dialect. The velocities differ slightly, 0.8 here
    // against 100/127, about 0.787, as MIDI, so both dialects can match the VST3 only if that
    // difference doesn't reach the sound.
    const auto note = [clapNotes](bool on, std::uint32_t time, int key)
    {
        if (clapNotes)
            return noteEvent(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, time, key, key);
        return midiEvent(time, on ? 0x90 : 0x80, (std::uint8_t) key, on ? 100 : 0);
    };
    std::vector<Event> events;
    // The offsets are 79, 86 and 94: in ascending order, as process asks, and away from the
    // block's start, so a note placed on the wrong frame would show in the comparison.
    if (b == 1)
        for (int key : { 48, 55, 63 })
            events.push_back(note(true, (std::uint32_t)(31 + key), key));
    // The bend is a MIDI message in both dialects. 12000 splits into the low seven bits, 96, and
    // the high seven, 93 (93 * 128 + 96); the centre is 8192, so this bends upwards.
    if (b == 30)
        events.push_back(midiEvent(0, 0xE0, 12000 & 0x7F, 12000 >> 7));
    if (b == 50)
        for (int key : { 48, 55, 63 })
            events.push_back(note(false, 7, key));
    return events;
}

TEST(ClapPlugin, RendersTheSameNotesAsTheVst3InEitherNoteDialect)
{
    for (bool clapNotes : { true, false })
    {
        SCOPED_TRACE(clapNotes ? "CLAP notes" : "MIDI notes");
        constexpr int blocks = 80;
        auto clap = makeInstance();
        ASSERT_TRUE(clap);
        ASSERT_TRUE(clap->activate(rate, block));
        const auto clapOut = play(*clap, blocks, [clapNotes](int b) { return phrase(b, clapNotes); });
        EXPECT_GT(*std::max_element(clapOut.left.begin(), clapOut.left.end()), 0.05f) << "the phrase sounds";

        // Each prepare draws fresh oscillator phases; the wrappers prepare as often as they like, so
        // the VST3 is compared after each count of prepares, and one must match.
        float best = 1e9f;
        // Stops at the first count that matches. Each round loads a new VST3 instance, so its
        // prepares start again from none instead of adding to those of the round before.
        for (int prepares = 1; prepares <= 4 && best > 1e-5f; ++prepares)
        {
            auto vst3 = zohost::load(zohost::Format::VST3);
            ASSERT_NE(vst3, nullptr);
            vst3->setPlayConfigDetails(0, 2, rate, (int) block);
            for (int i = 0; i < prepares; ++i)
                vst3->prepareToPlay(rate, (int) block);
            juce::AudioBuffer<float> buffer(2, (int) block);
            float difference = 0.0f;
            for (int b = 0; b < blocks; ++b)
            {
                juce::MidiBuffer midi;
                // The phrase is taken in CLAP's dialect whichever one the CLAP plug-in was given,
                // then translated to MIDI. The VST3 thus plays the same reference in both passes.
                for (const auto& e : phrase(b, true))
                {
                    if (e.header()->type == CLAP_EVENT_MIDI)
                    {
                        const auto& m = e.as<clap_event_midi_t>();
                        midi.addEvent(juce::MidiMessage(m.data[0], m.data[1], m.data[2]), (int) m.header.time);
                    }
                    else
                    {
                        const auto& n = e.as<clap_event_note_t>();
                        // JUCE counts MIDI channels from 1, so channel 1 here is channel 0 of the
                        // CLAP events.
                        midi.addEvent(n.header.type == CLAP_EVENT_NOTE_ON ? juce::MidiMessage::noteOn(1, n.key, 0.8f)
                                                                          : juce::MidiMessage::noteOff(1, n.key),
                                      (int) n.header.time);
                    }
                }
                // processBlock works in place, so the previous block's output has to be cleared or
                // it would be handed back as input.
                buffer.clear();
                vst3->processBlock(buffer, midi);
                for (int i = 0; i < (int) block; ++i)
                {
                    const auto at = (std::size_t) b * block + (std::size_t) i;
                    // Keeps the largest single-sample deviation over both channels and the whole
                    // phrase, so one misplaced note can't be averaged away.
                    difference = std::max({ difference, std::abs(buffer.getSample(0, i) - clapOut.left[at]),
                                            std::abs(buffer.getSample(1, i) - clapOut.right[at]) });
                }
            }
            best = std::min(best, difference);
        }
        EXPECT_LT(best, 1e-5f);
    }
}

TEST(ClapPlugin, ParameterChangesInsideABlockTakeEffectInThatBlock)
{
    auto changed = makeInstance(), reference = makeInstance();
    ASSERT_TRUE(changed && reference);
    ASSERT_TRUE(changed->activate(rate, block));
    ASSERT_TRUE(reference->activate(rate, block));
    // Looked up once per instance, as each event must carry the cookie of the instance it is sent
    // to.
    const auto volume = param(*changed, "Volume"), referenceVolume = param(*reference, "Volume");
    const auto chord = [](int b)
    {
        std::vector<Event> events;
        if (b == 0)
            for (int note : { 48, 55 })
                events.push_back(noteEvent(CLAP_EVENT_NOTE_ON, 0, note, note));
        return events;
    };
    // Eight blocks bring both instances to the same point of the same held chord. From there the
    // time of the volume change is the only thing that differs.
    play(*changed, 8, chord);
    play(*reference, 8, chord);

    // The same change, once in the middle of a block and once at its start.
    const auto mid = play(*changed, 1, [&](int) { return std::vector<Event> { paramValueEvent(200, volume, 0.2) }; });
    const auto start =
        play(*reference, 1, [&](int) { return std::vector<Event> { paramValueEvent(0, referenceVolume, 0.2) }; });
    EXPECT_NEAR(changed->paramValue(volume.id), 0.2, 1e-6);
    float difference = 0.0f, level = 0.0f;
    // Only frames from the event's own time onwards are compared. What the changed instance plays
    // in its first 200 frames is left open, since the reference has had the new volume from frame
    // 0.
    for (std::size_t i = 200; i < block; ++i)
    {
        difference = std::max(difference, std::abs(mid.left[i] - start.left[i]));
        level = std::max(level, std::abs(start.left[i]));
    }
    // Silence in both renders would agree perfectly, so the reference has to be audible for the
    // comparison to mean anything.
    EXPECT_GT(level, 0.001f);
    EXPECT_LT(difference, 1e-6f) << "applied no later than the block's events";
}

TEST(ClapPlugin, FlushWithoutProcessingSetsParameters)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance);
    const auto cutoff = param(*instance, "Cutoff");
    // Sent before activation: a host may set parameters on a plug-in that isn't processing, and
    // the value must be readable straight afterwards.
    instance->flush({ paramValueEvent(0, cutoff, 0.8) });
    EXPECT_NEAR(instance->paramValue(cutoff.id), 0.8, 1e-6);
    EXPECT_TRUE(eventsOfType(*instance, CLAP_EVENT_NOTE_END).empty());
    ASSERT_TRUE(instance->activate(rate, block));
    instance->flush({ paramValueEvent(0, cutoff, 0.3) }); // active, between blocks
    EXPECT_NEAR(instance->paramValue(cutoff.id), 0.3, 1e-6);
}

TEST(ClapPlugin, RemoteControlPagesFollowThePanelAndHoldEveryContinuousControl)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance);
    const auto* remote = instance->extension<clap_plugin_remote_controls_t>(CLAP_EXT_REMOTE_CONTROLS);
    ASSERT_NE(remote, nullptr);
    const auto pages = remote->count(instance->get());
    ASSERT_GT(pages, 0u);

    std::set<clap_id> onPages, pageIds;
    std::vector<std::string> names;
    for (std::uint32_t p = 0; p < pages; ++p)
    {
        clap_remote_controls_page_t page {};
        ASSERT_TRUE(remote->get(instance->get(), p, &page));
        EXPECT_TRUE(pageIds.insert(page.page_id).second);
        names.emplace_back(page.page_name);
        for (auto id : page.param_ids)
        {
            // A page has a fixed number of slots; unused ones hold the invalid id and are skipped,
            // or the second empty slot would count as a duplicate.
            if (id != CLAP_INVALID_ID)
            {
                EXPECT_TRUE(onPages.insert(id).second) << "a control sits on one page only";
            }
        }
    }
    // Every continuous control is on a page: a parameter that reads differently a hair's breadth
    // along (a switch or a choice does not).
    const auto* params = instance->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    for (std::uint32_t i = 0; i < instance->paramCount(); ++i)
    {
        const auto info = instance->paramInfo(i);
        // Continuous is judged by the text at 0.37 and 0.3705: a switch reads the same at both.
        // The check runs one way only, so a switch or choice may sit on a page without failing.
        char a[64] {}, b[64] {};
        params->value_to_text(instance->get(), info.id, 0.37, a, sizeof(a));
        params->value_to_text(instance->get(), info.id, 0.3705, b, sizeof(b));
        if (std::strcmp(a, b) != 0)
        {
            EXPECT_EQ(onPages.count(info.id), 1u) << info.name;
        }
    }
    // The panel's modules in order; twelve trims and nine delay controls take two pages each,
    // small neighbours of one row share.
    const std::vector<std::string> expected {
        "SIGNAL GENERATORS",
        "DYNAMIC LP FILTERS",
        "ENVELOPE MODIFIERS",
        "RESONATORS",
        "AMP MOD + ENSEMBLE",
        "VCA / OUTPUT",
        "MG 1 + MG 2 + SAMPLE & HOLD",
        "GENERAL EG + WHEEL",
        "TEMPERAMENT 1/2",
        "TEMPERAMENT 2/2",
        "SERVICE",
        "ARPEGGIATORE",
        "EQ",
        "COMPRESSORE",
        "DELAY A NASTRO 1/2",
        "DELAY A NASTRO 2/2",
        "RIVERBERO",
    };
    // Compares number, order and spelling at once. A CLAP page holds eight controls, which is why
    // twelve trims or nine delay controls can't fit on one.
    EXPECT_EQ(names, expected);
}

//==============================================================================
// Per-key expression: a chord of three keys whose harmonics lie apart; what one key is given
// must change that key's spectrum and leave the other two exactly as they were.
struct Chord
{
    // The fundamentals lie at about 130.8, 185.0 and 233.1 Hz. The middle key's first two
    // harmonics, 185 and 370 Hz, stay clear of the outer keys' first two, so a change can be
    // assigned to one key.
    static constexpr int low = 48, middle = 54, high = 58; // C3, F#3, A#3
    static constexpr int blocks = 40;
    // The first 10 blocks, about 107 ms, are skipped to leave out the attack. The 30 measured ones
    // are 15360 frames, 0.32 s, and end exactly with the render: raising either number means
    // raising `blocks` too, or magnitudeAt reads past the end.
    static constexpr std::size_t from = 10 * block, count = 30 * block;
};

// Events for one instance (a parameter event carries that instance's cookie).
using EventsFor = std::function<std::vector<Event>(const Instance&)>;
std::vector<Event> noEvents(const Instance&)
{
    return {};
}

// Renders the chord on a fresh instance, the middle note given `extra` events in the first block
// (and `setup` before the notes).
Render renderChord(const EventsFor& extraFor, const EventsFor& setupFor = noEvents, int middleChannel = 0)
{
    auto instance = makeInstance();
    if (!instance)
        return {};
    // Built from this very instance before playing, so parameter events hold its cookies. The
    // events are reused by value when block 0 is assembled.
    const auto extra = extraFor(*instance);
    // Plain, so the key bus reaches the output unchanged: no ensemble, a low volume far from
    // the final soft clip.
    auto base = setupFor(*instance);
    // Added after the setup's events, so if a setup touched one of these two parameters the values
    // here would come last.
    base.push_back(paramValueEvent(0, param(*instance, "Ensemble"), 0.0));
    base.push_back(paramValueEvent(0, param(*instance, "Volume"), 0.15));
    instance->flush(base);
    EXPECT_TRUE(instance->activate(rate, block));
    return play(*instance, Chord::blocks,
                [&](int b)
                {
                    std::vector<Event> events;
                    if (b == 0)
                    {
                        // The note ids 1, 2 and 3 stand for low, middle and high; the expression
                        // cases address the middle note as id 2. Only the middle note takes
                        // `middleChannel`, which lets an event for that channel reach it alone.
                        events.push_back(noteEvent(CLAP_EVENT_NOTE_ON, 0, 1, Chord::low));
                        events.push_back(noteEvent(CLAP_EVENT_NOTE_ON, 0, 2, Chord::middle, middleChannel));
                        events.push_back(noteEvent(CLAP_EVENT_NOTE_ON, 0, 3, Chord::high));
                        // The extra events share time 0 with the notes and must follow them in the
                        // list, so that the note they address has already started when they are
                        // read.
                        events.insert(events.end(), extra.begin(), extra.end());
                    }
                    return events;
                });
}

// How much the difference between two renders holds of a frequency, relative to the first.
double changeAt(const Render& base, const Render& changed, double hz)
{
    // Subtracts sample by sample before measuring, so a shift in phase counts as well as one in
    // level. This relies on two fresh instances rendering alike. An unchanged partial gives 0, one
    // halved in level gives 0.5, one doubled gives 1.
    std::vector<float> difference(base.left.size());
    for (std::size_t i = 0; i < difference.size(); ++i)
        difference[i] = changed.left[i] - base.left[i];
    return magnitudeAt(difference, Chord::from, Chord::count, hz)
           / magnitudeAt(base.left, Chord::from, Chord::count, hz);
}

void expectOnlyTheMiddleKeyChanged(const Render& base, const Render& changed, double atLeast)
{
    ASSERT_EQ(base.left.size(), changed.left.size());
    // The other keys' fundamentals and second harmonics stay as they were.
    for (int note : { Chord::low, Chord::high })
        for (int harmonic : { 1, 2 })
            EXPECT_LT(changeAt(base, changed, harmonic * noteHz(note)), 0.01)
                << "note " << note << " harmonic " << harmonic;
    // The middle key's harmonics change.
    double largest = 0.0;
    // The largest of six harmonics is taken because a change may act on some far more than on
    // others: a filter can move the upper ones and hardly touch the fundamental.
    for (int harmonic = 1; harmonic <= 6; ++harmonic)
        largest = std::max(largest, changeAt(base, changed, harmonic * noteHz(Chord::middle)));
    EXPECT_GT(largest, atLeast);
}

// `setup` and `middleChannel` go into both renders of a case and `extra` only into the changed
// one, so `extra` alone accounts for the difference.
struct ExpressionCase
{
    const char* what;
    EventsFor extra, setup;
    int middleChannel;
};

TEST(ClapPlugin, OneKeysExpressionOrModulationChangesThatKeyAlone)
{
    const EventsFor none = noEvents;
    // In CLAP, -1 for note id, key or channel matches whatever is there. The by-key case leaves id
    // and channel open, and the by-channel case names only channel 1, where the middle note plays
    // alone. Modulation amounts are offsets to the parameter, hence the negative one for the VCA.
    // Volume expression is a linear gain: 0.25 removes three quarters of the level, a change of
    // about 0.75 against the 0.2 asked for.
    const ExpressionCase cases[] = {
        { "brightness by note id",
          [](const Instance&)
          { return std::vector<Event> { expressionEvent(0, CLAP_NOTE_EXPRESSION_BRIGHTNESS, 2, Chord::middle, 1.0) }; },
          none, 0 },
        { "pressure, with the pressure depth up",
          [](const Instance&)
          { return std::vector<Event> { expressionEvent(0, CLAP_NOTE_EXPRESSION_PRESSURE, 2, Chord::middle, 1.0) }; },
          [](const Instance& i) { return std::vector<Event> { paramValueEvent(0, param(i, "Pressure Cutoff"), 1.0) }; },
          0 },
        { "volume by note id",
          [](const Instance&)
          { return std::vector<Event> { expressionEvent(0, CLAP_NOTE_EXPRESSION_VOLUME, 2, Chord::middle, 0.25) }; },
          none, 0 },
        { "cutoff modulated by note id",
          [](const Instance& i)
          { return std::vector<Event> { paramModEvent(0, param(i, "Cutoff"), 2, Chord::middle, 0, 0.4) }; },
          none, 0 },
        { "cutoff modulated by key",
          [](const Instance& i)
          { return std::vector<Event> { paramModEvent(0, param(i, "Cutoff"), -1, Chord::middle, -1, 0.4) }; },
          none, 0 },
        { "cutoff modulated by channel",
          [](const Instance& i) { return std::vector<Event> { paramModEvent(0, param(i, "Cutoff"), -1, -1, 1, 0.4) }; },
          none, 1 },
        { "EG intensity modulated by note id",
          [](const Instance& i)
          { return std::vector<Event> { paramModEvent(0, param(i, "EG Intensity"), 2, Chord::middle, 0, 0.35) }; },
          none, 0 },
        { "VCA level modulated by note id",
          [](const Instance& i)
          { return std::vector<Event> { paramModEvent(0, param(i, "VCA1 Level"), 2, Chord::middle, 0, -0.7) }; },
          none, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The base gets the same setup and channel, or raising the pressure depth for the whole
        // chord would itself count as a change.
        const auto base = renderChord(noEvents, c.setup, c.middleChannel);
        const auto changed = renderChord(c.extra, c.setup, c.middleChannel);
        expectOnlyTheMiddleKeyChanged(base, changed, 0.2);
    }
}

TEST(ClapPlugin, PolyphonicAftertouchAsMidiMovesOneKeyToo)
{
    const EventsFor depth = [](const Instance& i)
    { return std::vector<Event> { paramValueEvent(0, param(i, "Pressure Cutoff"), 1.0) }; };
    // Status 0xA0 is polyphonic aftertouch on the first channel, followed by the key and its
    // pressure, 127 being the maximum. It carries no note id, so the key alone decides which voice
    // it reaches.
    const EventsFor pressure = [](const Instance&)
    { return std::vector<Event> { midiEvent(0, 0xA0, Chord::middle, 127) }; };
    const auto base = renderChord(noEvents, depth);
    const auto pressed = renderChord(pressure, depth);
    expectOnlyTheMiddleKeyChanged(base, pressed, 0.2);
    // At the default depth of 0, pressure changes nothing: old projects sound as they did.
    EXPECT_EQ(renderChord(pressure).left, renderChord(noEvents).left);
}

TEST(ClapPlugin, EveryEndedVoiceSendsItsNoteEndAndItsModulationEndsWithIt)
{
    // The same key twice: first modulated, then, after its voice has ended, plain.
    const auto run = [](bool modulate, std::vector<Event>* ends)
    {
        auto instance = makeInstance();
        EXPECT_TRUE(instance && instance->activate(rate, block));
        const auto cutoff = param(*instance, "Cutoff");
        // At 48 kHz, 160 blocks last about 1.7 s. The notes are released at block 10 and key 60 is
        // struck again at block 120, some 1.17 s later, long after the release has run out.
        const auto out = play(*instance, 160,
                              [&](int b)
                              {
                                  std::vector<Event> events;
                                  if (b == 0)
                                  {
                                      events.push_back(noteEvent(CLAP_EVENT_NOTE_ON, 0, 7, 60));
                                      events.push_back(noteEvent(CLAP_EVENT_NOTE_ON, 0, 8, 64));
                                      if (modulate)
                                          events.push_back(paramModEvent(0, cutoff, 7, 60, 0, 0.45));
                                  }
                                  // Released by key with an open note id, so the note ends have to
                                  // take ids 7 and 8 from what the voices remember, not from the
                                  // note-off.
                                  if (b == 10)
                                      for (int key : { 60, 64 })
                                          events.push_back(noteEvent(CLAP_EVENT_NOTE_OFF, 0, -1, key));
                                  if (b == 120)
                                      events.push_back(noteEvent(CLAP_EVENT_NOTE_ON, 0, 9, 60));
                                  return events;
                              });
        // The events are copied because eventsOfType only points into the instance, which is
        // destroyed when this lambda returns.
        if (ends != nullptr)
            for (const auto* e : eventsOfType(*instance, CLAP_EVENT_NOTE_END))
                ends->push_back(*e);
        return out;
    };
    std::vector<Event> ends;
    const auto modulated = run(true, &ends);
    const auto plain = run(false, nullptr);

    // The two released notes end once each (the release is 0.2 s); the third still sounds.
    ASSERT_EQ(ends.size(), 2u);
    std::set<int> ended;
    for (const auto& e : ends)
    {
        const auto& end = e.as<clap_event_note_t>();
        ended.insert(end.note_id);
        EXPECT_LT(end.header.time, block);
        EXPECT_EQ(end.channel, 0);
    }
    EXPECT_EQ(ended, (std::set<int> { 7, 8 }));

    // The re-struck key plays as if it had never been modulated.
    float difference = 0.0f;
    // Starts one block after the key is struck again. Both runs have had identical events since
    // the modulation in block 0, so any difference here would be modulation that outlived its
    // voice.
    for (std::size_t i = 121 * block; i < modulated.left.size(); ++i)
        difference = std::max(difference, std::abs(modulated.left[i] - plain.left[i]));
    EXPECT_LT(difference, 1e-4f);
}

TEST(ClapPlugin, AKeyStruckAgainIsOneVoiceOwnedByTheLaterNote)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance && instance->activate(rate, block));
    // Notes 36 and 48 are different notes, but 24 folds onto key 36's place: ids 1 and 3 meet on
    // one key, and id 3 owns it from then on.
    play(*instance, 4,
         [](int b)
         {
             std::vector<Event> events;
             if (b == 0)
                 events.push_back(noteEvent(CLAP_EVENT_NOTE_ON, 0, 1, 36));
             if (b == 2)
                 events.push_back(noteEvent(CLAP_EVENT_NOTE_ON, 100, 3, 24));
             return events;
         });
    const auto ends = eventsOfType(*instance, CLAP_EVENT_NOTE_END);
    // Neither note is released, so the single end comes from the takeover: id 1 ends at frame 100,
    // exactly where id 3 arrives, and id 3 is still sounding.
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]->as<clap_event_note_t>().note_id, 1);
    EXPECT_EQ(ends[0]->as<clap_event_note_t>().header.time, 100u);
}

TEST(ClapPlugin, AHostsNoteThroughTheArpeggiatorEndsOnce)
{
    auto instance = makeInstance();
    ASSERT_TRUE(instance);
    // Switched on before activation, so the host's note meets a running arpeggiator from its first
    // frame.
    instance->flush({ paramValueEvent(0, param(*instance, "Arp On"), 1.0) });
    ASSERT_TRUE(instance->activate(rate, block));
    // Held for a second: the arpeggio strikes the key step after step, with notes of its own.
    play(*instance, 94,
         [](int b)
         { return b == 0 ? std::vector<Event> { noteEvent(CLAP_EVENT_NOTE_ON, 10, 42, 60) } : std::vector<Event> {}; });
    const auto ends = eventsOfType(*instance, CLAP_EVENT_NOTE_END);
    // Only ends carrying the host's id are counted; ends with other ids don't matter here. No
    // note-off is sent in these 94 blocks, so the one end has to arrive while the key is still
    // held.
    EXPECT_EQ(std::count_if(ends.begin(), ends.end(),
                            [](const Event* e) { return e->as<clap_event_note_t>().note_id == 42; }),
              1);
}

TEST(ClapPlugin, ExpressionAndModulationAllocateNothingInTheAudioPath)
{
    // Where allocations can't be counted the final zero would prove nothing, so the test is
    // skipped instead of passing.
    if (!zt::test::CountAllocations::seesMalloc())
        GTEST_SKIP() << "a sanitizer owns malloc";
    auto instance = makeInstance();
    ASSERT_TRUE(instance && instance->activate(rate, block));
    const auto cutoff = param(*instance, "Cutoff");
    const auto eg = param(*instance, "EG Intensity");
    // Chords start at each eighth block and are released four blocks later, so voices begin, sound
    // and end while being counted. The events address a note by id, by key alone and the whole
    // instrument, with values that keep changing. Their times rise from 3 to 300, since process
    // expects time order.
    const auto blockEvents = [&](int b)
    {
        std::vector<Event> events;
        if (b % 8 == 0)
            for (int note : { 48, 55, 62 })
                events.push_back(noteEvent(CLAP_EVENT_NOTE_ON, 3, note, note));
        events.push_back(expressionEvent(20, CLAP_NOTE_EXPRESSION_BRIGHTNESS, 48, 48, 0.5 + 0.05 * (b % 5)));
        events.push_back(expressionEvent(40, CLAP_NOTE_EXPRESSION_PRESSURE, -1, 55, 0.1 * (b % 7)));
        events.push_back(paramModEvent(60, cutoff, 62, 62, 0, 0.02 * (b % 9)));
        events.push_back(paramModEvent(80, eg, -1, -1, -1, 0.01 * (b % 3)));
        events.push_back(midiEvent(90, 0xA0, 48, (std::uint8_t)(b % 128)));
        if (b % 8 == 4)
            for (int note : { 48, 55, 62 })
                events.push_back(noteEvent(CLAP_EVENT_NOTE_OFF, 300, note, note));
        return events;
    };
    // Blocks 0 to 23 are three full rounds of the eight-block pattern, so each kind of event has
    // been seen before counting begins.
    play(*instance, 24, blockEvents); // the first blocks may size what they keep
    // The shared pointer keeps the lambda copyable, as std::function requires, and lets the
    // counter live as long as the function is set.
    instance->allocationCount = [counter = std::make_shared<zt::test::CountAllocations>()] { return counter->count(); };
    std::size_t allocations = 0;
    Render out;
    // The block number carries on from the warm-up, and 24 is a multiple of 8, so counting opens
    // with a new chord and covers five whole rounds.
    for (int b = 24; b < 64; ++b)
    {
        instance->process(block, blockEvents(b), out.left, out.right);
        // lastProcessAllocations tells of the latest call alone, so it is summed after each one.
        // It covers the plug-in's own process call, which leaves out the event lists and output
        // vectors this loop builds.
        allocations += instance->lastProcessAllocations;
    }
    // Clearing the function also destroys the counter it holds, before the result is checked.
    instance->allocationCount = nullptr;
    EXPECT_EQ(allocations, 0u);
}

} // namespace

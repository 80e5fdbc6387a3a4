#pragma once

#include "JuceCompat.h"

#include "engine/Engine.h"

#include <clap/events.h>

#include <array>
#include <cstdint>

// What CLAP adds to the 48 keys: notes that carry an id, note expressions, polyphonic modulation
// and the note-end events a host needs to free its modulation voices. Every key is one voice (no
// stealing; a key struck again stays one voice, owned by the later note). Notes fold onto keys by
// octaves as MIDI notes do, and whatever is addressed to a note id, or to a key that folded,
// reaches the key that sounds.
//
// Everything here runs on the audio thread (the host's flush, which may also deliver events, never
// runs at the same time as a block). Fixed-size storage only: nothing is allocated.
class ClapKeyPath
{
public:
    // The parameters a host may modulate per key, and the span of each in its own units (the
    // host's amounts are normalised, as its values are).
    enum Target
    {
        cutoff,
        egIntensity,
        vcaLevel,
        numTargets
    };
    struct ModulatedParameter
    {
        const juce::AudioProcessorParameter* parameter = nullptr;
        double span = 1.0;
    };
    void setModulatedParameters(const std::array<ModulatedParameter, numTargets>& parameters) noexcept
    {
        modulated = parameters;
    }

    // The event kinds this path takes over from the wrapper (which turns the rest into MIDI).
    static bool takes(std::uint16_t spaceId, std::uint16_t type) noexcept;
    // One event of the host's queue, taken before the block is processed; dropped if the block's
    // queue is full (a host sends far fewer). `modulated` is the parameter a modulation event
    // addresses (the processor resolves it), null for other events.
    void take(const clap_event_header_t* event, const juce::AudioProcessorParameter* modulated, int time) noexcept;

    // At the start of a block: the block's CLAP notes join its MIDI (so the keyboard display and
    // the arpeggiator see them like any note) and their ids wait for their note-on.
    void notesIntoMidi(juce::MidiBuffer& midi, int numSamples);

    // The queued expressions and modulations, in time order: the block loop applies each at its
    // sample, after the MIDI events of that sample.
    int pendingCount() const noexcept { return queued; }
    int pendingTime(int index, int numSamples) const noexcept;
    void apply(int index, zt::Engine& engine) noexcept;
    void endBlockQueue() noexcept { queued = 0; }

    // A MIDI note-on has started `key` (from a CLAP note when one waits for it).
    void noteStarted(int key, int channel, int note, int time) noexcept;
    // After the block: every owned key that fell silent ends its note.
    void collectEnded(const zt::Engine& engine, int time) noexcept;
    void pushEnds(const clap_output_events_t* out, int sampleOffset) noexcept;

    // The whole-instrument (monophonic) modulation of each target, in the parameter's units.
    double monophonic(Target target) const noexcept { return mono[(std::size_t) target]; }

    // Every voice forgotten (the instrument was silenced).
    void reset() noexcept;

    static constexpr int queueCapacity = 1024;
    static constexpr int endCapacity = 256;

private:
    struct Owner
    {
        std::int32_t noteId = -1;
        std::int16_t port = 0, channel = 0, key = 0;
        bool owned = false;
    };
    struct Event
    {
        std::uint16_t type = 0;
        std::uint32_t time = 0;
        std::int32_t noteId = -1;
        std::int16_t port = -1, channel = -1, key = -1;
        std::int32_t what = 0; // expression id, or the modulated target
        double value = 0.0;
    };
    struct WaitingId
    {
        std::int32_t noteId;
        std::int16_t port, channel, key;
    };

    template <typename Fn>
    void forAddressedKeys(const Event& e, Fn&& fn) const noexcept;
    void endNote(const Owner& owner, int time) noexcept;
    void updateCutoff(zt::Engine& engine, int key) const noexcept;

    std::array<ModulatedParameter, numTargets> modulated {};
    std::array<Event, queueCapacity> queue {};
    int queued = 0;
    std::array<WaitingId, 64> waiting {};
    int waitingCount = 0;
    std::array<Owner, zt::keyboardKeys> owners {};
    std::array<clap_event_note_t, endCapacity> ends {};
    int endCount = 0;

    // Per key, the two things that move its cutoff target: the host's modulation of the cutoff
    // knob and its brightness expression, both in knob units.
    std::array<double, zt::keyboardKeys> cutoffModulation {}, brightness {};
    std::array<double, numTargets> mono {};
};

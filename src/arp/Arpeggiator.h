#pragma once

#include "ArpPattern.h"
#include "common/ArpSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

namespace zt
{

// Rewrites a block's note events into an arpeggio, free-running or following the host's beat grid.
//
// While on, the played notes only feed a pool; the arpeggiator emits its own notes (channel 1,
// velocity 100) at sample-accurate step times. All times are kept in beats (quarter notes), so a
// block boundary never moves an event. Note lists are reserved up front: an ordinary block
// allocates nothing.
class Arpeggiator
{
public:
    // A pending note-off: the note ends at beat position `time`.
    struct Off
    {
        int note;
        double time;
    };

    Arpeggiator();

    // The modes as the host and the renderer name them: plain letters, which every host reads
    // alike (the framework's own LV2 host takes a label for ASCII and garbles an accent).
    static const juce::StringArray& modeNames();
    // The same modes written properly, with their accents ("Giù", "Su-Giù"), for the panel.
    static const juce::StringArray& modeDisplayNames();
    static const juce::StringArray& rateNames();
    // Step length of a rate in quarter notes; the index is clamped to the table.
    static double rateQuarters(int index);

    // Sets the sample rate and forgets every note and the host position.
    void prepare(double sampleRate);

    // Runs one block of `numSamples` samples: `midi` is read and replaced by the output. The host
    // facts come from the play head; with settings.on false this is the turn-off path.
    void process(juce::MidiBuffer& midi, int numSamples, const ArpSettings& settings, bool hostHasTempo,
                 bool hostIsPlaying, double hostBpm, bool hostHasBeat, double hostBeat);

    // Forgets every note it holds, latched or sounding, without sending note-offs: the keys
    // they played have been silenced (a panic). Keeps its clock.
    void dropNotes() noexcept;

    // The block path while the arpeggiator is off: ends whatever it still sounds (once, on the
    // block it is switched off) and otherwise lets the MIDI through.
    void turnOff(juce::MidiBuffer& midi);

    double bpm = 120.0;  // tempo used by the last block that ran
    bool synced = false; // the last block ran on the host's beat grid
    double sampleRate = 48000.0;
    double lastHostBeat = -1.0; // host beat expected at the next block start; -1 when not synced
    double freeBeat = 0.0;      // free-running clock at the next block start
    bool active = false;        // the arpeggiator was on in the last block
    bool wasSynced = false;
    std::vector<int> pool;     // pattern notes, in order of first press, no duplicates
    std::vector<int> held;     // keys held down, in press order
    std::vector<int> sounding; // notes started and not yet ended
    std::vector<Off> offs;     // pending note-offs
    juce::Random random;       // source of the "Casuale" order

private:
    // An incoming note message, reduced to what the pool needs.
    struct NoteEvent
    {
        int sample;
        int note;
        bool isNoteOn; // note-on with a velocity above zero
    };

    void reserveLists();
    void splitInput(const juce::MidiBuffer& midi, int n);
    void flushSounding();
    void consumeUpTo(int sample, bool latch);
    void emitOffs(juce::MidiBuffer& out, double startBeat, double untilBeat, double beatsPerSample, int n);
    void playStep(int64_t step, double stepTime, int sample, const ArpSettings& settings, double stepBeats);
    void removeSounding(int note);
    void moveOffsToNewClock(double shiftBeats);

    juce::MidiBuffer output;
    std::vector<NoteEvent> events;
    size_t consumed = 0;
    std::vector<int> stepNotes;
    ArpPatternScratch patternScratch;
};

} // namespace zt

#include "Arpeggiator.h"

#include "common/RateTable.h"
#include "params/ChoiceNames.h"

#include <algorithm>
#include <cmath>

namespace zt
{
namespace
{
constexpr int outputChannelStatus = 0; // channel 1
constexpr juce::uint8 outputVelocity = 100;
constexpr double shortestGate = 0.05;
constexpr double longestGate = 0.98; // always leaves a gap before an unswung next step
// A step landing a hair before a sample boundary through rounding still belongs to that sample.
constexpr double stepSampleTolerance = 1e-6;

void addNoteOff(juce::MidiBuffer& out, int note, int sample)
{
    const juce::uint8 bytes[3] { (juce::uint8)(0x80 | outputChannelStatus), (juce::uint8)(note & 0x7F), 0 };
    out.addEvent(bytes, 3, sample);
}

void addNoteOn(juce::MidiBuffer& out, int note, int sample)
{
    const juce::uint8 bytes[3] { (juce::uint8)(0x90 | outputChannelStatus), (juce::uint8)(note & 0x7F),
                                 outputVelocity };
    out.addEvent(bytes, 3, sample);
}

bool contains(const std::vector<int>& notes, int note)
{
    return std::find(notes.begin(), notes.end(), note) != notes.end();
}

void removeAll(std::vector<int>& notes, int note)
{
    notes.erase(std::remove(notes.begin(), notes.end(), note), notes.end());
}

int clampSample(int sample, int n)
{
    return std::clamp(sample, 0, std::max(n - 1, 0));
}
} // namespace

const juce::StringArray& Arpeggiator::modeNames()
{
    static const juce::StringArray names(params::arpModeNames, (int) std::size(params::arpModeNames));
    return names;
}

const juce::StringArray& Arpeggiator::modeDisplayNames()
{
    static const juce::StringArray names {
        "Su", juce::String::fromUTF8("Giù"), juce::String::fromUTF8("Su-Giù"), "Casuale", "Come suonato", "Accordo"
    };
    return names;
}

const juce::StringArray& Arpeggiator::rateNames()
{
    static const juce::StringArray names(params::rateNames, (int) std::size(params::rateNames));
    return names;
}

double Arpeggiator::rateQuarters(int index)
{
    return zt::rateQuarters(index);
}

Arpeggiator::Arpeggiator()
{
    reserveLists();
}

void Arpeggiator::reserveLists()
{
    // Generous bounds: every MIDI note held at once, each with its pending off, plus a busy
    // block's worth of incoming and outgoing note messages.
    pool.reserve(128);
    held.reserve(256);
    sounding.reserve(256);
    offs.reserve(256);
    stepNotes.reserve(128);
    events.reserve(1024);
    patternScratch.reserve();
    output.ensureSize(32768);
}

void Arpeggiator::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    pool.clear();
    held.clear();
    sounding.clear();
    offs.clear();
    lastHostBeat = -1.0;
    freeBeat = 0.0;
    reserveLists();
}

void Arpeggiator::process(juce::MidiBuffer& midi, int n, const ArpSettings& settings, bool hostHasTempo,
                          bool hostIsPlaying, double hostBpm, bool hostHasBeat, double hostBeat)
{
    if (!settings.on)
    {
        turnOff(midi);
        return;
    }

    active = true;
    bpm = (hostHasTempo && hostBpm > 1.0) ? hostBpm : (double) settings.bpm;
    synced = hostIsPlaying && hostHasBeat;
    const double beatsPerSample = bpm / 60.0 / sampleRate;
    const double stepBeats = rateQuarters(settings.rate);

    output.clear();

    double startBeat = freeBeat;
    if (synced)
    {
        startBeat = hostBeat;
        // The host moved the song position (loop, locate): notes of the old position end now.
        if (lastHostBeat >= 0.0 && std::abs(startBeat - lastHostBeat) > 4.0 * beatsPerSample)
            flushSounding();
    }
    if (synced != wasSynced)
        flushSounding();
    wasSynced = synced;

    splitInput(midi, n);

    // A free arpeggio starts over on the first note played into an empty pool, so that its first
    // step falls exactly on that note.
    if (!synced && pool.empty())
    {
        const auto firstOn = std::find_if(events.begin(), events.end(), [](const NoteEvent& e) { return e.isNoteOn; });
        if (firstOn != events.end())
        {
            const double restartBeat = -firstOn->sample * beatsPerSample;
            moveOffsToNewClock(restartBeat - startBeat);
            startBeat = freeBeat = restartBeat;
        }
    }

    const double endBeat = startBeat + n * beatsPerSample;
    const double swingDelay = settings.swing * stepBeats / 3.0;
    const auto firstStep = (int64_t) std::floor(startBeat / stepBeats) - 1;
    const auto lastStep = (int64_t) std::floor(endBeat / stepBeats) + 1;

    for (int64_t step = firstStep; step <= lastStep; ++step)
    {
        const double stepTime = (double) step * stepBeats + (step % 2 != 0 ? swingDelay : 0.0);

        // A block owns a step by the step's sample, not by comparing beats: a step on a block
        // boundary that the accumulated clock places a hair to either side still falls on the
        // first sample of the later block, so every block size puts it on the same absolute sample.
        const double offset = std::floor((stepTime - startBeat) / beatsPerSample + stepSampleTolerance);
        if (offset < 0.0 || offset >= n)
            continue;

        const int sample = clampSample((int) offset, n);
        consumeUpTo(sample, settings.latch);
        emitOffs(output, startBeat, stepTime, beatsPerSample, n);
        if (!pool.empty())
            playStep(step, stepTime, sample, settings, stepBeats);
    }

    consumeUpTo(n, settings.latch);
    emitOffs(output, startBeat, endBeat, beatsPerSample, n);

    if (synced)
    {
        lastHostBeat = endBeat;
    }
    else
    {
        freeBeat = endBeat;
        lastHostBeat = -1.0;
    }

    midi.clear();
    midi.addEvents(output, 0, -1, 0);
}

void Arpeggiator::dropNotes() noexcept
{
    pool.clear();
    held.clear();
    sounding.clear();
    offs.clear();
}

void Arpeggiator::turnOff(juce::MidiBuffer& midi)
{
    if (active)
    {
        output.clear();
        for (int note : sounding)
            addNoteOff(output, note, 0);
        sounding.clear();
        offs.clear();
        output.addEvents(midi, 0, -1, 0);
        midi.clear();
        midi.addEvents(output, 0, -1, 0);
        active = false;
    }

    // Keys held while the arpeggiator is off join the pool only when pressed again.
    pool.clear();
    held.clear();
    lastHostBeat = -1.0;
}

void Arpeggiator::splitInput(const juce::MidiBuffer& midi, int n)
{
    events.clear();
    consumed = 0;
    for (const auto meta : midi)
    {
        const auto* data = meta.data;
        const int status = meta.numBytes > 0 ? data[0] : 0;
        if (status >= 0x80 && status <= 0x9F && meta.numBytes >= 3)
        {
            const bool isOn = (status & 0xF0) == 0x90 && data[2] > 0;
            // Clamped into the block so that a stray position can never leave a note in the pool.
            events.push_back({ std::clamp(meta.samplePosition, 0, std::max(n, 0)), data[1] & 0x7F, isOn });
        }
        else
        {
            output.addEvent(data, meta.numBytes, meta.samplePosition);
        }
    }
}

void Arpeggiator::flushSounding()
{
    for (int note : sounding)
        addNoteOff(output, note, 0);
    sounding.clear();
    offs.clear();
}

void Arpeggiator::consumeUpTo(int sample, bool latch)
{
    for (; consumed < events.size() && events[consumed].sample <= sample; ++consumed)
    {
        const auto& e = events[consumed];
        if (e.isNoteOn)
        {
            // With latch, a new chord begins when a key goes down while none are held.
            if (held.empty() && latch)
                pool.clear();
            held.push_back(e.note);
            if (!contains(pool, e.note))
                pool.push_back(e.note);
        }
        else
        {
            // A key that went down before the arpeggiator was switched on was never taken in: its
            // release reaches the keyboard as played, or that key would stay gated for good.
            if (!contains(held, e.note))
                addNoteOff(output, e.note, e.sample);
            removeAll(held, e.note);
            if (!latch)
                removeAll(pool, e.note);
        }
    }
}

void Arpeggiator::emitOffs(juce::MidiBuffer& out, double startBeat, double untilBeat, double beatsPerSample, int n)
{
    size_t kept = 0;
    for (size_t i = 0; i < offs.size(); ++i)
    {
        const Off off = offs[i];
        const double offset = std::floor(std::max(off.time - startBeat, 0.0) / beatsPerSample);
        // As for steps, an end that rounds onto the next block's first sample is left to it.
        if (off.time <= untilBeat && offset < n)
        {
            addNoteOff(out, off.note, clampSample((int) offset, n));
            removeAll(sounding, off.note);
        }
        else
        {
            offs[kept++] = off;
        }
    }
    offs.resize(kept);
}

void Arpeggiator::playStep(int64_t step, double stepTime, int sample, const ArpSettings& settings, double stepBeats)
{
    buildStepNotes(pool, settings.mode, settings.octaves, step, random, patternScratch, stepNotes);
    const double endTime = stepTime + std::clamp((double) settings.gate, shortestGate, longestGate) * stepBeats;

    for (int note : stepNotes)
    {
        // A note still sounding from an earlier step is struck again rather than merged.
        if (contains(sounding, note))
        {
            addNoteOff(output, note, sample);
            removeSounding(note);
        }
        addNoteOn(output, note, sample);
        sounding.push_back(note);
        offs.push_back({ note, endTime });
    }
}

void Arpeggiator::removeSounding(int note)
{
    removeAll(sounding, note);
    offs.erase(std::remove_if(offs.begin(), offs.end(), [note](const Off& off) { return off.note == note; }),
               offs.end());
}

void Arpeggiator::moveOffsToNewClock(double shiftBeats)
{
    // Pending note-offs were timed on the old clock; keep them at the same moment on the new one.
    for (auto& off : offs)
        off.time += shiftBeats;
}

} // namespace zt

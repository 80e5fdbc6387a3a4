#include "ClapKeyPath.h"

#include "PluginProcessor.h"

#include <algorithm>

namespace
{
// Brightness 0.5 leaves a key as the panel sets it; 0 and 1 move its cutoff four octaves down
// and up, in cutoff-knob units.
constexpr double brightnessKnobSpan = 8.0 / zt::Engine::cutoffOctaves;
// Note, expression and modulation events name what they address with the same four fields.
template <typename ClapEvent, typename Event>
void address(Event& e, const ClapEvent& from) noexcept
{
    e.noteId = from.note_id;
    e.port = from.port_index;
    e.channel = from.channel;
    e.key = from.key;
}
} // namespace

bool ClapKeyPath::takes(std::uint16_t spaceId, std::uint16_t type) noexcept
{
    if (spaceId != CLAP_CORE_EVENT_SPACE_ID)
        return false;
    return type == CLAP_EVENT_NOTE_ON || type == CLAP_EVENT_NOTE_OFF || type == CLAP_EVENT_NOTE_CHOKE
           || type == CLAP_EVENT_NOTE_EXPRESSION || type == CLAP_EVENT_PARAM_MOD;
}

void ClapKeyPath::take(const clap_event_header_t* header, const juce::AudioProcessorParameter* parameter,
                       int time) noexcept
{
    if (queued >= queueCapacity)
        return;
    Event e;
    e.type = header->type;
    e.time = (std::uint32_t) time;
    switch (header->type)
    {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
        {
            const auto* note = reinterpret_cast<const clap_event_note_t*>(header);
            address(e, *note);
            e.value = note->velocity;
            break;
        }
        case CLAP_EVENT_NOTE_EXPRESSION:
        {
            const auto* expression = reinterpret_cast<const clap_event_note_expression_t*>(header);
            address(e, *expression);
            e.what = expression->expression_id;
            e.value = expression->value;
            break;
        }
        case CLAP_EVENT_PARAM_MOD:
        {
            const auto* mod = reinterpret_cast<const clap_event_param_mod_t*>(header);
            e.what = -1;
            for (int t = 0; t < numTargets; ++t)
                if (parameter != nullptr && modulated[(std::size_t) t].parameter == parameter)
                    e.what = t;
            if (e.what < 0)
                return; // a parameter without per-key modulation: the host should not send it
            address(e, *mod);
            e.value = mod->amount;
            break;
        }
        default: return;
    }
    queue[(std::size_t) queued++] = e;
}

void ClapKeyPath::notesIntoMidi(juce::MidiBuffer& midi, int numSamples)
{
    // Notes leave the queue; what stays is applied by the block loop.
    int kept = 0;
    for (int i = 0; i < queued; ++i)
    {
        const Event& e = queue[(std::size_t) i];
        const bool isNote =
            e.type == CLAP_EVENT_NOTE_ON || e.type == CLAP_EVENT_NOTE_OFF || e.type == CLAP_EVENT_NOTE_CHOKE;
        if (!isNote)
        {
            queue[(std::size_t) kept++] = e;
            continue;
        }
        if (e.key < 0 || e.key > 127)
            continue; // a note event needs its key (a wildcard note-off is a host fault)
        const int channel = juce::jlimit(0, 15, (int) e.channel) + 1;
        const int time = juce::jlimit(0, juce::jmax(0, numSamples - 1), (int) e.time);
        if (e.type == CLAP_EVENT_NOTE_ON)
        {
            midi.addEvent(juce::MidiMessage::noteOn(channel, e.key, (float) e.value), time);
            if (waitingCount < (int) waiting.size())
                waiting[(std::size_t) waitingCount++] = { e.noteId, e.port, e.channel, e.key };
        }
        else
        {
            midi.addEvent(juce::MidiMessage::noteOff(channel, e.key), time);
        }
    }
    queued = kept;
}

int ClapKeyPath::pendingTime(int index, int numSamples) const noexcept
{
    return juce::jlimit(0, numSamples, (int) queue[(std::size_t) index].time);
}

template <typename Fn>
void ClapKeyPath::forAddressedKeys(const Event& e, Fn&& fn) const noexcept
{
    // A note id names the one key it owns; otherwise a key (folded like its note), otherwise a
    // channel (the keys its notes own), otherwise every key.
    if (e.noteId >= 0)
    {
        for (int k = 0; k < zt::keyboardKeys; ++k)
            if (const Owner& o = owners[(std::size_t) k]; o.owned && o.noteId == e.noteId)
                fn(k);
        return;
    }
    if (e.key >= 0)
    {
        fn(ZTProcessor::keyForNote(e.key));
        return;
    }
    for (int k = 0; k < zt::keyboardKeys; ++k)
    {
        const Owner& o = owners[(std::size_t) k];
        if (e.channel < 0 || (o.owned && o.channel == e.channel))
            fn(k);
    }
}

void ClapKeyPath::updateCutoff(zt::Engine& engine, int key) const noexcept
{
    const auto k = (std::size_t) key;
    engine.expression.cutoff[k] = cutoffModulation[k] + brightness[k];
}

void ClapKeyPath::apply(int index, zt::Engine& engine) noexcept
{
    const Event& e = queue[(std::size_t) index];
    auto& x = engine.expression;
    if (e.type == CLAP_EVENT_PARAM_MOD)
    {
        const auto target = (std::size_t) e.what;
        const double amount = e.value * modulated[target].span;
        // Addressed to nothing in particular, it is the whole instrument's modulation.
        if (e.noteId < 0 && e.key < 0 && e.channel < 0)
        {
            mono[target] = amount;
            return;
        }
        forAddressedKeys(e,
                         [&](int key)
                         {
                             const auto k = (std::size_t) key;
                             if (target == cutoff)
                             {
                                 cutoffModulation[k] = amount;
                                 updateCutoff(engine, key);
                             }
                             else if (target == egIntensity)
                             {
                                 x.egInt[k] = amount;
                             }
                             else
                             {
                                 x.vcaShift[k] = amount;
                             }
                             x.touch(key);
                         });
        return;
    }

    // Note expressions. Tuning cannot reach a key whose pitch comes from a shared divider chain,
    // pan has no place in the one key bus; those, vibrato and expression are ignored.
    forAddressedKeys(e,
                     [&](int key)
                     {
                         const auto k = (std::size_t) key;
                         switch (e.what)
                         {
                             case CLAP_NOTE_EXPRESSION_BRIGHTNESS:
                                 brightness[k] = (std::clamp(e.value, 0.0, 1.0) - 0.5) * brightnessKnobSpan;
                                 updateCutoff(engine, key);
                                 break;
                             case CLAP_NOTE_EXPRESSION_PRESSURE: x.pressure[k] = std::clamp(e.value, 0.0, 1.0); break;
                             case CLAP_NOTE_EXPRESSION_VOLUME: x.volume[k] = std::clamp(e.value, 0.0, 4.0); break;
                             default: return;
                         }
                         x.touch(key);
                     });
}

void ClapKeyPath::noteStarted(int key, int channel, int note, int time) noexcept
{
    Owner next;
    next.owned = true;
    next.channel = (std::int16_t) channel;
    next.key = (std::int16_t) note;
    // The oldest CLAP note waiting for this note-on lends it its id.
    for (int i = 0; i < waitingCount; ++i)
    {
        const WaitingId& w = waiting[(std::size_t) i];
        if (w.key == note && w.channel == channel)
        {
            next.noteId = w.noteId;
            next.port = w.port;
            std::copy(waiting.begin() + i + 1, waiting.begin() + waitingCount, waiting.begin() + i);
            --waitingCount;
            break;
        }
    }
    Owner& owner = owners[(std::size_t) key];
    // A key struck again stays one voice, now the later note's: the earlier note has ended, and
    // what was addressed to it ends with it.
    if (owner.owned && (owner.noteId != next.noteId || owner.key != next.key || owner.channel != next.channel))
        endNote(owner, time);
    owner = next;
}

void ClapKeyPath::endNote(const Owner& owner, int time) noexcept
{
    if (endCount >= endCapacity)
        return;
    clap_event_note_t end {};
    end.header.size = sizeof(end);
    end.header.time = (std::uint32_t) juce::jmax(0, time);
    end.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    end.header.type = CLAP_EVENT_NOTE_END;
    end.header.flags = 0;
    end.note_id = owner.noteId;
    end.port_index = owner.port;
    end.channel = owner.channel;
    end.key = owner.key;
    end.velocity = 0.0;
    ends[(std::size_t) endCount++] = end;
}

void ClapKeyPath::collectEnded(const zt::Engine& engine, int time) noexcept
{
    for (int k = 0; k < zt::keyboardKeys; ++k)
    {
        Owner& owner = owners[(std::size_t) k];
        if (owner.owned && engine.envStage[(std::size_t) k] == zt::Engine::envIdle && engine.gate[(std::size_t) k] == 0)
        {
            endNote(owner, time);
            owner.owned = false;
            cutoffModulation[(std::size_t) k] = brightness[(std::size_t) k] = 0.0;
        }
    }
    // A note whose note-on never reached a key (the arpeggiator took it) has no voice of its own:
    // it ends here, so that the host lets go of it too.
    for (int i = 0; i < waitingCount; ++i)
    {
        const WaitingId& w = waiting[(std::size_t) i];
        endNote({ w.noteId, w.port, w.channel, w.key, true }, time);
    }
    waitingCount = 0;
}

void ClapKeyPath::pushEnds(const clap_output_events_t* out, int sampleOffset) noexcept
{
    for (int i = 0; i < endCount; ++i)
    {
        clap_event_note_t end = ends[(std::size_t) i];
        end.header.time += (std::uint32_t) juce::jmax(0, sampleOffset);
        out->try_push(out, &end.header);
    }
    endCount = 0;
}

void ClapKeyPath::reset() noexcept
{
    owners.fill({});
    cutoffModulation.fill(0.0);
    brightness.fill(0.0);
    waitingCount = 0;
    queued = 0;
}

// What the processor offers a CLAP host beyond the framework's processor interface.
#include "PluginProcessor.h"

#include "ui/RemoteControlPages.h"

#include <clap/ext/voice-info.h>

#include <algorithm>

bool ZTProcessor::voiceInfoGet(clap_voice_info* info)
{
    // One voice per key, never stolen: a key struck again is still that key's one voice.
    info->voice_count = (uint32_t) zt::keyboardKeys;
    info->voice_capacity = (uint32_t) zt::keyboardKeys;
    info->flags = 0;
    return true;
}

void ZTProcessor::handleDirectEvent(const clap_event_header_t* event, int sampleOffset)
{
    const juce::AudioProcessorParameter* modulated = nullptr;
    if (event->type == CLAP_EVENT_PARAM_MOD)
    {
        const auto* mod = reinterpret_cast<const clap_event_param_mod_t*>(event);
        auto* variant = static_cast<JUCEParameterVariant*>(mod->cookie);
        if (variant == nullptr)
            variant = findParameterByParameterId(mod->param_id);
        if (variant != nullptr)
            modulated = variant->processorParam;
    }
    // The wrapper hands a block over whole (it does not split it), so the offset is 0; were it to
    // split, an event's time counts from the start of the part it processes next.
    keyPath.take(event, modulated, std::max(0, (int) event->time - sampleOffset));
}

void ZTProcessor::addOutboundEventsToQueue(const clap_output_events* out, const juce::MidiBuffer&, int sampleOffset)
{
    // Note ends only: the MIDI the plug-in receives never leaves it.
    keyPath.pushEnds(out, sampleOffset);
}

void ZTProcessor::applyMonophonicModulation(zt::EngineSettings& s) const noexcept
{
    // A host's modulation of the whole instrument moves the knob's value, clamped to its range.
    s.fc = std::clamp(s.fc + (float) keyPath.monophonic(ClapKeyPath::cutoff), 0.0f, 1.0f);
    s.egInt = std::clamp(s.egInt + (float) keyPath.monophonic(ClapKeyPath::egIntensity), -1.0f, 1.0f);
    s.vca1 = std::clamp(s.vca1 + (float) keyPath.monophonic(ClapKeyPath::vcaLevel), 0.0f, 1.0f);
}

uint32_t ZTProcessor::remoteControlsPageCount() noexcept
{
    return (uint32_t) remote_pages::pages().size();
}

bool ZTProcessor::remoteControlsPageFill(
    uint32_t pageIndex, juce::String& sectionName, uint32_t& pageID, juce::String& pageName,
    std::array<juce::AudioProcessorParameter*, CLAP_REMOTE_CONTROLS_COUNT>& params) noexcept
{
    const auto& pages = remote_pages::pages();
    if (pageIndex >= pages.size())
        return false;
    const auto& page = pages[pageIndex];
    sectionName = page.section;
    pageName = page.name;
    pageID = pageIndex;
    for (size_t i = 0; i < params.size(); ++i)
        params[i] = i < page.ids.size() && !page.ids[i].empty() ? apvts.getParameter(page.ids[i]) : nullptr;
    return true;
}

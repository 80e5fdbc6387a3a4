// The renderer's MIDI-file reader with any file. Property: no crash, no sanitizer report; a file it
// cannot read is refused with its error (RenderError) and nothing else; a file it reads gives
// events in time order, none before the start or after the end it reports.
#include "FuzzSupport.h"

#include "render/MidiFileEvents.h"
#include "render/RenderError.h"

#include <cstdint>

namespace
{

juce::File scratchFile()
{
    static const juce::File file =
        juce::File::getSpecialLocation(juce::File::tempDirectory)
            .getChildFile("zo3100-fuzz-midi-" + juce::String(juce::Random::getSystemRandom().nextInt()) + ".mid");
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return -1;
    zo::fuzz::startFramework();
    const auto file = scratchFile();
    if (!file.replaceWithData(data, size))
        __builtin_trap();

    zt::render::EventList list;
    try
    {
        list = zt::render::loadMidiFileEvents(file, 48000.0);
    }
    catch (const zt::render::RenderError&)
    {
        return 0;
    }

    std::int64_t previous = 0;
    for (const auto& event : list.events)
    {
        if (event.samplePosition < previous || event.samplePosition > list.endSample)
            __builtin_trap();
        previous = event.samplePosition;
    }
    return 0;
}

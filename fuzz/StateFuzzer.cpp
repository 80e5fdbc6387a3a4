// setStateInformation with any bytes a host (or a damaged project file) may hand over. Property:
// no crash, no sanitizer report; a block the processor rejects changes nothing at all; a block it
// accepts leaves a playable instrument whose own saved state brings back the same instrument.
#include "FuzzSupport.h"

#include "files/XmlInput.h"

#include <cstdint>

namespace
{

// Whether the processor must take the block: the framework's binary XML wrapper around valid
// text, a document whose root is the instrument's own tag.
bool isAcceptable(const std::uint8_t* data, std::size_t size)
{
    const auto xml = zt::xmlFromBinaryBlock(data, (int) size);
    return xml != nullptr && xml->hasTagName("ZO3100");
}

juce::String instrumentOf(ZTProcessor& proc)
{
    juce::String text;
    for (auto* parameter : proc.getParameters())
        text << parameter->getValue() << ' ';
    return text << proc.getCurrentProgram() << ' ' << proc.mappingsToTree().toXmlString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return -1;
    auto& proc = zo::fuzz::processor();
    const auto before = zo::fuzz::stateOf(proc);
    const int programBefore = proc.getCurrentProgram();

    proc.setStateInformation(data, (int) size);

    if (!isAcceptable(data, size))
    {
        if (zo::fuzz::stateOf(proc) != before || proc.getCurrentProgram() != programBefore)
            __builtin_trap(); // a rejected block changed the instrument
        return 0;
    }

    if (!zo::fuzz::playsFinite(proc))
        __builtin_trap();
    // What a host would hear and see again: every parameter, the program, the controller table.
    // (The tree may carry whatever else the block held; the framework keeps unknown children.)
    const auto restored = instrumentOf(proc);
    const auto saved = zo::fuzz::stateOf(proc);
    proc.setStateInformation(saved.getData(), (int) saved.getSize());
    if (instrumentOf(proc) != restored)
        __builtin_trap(); // the instrument's own saved state does not bring it back
    return 0;
}

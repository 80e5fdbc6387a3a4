// setStateInformation with any bytes a host (or a damaged project file) may hand over. Property:
// no crash, no sanitizer report; a block the processor rejects changes nothing at all; a block it
// accepts leaves a playable instrument whose own saved state restores to itself.
#include "FuzzSupport.h"

#include "state/XmlInput.h"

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
    const auto accepted = zo::fuzz::stateOf(proc);
    proc.setStateInformation(accepted.getData(), (int) accepted.getSize());
    if (zo::fuzz::stateOf(proc) != accepted)
        __builtin_trap(); // the instrument's own state does not restore to itself
    return 0;
}

// The per-user default mapping file with any content. Property: no crash, no sanitizer report; a
// file the loader rejects leaves the controller table as it was; a file it accepts leaves only
// valid assignments, which survive a save and a load unchanged.
#include "FuzzSupport.h"

#include "mapping/MappingFile.h"

#include <cstdint>

namespace
{

juce::String tableText(const ZTProcessor& proc)
{
    return proc.mappingsToTree().toXmlString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return -1;
    auto& proc = zo::fuzz::processor();
    const auto file = zt::defaultMappingFile();
    file.getParentDirectory().createDirectory();
    if (!file.replaceWithData(data, size))
        __builtin_trap();

    // A known table to start from, so a rejected file has something to leave alone.
    proc.clearMappings();
    proc.applyGeneralMidiMap();
    const auto before = tableText(proc);

    if (!proc.loadDefaultMappings())
    {
        if (tableText(proc) != before)
            __builtin_trap(); // a rejected file changed the table
        return 0;
    }

    for (int key = 0; key < zt::ControllerTable::numKeys; ++key)
    {
        const int index = proc.controllerTable.ccMap[(size_t) key].load();
        if (index != zt::ControllerTable::unassigned && (index < 0 || index >= (int) proc.learnableParams.size()))
            __builtin_trap();
    }
    const auto loaded = tableText(proc);
    if (!proc.saveDefaultMappings() || !proc.loadDefaultMappings() || tableText(proc) != loaded)
        __builtin_trap(); // what was loaded does not survive its own save
    if (!zo::fuzz::playsFinite(proc))
        __builtin_trap();
    return 0;
}

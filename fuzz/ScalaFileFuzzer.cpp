// A Scala scale file with any content, and after the first zero byte a keyboard mapping. Property:
// no crash, no sanitizer report; a tuning that is accepted fits the trims, and its own export
// imports back to it.
#include "ScalaFuzzInput.h"

#include "temperament/ScalaFile.h"

#include <cmath>
#include <cstdint>

using namespace zt::temperament;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto input = zo::fuzz::splitScalaInput(data, size);
    const auto scale = parseScale(input.scale);
    if (!scale.ok())
    {
        if (scale.problem->line < 1 || describe(*scale.problem, Language::italian).empty())
            __builtin_trap(); // a refusal must name its line
        return 0;
    }
    std::optional<ScalaResult<KeyboardMap>> map;
    if (input.hasMap)
    {
        map = parseKeyboardMap(input.map);
        if (!map->ok())
        {
            if (map->problem->line < 1)
                __builtin_trap();
            return 0;
        }
    }
    const auto tuning = tuningOf(scale.value, map ? &map->value : nullptr);
    if (!tuning.ok())
    {
        if (tuning.value != Cents {})
            __builtin_trap(); // a refused tuning must carry nothing to apply
        return 0;
    }
    for (double cents : tuning.value)
        if (!std::isfinite(cents) || std::abs(cents) > trimReachCents)
            __builtin_trap();

    const auto scl = parseScale(scaleText(tuning.value, scale.value.description));
    const auto kbm = parseKeyboardMap(keyboardMapText(tuning.value));
    if (!scl.ok() || !kbm.ok())
        __builtin_trap(); // the instrument cannot read its own export
    const auto back = tuningOf(scl.value, &kbm.value);
    if (!back.ok() || !sameTuning(back.value, tuning.value, 1e-6))
        __builtin_trap(); // the export does not import back to the same tuning
    return 0;
}

/*
 * Turns a factory sound into parameter values. applyPreset first gathers the values the sound
 * names, then walks the parameters and gives each its named value or its default. Player settings
 * are skipped, and so are the effects unless the sound names at least one.
 */
#include "ProgramSelection.h"

#include "FactoryPresets.h"

#include <cmath>
#include <map>

namespace zt
{
namespace
{

bool isEffectParameter(const juce::String& id)
{
    return id.startsWith("fx");
}

// "t0" .. "t11": a "t" and at most two digits.
bool isTemperament(const juce::String& id)
{
    return id.length() >= 2 && id.length() <= 3 && id[0] == 't' && id.substring(1).containsOnly("0123456789");
}

} // namespace

bool isPlayerSetting(const juce::String& parameterId)
{
    return isTemperament(parameterId) || parameterId == "vol" || parameterId == "arpBpm";
}

int neutralProgram()
{
    const auto& bank = presets();
    for (size_t i = 0; i < bank.size(); ++i)
        if (bank[i].values.empty())
            return (int) i;
    return 0;
}

void applyPreset(const Preset& preset, const std::vector<juce::RangedAudioParameter*>& parameters)
{
    // Settled before any parameter is written: a single fx value is enough to send the unnamed
    // effects back to their defaults.
    bool hasEffects = false;
    std::map<juce::String, float> overrides;
    for (const auto& [id, value] : preset.values)
    {
        hasEffects = hasEffects || isEffectParameter(id);
        overrides[id] = value;
    }

    for (auto* parameter : parameters)
    {
        const auto id = parameter->getParameterID();
        if (isPlayerSetting(id) || (isEffectParameter(id) && !hasEffects))
            continue;

        const auto found = overrides.find(id);
        const float target =
            found != overrides.end() ? parameter->convertTo0to1(found->second) : parameter->getDefaultValue();
        // Both sides are normalised to 0..1, and the tolerance absorbs rounding from the
        // conversion.
        if (std::abs(parameter->getValue() - target) > 1.0e-6f)
        {
            parameter->setValue(target);
            parameter->sendValueChangedMessageToListeners(target);
        }
    }
}

} // namespace zt

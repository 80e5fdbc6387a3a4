/*
 * Draws a new sound within the limits the factory bank spans. The parameter's id decides whether
 * it takes part. For each that does, factorySpan gives limits in the parameter's own units, and
 * the drawn value is normalised before it goes to the host.
 */
#include "RandomSound.h"

#include "FactoryPresets.h"

namespace zt
{

bool takesPartInRandomSound(const juce::String& id)
{
    const bool temperamentTrim =
        id.startsWith("t") && id.length() <= 3 && id.substring(1).containsOnly("0123456789") && id.length() > 1;
    return !(id.startsWith("fx") || id.startsWith("arp") || id == "vol" || id == "hold" || temperamentTrim);
}

juce::Range<float> factorySpan(const juce::RangedAudioParameter& parameter)
{
    const auto id = parameter.getParameterID();
    const float byDefault = parameter.convertFrom0to1(parameter.getDefaultValue());
    // Starting at the default keeps it inside the span; a parameter no sound names gets zero
    // length and so draws its default.
    auto span = juce::Range<float>::emptyRange(byDefault);
    for (const auto& preset : presets())
    {
        float value = byDefault;
        for (const auto& [presetId, presetValue] : preset.values)
            if (id == presetId)
                value = presetValue;
        span = span.getUnionWith(value);
    }
    return span;
}

void drawRandomSound(juce::AudioProcessor& processor, juce::Random& random)
{
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(p);
        if (parameter == nullptr || !takesPartInRandomSound(parameter->getParameterID()))
            continue;
        const auto span = factorySpan(*parameter);
        float value = span.getStart() + random.nextFloat() * span.getLength();
        // A choice, a switch or a count takes one of its steps, each as likely as the next.
        if (parameter->isDiscrete() || parameter->isBoolean())
            value = std::floor(span.getStart() + random.nextFloat() * (span.getLength() + 1.0f));
        // For a span of 0 to 3, a stepped draw floors a number from 0 up to 4, giving 0, 1, 2 or
        // 3; the clamp catches rounding at the top.
        value = juce::jlimit(span.getStart(), span.getEnd(), value);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
        parameter->endChangeGesture();
    }
}

} // namespace zt

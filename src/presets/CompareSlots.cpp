/*
 * Swaps or copies a full set of parameter values between the processor and one stored list. Values
 * are normalized and matched by position, so the list relies on the parameter order staying fixed.
 * A swap flips the shown slot; a copy leaves it as it is.
 */
#include "CompareSlots.h"

#include <cmath>

namespace zt
{

std::vector<float> CompareSlots::capture(juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back(parameter->getValue());
    return values;
}

void CompareSlots::apply(juce::AudioProcessor& processor, const std::vector<float>& values)
{
    const auto& parameters = processor.getParameters();
    for (int i = 0; i < parameters.size() && i < (int) values.size(); ++i)
    {
        auto* parameter = parameters[i];
        // Parameters already at their value are skipped, which spares the host empty gestures.
        if (std::abs(parameter->getValue() - values[(size_t) i]) <= 1.0e-7f)
            continue;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost(values[(size_t) i]);
        parameter->endChangeGesture();
    }
}

void CompareSlots::fillHiddenIfEmpty(juce::AudioProcessor& processor)
{
    if (hidden.empty())
        hidden = capture(processor);
}

void CompareSlots::swap(juce::AudioProcessor& processor)
{
    fillHiddenIfEmpty(processor);
    // Captured before apply overwrites the parameters, or the playing sound would be lost. On a
    // first swap both sets match, so only the shown slot changes.
    auto playing = capture(processor);
    apply(processor, hidden);
    hidden = std::move(playing);
    shownSlot = shownSlot == a ? b : a;
}

void CompareSlots::copy(juce::AudioProcessor& processor, Slot from)
{
    fillHiddenIfEmpty(processor);
    if (from == shownSlot)
        hidden = capture(processor);
    else
        apply(processor, hidden);
}

} // namespace zt

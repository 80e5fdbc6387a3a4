/*
 * Builds the processor's parameter layout from the rows of the parameter table. The table is
 * walked in order: each row's kind picks a framework parameter class, and a wrapper round that
 * class sends its text through the table's conversions in both directions. Continuous rows marked
 * per key get a class that also declares per-key modulation to a CLAP host.
 */
#include "PluginProcessor.h"

#include "params/ParameterTable.h"

namespace
{

namespace params = zt::params;
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// A framework parameter that shows and reads its value through the table's display law, so a
// host's automation lane says "8.23 kHz" and a typed "1.2kHz" sets it. Text that means no value
// leaves the parameter where it is.
template <class Parameter>
class TableParameter final : public Parameter
{
public:
    template <class... Arguments>
    explicit TableParameter(const params::Row& rowToShow, Arguments&&... arguments)
        : Parameter(std::forward<Arguments>(arguments)...), row(rowToShow)
    {
    }

    juce::String getText(float normalised, int maximumLength) const override
    {
        // A maximumLength of zero or less means no limit.
        const juce::String text(params::valueText(row, this->convertFrom0to1(normalised)));
        return maximumLength > 0 ? text.substring(0, maximumLength) : text;
    }

    float getValueForText(const juce::String& text) const override
    {
        // The concrete parameter classes keep getValue private, so the call goes through the base
        // class, where it is public.
        const auto& self = static_cast<const juce::RangedAudioParameter&>(*this);
        const auto raw = params::valueFromText(row, text.toStdString());
        if (!raw)
            return self.getValue();
        // The parsed value is in the parameter's own units: it is clamped, snapped to a legal step
        // and only then normalised. On a range of 0 to 10 in steps of 1, a parsed 12.3 becomes 10
        // and returns 1.0.
        const auto& legal = self.getNormalisableRange();
        return self.convertTo0to1(legal.snapToLegalValue(juce::jlimit(legal.start, legal.end, (float) *raw)));
    }

private:
    // Held by reference, so the table's rows must outlive the parameter.
    const params::Row& row;
};

// A knob a CLAP host may modulate per key (note id, key or channel) as well as as a whole.
class KeyModulatedFloat : public juce::AudioParameterFloat,
                          public clap_juce_extensions::clap_juce_parameter_capabilities
{
public:
    using AudioParameterFloat::AudioParameterFloat;
    bool supportsMonophonicModulation() override { return true; }
    bool supportsPolyphonicModulation() override { return true; }
};

juce::StringArray namesOf(const params::Names& names)
{
    juce::StringArray list;
    for (int i = 0; i < names.count; ++i)
        list.add(names.items[i]);
    return list;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const params::Row& row)
{
    const juce::ParameterID id { row.id, 1 };
    switch (row.kind)
    {
        case params::Kind::toggle:
            return std::make_unique<TableParameter<juce::AudioParameterBool>>(row, id, row.name,
                                                                              row.defaultValue > 0.5f);
        case params::Kind::choice:
            return std::make_unique<TableParameter<juce::AudioParameterChoice>>(row, id, row.name, namesOf(row.choices),
                                                                                (int) row.defaultValue);
        case params::Kind::integer:
            // The casts drop any fraction, so rows of this kind need whole numbers.
            return std::make_unique<TableParameter<juce::AudioParameterInt>>(row, id, row.name, (int) row.start,
                                                                             (int) row.end, (int) row.defaultValue);
        case params::Kind::continuous: break;
    }
    const juce::NormalisableRange<float> range(row.start, row.end, row.interval, row.skew());
    // Only continuous rows get here; the flag has no effect on the other kinds.
    if (row.perKey)
        return std::make_unique<TableParameter<KeyModulatedFloat>>(row, id, row.name, range, row.defaultValue);
    return std::make_unique<TableParameter<juce::AudioParameterFloat>>(row, id, row.name, range, row.defaultValue);
}

} // namespace

const juce::StringArray& ZTProcessor::sourceNames()
{
    static const juce::StringArray names = namesOf(params::namesOf(params::sourceNames));
    return names;
}

Layout ZTProcessor::createLayout()
{
    Layout layout;
    // Table order becomes parameter order, and with it the parameter index used for controller
    // mappings.
    for (const auto& row : params::table())
        layout.add(makeParameter(row));
    return layout;
}

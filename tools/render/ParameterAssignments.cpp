#include "ParameterAssignments.h"

#include "RenderError.h"

#include <cmath>
#include <sstream>

namespace zt::render
{

namespace
{
    std::string describe(double value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }

    void checkValue(const ParameterAssignment& assignment, const juce::NormalisableRange<float>& range)
    {
        const double start = range.start;
        const double end = range.end;
        // The range bounds are floats: allow their rounding, so fxDlyTime=1.8 is accepted.
        const double slack = 1.0e-6 * std::max(1.0, std::abs(end - start));
        if (assignment.value < start - slack || assignment.value > end + slack)
            throw RenderError("value " + describe(assignment.value) + " out of range for " + assignment.id + " ("
                              + describe(start) + " to " + describe(end) + ")");

        if (range.interval > 0.0f)
        {
            const double steps = (assignment.value - start) / range.interval;
            if (std::abs(steps - std::round(steps)) > 1.0e-6)
                throw RenderError("value " + describe(assignment.value) + " for " + assignment.id
                                  + " is not a whole step (steps of " + describe(range.interval) + " from "
                                  + describe(start) + ")");
        }
    }
} // namespace

void applyAssignments(juce::AudioProcessorValueTreeState& parameters,
                      const std::vector<ParameterAssignment>& assignments)
{
    for (const auto& assignment : assignments)
    {
        auto* parameter = parameters.getParameter(assignment.id);
        if (parameter == nullptr)
            throw RenderError("unknown parameter identifier '" + assignment.id + "'");

        const auto& range = parameter->getNormalisableRange();
        checkValue(assignment, range);
        const float clamped = range.getRange().clipValue(static_cast<float>(assignment.value));
        parameter->setValueNotifyingHost(parameter->convertTo0to1(clamped));
    }
}

} // namespace zt::render

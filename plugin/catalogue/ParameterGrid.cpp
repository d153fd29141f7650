/*
 * Converts a parameter's value between its plain, 0-to-1 and text forms, using nothing but its
 * table row. Both numeric conversions go through rangeOf, so they share one grid, and textOf takes
 * its decimals from the same step.
 */
#include "ParameterGrid.h"

#include <cmath>

namespace KestroParameters
{
namespace
{
// As many decimals as the step needs, at most 7 (JUCE's rule for a float parameter).
int decimalPlacesFor (float step)
{
    int places = 7;

    if (step == 0.0f)
        return places;

    if (juce::approximatelyEqual (std::abs (step - std::floor (step)), 0.0f))
        return 0;

    // The step is scaled to a whole number and its trailing zeros are dropped, one decimal each. A
    // step of 0.01 becomes 100000, which loses five zeros, so 7 places shrink to 2.
    auto digits = std::abs (juce::roundToInt (step * std::pow (10, places)));

    while (digits % 10 == 0 && places > 0)
    {
        --places;
        digits /= 10;
    }

    return places;
}
} // namespace

juce::NormalisableRange<float> rangeOf (const ParameterRow& row) noexcept
{
    return { row.min, row.max, row.step, 1.0f, false };
}

float normalisedOf (const ParameterRow& row, float plainValue) noexcept
{
    const auto range = rangeOf (row);
    return range.convertTo0to1 (range.snapToLegalValue (plainValue));
}

float plainOf (const ParameterRow& row, float normalisedValue) noexcept
{
    const auto range = rangeOf (row);
    // Clamping comes first, so an input of 1.2 is treated as 1.
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalisedValue)));
}

juce::String textOf (const ParameterRow& row, float plainValue, int maximumLength)
{
    if (row.isSwitch())
        return plainValue >= 0.5f ? TRANS ("On") : TRANS ("Off");

    const juce::String text (plainValue, decimalPlacesFor (row.step));
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

float valueOfText (const ParameterRow& row, const juce::String& text)
{
    if (! row.isSwitch())
        return text.getFloatValue();

    const auto lowercase = text.toLowerCase();

    for (const auto* on : { "on", "yes", "true" })
        if (lowercase == TRANS (on))
            return 1.0f;

    for (const auto* off : { "off", "no", "false" })
        if (lowercase == TRANS (off))
            return 0.0f;

    // Other text counts by its leading whole number: "2" is on, while "0.7" and unknown words read
    // as 0 and are off.
    return text.getIntValue() != 0 ? 1.0f : 0.0f;
}
} // namespace KestroParameters

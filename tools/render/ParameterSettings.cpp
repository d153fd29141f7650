#include "ParameterSettings.h"

#include "ParameterTable.h"

#include <cstdio>
#include <cstdlib>

namespace tarnix::render
{
namespace
{
juce::String squashed (const juce::String& text)
{
    return text.toLowerCase().removeCharacters (" \t-_");
}

bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Length of the decimal number that starts the text (sign, digits, point,
// exponent), or 0 when it does not start with one.
int leadingNumberLength (const juce::String& text)
{
    const auto length = text.length();
    int i = 0, digits = 0;

    if (i < length && (text[i] == '+' || text[i] == '-'))
        ++i;

    for (; i < length && isDigit (text[i]); ++i)
        ++digits;

    if (i < length && text[i] == '.')
        for (++i; i < length && isDigit (text[i]); ++i)
            ++digits;

    if (digits == 0)
        return 0;

    if (i < length && (text[i] == 'e' || text[i] == 'E'))
    {
        auto j = i + 1;

        if (j < length && (text[j] == '+' || text[j] == '-'))
            ++j;

        const auto exponentStart = j;

        while (j < length && isDigit (text[j]))
            ++j;

        if (j > exponentStart)
            i = j;
    }

    return i;
}

// The shortest decimal that reads back as `limit`.
double asWritten (float limit)
{
    for (int digits = 1;; ++digits)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.*g", digits, (double) limit);

        if (const auto value = std::strtod (text, nullptr); (float) value == limit || digits >= 9)
            return value;
    }
}

juce::String formatNumber (double value)
{
    if (value == std::round (value))
        return juce::String ((juce::int64) std::round (value));

    return juce::String (value, 2);
}

juce::String withUnit (const juce::String& text, const juce::String& unit)
{
    return unit.isEmpty() ? text : text + " " + unit;
}

juce::String nameAndId (const juce::RangedAudioParameter& parameter)
{
    return parameter.getName (100) + " (" + parameterId (parameter) + ")";
}

juce::String allParameters (juce::AudioProcessor& processor)
{
    juce::StringArray entries;

    for (auto* p : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            entries.add (nameAndId (*parameter) + " " + describeRange (*parameter));

    return entries.joinIntoString (", ");
}

juce::String describeParameterPurpose (const juce::String& id)
{
    const auto* row = KestroParameters::findRow (id.toRawUTF8());
    return row != nullptr ? row->purpose : "";
}
} // namespace

juce::String parameterId (const juce::RangedAudioParameter& parameter)
{
    return parameter.getParameterID();
}

juce::String unitOf (const juce::RangedAudioParameter& parameter)
{
    if (auto label = parameter.getLabel(); label.isNotEmpty())
        return label;

    // The plug-in shows bare numbers; the table knows which are levels in decibels.
    const auto* row = KestroParameters::findRow (parameterId (parameter).toRawUTF8());
    return row != nullptr ? row->unit : "";
}

juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& nameOrId)
{
    const auto wanted = squashed (nameOrId);

    if (wanted.isEmpty())
        return nullptr;

    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter == nullptr)
            continue;

        const auto id = squashed (parameterId (*parameter));

        if (wanted == id || wanted == squashed (parameter->getName (100))
            || (id.endsWith ("id") && wanted == id.dropLastCharacters (2)))
            return parameter;
    }

    return nullptr;
}

juce::Result parseParameterValue (const juce::RangedAudioParameter& parameter, const juce::String& text, float& normalisedValue)
{
    const auto trimmed = text.trim();
    const auto badValue = "bad value \"" + text + "\" for " + nameAndId (parameter) + ": ";

    if (parameter.isBoolean())
    {
        static const juce::StringArray accepted { "on", "off", "true", "false", "yes", "no", "1", "0" };

        if (! accepted.contains (trimmed, true))
            return juce::Result::fail (badValue + "expected on/off, true/false or 1/0");

        normalisedValue = parameter.getValueForText (trimmed.toLowerCase());
        return juce::Result::ok();
    }

    const auto range = parameter.getNormalisableRange();
    const auto unit = unitOf (parameter);
    const auto expected = "expected a number from " + formatNumber (range.start) + " to " + withUnit (formatNumber (range.end), unit);
    const auto numberLength = leadingNumberLength (trimmed);
    const auto rest = trimmed.substring (numberLength).trim();

    if (numberLength == 0 || (rest.isNotEmpty() && ! rest.equalsIgnoreCase (unit)))
        return juce::Result::fail (badValue + expected);

    // Against the limits as they are written (-20, 30), not their float
    // forms: a value past one by any amount is refused, never clamped.
    const auto value = trimmed.substring (0, numberLength).getDoubleValue();

    if (! std::isfinite (value) || value < asWritten (range.start) || value > asWritten (range.end))
        return juce::Result::fail ("value " + trimmed + " is out of range for " + nameAndId (parameter) + ": " + expected);

    // The parameter's own reading of the text, as a host's text entry would use it.
    normalisedValue = parameter.getValueForText (trimmed);
    return juce::Result::ok();
}

juce::Result applyAssignments (juce::AudioProcessor& processor, const std::vector<ParameterAssignment>& assignments)
{
    for (const auto& assignment : assignments)
    {
        auto* parameter = findParameter (processor, assignment.name);

        if (parameter == nullptr)
            return juce::Result::fail ("unknown parameter \"" + assignment.name + "\" in --set " + assignment.name + "="
                                       + assignment.value + "; valid: " + allParameters (processor));

        float normalised = 0.0f;

        if (auto result = parseParameterValue (*parameter, assignment.value, normalised); result.failed())
            return result;

        parameter->setValueNotifyingHost (normalised);
    }

    return juce::Result::ok();
}

juce::String describeRange (const juce::RangedAudioParameter& parameter)
{
    if (parameter.isBoolean())
        return "on/off";

    const auto range = parameter.getNormalisableRange();
    return formatNumber (range.start) + " to " + withUnit (formatNumber (range.end), unitOf (parameter));
}

juce::String describeValue (const juce::RangedAudioParameter& parameter)
{
    return withUnit (parameter.getCurrentValueAsText(), parameter.isBoolean() ? juce::String() : unitOf (parameter));
}

juce::String parameterTable (juce::AudioProcessor& processor)
{
    struct Row
    {
        juce::String id, name, range, defaultValue, purpose;
    };

    std::vector<Row> rows { { "ID", "Name", "Range", "Default", "What it does" } };

    for (auto* p : processor.getParameters())
    {
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto unit = parameter->isBoolean() ? juce::String() : unitOf (*parameter);
            rows.push_back ({ parameterId (*parameter),
                              parameter->getName (100),
                              describeRange (*parameter),
                              withUnit (parameter->getText (parameter->getDefaultValue(), 100), unit),
                              describeParameterPurpose (parameterId (*parameter)) });
        }
    }

    int widths[4] = {};

    for (const auto& row : rows)
    {
        widths[0] = juce::jmax (widths[0], row.id.length());
        widths[1] = juce::jmax (widths[1], row.name.length());
        widths[2] = juce::jmax (widths[2], row.range.length());
        widths[3] = juce::jmax (widths[3], row.defaultValue.length());
    }

    juce::String table;

    for (const auto& row : rows)
        table << row.id.paddedRight (' ', widths[0] + 2) << row.name.paddedRight (' ', widths[1] + 2)
              << row.range.paddedRight (' ', widths[2] + 2) << row.defaultValue.paddedRight (' ', widths[3] + 2)
              << row.purpose << "\n";

    table << "\nSet them with --set NAME=VALUE, NAME being the ID or the name in any case,\n"
             "for example --set Age=12 --set \"Hiss Volume=-6\" --set mono=on\n";
    return table;
}

juce::StringArray changedSettings (juce::AudioProcessor& processor)
{
    juce::StringArray changes;

    for (auto* p : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (std::abs (parameter->getValue() - parameter->getDefaultValue()) > 1.0e-6f)
                changes.add (parameter->getName (100) + " " + describeValue (*parameter));

    return changes;
}
} // namespace tarnix::render

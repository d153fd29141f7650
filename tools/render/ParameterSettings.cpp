/*
 * Turns the NAME=VALUE pairs of --set into 0-to-1 parameter values, and such values back into text
 * for messages and tables. On the way in, applyAssignments() has findParameter() pick a row of
 * KestroParameters::parameterTable and parseParameterValue() check the text against it, then
 * passes the result to the set callback. On the way out, describeValue() and parameterTable()
 * share textFor() and withUnit(). Nothing is remembered between calls: names, ranges, units and
 * order all come from the table.
 */
#include "ParameterSettings.h"

#include "ParameterGrid.h"

#include <cstdio>
#include <cstdlib>

namespace tarnix::render
{
namespace
{
// Applied both to what was typed and to the table's names, so the two can be compared with plain
// equality.
juce::String squashed (const juce::String& text)
{
    return text.toLowerCase().removeCharacters (" \t-_");
}

// ASCII digits only; a digit of another script ends the number.
bool isDigit (juce::juce_wchar c)
{
    return c >= '0' && c <= '9';
}

// Length of the decimal number that starts the text (sign, digits, point,
// exponent), or 0 when it does not start with one.
int leadingNumberLength (const juce::String& text)
{
    const auto length = text.length();
    // digits counts those before and after the point together, so "5." and ".5" are numbers while
    // "-" and "." are not.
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

        // An exponent belongs to the number only if it has a digit: "1e3" gives a length of 3, but
        // "3e" gives 1 and leaves the "e" for the caller to judge as a unit.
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
    // 0.1f is really 0.10000000149 as a double, yet one digit already reads back as the same
    // float, so 0.1 is returned. Nine significant digits are enough for any float, so the loop
    // ends there at the latest.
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
    // Whole numbers lose their decimals, others get two: -20 stays "-20", 0.5 becomes "0.50".
    if (value == std::round (value))
        return juce::String ((juce::int64) std::round (value));

    return juce::String (value, 2);
}

juce::String withUnit (const juce::String& text, const juce::String& unit)
{
    return unit.isEmpty() ? text : text + " " + unit;
}

// The plug-in shows bare numbers; the table knows which are levels in decibels.
juce::String unitOf (const ParameterRow& row)
{
    return row.isSwitch() ? juce::String() : juce::String (row.unit);
}

juce::String nameAndId (const ParameterRow& row)
{
    return juce::String (row.name) + " (" + row.id + ")";
}

// For the message about an unknown name, which lists every valid one with its range.
juce::String allParameters()
{
    juce::StringArray entries;

    for (const auto& row : KestroParameters::parameterTable)
        entries.add (nameAndId (row) + " " + describeRange (row));

    return entries.joinIntoString (", ");
}

// The text the parameter gives for a 0-to-1 value (a switch reads it as it is).
juce::String textFor (const ParameterRow& row, float normalisedValue, int maximumLength)
{
    using namespace KestroParameters;
    return row.isSwitch() ? textOf (row, normalisedValue) : textOf (row, plainOf (row, normalisedValue), maximumLength);
}
} // namespace

NormalisedValues normalisedValues (const state::ParameterState& parameters)
{
    NormalisedValues values {};

    // Indexed by row.param, not by the row's place in the table; changedSettings() looks values up
    // the same way.
    for (const auto& row : KestroParameters::parameterTable)
        values[(size_t) row.param] = parameters.normalised (row.param);

    return values;
}

const ParameterRow* findParameter (const juce::String& nameOrId)
{
    const auto wanted = squashed (nameOrId);

    // Text made only of spaces, tabs, hyphens and underscores squashes to nothing and names no
    // parameter.
    if (wanted.isEmpty())
        return nullptr;

    for (const auto& row : KestroParameters::parameterTable)
    {
        const auto id = squashed (row.id);

        // An ID also matches without its "id" ending, so "hissvolume" finds "HissVolumeID". If
        // several rows matched, the first in the table would win.
        if (wanted == id || wanted == squashed (row.name) || (id.endsWith ("id") && wanted == id.dropLastCharacters (2)))
            return &row;
    }

    return nullptr;
}

// normalisedValue is written only on success; a caller must check the result before using it.
juce::Result parseParameterValue (const ParameterRow& row, const juce::String& text, float& normalisedValue)
{
    using namespace KestroParameters;
    const auto trimmed = text.trim();
    const auto badValue = "bad value \"" + text + "\" for " + nameAndId (row) + ": ";

    if (row.isSwitch())
    {
        static const juce::StringArray accepted { "on", "off", "true", "false", "yes", "no", "1", "0" };

        // Case is ignored here, and the text is put in lower case before valueOfText() reads it.
        if (! accepted.contains (trimmed, true))
            return juce::Result::fail (badValue + "expected on/off, true/false or 1/0");

        normalisedValue = valueOfText (row, trimmed.toLowerCase());
        return juce::Result::ok();
    }

    const auto range = rangeOf (row);
    const auto unit = unitOf (row);
    const auto expected = "expected a number from " + formatNumber (range.start) + " to " + withUnit (formatNumber (range.end), unit);
    // Splits the text into number and unit: "-6 dB" has a number of length 2 and "dB" left over.
    const auto numberLength = leadingNumberLength (trimmed);
    const auto rest = trimmed.substring (numberLength).trim();

    // The unit may be left out or written in any case. For a parameter without a unit, anything
    // after the number is refused.
    if (numberLength == 0 || (rest.isNotEmpty() && ! rest.equalsIgnoreCase (unit)))
        return juce::Result::fail (badValue + expected);

    // Against the limits as they are written (-20, 30), not their float
    // forms: a value past one by any amount is refused, never clamped.
    const auto value = trimmed.substring (0, numberLength).getDoubleValue();

    // Were a limit 0.1, its float form would lie slightly above 0.1, and comparing with that would
    // refuse a typed "0.1" at the lower end. asWritten() takes the limit back to 0.1 first.
    if (! std::isfinite (value) || value < asWritten (range.start) || value > asWritten (range.end))
        return juce::Result::fail ("value " + trimmed + " is out of range for " + nameAndId (row) + ": " + expected);

    // The parameter's own reading of the text, as a host's text entry would use it.
    normalisedValue = normalisedOf (row, valueOfText (row, trimmed));
    return juce::Result::ok();
}

// There is no rollback: assignments before the bad one have already gone to set. A parameter named
// twice is set twice, so the last value stands.
juce::Result applyAssignments (const std::vector<ParameterAssignment>& assignments, const SetParameter& set)
{
    for (const auto& assignment : assignments)
    {
        const auto* row = findParameter (assignment.name);

        if (row == nullptr)
            return juce::Result::fail ("unknown parameter \"" + assignment.name + "\" in --set " + assignment.name + "=" + assignment.value
                                       + "; valid: " + allParameters());

        float normalised = 0.0f;

        // The parser's message already names the parameter and the text, so it is passed on
        // unchanged.
        if (auto result = parseParameterValue (*row, assignment.value, normalised); result.failed())
            return result;

        set (*row, normalised);
    }

    return juce::Result::ok();
}

juce::Result applyAssignments (state::ParameterState& parameters, const std::vector<ParameterAssignment>& assignments)
{
    // Capturing by reference is enough, since the callback is used only during this call.
    return applyAssignments (assignments, [&parameters] (const ParameterRow& row, float normalisedValue) {
        parameters.setNormalised (row.param, normalisedValue);
    });
}

juce::String describeRange (const ParameterRow& row)
{
    if (row.isSwitch())
        return "on/off";

    const auto range = KestroParameters::rangeOf (row);
    return formatNumber (range.start) + " to " + withUnit (formatNumber (range.end), unitOf (row));
}

juce::String describeValue (const ParameterRow& row, float normalisedValue)
{
    return withUnit (textFor (row, normalisedValue, 1024), unitOf (row));
}

juce::String parameterTable()
{
    struct Row
    {
        juce::String id, name, range, defaultValue, purpose;
    };

    // The headings are an ordinary first row, so they count towards the column widths and are
    // padded like the rest.
    std::vector<Row> rows { { "ID", "Name", "Range", "Default", "What it does" } };

    for (const auto& row : KestroParameters::parameterTable)
        rows.push_back ({ row.id,
                          row.name,
                          describeRange (row),
                          withUnit (textFor (row, state::ParameterState::defaultNormalised (row.param), 100), unitOf (row)),
                          row.purpose });

    // Four widths for five columns: the purpose comes last and needs no padding.
    int widths[4] = {};

    for (const auto& row : rows)
    {
        widths[0] = juce::jmax (widths[0], row.id.length());
        widths[1] = juce::jmax (widths[1], row.name.length());
        widths[2] = juce::jmax (widths[2], row.range.length());
        widths[3] = juce::jmax (widths[3], row.defaultValue.length());
    }

    juce::String table;

    // Two spaces separate the columns: if the longest ID has 12 characters, names start after 14.
    for (const auto& row : rows)
        table << row.id.paddedRight (' ', widths[0] + 2) << row.name.paddedRight (' ', widths[1] + 2)
              << row.range.paddedRight (' ', widths[2] + 2) << row.defaultValue.paddedRight (' ', widths[3] + 2)
              << row.purpose << "\n";

    table << "\nSet them with --set NAME=VALUE, NAME being the ID or the name in any case,\n"
             "for example --set Age=12 --set \"Hiss Volume=-6\" --set mono=on\n";
    return table;
}

juce::StringArray changedSettings (const NormalisedValues& values)
{
    juce::StringArray changes;

    for (const auto& row : KestroParameters::parameterTable)
    {
        const auto value = values[(size_t) row.param];

        // The tolerance, on the 0-to-1 scale, hides rounding from converting a value back and
        // forth: against a default of 0.5, 0.5000005 counts as unchanged and 0.50001 is listed.
        if (std::abs (value - state::ParameterState::defaultNormalised (row.param)) > 1.0e-6f)
            changes.add (juce::String (row.name) + " " + describeValue (row, value));
    }

    return changes;
}
} // namespace tarnix::render

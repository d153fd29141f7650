#include "Turtle.h"

#include <cstdio>
#include <cstdlib>

namespace tarnix::presets::turtle
{
juce::String string (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", "\\n") + "\"";
}

juce::String number (float value)
{
    // The fewest decimals that read back as the same float.
    char text[64] {};

    for (int decimals = 1; decimals <= 12; ++decimals)
    {
        std::snprintf (text, sizeof (text), "%.*f", decimals, (double) value);

        if (std::strtof (text, nullptr) == value)
            return text;
    }

    // Tiny or huge: a Turtle double.
    std::snprintf (text, sizeof (text), "%.9e", (double) value);
    return text;
}

juce::String uri (const juce::String& text)
{
    return "<" + text + ">";
}
} // namespace tarnix::presets::turtle

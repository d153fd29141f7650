#pragma once

#include <juce_core/juce_core.h>

// Writing values in Turtle, the syntax of an LV2 bundle's description.
namespace tarnix::presets::turtle
{
// A quoted string literal.
juce::String string (const juce::String& text);

// A decimal literal that reads back as the same float ("6.0", "-0.97"): never
// an integer, which Turtle would type as xsd:integer.
juce::String number (float value);

// <uri>
juce::String uri (const juce::String& text);
} // namespace tarnix::presets::turtle

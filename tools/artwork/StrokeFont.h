#pragma once

#include <juce_graphics/juce_graphics.h>

// A small geometric monoline alphabet drawn from centre lines, so the lettering
// of the artwork does not depend on the fonts installed on the machine that
// runs the generator. It covers the letters the artwork uses.
namespace art::strokefont
{
struct Style
{
    float capHeight = 10.0f; // height of a capital, outside edge to outside edge
    float weight = 0.12f;    // stroke width as a fraction of capHeight
    float tracking = 0.1f;   // extra space between letters, fraction of capHeight
};

// Outline of `text` (already stroked, ready to fill) with the top-left of the
// first capital's box at `origin`.
juce::Path textOutline (const juce::String& text, const Style& style, juce::Point<float> origin = {});

// Width of `text` as textOutline would draw it.
float textWidth (const juce::String& text, const Style& style);

// Outline of `text` centred on `centre` (horizontally and on the cap height).
juce::Path centredText (const juce::String& text, const Style& style, juce::Point<float> centre);
} // namespace art::strokefont

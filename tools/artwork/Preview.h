#pragma once

#include <juce_graphics/juce_graphics.h>

namespace art
{
// Sample frames of each strip (first, quarter, middle, three-quarter, last),
// every single image, and the meter composed as the plug-in draws it.
juce::Image renderContactSheet();

// The images laid out as the editor shows them at its default 1008 x 672 size.
juce::Image renderEditorPreview();

// The meter as the plug-in paints it for a reading, at `zoom` times 302 x 201.
juce::Image renderMeterPreview (float dB, int zoom);
} // namespace art

#pragma once

#include "ImageTable.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// The nine images of the plug-in's look, drawn in code.
namespace art
{
juce::Image makeFaderStrip();
juce::Image makeDialStrip();
juce::Image makeMeterNeedleStrip();
juce::Image makeMeterScale();
juce::Image makeMeterFace();
juce::Image makePanelBackground();
juce::Image makeHeaderLogo();
juce::Image makeButtonOff();
juce::Image makeButtonOn();

// An image of the plug-in's table (size, frame count, format) and what draws it.
struct ArtworkEntry : tarnix::images::ImageSpec
{
    std::function<juce::Image()> make;
};

// Every image of the plug-in's image table, with the code that draws it.
const std::vector<ArtworkEntry>& catalogue();
} // namespace art

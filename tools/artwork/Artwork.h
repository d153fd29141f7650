#pragma once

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

struct ArtworkEntry
{
    const char* fileName;
    int width;
    int height;
    int numFrames; // 1 for a single image
    bool opaque;   // written as 8-bit RGB instead of RGBA
    std::function<juce::Image()> make;
};

// Every image with the size, frame count and format the plug-in expects.
const std::vector<ArtworkEntry>& catalogue();
} // namespace art

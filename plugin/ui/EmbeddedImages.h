#pragma once

#include "ImageTable.h"

#include <kestro_modules/kestro_modules.h>

#include <vector>

// The images of ImageTable.h as compiled into the plug-in.
namespace tarnix::images
{
// The embedded PNG bytes of the image (null data when it is not embedded).
kestro_utils::ImageResource resourceOf (const ImageSpec& image);

// The decoded image, through juce::ImageCache.
juce::Image load (const ImageSpec& image);

// Puts every image into juce::ImageCache, decoding those it lacks on two
// threads; the returned images hold them there until the caller lets go.
std::vector<juce::Image> preloadAll();
} // namespace tarnix::images

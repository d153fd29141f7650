#pragma once

#include <vector>

namespace kestro_utils
{
// Compiled-in image data, as juce::ImageCache::getFromMemory takes it.
struct ImageResource
{
    const void* data;
    int size;
};

// Decodes whichever of the resources juce::ImageCache lacks, on two threads at
// once, and adds them to the cache under the key getFromMemory uses: later
// loads are cache hits with the pixels JUCE's own decoder would give. The
// returned images keep them in use until the caller lets go; a resource that
// is no image, or a broken PNG, gives a null image. Give the largest first:
// the threads take them in order. Call on the message thread.
std::vector<juce::Image> preloadImages (const std::vector<ImageResource>& resources);
} // namespace kestro_utils

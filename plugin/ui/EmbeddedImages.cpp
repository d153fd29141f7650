/*
 * Finds image bytes in BinaryData by their original file name and hands them to JUCE's image
 * cache, one at a time or all together. Both routes share one lookup, which gives null data for a
 * name that is not embedded.
 */
#include "EmbeddedImages.h"

#include <BinaryData.h>

#include <algorithm>
#include <cstring>

namespace tarnix::images
{
kestro_utils::ImageResource resourceOf (const ImageSpec& image)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        // The list holds C++ identifiers, not file names, hence the translation before comparing.
        const auto* resourceName = BinaryData::namedResourceList[i];

        if (std::strcmp (BinaryData::getNamedResourceOriginalFilename (resourceName), image.fileName) == 0)
        {
            int size = 0;
            const auto* data = BinaryData::getNamedResource (resourceName, size);
            return { data, size };
        }
    }

    return { nullptr, 0 };
}

juce::Image load (const ImageSpec& image)
{
    const auto resource = resourceOf (image);
    return juce::ImageCache::getFromMemory (resource.data, resource.size);
}

std::vector<juce::Image> preloadAll()
{
    // Largest first: the decoding threads take them in order.
    std::vector<const ImageSpec*> bySize (std::begin (all), std::end (all));
    // The fader strip, 104 x 113664 or about 11.8 million pixels, goes first; equal sizes keep
    // their table order.
    std::stable_sort (bySize.begin(), bySize.end(), [] (auto* a, auto* b) { return a->pixelCount() > b->pixelCount(); });

    std::vector<kestro_utils::ImageResource> resources;

    for (const auto* image : bySize)
        if (const auto resource = resourceOf (*image); resource.data != nullptr)
            resources.push_back (resource);

    return kestro_utils::preloadImages (resources);
}
} // namespace tarnix::images

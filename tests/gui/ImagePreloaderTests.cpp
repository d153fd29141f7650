#include "GuiTestSupport.h"

#include <kestro_modules/kestro_modules.h>

namespace
{
juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Translucent gradients: premultiplication and channel order show in every pixel.
juce::Image gradient (juce::Image::PixelFormat format, int width, int height)
{
    juce::Image image (format, width, height, true);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto alpha = (juce::uint8) (format == juce::Image::RGB ? 255 : 40 + (x * y) % 200);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 7), (juce::uint8) (y * 5), (juce::uint8) (x + y), alpha));
        }

    return image;
}
} // namespace

TEST (ImagePreloader, DecodesLikeJuceIntoTheCacheAndGivesNullForBrokenData)
{
    const auto translucent = pngOf (gradient (juce::Image::ARGB, 37, 300));
    const auto opaque = pngOf (gradient (juce::Image::RGB, 50, 21));
    auto truncated = translucent;
    truncated.setSize (translucent.getSize() / 2);
    const juce::MemoryBlock notAnImage ("not a picture at all", 20);

    const juce::MemoryBlock* blobs[] = { &translucent, &opaque, &truncated, &notAnImage };
    std::vector<kestro_utils::ImageResource> resources;

    for (const auto* blob : blobs)
        resources.push_back ({ blob->getData(), (int) blob->getSize() });

    {
        const auto preloaded = kestro_utils::preloadImages (resources);
        ASSERT_EQ (preloaded.size(), resources.size());

        // A PNG cut short is not handed to JUCE's loader, which crashes on it here.
        EXPECT_TRUE (preloaded[2].isNull());
        EXPECT_TRUE (preloaded[3].isNull());

        for (size_t i = 0; i < 2; ++i)
        {
            SCOPED_TRACE (i);
            const auto reference = juce::ImageFileFormat::loadFrom (resources[i].data, (size_t) resources[i].size);
            ASSERT_TRUE (reference.isValid());
            ASSERT_TRUE (preloaded[i].isValid());
            EXPECT_EQ (preloaded[i].getFormat(), reference.getFormat());
            EXPECT_TRUE (gui_test::imagesEqual (preloaded[i], reference));
            // A later load is the very image, taken from the cache.
            EXPECT_TRUE (juce::ImageCache::getFromMemory (resources[i].data, resources[i].size) == preloaded[i]);
        }

        // Asked again, it decodes nothing and hands back the cached images.
        const auto again = kestro_utils::preloadImages (resources);
        EXPECT_TRUE (again[0] == preloaded[0] && again[1] == preloaded[1]);
    }

    // The keys are these blocks' addresses: let no later test meet them.
    juce::ImageCache::releaseUnusedImages();
}

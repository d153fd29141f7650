/*
 * Holds kestro_gui::drawOpaqueStretched to the result of juce::Graphics::drawImageTransformed,
 * byte for byte. Each case draws the same source with the same transform onto two equal canvases,
 * one by each route, and compares the stored pixels. The first test covers plain stretches of
 * opaque images, the second rotation, mirroring and images with alpha.
 */
#include "GuiTestSupport.h"

#include <kestro_modules/kestro_modules.h>

#include <cstring>

namespace
{
// Noise, so that any sampling position or weight off by the least step shows.
juce::Image noiseImage (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    juce::Random random (1234);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));

    return image;
}

juce::Image canvas (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    // A background other than black also reveals pixels written outside the target or wrongly left
    // untouched.
    image.clear (image.getBounds(), juce::Colour (0xff203040));
    return image;
}

// Both images must have the same size and pixel format, since the row count and row length are
// taken from the first alone. Padding at the end of a row is not compared.
bool sameBytes (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (da.width * da.pixelStride)) != 0)
            return false;

    return true;
}
} // namespace

TEST (OpaqueStretch, GivesTheRenderersPixelsExactly)
{
    const auto source = noiseImage (200, 120);

    const struct
    {
        int width, height;
        juce::Rectangle<float> target;
    } cases[] {
        { 190, 115, { 9.45f, 14.95f, 170.1f, 94.3f } },     // shrunk, every edge between pixels (as the panel)
        { 400, 260, { 0.0f, 0.0f, 400.0f, 260.0f } },       // doubled, whole pixels
        { 300, 300, { 17.3f, 40.6f, 251.7f, 133.9f } },     // enlarged by uneven factors
        { 120, 90, { -30.25f, -12.5f, 181.0f, 140.0f } },   // cut off on every side
        { 64, 64, { 3.5f, 60.2f, 50.0f, 2.6f } },           // a strip reaching past the bottom
        { 90, 70, { 0.75f, 0.75f, 0.5f, 68.0f } },          // narrower than a pixel
        { 1814, 1102, { 0.4f, 0.72f, 1814.4f, 1102.08f } }, // the panel at 2016 x 1344
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target.toString());
        // Width and height are scaled separately: the first case shrinks 200 by 120 to 170.1 by
        // 94.3, factors of about 0.85 and 0.79.
        const auto transform = juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                   .getTransformToFit (source.getBounds().toFloat(), c.target);

        auto expected = canvas (c.width, c.height);
        // The temporary Graphics ends with this statement, so its drawing is complete before the
        // pixels are read.
        juce::Graphics (expected).drawImageTransformed (source, transform);

        const auto actual = canvas (c.width, c.height);
        kestro_gui::drawOpaqueStretched (actual, source, transform);

        EXPECT_TRUE (sameBytes (actual, expected));
    }
}

TEST (OpaqueStretch, OtherCasesAreLeftToTheRenderer)
{
    const auto source = noiseImage (40, 30);
    const auto rotated = juce::AffineTransform::rotation (0.3f).translated (20.0f, 5.0f);
    // The negative scale sends x 0..40 to -60..0, and the shift by 70 brings it back onto the
    // canvas at 10..70.
    const auto mirrored = juce::AffineTransform::scale (-1.5f, 1.0f).translated (70.0f, 0.0f);

    for (const auto& transform : { rotated, mirrored })
    {
        auto expected = canvas (80, 60);
        juce::Graphics (expected).drawImageTransformed (source, transform);
        const auto actual = canvas (80, 60);
        kestro_gui::drawOpaqueStretched (actual, source, transform);
        EXPECT_TRUE (sameBytes (actual, expected));
    }

    // With alpha in the source or the destination.
    const auto translucent = gui_test::makeSolidImage (10, 10, juce::Colour (0x80ff0000));
    // The 10 by 10 source becomes 23 by 23 at a half-pixel offset, so its edges blend into the
    // transparent canvas.
    const auto stretch = juce::AffineTransform::scale (2.3f).translated (1.5f, 2.5f);
    juce::Image expected (juce::Image::ARGB, 40, 40, true);
    juce::Graphics (expected).drawImageTransformed (translucent, stretch);
    juce::Image actual (juce::Image::ARGB, 40, 40, true);
    kestro_gui::drawOpaqueStretched (actual, translucent, stretch);
    EXPECT_TRUE (sameBytes (actual, expected));
}

// The embedded images: sizes, pixel formats and filmstrip layout that the
// widgets rely on, and pixel probes that catch frames drawn in the wrong order.

#include "EmbeddedImages.h"

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
using tarnix::images::ImageSpec;
using tarnix::images::load;

// Pixels of one frame, unpremultiplied.
struct Frame
{
    // juce::Image is a shared handle, so copying a Frame doesn't copy the pixels, and the strip
    // stays alive as long as the Frame does.
    juce::Image strip;
    int index;
    int height;

    // Frames are stacked from top to bottom, so frame 2 of height 100 starts at strip row 200.
    // Neither coordinate is checked against the frame: y equal to height reads the first row of
    // the next one.
    juce::Colour at (int x, int y) const { return strip.getPixelAt (x, index * height + y); }
};

// Decodes the strip and derives the frame height from it. The division is exact only because the
// layout test requires a zero remainder; with one, each later frame would be read further out of
// place.
Frame frame (const ImageSpec& image, int index)
{
    auto strip = load (image);
    return { strip, index, strip.getHeight() / image.numFrames };
}

// Centroid of the pixels of a frame that pass `match`.
juce::Point<double> centroid (const Frame& f, juce::Rectangle<int> area,
                              const std::function<bool (juce::Colour)>& match)
{
    double sx = 0.0, sy = 0.0;
    int n = 0;

    // The area is in the frame's own coordinates, and its right and bottom edges are exclusive.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (match (f.at (x, y)))
            {
                sx += x;
                sy += y;
                ++n;
            }

    // A function that returns a value can't use ASSERT, so an empty match is recorded as a failure
    // and the origin is returned, which avoids dividing by zero.
    EXPECT_GT (n, 0) << "no matching pixels in frame " << f.index;
    return n > 0 ? juce::Point<double> (sx / n, sy / n) : juce::Point<double>();
}

// Degrees clockwise from straight up, as seen from `pivot`.
double angleFrom (juce::Point<double> pivot, juce::Point<double> p)
{
    // Image rows grow downwards, so the vertical difference is taken as pivot minus point. A point
    // 10 right of and 10 above the pivot gives 45, one straight to the left gives -90.
    return std::atan2 (p.x - pivot.x, pivot.y - p.y) * 180.0 / juce::MathConstants<double>::pi;
}

bool isAmber (juce::Colour c)
{
    // White and pale highlights pass the red and green floors too; the ceiling on blue keeps them
    // out. The alpha floor drops faint edge pixels.
    return c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() > 110 && c.getBlue() < 140;
}

bool isNeedleRed (juce::Colour c)
{
    // Black fails on red, amber on green. The lower alpha floor admits more of the needle's soft
    // edges than isAmber would.
    return c.getAlpha() > 160 && c.getRed() > 80 && c.getGreen() < 40 && c.getBlue() < 45;
}
} // namespace

TEST (Artwork, EveryImageDecodesAtItsSizeFormatAndFrameLayout)
{
    for (const auto* image : tarnix::images::all)
    {
        const auto& r = *image;
        SCOPED_TRACE (r.fileName);
        const auto resource = tarnix::images::resourceOf (r);
        // ASSERT rather than EXPECT, as the header bytes are read through this pointer below.
        ASSERT_NE (resource.data, nullptr);

        // The PNG header itself: 8 bits per channel, RGB (2) or RGBA (6).
        ASSERT_GT (resource.size, 33);
        const auto* bytes = static_cast<const juce::uint8*> (resource.data);
        // A PNG starts with an 8-byte signature, then the IHDR chunk's length, type, width and
        // height at 4 bytes each. That puts the bit depth at byte 24 and the colour type at 25;
        // the chunk ends at byte 33.
        EXPECT_EQ (bytes[24], 8);
        EXPECT_EQ (bytes[25], r.opaque ? 2 : 6);

        const auto decoded = load (r);
        ASSERT_TRUE (decoded.isValid());
        EXPECT_EQ (decoded.getWidth(), r.width);
        EXPECT_EQ (decoded.getHeight(), r.height);
        EXPECT_EQ (decoded.getFormat(), r.opaque ? juce::Image::RGB : juce::Image::ARGB);
        EXPECT_EQ (decoded.getHeight() % r.numFrames, 0);
    }
}

TEST (Artwork, TheImageTableListsExactlyTheEmbeddedImages)
{
    juce::StringArray embedded, listed;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        embedded.add (BinaryData::getNamedResourceOriginalFilename (BinaryData::namedResourceList[i]));

    for (const auto* image : tarnix::images::all)
        listed.add (image->fileName);

    // Neither list has a promised order. Sorted, they compare as wholes, so a missing, extra or
    // doubled name shows up.
    embedded.sort (false);
    listed.sort (false);
    EXPECT_EQ (listed, embedded);
    // Two empty lists would be equal as well; the count rules that out and must change whenever an
    // image is added or removed.
    EXPECT_EQ (listed.size(), 9);
}

TEST (Artwork, FaderCapStripeTravelsUpInEqualSteps)
{
    // The cap's amber stripe crosses the slot in the middle column; the rows
    // searched leave out the brass screws at both ends.
    auto stripeRow = [] (int index) {
        const auto f = frame (tarnix::images::faderStrip, index);
        return centroid (f, { 50, 26, 5, 364 }, isAmber).y;
    };

    for (int index : { 0, 51, 127, 200, 255 })
    {
        // Frame 0 has the stripe at row 376 and frame 255 at row 38, about 1.33 rows a step. Frame
        // 51, a fifth of the way, is expected at 376 - 67.6 = 308.4.
        const double expected = 376.0 - (376.0 - 38.0) * index / 255.0;
        EXPECT_NEAR (stripeRow (index), expected, 1.5) << "frame " << index;
    }
}

TEST (Artwork, FaderCapHidesTheLowerScrewOnlyAtTheBottom)
{
    auto brassAt = [] (int index) {
        const auto f = frame (tarnix::images::faderStrip, index);
        const auto c = f.at (52, 399);
        // Brass has clearly more red than blue, while in a grey the two are equal. The margin of
        // 40 separates them without fixing an exact colour.
        return c.getRed() > c.getBlue() + 40;
    };

    EXPECT_FALSE (brassAt (0));
    EXPECT_TRUE (brassAt (255));
}

TEST (Artwork, DialPointerTurnsFromLowerLeftToLowerRight)
{
    const juce::Point<double> centre (89.0, 78.0);

    // 270 degrees over 255 steps: every 85 frames turn the pointer by 90.
    for (auto [index, expected] : { std::pair<int, double> { 0, -135.0 }, { 85, -45.0 }, { 170, 45.0 }, { 255, 135.0 } })
    {
        const auto f = frame (tarnix::images::dialStrip, index);
        // The centroid needn't be the pointer's very tip: any point along the pointer gives the
        // same angle from the centre.
        const auto tip = centroid (f, { 0, 0, 180, 180 }, isAmber);
        EXPECT_NEAR (angleFrom (centre, tip), expected, 3.0) << "frame " << index;
    }
}

TEST (Artwork, NeedleLeansFromLeftThroughVerticalToRight)
{
    const juce::Point<double> pivot (158.0, 131.0);

    // 90 degrees over 128 steps, about 0.7 a frame, so frame 32 stands at -45 + 22.5 = -22.5.
    for (auto [index, expected] : { std::pair<int, double> { 0, -45.0 }, { 32, -22.5 }, { 64, 0.0 }, { 128, 45.0 } })
    {
        const auto f = frame (tarnix::images::meterNeedleStrip, index);
        // The area is centred on the pivot's column, 52 + 212 / 2 = 158, so neither side is
        // favoured, and it ends just above the pivot's row, 33 + 98 = 131.
        const auto mid = centroid (f, { 52, 33, 212, 98 }, isNeedleRed);
        EXPECT_NEAR (angleFrom (pivot, mid), expected, 2.0) << "frame " << index;
    }
}

TEST (Artwork, MeterWindowIsClearBezelOpaqueAndOutsideTransparent)
{
    // Needle at the left, upright and at the right: the surroundings must be the same in all
    // three.
    for (int index : { 0, 64, 128 })
    {
        SCOPED_TRACE (index);
        const auto f = frame (tarnix::images::meterNeedleStrip, index);

        // Lower right of the window: below the sheen's diagonal, away from the needle's root.
        EXPECT_EQ (f.at (250, 125).getAlpha(), 0);
        EXPECT_EQ (f.at (100, 120).getAlpha(), 0);
        // Upper left: only the faint glass sheen.
        const auto sheen = f.at (70, 45);
        EXPECT_GT (sheen.getAlpha(), 10);
        EXPECT_LT (sheen.getAlpha(), 50);
        // The colour is unpremultiplied, so a faint white still reads as bright. Premultiplied, an
        // alpha below 50 would keep it under 0.2.
        EXPECT_GT (sheen.getBrightness(), 0.9f);

        EXPECT_EQ (f.at (40, 100).getAlpha(), 255);
        EXPECT_EQ (f.at (158, 160).getAlpha(), 255);
        EXPECT_EQ (f.at (2, 2).getAlpha(), 0);
        EXPECT_EQ (f.at (314, 219).getAlpha(), 0);
    }
}

TEST (Artwork, SingleImagesHaveTheirKeyColoursAndTransparentMargins)
{
    const auto off = load (tarnix::images::buttonOff);
    const auto on = load (tarnix::images::buttonOn);
    const auto scale = load (tarnix::images::meterScale);
    const auto logo = load (tarnix::images::headerLogo);

    EXPECT_EQ (off.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (on.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (off.getPixelAt (104, 102).getAlpha(), 255);
    // The tolerance of 0.05 is about 13 levels of 255, so roughly 37 to 63 passes.
    EXPECT_NEAR (off.getPixelAt (104, 102).getBrightness(), 50.0f / 255.0f, 0.05f);

    // The lit button glows pale yellow in the middle and bronze towards its corners.
    const auto middle = on.getPixelAt (104, 102);
    EXPECT_GT (middle.getRed(), 240);
    EXPECT_GT (middle.getGreen(), 225);
    EXPECT_LT (middle.getBlue(), 170);
    EXPECT_LT (on.getPixelAt (20, 18).getGreen(), middle.getGreen() - 60);

    EXPECT_EQ (scale.getPixelAt (0, 0).getAlpha(), 0);
    // Outside an image getPixelAt returns transparent black, so a far-corner probe tells something
    // only while the image reaches that far.
    EXPECT_EQ (scale.getPixelAt (179, 63).getAlpha(), 0);
    EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (logo.getPixelAt (2162, 471).getAlpha(), 0);
}

#include "GuiTestSupport.h"

#include <kestro_modules/kestro_modules.h>

using gui_test::frameAt;
using gui_test::makeIndexedStrip;
using gui_test::makeSolidImage;
using gui_test::paintToImage;

namespace
{
constexpr int meterW = 200, meterH = 100;
}

TEST (VUMeter, NeedleFrameFollowsTheReading)
{
    kestro_gui::VUMeter meter;
    meter.setSize (meterW, meterH);
    meter.setImages (makeIndexedStrip (10, 6, 129), 129, makeSolidImage (4, 4, juce::Colours::green),
                     makeSolidImage (4, 4, juce::Colours::red));

    const struct
    {
        double reading, kept;
        int frame;
    } cases[] {
        { -100.0, -20.0, 0 },
        { -20.0, -20.0, 0 },
        { -19.9, -19.9, 0 },
        { -15.0, -15.0, 7 },
        { -10.0, -10.0, 27 },
        { -7.0, -7.0, 44 },
        { -5.0, -5.0, 58 },
        { -3.0, -3.0, 73 },
        { -1.0, -1.0, 89 },
        { 0.0, 0.0, 98 },
        { 1.0, 1.0, 108 },
        { 2.0, 2.0, 117 },
        { 2.9, 2.9, 126 },
        { 3.0, 3.0, 128 },
        { 6.0, 3.0, 128 },
    };

    for (const auto& c : cases)
    {
        meter.getMeterSlider().setValue (c.reading);
        SCOPED_TRACE (c.reading);
        EXPECT_NEAR (meter.getMeterSlider().getValue(), c.kept, 1e-9);
        EXPECT_EQ (frameAt (paintToImage (meter), meterW / 2, meterH / 2), c.frame);
    }
}

TEST (VUMeter, RestsAtZeroDecibelsUntilTheFirstReading)
{
    kestro_gui::VUMeter meter;
    meter.setSize (meterW, meterH);
    meter.setImages (makeIndexedStrip (10, 6, 129), 129, makeSolidImage (4, 4, juce::Colours::green),
                     makeSolidImage (4, 4, juce::Colours::red));
    EXPECT_EQ (frameAt (paintToImage (meter), meterW / 2, meterH / 2), 98);
}

TEST (VUMeter, ReadingsSnapToTenthsOfADecibel)
{
    kestro_gui::VUMeter meter;
    auto& slider = meter.getMeterSlider();

    slider.setValue (-3.04);
    EXPECT_NEAR (slider.getValue(), -3.0, 1e-9);
    slider.setValue (-3.06);
    EXPECT_NEAR (slider.getValue(), -3.1, 1e-9);
    slider.setValue (-19.96);
    EXPECT_NEAR (slider.getValue(), -20.0, 1e-9);
}

TEST (VUMeter, LayersFaceScaleAndNeedleShiftedTenPixelsDown)
{
    // A needle strip that is transparent except for an opaque bottom half, so face
    // and scale show through its upper half.
    constexpr int fw = 20, fh = 20;
    juce::Image needle (juce::Image::ARGB, fw, fh * 129, true);
    for (int k = 0; k < 129; ++k)
        needle.clear ({ 0, k * fh + fh / 2, fw, fh / 2 }, juce::Colours::blue);

    kestro_gui::VUMeter meter;
    meter.setSize (meterW, meterH);
    meter.setImages (needle, 129, makeSolidImage (4, 4, juce::Colours::green), makeSolidImage (4, 4, juce::Colours::red));
    const auto painted = paintToImage (meter);

    auto colourAt = [&] (int x, int y) { return painted.getPixelAt (x, y).getARGB(); };

    // Face: 136 x 68 from (32, 19.3); scale: 120 x 36 from (40, 30) on top of it;
    // needle frame from row 10, its opaque half from row 60 down.
    EXPECT_EQ (colourAt (100, 5), 0u);                              // above everything
    EXPECT_EQ (colourAt (35, 25), juce::Colours::red.getARGB());    // face only
    EXPECT_EQ (colourAt (20, 25), 0u);                              // left of the face
    EXPECT_EQ (colourAt (100, 40), juce::Colours::green.getARGB()); // scale over face
    EXPECT_EQ (colourAt (100, 65), juce::Colours::blue.getARGB());  // needle over scale and face
    EXPECT_EQ (colourAt (35, 55), juce::Colours::red.getARGB());    // face beside the scale, above the needle's opaque half
}

TEST (VUMeter, MissingImagesShowTheFailureMessageAndStillDrawTheRest)
{
    kestro_gui::VUMeter none;
    none.setSize (meterW, meterH);
    const auto message = gui_test::renderMessage (meterW, meterH, "You didn't set the images.");
    ASSERT_GT (gui_test::maxAlpha (message), 0);
    EXPECT_TRUE (gui_test::imagesEqual (paintToImage (none), message));

    none.setImages ({}, 129, {}, {});
    EXPECT_EQ (none.getFrameWidth(), 0);
    EXPECT_EQ (none.getFrameHeight(), 0);
    EXPECT_TRUE (gui_test::imagesEqual (paintToImage (none), message));

    // Only the face missing: the message, then the scale and needle over it.
    kestro_gui::VUMeter noFace;
    noFace.setSize (meterW, meterH);
    noFace.setImages (makeIndexedStrip (10, 6, 129), 129, makeSolidImage (4, 4, juce::Colours::green), {});
    const auto painted = paintToImage (noFace);
    EXPECT_EQ (frameAt (painted, meterW / 2, meterH / 2), 98);

    // The message shows where the needle frame does not reach (its top 10 rows are empty).
    int messagePixels = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < meterW; ++x)
            messagePixels += painted.getPixelAt (x, y) != message.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (messagePixels, 0);
}

TEST (VUMeter, ClicksAndDragsChangeNothing)
{
    juce::Component parent;
    kestro_gui::VUMeter meter;
    parent.addAndMakeVisible (meter);
    gui_test::DesktopMouse mouse (parent, meterW, meterH);
    meter.setBounds (parent.getLocalBounds());
    meter.getMeterSlider().setValue (-5.0);

    // Clicks fall through to whatever lies beneath the meter.
    EXPECT_EQ (parent.getComponentAt (meterW / 2, meterH / 2), &parent);

    mouse.press ({ 10, 50 });
    mouse.press ({ 190, 50 });
    mouse.release ({ 190, 50 });
    mouse.click ({ 150, 50 });
    EXPECT_NEAR (meter.getMeterSlider().getValue(), -5.0, 1e-9);
}

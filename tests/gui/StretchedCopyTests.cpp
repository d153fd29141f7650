#include "GuiTestSupport.h"

#include "EmbeddedImages.h"

#include <kestro_modules/kestro_modules.h>

#include <cmath>
#include <memory>

// The widgets draw their images from copies stretched once per size; what
// shows must be what drawing the images directly shows, at any pixel scale,
// and never a copy made for an earlier value, image or size.

namespace
{
// Translucent noise: a sampling position or a blend off by a step shows.
juce::Image noise (int width, int height, int seed)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Random random (seed);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) random.nextInt ({ 40, 256 })));

    return image;
}

// The component painted as a window at this many device pixels per pixel would be.
juce::Image paintAt (juce::Component& window, float scale)
{
    juce::Image image (juce::Image::ARGB, (int) std::ceil ((float) window.getWidth() * scale),
                       (int) std::ceil ((float) window.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    window.paintEntireComponent (g, false);
    return image;
}

// Compared as stored, premultiplied: a level apart there can be several apart
// once a faint pixel's colour is divided by its alpha.
int maxChannelDifference (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    int worst = 0;

    for (int y = 0; y < da.height; ++y)
        for (int x = 0; x < da.width * da.pixelStride; ++x)
            worst = std::max (worst, std::abs ((int) da.getLinePointer (y)[x] - (int) db.getLinePointer (y)[x]));

    return worst;
}

// A strip frame stretched over the component, drawn straight from the strip.
struct DirectFrame : public juce::Component
{
    juce::Image strip;
    int frameHeight = 0, frame = 0;

    void paint (juce::Graphics& g) override
    {
        g.drawImage (strip, 0, 0, getWidth(), getHeight(), 0, frame * frameHeight, strip.getWidth(), frameHeight);
    }
};

// At 1.5 device pixels per pixel a component at an odd position starts
// half-way into a device pixel.
const float pixelScales[] = { 1.0f, 1.5f, 2.0f };
} // namespace

TEST (StretchedCopies, FaderShowsWhatDrawingTheFrameDirectlyShows)
{
    constexpr int frameW = 12, frameH = 14, numFrames = 16;
    const auto strip = noise (frameW, frameH * numFrames, 1);

    for (const auto scale : pixelScales)
    {
        SCOPED_TRACE (scale);
        juce::Component window, directWindow;
        window.setSize (140, 160);
        directWindow.setSize (140, 160);

        kestro_gui::ImageFader fader;
        fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        fader.setRange (0.0, 15.0, 1.0);
        fader.setFilmStrip (strip, numFrames);
        window.addAndMakeVisible (fader);

        DirectFrame direct;
        direct.strip = strip;
        direct.frameHeight = frameH;
        directWindow.addAndMakeVisible (direct);

        const struct
        {
            juce::Rectangle<int> bounds;
            double value;
        } steps[] {
            { { 33, 17, 41, 97 }, 3.0 },
            { { 33, 17, 41, 97 }, 11.0 }, // a new value
            { { 20, 9, 77, 130 }, 11.0 }, // a new size
            { { 21, 9, 77, 130 }, 11.0 }, // moved by a pixel
            { { 21, 9, 77, 130 }, 0.0 },
        };

        for (const auto& step : steps)
        {
            fader.setBounds (step.bounds);
            fader.setValue (step.value, juce::dontSendNotification);
            direct.setBounds (step.bounds);
            direct.frame = (int) step.value;

            EXPECT_LE (maxChannelDifference (paintAt (window, scale), paintAt (directWindow, scale)), 1)
                << step.bounds.toString() << " at " << step.value;
        }
    }
}

TEST (StretchedCopies, FaderShowsANewStripAtOnce)
{
    kestro_gui::ImageFader fader;
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setSize (30, 30);
    fader.setRange (0.0, 1.0, 0.0);
    fader.setFilmStrip (gui_test::makeIndexedStrip (8, 6, 256), 256);
    EXPECT_EQ (gui_test::frameAt (gui_test::paintToImage (fader), 15, 15), 0);

    // Same size, same frame index, another strip: its first frame is frame 1 of the first.
    fader.setFilmStrip (gui_test::makeIndexedStrip (8, 6, 256).getClippedImage ({ 0, 6, 8, 6 * 255 }).createCopy(), 255);
    EXPECT_EQ (gui_test::frameAt (gui_test::paintToImage (fader), 15, 15), 1);
}

TEST (StretchedCopies, ButtonShowsWhatJucesImageButtonShows)
{
    // The real art: on noise, whose neighbouring pixels differ by up to 255,
    // the copy's sampling positions (which may lie up to 2/256 pixel from
    // direct drawing's) can make two levels of difference.
    const auto off = tarnix::images::load (tarnix::images::buttonOff);
    const auto on = tarnix::images::load (tarnix::images::buttonOn);

    for (const auto scale : pixelScales)
    {
        for (const auto enabled : { true, false })
        {
            for (const auto toggled : { false, true })
            {
                SCOPED_TRACE (juce::String (scale) + (enabled ? " enabled" : " disabled") + (toggled ? " on" : " off"));
                juce::Component window, directWindow;
                window.setSize (100, 100);
                directWindow.setSize (100, 100);

                // No captions: only the images are compared.
                kestro_gui::ImageButton button (off, on, {}, {});
                button.setBounds (21, 13, 65, 58);
                window.addAndMakeVisible (button);

                juce::ImageButton direct;
                direct.setImages (false, true, true, off, 1.0f, {}, off, 1.0f, {}, on, 1.0f, {}, 0.0f);
                direct.setClickingTogglesState (true);
                direct.setBounds (21, 13, 65, 58);
                directWindow.addAndMakeVisible (direct);

                for (juce::ImageButton* b : { &button.getButton(), &direct })
                {
                    b->setEnabled (enabled);
                    b->setToggleState (toggled, juce::dontSendNotification);
                }

                EXPECT_LE (maxChannelDifference (paintAt (window, scale), paintAt (directWindow, scale)), 1);
            }
        }
    }
}

TEST (StretchedCopies, MeterAfterManyReadingsShowsWhatAFreshMeterShows)
{
    using namespace tarnix::images;
    const auto needle = load (meterNeedleStrip);
    const auto scaleImage = load (meterScale);
    const auto face = load (meterFace);
    ASSERT_TRUE (needle.isValid() && scaleImage.isValid() && face.isValid());

    for (const auto scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        juce::Component window;
        window.setSize (660, 460);

        kestro_gui::VUMeter meter;
        meter.setImages (needle, meterNeedleStrip.numFrames, scaleImage, face);
        meter.setBounds (41, 27, 604, 403);
        window.addAndMakeVisible (meter);

        // Every frame shown redraws only the rows the needle sweeps; none of
        // the earlier needles may be left behind.
        for (int tick = 0; tick < 40; ++tick)
        {
            meter.getMeterSlider().setValue (-20.0 + 23.0 * std::abs (std::sin (0.37 * tick)));
            paintAt (window, scale);
        }

        meter.getMeterSlider().setValue (-4.0);
        const auto painted = paintAt (window, scale);

        juce::Component freshWindow;
        freshWindow.setSize (660, 460);
        kestro_gui::VUMeter fresh;
        fresh.setImages (needle, meterNeedleStrip.numFrames, scaleImage, face);
        fresh.setBounds (41, 27, 604, 403);
        fresh.getMeterSlider().setValue (-4.0);
        freshWindow.addAndMakeVisible (fresh);

        EXPECT_EQ (maxChannelDifference (painted, paintAt (freshWindow, scale)), 0);
    }
}

/*
 * Loads the embedded images and paints them through the widgets that use them. Film strips are
 * compared pixel by pixel with what an ImageFader draws at several values, while the meter and
 * button are checked for size, opacity and a visible change of state.
 */
#include "GuiTestSupport.h"

#include "EmbeddedImages.h"

#include <kestro_modules/kestro_modules.h>

namespace
{
// Painted at the frame's own size the fader must copy the frame's pixels exactly.
void expectFaderShowsFrame (const tarnix::images::ImageSpec& image, juce::Slider::SliderStyle style)
{
    const auto numFrames = image.numFrames;
    const auto strip = tarnix::images::load (image);
    ASSERT_TRUE (strip.isValid());
    // Frames are stacked vertically, so the height must divide evenly or the row offsets below
    // would drift.
    ASSERT_EQ (strip.getHeight() % numFrames, 0);
    const auto frameHeight = strip.getHeight() / numFrames;

    kestro_gui::ImageFader fader;
    fader.setSliderStyle (style);
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setRange (0.0, 1.0, 0.0);
    fader.setSize (strip.getWidth(), frameHeight);
    fader.setFilmStrip (strip, numFrames);

    for (const auto value : { 0.0, 0.5, 1.0 })
    {
        fader.setValue (value, juce::dontSendNotification);
        // The cast truncates: a strip of 128 frames at 0.5 gives 63.5 and so frame 63.
        const auto frame = (int) ((float) (numFrames - 1) * (float) value);
        const auto painted = gui_test::paintToImage (fader);

        int differing = 0;
        for (int y = 0; y < frameHeight; ++y)
            for (int x = 0; x < strip.getWidth(); ++x)
                if (painted.getPixelAt (x, y) != strip.getPixelAt (x, frame * frameHeight + y))
                    ++differing;

        EXPECT_EQ (differing, 0) << "frame " << frame;
        // Two fully transparent images would also match, so some opaque pixel is required.
        EXPECT_EQ (gui_test::maxAlpha (painted), 255) << "frame " << frame << " shows no art";
    }
}
} // namespace

TEST (EmbeddedArt, FaderAndDialStripsPaintThroughTheFader)
{
    expectFaderShowsFrame (tarnix::images::faderStrip, juce::Slider::LinearVertical);
    expectFaderShowsFrame (tarnix::images::dialStrip, juce::Slider::RotaryHorizontalVerticalDrag);
}

TEST (EmbeddedArt, MeterAndButtonImagesPaint)
{
    kestro_gui::VUMeter meter;
    meter.setSize (317, 222);
    using namespace tarnix::images;
    meter.setImages (load (meterNeedleStrip), meterNeedleStrip.numFrames, load (meterScale), load (meterFace));
    EXPECT_EQ (meter.getFrameWidth(), 317);
    EXPECT_EQ (meter.getFrameHeight(), 222);

    // The opaque face shows through the housing's window.
    meter.getMeterSlider().setValue (0.0);
    const auto painted = gui_test::paintToImage (meter);
    // Column 158 is the middle of the 317-pixel width.
    EXPECT_EQ (painted.getPixelAt (158, 50).getAlpha(), 255);

    kestro_gui::ImageButton button (load (buttonOff), load (buttonOn), "Clip", "Clip");
    button.setSize (104, 104);
    const auto off = gui_test::paintToImage (button);
    // The synchronous notification is delivered before the call returns, so the next paint sees
    // its effects.
    button.getButton().setToggleState (true, juce::sendNotificationSync);
    const auto on = gui_test::paintToImage (button);
    EXPECT_EQ (gui_test::maxAlpha (off), 255);
    EXPECT_FALSE (gui_test::imagesEqual (off, on));
}

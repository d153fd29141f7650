/*
 * Checks which filmstrip frame kestro_gui::ImageFader paints for a value, and what it paints when
 * it has no usable strip. Most tests paint the fader off-screen and read the frame index back from
 * a pixel's colour, or compare the whole picture with a separately drawn message. The text box is
 * turned off wherever pixels are examined, so the image area fills the fader. The text box itself
 * is checked through its look and its colours.
 */
#include "GuiTestSupport.h"

#include <kestro_modules/kestro_modules.h>

using gui_test::frameAt;
using gui_test::makeIndexedStrip;
using gui_test::paintToImage;

namespace
{
constexpr int frameW = 8, frameH = 6;

struct FrameCase
{
    double minimum, maximum, value;
    int expectedFrame;
};

// The frame is the proportion of the range times 255, rounded down. For -10 in -20..20 that is
// 0.25 * 255 = 63.75, so frame 63; 19.99 gives 254.94, so frame 254. The last frame needs the
// maximum itself.
const FrameCase frameCases[] {
    { -20.0, 20.0, -20.0, 0 },
    { -20.0, 20.0, -10.0, 63 },
    { -20.0, 20.0, 0.0, 127 },
    { -20.0, 20.0, 10.0, 191 },
    { -20.0, 20.0, 19.99, 254 },
    { -20.0, 20.0, 20.0, 255 },
    { 0.0, 30.0, 15.0, 127 },
    { 0.0, 30.0, 29.99, 254 },
    { 0.0, 30.0, 30.0, 255 },
};

class ImageFaderStyles : public ::testing::TestWithParam<juce::Slider::SliderStyle>
{
};
} // namespace

TEST_P (ImageFaderStyles, ShowsTheFrameForTheValueStretchedOverTheWholeFader)
{
    kestro_gui::ImageFader fader;
    fader.setSliderStyle (GetParam());
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setSize (40, 60);
    fader.setFilmStrip (makeIndexedStrip (frameW, frameH, 256), 256);

    for (const auto& c : frameCases)
    {
        // The range has to be set before the value, because the slider clamps a value to its
        // current range: 30 would become 20 under the range of the earlier cases.
        fader.setRange (c.minimum, c.maximum, 0.0);
        fader.setValue (c.value, juce::dontSendNotification);

        const auto painted = paintToImage (fader);
        SCOPED_TRACE (juce::String (c.minimum) + ".." + juce::String (c.maximum) + " at " + juce::String (c.value));
        EXPECT_EQ (frameAt (painted, 20, 30), c.expectedFrame);
        // The frame covers the fader edge to edge, whatever its aspect ratio.
        EXPECT_EQ (frameAt (painted, 1, 1), c.expectedFrame);
        // Kept to its own 8:6 shape the frame would be only 40 by 30 here, leaving these corners
        // transparent, which frameAt reports as -1.
        EXPECT_EQ (frameAt (painted, 38, 58), c.expectedFrame);
    }
}

INSTANTIATE_TEST_SUITE_P (LinearAndRotary, ImageFaderStyles,
                          ::testing::Values (juce::Slider::LinearVertical, juce::Slider::RotaryHorizontalVerticalDrag,
                                             juce::Slider::RotaryVerticalDrag));

TEST (ImageFader, FramesFollowTheSkewedProportion)
{
    kestro_gui::ImageFader fader;
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setSize (20, 20);
    fader.setFilmStrip (makeIndexedStrip (frameW, frameH, 256), 256);
    fader.setRange (0.0, 1.0, 0.0);
    fader.setSkewFactor (0.5);
    fader.setValue (0.25, juce::dontSendNotification);

    // Proportion (0.25)^0.5 = 0.5 -> frame 127, not the linear frame 63.
    EXPECT_EQ (frameAt (paintToImage (fader), 10, 10), 127);
}

TEST (ImageFader, RemainderRowsOfAStripAreNeverShown)
{
    kestro_gui::ImageFader fader;
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setSize (20, 20);
    fader.setRange (0.0, 1.0, 0.0);
    // 10 frames of 6 rows and 3 stray rows: frames are taken at multiples of 63 / 10 = 6.
    fader.setFilmStrip (makeIndexedStrip (frameW, frameH, 10, 3), 10);

    EXPECT_EQ (fader.getFrameWidth(), frameW);
    EXPECT_EQ (fader.getFrameHeight(), frameH);

    // The maximum picks frame 10 - 1 = 9, which is rows 54 to 59 of the strip, right next to the
    // stray rows 60 to 62.
    fader.setValue (1.0, juce::dontSendNotification);
    const auto painted = paintToImage (fader);
    EXPECT_EQ (frameAt (painted, 10, 10), 9);
    // The bottom painted row is where stray rows would show first. Their red and green add up to
    // 70, not 255, so frameAt would give -1.
    EXPECT_EQ (frameAt (painted, 10, 19), 9);
}

TEST (ImageFader, WithoutAStripShowsTheFailureMessage)
{
    const auto expected = gui_test::renderMessage (120, 40, "No image or num frames.");
    // If no text could be drawn, both pictures would be blank and the comparisons below would pass
    // without proving anything.
    ASSERT_GT (gui_test::maxAlpha (expected), 0);

    auto check = [&] (kestro_gui::ImageFader& fader, const char* what) {
        fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        fader.setSize (120, 40);
        EXPECT_TRUE (gui_test::imagesEqual (paintToImage (fader), expected)) << what;
    };

    kestro_gui::ImageFader fresh;
    check (fresh, "never set");

    kestro_gui::ImageFader nullImage;
    // A valid count does not make up for a null image, and below a valid image does not make up
    // for a count of zero or less.
    nullImage.setFilmStrip (juce::Image(), 256);
    EXPECT_EQ (nullImage.getFrameWidth(), 0);
    EXPECT_EQ (nullImage.getFrameHeight(), 0);
    check (nullImage, "null image");

    kestro_gui::ImageFader noFrames;
    noFrames.setFilmStrip (makeIndexedStrip (frameW, frameH, 4), 0);
    EXPECT_EQ (noFrames.getFrameWidth(), 0);
    EXPECT_EQ (noFrames.getFrameHeight(), 0);
    check (noFrames, "zero frames");

    kestro_gui::ImageFader negativeFrames;
    negativeFrames.setFilmStrip (makeIndexedStrip (frameW, frameH, 4), -3);
    check (negativeFrames, "negative frame count");
}

TEST (ImageFader, LongFailureMessageIsShortenedWithAnEllipsis)
{
    kestro_gui::ImageFader fader;
    fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    fader.setSize (40, 20);
    // The expected picture is drawn with the ellipsis flag on, so equality covers where the text
    // is cut as well as where it sits.
    EXPECT_TRUE (gui_test::imagesEqual (paintToImage (fader), gui_test::renderMessage (40, 20, "No image or num frames.")));
}

TEST (ImageFader, TextBoxDrawsThroughTheFadersOwnLookInHalfTransparentWhitesmoke)
{
    kestro_gui::ImageFader fader;
    fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 16);
    fader.setSize (80, 100);

    EXPECT_NE (dynamic_cast<kestro_gui::CustomDialLabel*> (&fader.getLookAndFeel()), nullptr);

    // The slider offers no access to its text box, so the test looks for a Label among the child
    // components.
    juce::Label* textBox = nullptr;
    for (auto* child : fader.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            textBox = label;

    ASSERT_NE (textBox, nullptr);
    EXPECT_NE (dynamic_cast<kestro_gui::CustomDialLabel*> (&textBox->getLookAndFeel()), nullptr);
    // This is whitesmoke, F5F5F5, with alpha 0x80, which is 128 of 255.
    EXPECT_EQ (textBox->findColour (juce::Label::textColourId).getARGB(), 0x80F5F5F5u);
    EXPECT_EQ (textBox->findColour (juce::Label::outlineColourId).getAlpha(), 0);
}

TEST (ImageFader, SliderTrackAndThumbAreNeverPainted)
{
    // With a fully transparent strip nothing at all may appear: no track, thumb or arc.
    for (auto style : { juce::Slider::LinearVertical, juce::Slider::RotaryHorizontalVerticalDrag })
    {
        kestro_gui::ImageFader fader;
        fader.setSliderStyle (style);
        fader.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        fader.setSize (60, 60);
        fader.setValue (fader.getMaximum() * 0.5, juce::dontSendNotification);
        // The strip is valid and merely transparent, so the failure message stays away and any
        // visible pixel would be the slider's own drawing.
        fader.setFilmStrip (juce::Image (juce::Image::ARGB, frameW, frameH * 4, true), 4);
        EXPECT_EQ (gui_test::maxAlpha (paintToImage (fader)), 0);
    }
}

/*
 * Checks the size, layout and painting of the editor window against fixed numbers. Layout tests
 * resize one shown window and compare the bounds of its children with a table, which the paint
 * tests reuse for the background and the logo. Painting is checked in two ways: by comparing
 * pixels with a reference picture, and by recording the draw calls in a RecordingContext and
 * working out where each image lands. The size tests build editors for given display widths or
 * stored sizes, then follow the size through the constrainer into the processor and through a save
 * and reload.
 */
#include "EditorTestSupport.h"

#include "EmbeddedImages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace editor_test;
using Rect = juce::Rectangle<int>;

namespace
{
// The expected geometry for one window size. The second case is twice the first, yet its whole
// numbers are not simply doubled: a fader top of 174.72 is cut to 174, while 349.44 is cut to 349,
// not 348. New rows must therefore be worked out from the window size, not from another row.
struct LayoutCase
{
    int width, height;
    Rect header, helpLabel;
    Rect faders[2];
    // The fader's value box is as wide as the fader.
    int faderTextBoxWidth;
    Rect dials[4];
    // Four fifths of the dial's width: 88 of 110, and 177 of 221 after rounding 176.8.
    int dialTextBoxWidth;
    Rect buttons[3];
    Rect meter;
    // 1.5 percent of the window width: 15.12 for 1008.
    float helpFontHeight;
    // Kept unrounded, unlike the child bounds: in the first case 5 percent of 1008 is 50.4 and 13
    // percent of 672 is 87.36.
    juce::Rectangle<float> background;
    // In the header's own coordinates. The logo keeps its proportions and is centred vertically:
    // 171 x 472 / 2163 gives a height of 37.3148, and (67 - 37.3148) / 2 gives the top at 14.8426.
    juce::Rectangle<float> logo;
};

// clang-format off
const LayoutCase layoutCases[] = {
    { 1008, 672,
      { 0, 0, 1008, 67 }, { 201, 0, 756, 67 },
      { { 126, 174, 75, 403 }, { 806, 174, 75, 403 } }, 75,
      { { 221, 389, 110, 110 }, { 371, 389, 110, 110 }, { 522, 389, 110, 110 }, { 673, 389, 110, 110 } }, 88,
      { { 403, 557, 65, 65 }, { 468, 557, 65, 65 }, { 534, 557, 65, 65 } },
      { 347, 120, 302, 201 },
      15.12f,
      { 50.4f, 87.36f, 907.2f, 551.04f },
      { 20.0f, 14.8426f, 171.0f, 37.3148f } },
    { 2016, 1344,
      { 0, 0, 2016, 134 }, { 403, 0, 1512, 134 },
      { { 252, 349, 151, 806 }, { 1612, 349, 151, 806 } }, 151,
      { { 443, 779, 221, 221 }, { 744, 779, 221, 221 }, { 1046, 779, 221, 221 }, { 1348, 779, 221, 221 } }, 177,
      { { 806, 1115, 131, 131 }, { 937, 1115, 131, 131 }, { 1068, 1115, 131, 131 } },
      { 695, 241, 604, 403 },
      30.24f,
      { 100.8f, 174.72f, 1814.4f, 1102.08f },
      { 40.0f, 29.6852f, 342.0f, 74.6297f } },
};
// clang-format on

// Where an image lands: its transform applied to its own corners.
juce::Rectangle<float> placedArea (const RecordingContext::ImageDraw& draw)
{
    // transformPoint changes its arguments in place. Two opposite corners are enough only because
    // the images are scaled and moved; a rotated one would need all four.
    auto x0 = 0.0f, y0 = 0.0f;
    auto x1 = (float) draw.imageWidth, y1 = (float) draw.imageHeight;
    draw.transform.transformPoint (x0, y0);
    draw.transform.transformPoint (x1, y1);
    return { x0, y0, x1 - x0, y1 - y0 };
}

void expectNear (juce::Rectangle<float> actual, juce::Rectangle<float> expected, float tolerance)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), tolerance);
    EXPECT_NEAR (actual.getY(), expected.getY(), tolerance);
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), tolerance);
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), tolerance);
}

// Returns the largest difference in red, green or blue over all pixels; alpha is not compared. The
// loops follow the size of a, so b must be just as large. The channel values are promoted to int
// before subtraction, so a negative difference does not wrap round.
int maxChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int worst = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()) });
        }
    }

    return worst;
}

// Both images must have the same size and pixel format, because the row length of the first is
// applied to the second. The caller asserts this beforehand.
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    // Only the bytes that hold pixels are compared. A line may be padded beyond them, and the
    // content of that padding means nothing.
    const auto rowBytes = (size_t) (da.width * da.pixelStride);

    for (int y = 0; y < da.height; ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), rowBytes) != 0)
            return false;

    return true;
}

// Zero for exactly 3:2, in whole numbers so that no float rounding comes in. One pixel of extra
// width adds 2 and one of extra height 3: 655 x 437 gives 1 and 655 x 436 gives 2, so a limit of 2
// accepts both.
int ratioError (juce::Rectangle<int> bounds)
{
    return std::abs (2 * bounds.getWidth() - 3 * bounds.getHeight());
}
} // namespace

TEST (EditorWindow, OpensAsARealDesktopWindowWithEveryControl)
{
    ShownEditor shown;
    auto& editor = *shown.editor;

    ASSERT_TRUE (editor.isOnDesktop());
    // An assertion, not an expectation, because the next lines dereference the peer. The part
    // counts below are asserted for the same reason: the loops index into those lists.
    ASSERT_NE (editor.getPeer(), nullptr);
    EXPECT_TRUE (editor.isShowing());
    EXPECT_EQ (editor.getPeer()->getBounds().getWidth(), 1008);
    EXPECT_EQ (editor.getPeer()->getBounds().getHeight(), 672);

    EditorParts parts (editor);
    ASSERT_NE (parts.header, nullptr);
    ASSERT_NE (parts.meter, nullptr);
    ASSERT_NE (parts.helpLabel, nullptr);
    ASSERT_EQ (parts.faders.size(), 2u);
    ASSERT_EQ (parts.dials.size(), 4u);
    ASSERT_EQ (parts.buttons.size(), 3u);

    // Children in stacking order: the header first, the help line above it.
    EXPECT_EQ (editor.getIndexOfChildComponent (parts.header), 0);
    // The two overlap, as the help line covers the header from x = 201 to 957 at this size. A
    // higher child index means further in front, so this order decides what is drawn on top and
    // which of them the mouse hits.
    EXPECT_GT (editor.getIndexOfChildComponent (parts.helpLabel), editor.getIndexOfChildComponent (parts.meter));

    const char* faderNames[] = { "Input", "Output" };
    const char* dialNames[] = { "Age", "Hiss Volume", "Dust Volume", "Movement" };
    const char* buttonNames[] = { "Track", "Mono", "Clip" };

    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ (parts.faders[i]->getName(), faderNames[i]);

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (parts.dials[i]->getName(), dialNames[i]);
        EXPECT_EQ (parts.dials[i]->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    }

    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (parts.buttons[i]->getLabel().getText(), buttonNames[i]);

    EXPECT_TRUE (parts.helpLabel->getText().isEmpty());
    EXPECT_EQ (parts.helpLabel->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (parts.helpLabel->findColour (juce::Label::textColourId), juce::Colour (0x80F5F5F5));
}

TEST (EditorWindow, ControlsAreBoundToTheirParameters)
{
    ShownEditor shown;
    auto& processor = shown.processor;
    EditorParts parts (*shown.editor);

    // Host changes reach the widgets, and widget changes reach the parameters.
    processor.treeState.getParameter (KestroParameters::driveID)->setValueNotifyingHost (1.0f);
    // Switched on and then off again, so at least one real change takes place whatever the default
    // is, and the button has to follow the last one.
    processor.treeState.getParameter (KestroParameters::safeClipID)->setValueNotifyingHost (1.0f);
    processor.treeState.getParameter (KestroParameters::safeClipID)->setValueNotifyingHost (0.0f);
    processor.treeState.getParameter (KestroParameters::stereoModeID)->setValueNotifyingHost (1.0f);

    // setValueNotifyingHost takes a normalised value, so 1.0 is the top of the parameter's range
    // and the dial must stand at its maximum. The widgets are read at once, without running the
    // message loop.
    EXPECT_DOUBLE_EQ (parts.dials[0]->getValue(), parts.dials[0]->getMaximum());
    EXPECT_TRUE (parts.buttons[1]->getButton().getToggleState());
    EXPECT_FALSE (parts.buttons[2]->getButton().getToggleState());

    // The synchronous notification lets the parameter change before the next line reads it. The
    // raw value is in the parameter's own units, so it is -7 and not a normalised number.
    parts.faders[1]->setValue (-7.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor.treeState.getRawParameterValue (KestroParameters::outputID)->load(), -7.0f);

    // Flips whatever state the button has and compares both sides afterwards, so no default is
    // assumed.
    parts.buttons[0]->getButton().setToggleState (! parts.buttons[0]->getButton().getToggleState(), juce::sendNotificationSync);
    EXPECT_EQ (processor.treeState.getRawParameterValue (KestroParameters::sourceModeID)->load() != 0.0f,
               parts.buttons[0]->getButton().getToggleState());
}

TEST (EditorLayout, ChildrenArePlacedInProportionToTheWindow)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    EditorParts parts (editor);

    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor.setSize (c.width, c.height);
        // The table holds only for exactly this size, so a window that came out different ends the
        // test here instead of failing on every child.
        ASSERT_EQ (editor.getWidth(), c.width);
        ASSERT_EQ (editor.getHeight(), c.height);

        EXPECT_EQ (parts.header->getBounds(), c.header);
        EXPECT_EQ (parts.helpLabel->getBounds(), c.helpLabel);
        EXPECT_FLOAT_EQ (parts.helpLabel->getFont().getHeight(), c.helpFontHeight);
        EXPECT_TRUE (parts.helpLabel->getFont().isBold());
        EXPECT_EQ (parts.helpLabel->getFont().getTypefaceName(), "Helvetica");

        for (size_t i = 0; i < 2; ++i)
        {
            auto& fader = *parts.faders[i];
            EXPECT_EQ (fader.getBounds(), c.faders[i]) << "fader " << i;
            EXPECT_EQ (fader.getTextBoxPosition(), juce::Slider::TextBoxBelow);
            EXPECT_TRUE (fader.isTextBoxEditable());
            EXPECT_EQ (fader.getTextBoxWidth(), c.faderTextBoxWidth);
            EXPECT_EQ (fader.getTextBoxHeight(), 16);
            ASSERT_NE (EditorParts::textBoxOf (fader), nullptr);
            // The box is placed in the slider's own coordinates, at its bottom edge: a fader 403
            // pixels high has it at y = 387.
            EXPECT_EQ (EditorParts::textBoxOf (fader)->getBounds(),
                       Rect (0, c.faders[i].getHeight() - 16, c.faderTextBoxWidth, 16));
        }

        for (size_t i = 0; i < 4; ++i)
        {
            auto& dial = *parts.dials[i];
            EXPECT_EQ (dial.getBounds(), c.dials[i]) << "dial " << i;
            EXPECT_EQ (dial.getTextBoxPosition(), juce::Slider::TextBoxBelow);
            EXPECT_TRUE (dial.isTextBoxEditable());
            EXPECT_EQ (dial.getTextBoxWidth(), c.dialTextBoxWidth);
            EXPECT_EQ (dial.getTextBoxHeight(), 16);
        }

        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (parts.buttons[i]->getBounds(), c.buttons[i]) << "button " << i;

        EXPECT_EQ (parts.meter->getBounds(), c.meter);

        // Every layout pass stores the size in the processor.
        EXPECT_EQ (shown.processor.windowWidth.load(), (float) c.width);
        EXPECT_EQ (shown.processor.windowHeight.load(), (float) c.height);
        // The processor's members hold floats but the tree must hold a whole number, so the type
        // is checked before the cast, which would hide a difference.
        const auto storedWidth = shown.processor.variableTree.getProperty ("width");
        EXPECT_TRUE (storedWidth.isInt());
        EXPECT_EQ ((int) storedWidth, c.width);
        EXPECT_EQ ((int) shown.processor.variableTree.getProperty ("height"), c.height);
    }
}

TEST (EditorLayout, HelpFontStopsShrinkingAtTenPixels)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    EditorParts parts (editor);

    // The height is 1.5 percent of the width but at least 10: 660 would give 9.9 and is raised to
    // 10, while 668 gives 10.02 and is left as it is.
    const struct
    {
        int width;
        float fontHeight;
    } cases[] = { { 660, 10.0f }, { 666, 10.0f }, { 668, 10.02f }, { 1200, 18.0f } };

    for (const auto& c : cases)
    {
        // The integer division drops the fraction, so 668 becomes 668 x 445. The font must follow
        // the width: the same share taken from that height would give about 10.01 instead of
        // 10.02.
        editor.setSize (c.width, c.width * 2 / 3);
        ASSERT_EQ (editor.getWidth(), c.width);
        EXPECT_FLOAT_EQ (parts.helpLabel->getFont().getHeight(), c.fontHeight) << c.width;
    }
}

TEST (EditorPaint, BackgroundAndHeaderArtLandWhereTheyBelong)
{
    ShownEditor shown;
    auto& editor = *shown.editor;
    EditorParts parts (editor);
    const auto panel = tarnix::images::load (tarnix::images::panelBackground);
    ASSERT_EQ (panel.getBounds(), Rect (0, 0, 2000, 1200));

    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor.setSize (c.width, c.height);

        // The window as it should look: black, and the panel stretched into its band.
        juce::Image expected (juce::Image::RGB, c.width, c.height, true);
        {
            juce::Graphics g (expected);
            g.fillAll (juce::Colours::black);
            // Drawn straight from the full-size panel, independently of the editor's own way of
            // stretching and keeping it.
            g.drawImage (panel, c.background, juce::RectanglePlacement::stretchToFit);
        }

        // Painted twice: the second paint reuses what the first one stretched.
        for (int pass = 0; pass < 2; ++pass)
        {
            juce::Image painted (juce::Image::RGB, c.width, c.height, true);
            {
                juce::Graphics g (painted);
                editor.paint (g);
            }

            // A difference of two levels per channel is allowed for rounding in the scaling.
            EXPECT_LE (maxChannelDifference (painted, expected), 2) << "pass " << pass;
        }

        // On a scaled display the panel is drawn at the device resolution.
        {
            juce::Image canvas (juce::Image::ARGB, c.width * 2, c.height * 2, true);
            RecordingContext context (canvas);
            juce::Graphics g (context);
            // Stands in for a display with two device pixels per logical pixel; the canvas is
            // twice as large to match.
            g.addTransform (juce::AffineTransform::scale (2.0f));
            editor.paint (g);

            ASSERT_EQ (context.images.size(), 1u);
            // The full 2000-pixel original has to reach the context. A copy already shrunk to 907
            // pixels for the first case would look blurred when enlarged again.
            EXPECT_EQ (context.images[0].imageWidth, 2000);
            EXPECT_EQ (context.images[0].colour.getAlpha(), 0xFF);
            // The recorded transform is the one given with the image, without the context's scale
            // of 2, so the expected area stays in logical pixels.
            expectNear (placedArea (context.images[0]), c.background, 0.01f);
        }

        {
            juce::Image canvas (juce::Image::ARGB, c.width, c.height, true);
            RecordingContext context (canvas);
            juce::Graphics g (context);
            // paint() is called directly, so no parent shifts the origin. The header sits at 0, 0
            // in the window, which makes its coordinates and the window's the same.
            parts.header->paint (g);

            ASSERT_EQ (context.images.size(), 1u);
            const auto& logo = context.images[0];
            EXPECT_EQ (logo.imageWidth, 2163);
            EXPECT_EQ (logo.imageHeight, 472);
            // The opacity travels in the alpha of the colour: 0xB2 is 178 of 255, about 70
            // percent.
            EXPECT_EQ (logo.colour, juce::Colour (0xB2FFFFFF));
            expectNear (placedArea (logo), c.logo, 0.01f);
            // The logo must end before the help line begins: 20 + 171 = 191 against 201 in the
            // first case.
            EXPECT_LT (placedArea (logo).getRight(), (float) parts.helpLabel->getX());

            // The divider: thickness 2, centred on the bottom edge.
            ASSERT_EQ (context.paths.size(), 1u);
            EXPECT_EQ (context.paths[0].colour, juce::Colour (0x404D4D59));
            // With a header 67 pixels high the line runs from y = 66 to 68, so its lower half lies
            // beyond the header's own bounds.
            expectNear (context.paths[0].bounds,
                        { 0.0f, (float) c.header.getHeight() - 1.0f, (float) c.width, 2.0f }, 0.01f);
        }
    }
}

TEST (EditorPaint, ImagesDecodeToTheSamePixelsAsJuceLoader)
{
    // Nothing else holds the images now, so the editor decodes them all afresh.
    juce::ImageCache::releaseUnusedImages();

    KestrotarnixAudioProcessor processor;
    // Has to be built before the loop and live through it, as its images are the ones looked up in
    // the cache. On a miss, getFromMemory would decode the data with JUCE's loader, and the
    // comparison would be of that loader with itself.
    KestrotarnixAudioProcessorEditor editor (processor, 1920.0f);

    for (const auto* image : tarnix::images::all)
    {
        const auto r = tarnix::images::resourceOf (*image);
        const auto* name = image->fileName;
        const auto cached = juce::ImageCache::getFromMemory (r.data, r.size);
        const auto reference = juce::ImageFileFormat::loadFrom (r.data, (size_t) r.size);
        ASSERT_TRUE (reference.isValid()) << name;
        // Format and bounds come first because samePixels reads both images with the layout of
        // one.
        ASSERT_EQ (cached.getFormat(), reference.getFormat()) << name;
        ASSERT_EQ (cached.getBounds(), reference.getBounds()) << name;
        // JUCE's loader notes on the image whether the source had alpha, and the cached image must
        // carry the same note. If the property is absent on both sides, the two void defaults
        // compare equal.
        EXPECT_EQ (cached.getProperties()->getWithDefault ("originalImageHadAlpha", {}),
                   reference.getProperties()->getWithDefault ("originalImageHadAlpha", {}))
            << name;
        EXPECT_TRUE (samePixels (cached, reference)) << name;
    }
}

TEST (EditorSize, DefaultSizeLimitsAndRatioFollowTheDisplay)
{
    const struct
    {
        // The wider the display, the smaller the share the window takes: 67.5 percent of 1024,
        // 52.5 of 1920, 45 of 2560 and 37.5 of 3840.
        float displayWidth;
        // The limits are 0.65 and 2 times the default size before it is rounded. For 1024 the
        // height of 460.8 gives 299.52, cut to 299, and 921.6, cut to 921; starting from the
        // opened height of 461 would give 922.
        Rect defaultSize, minimum, maximum;
    } cases[] = {
        // 691.2 x 460.8 opens at 691 x 460, which the constrainer brings to 3:2 by rounding 691 / 1.5 up.
        { 1024.0f, { 0, 0, 691, 461 }, { 0, 0, 449, 299 }, { 0, 0, 1382, 921 } },
        { 1920.0f, { 0, 0, 1008, 672 }, { 0, 0, 655, 436 }, { 0, 0, 2016, 1344 } },
        { 2560.0f, { 0, 0, 1152, 768 }, { 0, 0, 748, 499 }, { 0, 0, 2304, 1536 } },
        { 3840.0f, { 0, 0, 1440, 960 }, { 0, 0, 936, 624 }, { 0, 0, 2880, 1920 } },
        // No usable width: as on a 1920-pixel display.
        { 0.0f, { 0, 0, 1008, 672 }, { 0, 0, 655, 436 }, { 0, 0, 2016, 1344 } },
        { -1920.0f, { 0, 0, 1008, 672 }, { 0, 0, 655, 436 }, { 0, 0, 2016, 1344 } },
        { std::numeric_limits<float>::quiet_NaN(), { 0, 0, 1008, 672 }, { 0, 0, 655, 436 }, { 0, 0, 2016, 1344 } },
        { std::numeric_limits<float>::infinity(), { 0, 0, 1008, 672 }, { 0, 0, 655, 436 }, { 0, 0, 2016, 1344 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.displayWidth);
        // A fresh processor for each case: one that had already held an editor would have a stored
        // size, and that would be restored instead of the default.
        KestrotarnixAudioProcessor processor;
        KestrotarnixAudioProcessorEditor editor (processor, c.displayWidth);

        EXPECT_EQ (editor.getWidth(), c.defaultSize.getWidth());
        EXPECT_EQ (editor.getHeight(), c.defaultSize.getHeight());

        auto* constrainer = editor.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), c.minimum.getWidth());
        EXPECT_EQ (constrainer->getMinimumHeight(), c.minimum.getHeight());
        EXPECT_EQ (constrainer->getMaximumWidth(), c.maximum.getWidth());
        EXPECT_EQ (constrainer->getMaximumHeight(), c.maximum.getHeight());
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1.5);
        EXPECT_TRUE (editor.isResizable());

        // The corner resizer sits in the bottom right corner.
        juce::ResizableCornerComponent* corner = nullptr;

        for (auto* child : editor.getChildren())
            if (auto* r = dynamic_cast<juce::ResizableCornerComponent*> (child))
                corner = r;

        ASSERT_NE (corner, nullptr);
        EXPECT_EQ (corner->getRight(), editor.getWidth());
        EXPECT_EQ (corner->getBottom(), editor.getHeight());

        // Opening without touching anything already stores the size.
        EXPECT_EQ ((int) processor.variableTree.getProperty ("width"), c.defaultSize.getWidth());
        EXPECT_EQ ((int) processor.variableTree.getProperty ("height"), c.defaultSize.getHeight());
    }
}

TEST (EditorSize, TheNormalConstructorSizesFromThePrimaryDisplay)
{
    KestrotarnixAudioProcessor processor;
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);

    KestrotarnixAudioProcessorEditor fromDisplay (processor);
    // A second processor is needed because the first editor has stored its size in its own.
    // Sharing it would restore that size and the comparison would always succeed.
    KestrotarnixAudioProcessor other;
    KestrotarnixAudioProcessorEditor injected (other, (float) display->userArea.getWidth());

    EXPECT_EQ (fromDisplay.getBounds(), injected.getBounds());
    EXPECT_EQ (KestrotarnixAudioProcessorEditor::getPrimaryDisplayWidth(), (float) display->userArea.getWidth());
}

TEST (EditorSize, ResizingKeepsThreeToTwoWithinTheLimits)
{
    ShownEditor shown;
    auto& editor = *shown.editor;

    const Rect requests[] = {
        { 0, 0, 1200, 800 },
        { 0, 0, 1500, 700 },
        { 0, 0, 700, 1500 },
        { 0, 0, 100, 100 },
        { 0, 0, 5000, 3000 },
        { 0, 0, 3000, 5000 },
        { 0, 0, 655, 436 },
        { 0, 0, 2016, 1344 },
    };

    for (const auto& request : requests)
    {
        SCOPED_TRACE (request.toString());
        // Keeps the window where it is, so that only the size is requested.
        editor.setBoundsConstrained (request.withPosition (editor.getPosition()));

        EXPECT_GE (editor.getWidth(), 655);
        EXPECT_LE (editor.getWidth(), 2016);
        EXPECT_GE (editor.getHeight(), 436);
        EXPECT_LE (editor.getHeight(), 1344);
        EXPECT_LE (ratioError (editor.getBounds()), 2); // 3:2 up to rounding of one pixel
        EXPECT_EQ (shown.processor.windowWidth.load(), (float) editor.getWidth());
        EXPECT_EQ (shown.processor.windowHeight.load(), (float) editor.getHeight());
    }

    editor.setBoundsConstrained ({ 40, 40, 1200, 800 });
    // Only the size is compared; a request already at 3:2 and within the limits must pass
    // unchanged.
    EXPECT_EQ (editor.getBounds().withZeroOrigin(), Rect (0, 0, 1200, 800));
}

TEST (EditorSize, StoredSizeIsRestoredAndCorrected)
{
    const struct
    {
        // Fractions are dropped, so 1500.9 x 1000.9 opens at 1500 x 1000. Sizes below the limits
        // end at the smallest width, 655, whose height of 436.67 is rounded to 437.
        float storedWidth, storedHeight;
        int expectedWidth, expectedHeight; // -1: any size within the limits at 3:2
    } cases[] = {
        { 0.0f, 0.0f, 1008, 672 },
        { 0.0f, 900.0f, 1008, 672 }, // no stored width: the defaults for both
        { 1200.0f, 800.0f, 1200, 800 },
        { 1500.9f, 1000.9f, 1500, 1000 },
        { 2016.9f, 1344.0f, 2016, 1344 },
        { 655.0f, 436.0f, 655, 437 }, // the constrainer rounds 655 / 1.5 up
        { 1210.0f, 800.0f, -1, -1 },
        // Outside the limits: corrected into them, even where no int could
        // hold the stored number.
        { 9000.0f, 6000.0f, 2016, 1344 },
        { 2017.0f, 1344.0f, 2016, 1344 },
        { 1.0e30f, 1.0e30f, 2016, 1344 },
        { 3.0e9f, 2.0e9f, 2016, 1344 },
        { -1200.0f, -800.0f, 655, 437 },
        { -3.0e9f, -2.0e9f, 655, 437 },
        { 1008.0f, 0.0f, -1, -1 },
        { 100.0f, 900.0f, -1, -1 },
        // No number at all, from a damaged project: as if none was stored.
        { std::numeric_limits<float>::quiet_NaN(), 800.0f, 1008, 672 },
        { 1200.0f, std::numeric_limits<float>::quiet_NaN(), 1008, 672 },
        { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 1008, 672 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedWidth) + " x " + juce::String (c.storedHeight));
        KestrotarnixAudioProcessor processor;
        // Both must be set before the editor is built, since its constructor picks the opening
        // size.
        processor.windowWidth = c.storedWidth;
        processor.windowHeight = c.storedHeight;
        KestrotarnixAudioProcessorEditor editor (processor, 1920.0f);

        // Where both sides cannot be kept, as with 1210 x 800, which is not 3:2, the test leaves
        // open which one gives way and checks only the limits and the ratio below.
        if (c.expectedWidth > 0)
        {
            EXPECT_EQ (editor.getWidth(), c.expectedWidth);
            EXPECT_EQ (editor.getHeight(), c.expectedHeight);
        }

        EXPECT_GE (editor.getWidth(), 655);
        EXPECT_LE (editor.getWidth(), 2016);
        EXPECT_GE (editor.getHeight(), 436);
        EXPECT_LE (editor.getHeight(), 1344);
        EXPECT_LE (ratioError (editor.getBounds()), 2);

        // The corrected size is what the processor keeps.
        EXPECT_EQ (processor.windowWidth.load(), (float) editor.getWidth());
        EXPECT_EQ (processor.windowHeight.load(), (float) editor.getHeight());
    }
}

TEST (EditorSize, SizeSurvivesSavingAndReloadingTheProject)
{
    // Declared outside the block so that the saved bytes are all that remains once the first
    // processor and its window are gone.
    juce::MemoryBlock state;

    {
        ShownEditor shown;
        shown.editor->setBoundsConstrained ({ 40, 40, 1350, 900 });
        ASSERT_EQ (shown.editor->getWidth(), 1350);
        shown.editor.reset(); // the window closes before the project is saved
        shown.processor.getStateInformation (state);
    }

    KestrotarnixAudioProcessor reloaded;
    reloaded.setStateInformation (state.getData(), (int) state.getSize());
    // The size must be back as soon as the state is loaded, before any editor exists to write it.
    EXPECT_EQ (reloaded.windowWidth.load(), 1350.0f);
    EXPECT_EQ (reloaded.windowHeight.load(), 900.0f);

    // The caller owns the returned editor. It is declared after its processor and so is destroyed
    // first, as JUCE requires.
    std::unique_ptr<juce::AudioProcessorEditor> editor (reloaded.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1350);
    EXPECT_EQ (editor->getHeight(), 900);

    // A size changed while the window is open reaches the next save as well.
    editor->setBoundsConstrained ({ 0, 0, 1500, 1000 });
    juce::MemoryBlock second;
    // Saved with the editor still open, so the size must have been stored by the resize and not
    // only on closing.
    reloaded.getStateInformation (second);

    // Another new processor, so the size can only have come from the second save.
    KestrotarnixAudioProcessor again;
    again.setStateInformation (second.getData(), (int) second.getSize());
    EXPECT_EQ (again.windowWidth.load(), 1500.0f);
    EXPECT_EQ (again.windowHeight.load(), 1000.0f);
}

// Not a check: renders the widgets side by side into a PNG for a person to look at.
// Run with: tarnix_gui_tests --gtest_also_run_disabled_tests --gtest_filter='*WidgetSheet*'
// (TARNIX_WIDGET_SHEET names the output file; default tarnix_widget_sheet.png in the temp folder).

#include "GuiTestSupport.h"

#include "EmbeddedImages.h"
#include <kestro_modules/kestro_modules.h>

namespace
{
// Stacks the frames top to bottom in one transparent image, w wide and h * frames tall, and calls
// drawFrame once for each, in frame-local coordinates. Needs at least two frames, since the
// position is divided by frames - 1.
juce::Image drawStrip (int w, int h, int frames, std::function<void (juce::Graphics&, float)> drawFrame)
{
    juce::Image strip (juce::Image::ARGB, w, h * frames, true);
    juce::Graphics g (strip);

    for (int k = 0; k < frames; ++k)
    {
        // Restores clip and origin after each frame. Without it the clip regions would intersect
        // to nothing and the origins, which are relative, would add up.
        juce::Graphics::ScopedSaveState state (g);
        // The clip is set before the origin moves, so it is in strip coordinates; it keeps a
        // frame's drawing out of its neighbours.
        g.reduceClipRegion (0, k * h, w, h);
        g.setOrigin (0, k * h);
        // The position runs from 0 to 1 with both ends included: five frames get 0, 0.25, 0.5,
        // 0.75 and 1.
        drawFrame (g, (float) k / (float) (frames - 1));
    }

    return strip;
}

// Simple stand-in art, so frame choice and stretching can be judged by eye even
// while the embedded images are placeholders.
juce::Image sketchDialStrip()
{
    return drawStrip (90, 90, tarnix::images::dialStrip.numFrames, [] (juce::Graphics& g, float t) {
        g.setColour (juce::Colour (0xff202020));
        g.fillEllipse (10.0f, 8.0f, 70.0f, 70.0f);
        // The pointer sweeps 270 degrees clockwise from lower left to lower right; t = 0.5 gives 0
        // degrees, straight up.
        const auto angle = juce::degreesToRadians (-135.0f + 270.0f * t);
        const juce::Point<float> centre { 45.0f, 43.0f };
        g.setColour (juce::Colour (0xfffdc874));
        // Y grows downwards, hence the minus before the cosine. At 0 degrees the line runs from
        // (45, 43) to (45, 10), two pixels inside the disc's edge.
        g.drawLine ({ centre, centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * 33.0f }, 4.0f);
    });
}

juce::Image sketchFaderStrip()
{
    return drawStrip (52, 222, tarnix::images::faderStrip.numFrames, [] (juce::Graphics& g, float t) {
        g.setColour (juce::Colour (0xff111111));
        g.fillRoundedRectangle (4.0f, 4.0f, 44.0f, 214.0f, 6.0f);
        g.setColour (juce::Colours::black);
        g.fillRect (24, 18, 4, 170);
        // The cap's centre travels from y = 188 at t = 0, the foot of the slot, up to y = 19 at t
        // = 1, so higher frames show a higher cap.
        const auto capY = 188.0f - 169.0f * t;
        g.setColour (juce::Colour (0xff5a7890));
        g.fillRect (12.0f, capY - 10.0f, 28.0f, 20.0f);
        g.setColour (juce::Colour (0xfffdc874));
        g.fillRect (12.0f, capY - 1.0f, 28.0f, 2.0f);
    });
}

juce::Image sketchNeedleStrip()
{
    return drawStrip (160, 111, tarnix::images::meterNeedleStrip.numFrames, [] (juce::Graphics& g, float t) {
        juce::Path bezel;
        bezel.addRoundedRectangle (16.0f, 7.0f, 126.0f, 80.0f, 6.0f);
        // Even-odd filling turns the inner rectangle into a transparent window, through which the
        // meter's face and scale show.
        bezel.setUsingNonZeroWinding (false);
        bezel.addRectangle (26.0f, 16.0f, 106.0f, 50.0f);
        g.setColour (juce::Colour (0xff676b6e));
        g.fillPath (bezel);
        // Swings 45 degrees to either side of upright. At t = 0.5 the tip is at (79, 20), still
        // inside the window, which spans y = 16 to 66.
        const auto angle = juce::degreesToRadians (-45.0f + 90.0f * t);
        const juce::Point<float> pivot { 79.0f, 65.0f };
        g.setColour (juce::Colour (0xff8b0000));
        g.drawLine ({ pivot, pivot + juce::Point<float> (std::sin (angle), -std::cos (angle)) * 45.0f }, 1.5f);
    });
}

juce::Image sketchFace()
{
    // The image is neither cleared nor transparent, which is fine because the gradient fill covers
    // every pixel.
    juce::Image face (juce::Image::RGB, 212, 98, false);
    juce::Graphics g (face);
    // A radial gradient centred at (106, 10). Both lower corners lie at the same distance from it,
    // about 138 pixels, so both get the full end colour.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff963e84), 106.0f, 10.0f, juce::Colour (0xff04123a), 0.0f, 98.0f, true));
    g.fillAll();
    return face;
}

juce::Image sketchScale()
{
    juce::Image scale (juce::Image::ARGB, 90, 32, true);
    juce::Graphics g (scale);
    g.setColour (juce::Colours::black);
    // Eleven ticks, 8 pixels apart, from x = 5 to x = 85.
    for (int i = 0; i <= 10; ++i)
        g.drawVerticalLine (5 + i * 8, 14.0f, 24.0f);
    g.setColour (juce::Colour (0xff61070a));
    // The bar starts at the eighth tick (5 + 7 * 8 = 61) and runs up to the last one at 85, drawn
    // over the tops of the ticks.
    g.fillRect (61, 14, 24, 4);
    return scale;
}

// Builds one of each widget state in its constructor and places them in resized() by their index
// in the arrays, so the order of adding and the layout must change together.
struct Sheet : public juce::Component
{
    Sheet (bool useEmbeddedArt)
    {
        namespace images = tarnix::images;

        // Both kinds of art use the frame counts of the embedded images, so the setFilmStrip calls
        // below fit either.
        const auto faderStrip = useEmbeddedArt ? images::load (images::faderStrip) : sketchFaderStrip();
        const auto dialStrip = useEmbeddedArt ? images::load (images::dialStrip) : sketchDialStrip();
        const auto offImage = useEmbeddedArt ? images::load (images::buttonOff)
                                             : gui_test::makeSolidImage (104, 104, juce::Colour (0xff313131));
        const auto onImage = useEmbeddedArt ? images::load (images::buttonOn)
                                            : gui_test::makeSolidImage (104, 104, juce::Colour (0xfffdc874));

        const char* faderNames[] { "Input", "Output" };
        for (int i = 0; i < 2; ++i)
        {
            // The array owns the widget; addAndMakeVisible only makes it a child.
            auto* f = faders.add (new kestro_gui::ImageFader());
            f->setName (faderNames[i]);
            f->setSliderStyle (juce::Slider::LinearVertical);
            f->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 52, 16);
            f->setRange (-20.0, 20.0, 0.01);
            // Input rests at the bottom of its range, Output three quarters of the way up: (10 +
            // 20) / 40.
            f->setValue (i == 0 ? -20.0 : 10.0);
            f->setFilmStrip (faderStrip, images::faderStrip.numFrames);
            addAndMakeVisible (f);
        }

        const char* dialNames[] { "Age", "Hiss Volume", "Dust Volume", "Movement" };
        for (int i = 0; i < 4; ++i)
        {
            auto* d = faders.add (new kestro_gui::ImageFader());
            d->setName (dialNames[i]);
            d->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            d->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 16);
            d->setRange (0.0, 30.0, 0.01);
            // The dials show 0, 10, 20 and 30, so both ends of the range and two points between
            // are visible at once.
            d->setValue (10.0 * i);
            d->setFilmStrip (dialStrip, images::dialStrip.numFrames);
            addAndMakeVisible (d);
        }

        // Never gets a film strip, to show what the fader draws without one.
        auto* broken = faders.add (new kestro_gui::ImageFader());
        broken->setName ("No strip");
        broken->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 16);
        addAndMakeVisible (broken);

        const char* buttonNames[] { "Track", "Mono", "Clip" };
        for (int i = 0; i < 3; ++i)
        {
            auto* b = buttons.add (new kestro_gui::ImageButton (offImage, onImage, buttonNames[i], buttonNames[i]));
            // Only the middle button is on, which puts both images side by side.
            b->getButton().setToggleState (i == 1, juce::sendNotificationSync);
            addAndMakeVisible (b);
        }

        if (useEmbeddedArt)
            meter.setImages (images::load (images::meterNeedleStrip), images::meterNeedleStrip.numFrames,
                             images::load (images::meterScale), images::load (images::meterFace));
        else
            meter.setImages (sketchNeedleStrip(), images::meterNeedleStrip.numFrames, sketchScale(), sketchFace());

        meter.getMeterSlider().setValue (-3.0);
        addAndMakeVisible (meter);
        // Gets no images, so it shows the meter's failure message.
        addAndMakeVisible (brokenMeter);

        // Must stay last: it calls resized(), which indexes seven faders and three buttons that
        // have to exist by then.
        setSize (760, 330);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff363736)); }

    void resized() override
    {
        faders[0]->setBounds (10, 10, 52, 238);
        faders[1]->setBounds (70, 10, 52, 238);
        // Two columns 100 pixels apart and two rows 115 apart: i = 3 lands at (235, 125). The
        // dials follow the two faders in the array, hence 2 + i.
        for (int i = 0; i < 4; ++i)
            faders[2 + i]->setBounds (135 + (i % 2) * 100, 10 + (i / 2) * 115, 90, 106);
        faders[6]->setBounds (340, 10, 90, 106);
        for (int i = 0; i < 3; ++i)
            buttons[i]->setBounds (135 + i * 75, 250, 65, 65);
        meter.setBounds (440, 10, 317, 222);
        brokenMeter.setBounds (440, 250, 200, 60);
    }

    juce::OwnedArray<kestro_gui::ImageFader> faders;
    juce::OwnedArray<kestro_gui::ImageButton> buttons;
    kestro_gui::VUMeter meter, brokenMeter;
};

void writeSheet (bool useEmbeddedArt, const juce::String& defaultName)
{
    Sheet sheet (useEmbeddedArt);
    // Index 3 is the second dial, after the two faders. The point is lifted 20 pixels above the
    // centre to stay clear of the text box at the bottom.
    gui_test::DesktopMouse mouse (sheet, sheet.getWidth(), sheet.getHeight());
    // Hover the Hiss Volume dial so its text box shows the value.
    mouse.moveTo (sheet.faders[3]->getBounds().getCentre().translated (0, -20));

    const auto image = gui_test::paintToImage (sheet);
    auto path = juce::SystemStats::getEnvironmentVariable ("TARNIX_WIDGET_SHEET", {});
    // The given extension is replaced and the suffix added, so one variable serves both tests
    // without them overwriting each other: sheet.png yields sheet.png and sheet_embedded.png.
    const auto file = path.isNotEmpty() ? juce::File (path).getSiblingFile (juce::File (path).getFileNameWithoutExtension()
                                                                            + (useEmbeddedArt ? "_embedded.png" : ".png"))
                                        : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (defaultName);
    // FileOutputStream appends to an existing file, so an old sheet has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, out);
    std::cout << "wrote " << file.getFullPathName() << std::endl;
}
} // namespace

// The DISABLED_ prefix keeps both sheets out of normal test runs.
TEST (WidgetSheet, DISABLED_WriteSketchArtSheet)
{
    writeSheet (false, "tarnix_widget_sheet.png");
}

TEST (WidgetSheet, DISABLED_WriteEmbeddedArtSheet)
{
    writeSheet (true, "tarnix_widget_sheet_embedded.png");
}

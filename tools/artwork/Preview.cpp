/*
 * Composes the generated artwork into three pictures: a sheet of samples, a mock-up of the editor
 * and a single meter. Each render first builds an Images, which generates the whole catalogue in
 * memory and hands the pictures out by file name. Strips are vertical stacks of equal frames, from
 * which frameOf or a source rectangle picks one. All three renders draw the meter through
 * paintMeter, so its layers are placed by the same rules. The contact sheet goes through Sheet, a
 * cursor that fills rows from left to right until finish crops the result.
 */
#include "Preview.h"

#include "ArtKit.h"
#include "Artwork.h"
#include "MeterGeometry.h"
#include "ParameterTable.h"

#include <cmath>
#include <map>

namespace art
{
namespace
{
// Constructing this runs every generator in the catalogue, so a render builds it once and draws
// the same picture from it as often as needed.
struct Images
{
    std::map<juce::String, juce::Image> byName;

    Images()
    {
        for (auto& entry : catalogue())
            byName[entry.fileName] = entry.make();
    }

    // at() throws std::out_of_range for a name the catalogue lacks, so a mistyped file name stops
    // the render instead of drawing nothing.
    const juce::Image& operator[] (const char* name) const { return byName.at (name); }
};

// The strip's height should be an exact multiple of numFrames, and frame must lie in 0 to
// numFrames - 1. The clipped image refers to the strip's pixels rather than copying them.
juce::Image frameOf (const juce::Image& strip, int numFrames, int frame)
{
    const int h = strip.getHeight() / numFrames;
    return strip.getClippedImage ({ 0, frame * h, strip.getWidth(), h });
}

// Needle frame the meter shows for a reading, as the meter's slider maps it.
int meterFrameFor (float dB)
{
    // Rounds to a tenth of a decibel and holds the result to -20 to +3: -4.96 dB gives 150.4,
    // rounded to 150, which is -5.0 dB. The clamp also keeps the base of the power below from
    // going negative, where a fractional exponent would give NaN.
    const float snapped = (float) juce::jlimit (-20.0, 3.0, std::round ((dB + 20.0) * 10.0) / 10.0 - 20.0);
    // The exponent gives the top of the range more of the strip: -10 dB lands at (10/23)^1.85,
    // about 0.21 of the way, and 0 dB at about 0.77. The cast below rounds down, so the last frame
    // comes only at +3 dB.
    const float proportion = std::pow ((snapped + 20.0f) / 23.0f, 1.85f);
    return (int) ((float) (meter::numFrames - 1) * proportion);
}

// The meter's painting: face, scale, then the needle frame shifted 10 pixels down.
void paintMeter (juce::Graphics& g, const Images& im, juce::Rectangle<int> area, float dB)
{
    // The clip has to be set while area is still in the caller's coordinates, as the origin moves
    // to its corner right after. The saved state undoes both on return.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    g.setOrigin (area.getPosition());
    const double w = area.getWidth();
    const double h = area.getHeight();

    // In a 302 x 201 area the face comes out about 205 x 137 at (48.3, 28.7), and the scale below
    // about 181 x 72 at (60.4, 50.2).
    const auto fw = (float) (0.68 * w);
    const auto fh = (float) (0.68 * h);
    g.drawImage (im["meter_face.png"], { ((float) w - fw) * 0.5f, (float) (0.093 * h + 10.0), fw, fh },
                 juce::RectanglePlacement::stretchToFit);

    const auto sw = (float) (0.6 * w);
    const auto sh = (float) (0.36 * h);
    g.drawImage (im["meter_scale.png"], { ((float) w - sw) * 0.5f, (float) (0.2 * h + 10.0), sw, sh },
                 juce::RectanglePlacement::stretchToFit);

    const auto& strip = im["meter_needle_strip.png"];
    const int frameH = strip.getHeight() / meter::numFrames;
    // The frame is stretched to the full area but starts 10 pixels down, so its bottom 10 rows
    // fall outside the clip.
    g.drawImage (strip, 0, 10, (int) w, (int) h, 0, meterFrameFor (dB) * frameH, strip.getWidth(), frameH);
}

void drawCheckerboard (juce::Graphics& g, juce::Rectangle<int> area)
{
    g.setColour (juce::Colour (0xff2a2a2e));
    g.fillRect (area);
    g.setColour (juce::Colour (0xff323236));

    // Every other row starts one square further right and x moves by two squares, which staggers
    // the pattern. The intersection trims squares at the right and bottom edges.
    for (int y = area.getY(); y < area.getBottom(); y += 12)
        for (int x = area.getX() + (((y - area.getY()) / 12) % 2) * 12; x < area.getRight(); x += 24)
            g.fillRect (juce::Rectangle<int> (x, y, 12, 12).getIntersection (area));
}

// Lays pictures out in rows. (x, y) is the top-left of the next item, and rowH is the height of
// the tallest item in the current row, caption included; zero means the row is still empty.
struct Sheet
{
    static constexpr int width = 1680;
    static constexpr int pad = 14;
    static constexpr int captionH = 18;

    // Must be declared before g, which draws into it, as members are initialised in this order.
    // The 3000 rows are a working height; anything placed lower would be cut off.
    juce::Image image { juce::Image::RGB, width, 3000, true };
    juce::Graphics g { image };
    int x = pad, y = pad, rowH = 0;

    Sheet() { g.fillAll (juce::Colour (0xff1c1c1f)); }

    void title (const juce::String& text)
    {
        newRow();
        g.setColour (juce::Colour (0xffe8e8e8));
        g.setFont (juce::Font (17.0f, juce::Font::bold));
        g.drawText (text, pad, y, width - 2 * pad, 22, juce::Justification::centredLeft);
        y += 26;
    }

    void newRow()
    {
        // An empty row takes no space, so title and finish can call this without checking whether
        // a row is open.
        if (rowH > 0)
            y += rowH + pad;

        x = pad;
        rowH = 0;
    }

    void add (const juce::Image& img, const juce::String& caption, float scale = 1.0f)
    {
        const int w = juce::roundToInt ((float) img.getWidth() * scale);
        const int h = juce::roundToInt ((float) img.getHeight() * scale);

        // The right margin is at 1680 - 14 = 1666. Five needle frames of 317 pixels just fit: the
        // fifth starts at 14 + 4 * 331 = 1338 and ends at 1655.
        if (x + w > width - pad && x > pad)
            newRow();

        const juce::Rectangle<int> box (x, y, w, h);
        drawCheckerboard (g, box);
        g.drawImage (img, box.toFloat(), juce::RectanglePlacement::stretchToFit);
        caption_ (caption, box);
        x += w + pad;
        rowH = juce::jmax (rowH, h + captionH);
    }

    void addMeter (const Images& im, float dB)
    {
        // Only the size and right edge of this box are used. newRow may move the cursor, so the
        // drawing below places the box again at x, y.
        const juce::Rectangle<int> box (x, y, 302, 201);

        if (box.getRight() > width - pad)
            newRow();

        g.setColour (juce::Colour (0xff303032));
        g.fillRect (box.withPosition (x, y));
        paintMeter (g, im, box.withPosition (x, y), dB);
        caption_ (juce::String (dB, 1) + " dB (frame " + juce::String (meterFrameFor (dB)) + ")", box.withPosition (x, y));
        x += box.getWidth() + pad;
        rowH = juce::jmax (rowH, box.getHeight() + captionH);
    }

    void caption_ (const juce::String& text, juce::Rectangle<int> box)
    {
        g.setColour (juce::Colour (0xffb0b0b0));
        g.setFont (juce::Font (12.0f));
        // Captions get at least 80 pixels, so the text may run past the edge of a narrow image.
        g.drawText (text, box.getX(), box.getBottom() + 2, juce::jmax (box.getWidth(), 80), captionH - 4,
                    juce::Justification::centredLeft);
    }

    juce::Image finish()
    {
        newRow();
        // After newRow, y lies below the last row and its padding. createCopy detaches the result
        // from the taller working image, whose pixels the clipped image shares.
        return image.getClippedImage ({ 0, 0, width, y }).createCopy();
    }
};

void addStrip (Sheet& sheet, const juce::Image& strip, int numFrames, const juce::String& name, float scale = 1.0f)
{
    // Integer division picks the samples: 256 frames give 0, 63, 127, 191, 255, and 129 give 0,
    // 32, 64, 96, 128. The titles in renderContactSheet spell these numbers out, so they must
    // follow any change of a frame count.
    const int last = numFrames - 1;

    for (int f : { 0, last / 4, last / 2, (3 * last) / 4, last })
        sheet.add (frameOf (strip, numFrames, f), name + " " + juce::String (f), scale);
}
} // namespace

juce::Image renderContactSheet()
{
    const Images im;
    Sheet sheet;

    sheet.title ("Fader strip (104 x 444 frames) and dial strip (180 x 180 frames): frames 0, 63, 127, 191, 255");
    addStrip (sheet, im["fader_strip.png"], tarnix::images::faderStrip.numFrames, "fader");
    addStrip (sheet, im["dial_strip.png"], tarnix::images::dialStrip.numFrames, "dial");

    sheet.title ("Meter needle strip (317 x 222 frames): frames 0, 32, 64, 96, 128");
    addStrip (sheet, im["meter_needle_strip.png"], meter::numFrames, "needle");

    sheet.title ("Meter as the plug-in paints it (face, scale, needle) at 302 x 201");

    for (float dB : { -20.0f, -10.0f, -5.0f, 0.0f, 3.0f })
        sheet.addMeter (im, dB);

    sheet.title ("Single images: meter scale (x2), meter face, buttons off / on, header logo (x0.25), panel (x0.2)");
    sheet.add (im["meter_scale.png"], "meter_scale x2", 2.0f);
    sheet.add (im["meter_face.png"], "meter_face");
    sheet.add (im["button_off.png"], "button_off");
    sheet.add (im["button_on.png"], "button_on");
    sheet.newRow();
    sheet.add (im["header_logo.png"], "header_logo x0.25", 0.25f);
    sheet.add (im["panel_background.png"], "panel_background x0.2", 0.2f);

    return sheet.finish();
}

juce::Image renderMeterPreview (float dB, int zoom)
{
    const Images im;
    // The pictures are scaled from their own resolution straight to the zoomed area, not enlarged
    // from a 302 x 201 rendering.
    juce::Image out (juce::Image::RGB, 302 * zoom, 201 * zoom, true);
    juce::Graphics g (out);
    g.fillAll (juce::Colour (0xff303032));
    paintMeter (g, im, out.getBounds(), dB);
    return out;
}

juce::Image renderEditorPreview()
{
    const Images im;
    constexpr int W = 1008, H = 672;
    juce::Image out (juce::Image::RGB, W, H, true);
    juce::Graphics g (out);

    g.fillAll (juce::Colours::black);
    const auto bw = (float) (0.9 * W), bh = (float) (0.82 * H);
    g.drawImage (im["panel_background.png"], { ((float) W - bw) * 0.5f, (float) (0.13 * H), bw, bh },
                 juce::RectanglePlacement::stretchToFit);

    // Header: logo at 70 % opacity and the divider.
    const int headerH = (int) (0.1 * H);
    // drawImage takes its opacity from the current colour: 0xb2 is 178 of 255, about 70 %.
    g.setColour (juce::Colour (0xb2ffffff));
    g.drawImage (im["header_logo.png"],
                 juce::Rectangle<int> ((int) (0.02 * W), 0, (int) (0.17 * W), headerH).toFloat(),
                 juce::RectanglePlacement::centred);
    g.setColour (juce::Colour (0x404d4d59));
    g.drawLine (0.0f, (float) headerH, (float) W, (float) headerH, 2.0f);

    g.setColour (juce::Colour (0x80f5f5f5));
    g.setFont (juce::Font ("Helvetica", (float) juce::jmax (10.0, 0.015 * W), juce::Font::bold));
    g.drawFittedText (KestroParameters::rowOf (KestroParameters::Param::output).help,
                      (int) (0.2 * W), 0, (int) (0.75 * W), headerH, juce::Justification::centred, 2);

    auto drawSliderFrame = [&] (const juce::Image& strip, juce::Rectangle<int> r, int frame, const juce::String& name,
                                int boxWidth) {
        const int fh = strip.getHeight() / tarnix::images::faderStrip.numFrames; // the dial strip has as many
        g.drawImage (strip, r.getX(), r.getY(), r.getWidth(), r.getHeight(), 0, frame * fh, strip.getWidth(), fh);
        g.setColour (juce::Colour (0x80f5f5f5));
        g.setFont (juce::Font ("Helvetica", (float) boxWidth * 0.12f, juce::Font::bold));
        g.drawText (name, r.getCentreX() - boxWidth / 2, r.getBottom() - 16, boxWidth, 16, juce::Justification::centred);
    };

    const int faderW = (int) (0.075 * W), faderH = (int) (0.6 * H), faderY = (int) (0.26 * H);
    drawSliderFrame (im["fader_strip.png"], { (int) (0.125 * W), faderY, faderW, faderH }, 127, "Input", faderW);
    drawSliderFrame (im["fader_strip.png"], { (int) (0.125 * W + 9 * 0.075 * W), faderY, faderW, faderH }, 200,
                     "Output", faderW);

    const int dialSize = (int) (0.11 * W);
    const char* dialNames[] = { "Age", "Hiss Volume", "Dust Volume", "Movement" };
    // Positions stay fractional and are cut to whole pixels only when a box is made, so rounding
    // does not add up. The dials start at 1.1 * (126 + 75) = 221.1 and step by about 150.8, giving
    // x = 221, 371, 522 and 673.
    double q = 1.1 * ((int) (0.125 * W) + faderW);

    for (int i = 0; i < 4; ++i)
    {
        drawSliderFrame (im["dial_strip.png"], { (int) q, (int) (0.58 * H), dialSize, dialSize }, i * 85, dialNames[i],
                         (int) (0.8f * (float) (0.11 * W)));
        q += 1.36 * (0.11 * W);
    }

    const char* buttonNames[] = { "Track", "Mono", "Clip" };
    const bool buttonOn[] = { true, false, true };
    const int buttonSize = (int) (0.065 * W);
    double r = 0.4 * W;

    for (int i = 0; i < 3; ++i)
    {
        const juce::Rectangle<int> box ((int) r, (int) (0.83 * H), buttonSize, buttonSize);
        // The dial labels leave a half transparent colour behind, which would fade the button
        // image too.
        g.setOpacity (1.0f);
        g.drawImage (im[buttonOn[i] ? "button_on.png" : "button_off.png"], box.toFloat(),
                     juce::RectanglePlacement::centred);
        g.setColour (buttonOn[i] ? juce::Colours::black : juce::Colours::whitesmoke);
        g.setFont (juce::Font ("Helvetica", (float) (buttonSize * 0.17), juce::Font::bold));
        g.drawText (buttonNames[i], box, juce::Justification::centred);
        r += 0.065 * W;
    }

    g.setOpacity (1.0f);
    // At 1008 x 672 this area comes to 302 x 201, the meter size the other two renders start from.
    paintMeter (g, im, { (int) (0.345 * W), (int) (0.18 * H), (int) (0.3 * W), (int) (0.3 * H) }, -3.0f);
    return out;
}
} // namespace art

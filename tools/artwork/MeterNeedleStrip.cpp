#include "ArtKit.h"
#include "Artwork.h"
#include "MeterGeometry.h"

// Meter housing and needle: a grey bevelled bezel around a transparent window
// (face and scale show through it), a faint glass sheen, a pivot cover, and a
// thin dark red needle leaning from 45 degrees left (frame 0) to 45 degrees
// right (frame 128).
namespace art
{
namespace
{
using namespace meter;

constexpr int ss = 4;
constexpr float bezelRadius = 11.0f;
constexpr float windowRadius = 4.0f;
const juce::Point<float> pivotCover { pivot.x, 141.5f };

juce::Path windowPath()
{
    juce::Path p;
    p.addRoundedRectangle (window, windowRadius);
    return p;
}

juce::Path bezelPath()
{
    juce::Path p;
    p.addRoundedRectangle (bezel, bezelRadius);
    p.addRoundedRectangle (window, windowRadius);
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Image makeUnderLayer()
{
    juce::Image canvas (juce::Image::ARGB, frameWidth, frameHeight, true);

    juce::Path outline;
    outline.addRoundedRectangle (bezel, bezelRadius);
    drawSoftShadow (canvas, outline, juce::Colours::black.withAlpha (0.5f), 7.0f, { 0.0f, 7.0f });
    drawSoftShadow (canvas, outline, juce::Colours::black.withAlpha (0.45f), 2.0f, { 0.0f, 2.0f });

    // The window stays clear: nothing of the shadow may tint the face behind it.
    {
        const juce::Image::BitmapData d (canvas, juce::Image::BitmapData::readWrite);

        for (int y = (int) window.getY(); y < (int) window.getBottom(); ++y)
            for (int x = (int) window.getX(); x < (int) window.getRight(); ++x)
                d.setPixelColour (x, y, juce::Colours::transparentBlack);
    }

    const auto bezelShape = bezelPath();

    drawLayer (canvas, ss, [&] (juce::Graphics& g) {
        g.setGradientFill (linear ({ 0.0f, bezel.getY() }, { 0.0f, bezel.getBottom() },
                                   { { 0.0, rgb (124, 128, 131) }, { 0.35, rgb (106, 110, 113) }, { 1.0, rgb (84, 88, 91) } }));
        g.fillPath (bezelShape);

        // Outer edge: lit on top, shadowed below.
        juce::Path outer;
        outer.addRoundedRectangle (bezel.reduced (0.75f), bezelRadius - 0.75f);
        g.setGradientFill (linear ({ 0.0f, bezel.getY() }, { 0.0f, bezel.getBottom() },
                                   { { 0.0, juce::Colours::white.withAlpha (0.55f) },
                                     { 0.12, juce::Colours::white.withAlpha (0.12f) },
                                     { 0.85, juce::Colours::black.withAlpha (0.1f) },
                                     { 1.0, juce::Colours::black.withAlpha (0.45f) } }));
        g.strokePath (outer, juce::PathStrokeType (1.5f));
        g.setColour (juce::Colours::black.withAlpha (0.7f));
        g.drawRoundedRectangle (bezel, bezelRadius, 0.7f);

        // A chamfer a few pixels in, so the rim reads as a raised frame.
        juce::Path chamfer;
        chamfer.addRoundedRectangle (bezel.reduced (7.0f), bezelRadius - 5.0f);
        g.setGradientFill (linear ({ 0.0f, bezel.getY() }, { 0.0f, bezel.getBottom() },
                                   { { 0.0, juce::Colours::black.withAlpha (0.22f) },
                                     { 1.0, juce::Colours::white.withAlpha (0.22f) } }));
        g.strokePath (chamfer, juce::PathStrokeType (1.0f));

        // The window's lip: in shadow at the top, catching light at the bottom.
        juce::Path lip;
        lip.addRoundedRectangle (window.expanded (1.2f), windowRadius + 1.2f);
        g.setGradientFill (linear ({ 0.0f, window.getY() }, { 0.0f, window.getBottom() },
                                   { { 0.0, juce::Colours::black.withAlpha (0.75f) },
                                     { 0.5, juce::Colours::black.withAlpha (0.45f) },
                                     { 1.0, juce::Colours::white.withAlpha (0.45f) } }));
        g.strokePath (lip, juce::PathStrokeType (2.2f));

        // Four small screws in the corners of the frame.
        for (auto p : { juce::Point<float> (42.5f, 24.0f), { 272.5f, 24.0f }, { 42.5f, 164.0f }, { 272.5f, 164.0f } })
            drawScrew (g, p, 3.2f, degToRad (p.x < pivot.x ? 30.0f : -20.0f), rgb (150, 152, 156));
    });

    return canvas;
}

juce::Image makeOverLayer()
{
    juce::Image canvas (juce::Image::ARGB, frameWidth, frameHeight, true);

    // Glass sheen over the upper-left diagonal half of the window.
    // Its edge is the window's diagonal; the rest of the shape only feeds the clip.
    juce::Path sheen;
    sheen.startNewSubPath (window.getX() - 30.0f, window.getY() - 30.0f);
    sheen.lineTo (window.getRight() + 20.0f, window.getY() - 30.0f);
    sheen.lineTo (window.getRight(), window.getY());
    sheen.lineTo (window.getX(), window.getBottom());
    sheen.lineTo (window.getX() - 30.0f, window.getBottom() + 20.0f);
    sheen.closeSubPath();
    drawSoftShadowClipped (canvas, sheen, juce::Colours::white.withAlpha (0.1f), 1.5f, {}, windowPath());

    // Pivot cover: a small dark dome just below the window.
    juce::Path dome;
    dome.addEllipse (pivotCover.x - 9.5f, pivotCover.y - 9.5f, 19.0f, 19.0f);
    drawSoftShadow (canvas, dome, juce::Colours::black.withAlpha (0.6f), 1.8f, { 0.0f, 2.0f });

    drawLayer (canvas, ss, [&] (juce::Graphics& g) {
        g.setGradientFill (radial (pivotCover.translated (-3.0f, -4.0f), 13.0f,
                                   { { 0.0, rgb (92, 94, 98) }, { 0.4, rgb (44, 45, 48) }, { 1.0, rgb (14, 14, 16) } }));
        g.fillPath (dome);
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        g.strokePath (dome, juce::PathStrokeType (0.6f));
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.fillEllipse (pivotCover.x - 4.0f, pivotCover.y - 7.2f, 5.0f, 2.6f);
    });

    return canvas;
}

juce::Path needlePath (int frame)
{
    // Drawn pointing straight up from the pivot, then leaned.
    const float x = pivot.x;
    const float y = pivot.y;
    juce::Path p;
    p.startNewSubPath (x - 0.8f, y + 2.0f);
    p.lineTo (x - 0.75f, y - 70.0f);
    p.lineTo (x, y - 78.0f);
    p.lineTo (x + 0.75f, y - 70.0f);
    p.lineTo (x + 0.8f, y + 2.0f);
    p.closeSubPath();

    // The small diamond-shaped swelling.
    p.startNewSubPath (x, y - 18.0f);
    p.lineTo (x + 2.4f, y - 27.0f);
    p.lineTo (x, y - 36.0f);
    p.lineTo (x - 2.4f, y - 27.0f);
    p.closeSubPath();

    p.applyTransform (juce::AffineTransform::rotation (degToRad (needleAngleForFrame (frame)), x, y));
    return p;
}

juce::Image renderFrame (const juce::Image& under, const juce::Image& over, int frame)
{
    auto canvas = under.createCopy();
    const auto needle = needlePath (frame);
    const auto clip = windowPath();

    drawSoftShadowClipped (canvas, needle, juce::Colours::black.withAlpha (0.35f), 1.3f, { 2.5f, 3.5f }, clip);

    drawLayer (canvas, ss, [&] (juce::Graphics& g) {
        g.reduceClipRegion (clip);
        g.setColour (rgb (128, 14, 18));
        g.fillPath (needle);
    });

    juce::Graphics g (canvas);
    g.drawImageAt (over, 0, 0);
    return canvas;
}
} // namespace

juce::Image makeMeterNeedleStrip()
{
    const auto under = makeUnderLayer();
    const auto over = makeOverLayer();
    return assembleStrip (frameWidth, frameHeight, numFrames, [&] (int i) { return renderFrame (under, over, i); });
}
} // namespace art

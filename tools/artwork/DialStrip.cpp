#include "ArtKit.h"
#include "Artwork.h"

#include <cmath>

// Rotary dial: a glossy black knob with a cool reflection on the left and a
// warm one on the right, and a raised pointer bar with an amber tip that turns
// from 135 degrees left of straight up (frame 0) to 135 degrees right (frame 255).
namespace art
{
namespace
{
constexpr int frameSize = tarnix::images::dialStrip.width;
constexpr int frames = tarnix::images::dialStrip.numFrames;
constexpr int ss = 4;

const juce::Point<float> centre { 89.0f, 78.0f };
constexpr float outerRadius = 71.5f; // 143 pixels across
constexpr float faceRadius = 61.0f;

juce::Path circle (float radius, juce::Point<float> c = centre)
{
    juce::Path p;
    p.addEllipse (c.x - radius, c.y - radius, radius * 2.0f, radius * 2.0f);
    return p;
}

juce::Image makeStaticLayer()
{
    juce::Image canvas (juce::Image::ARGB, frameSize, frameSize, true);
    const auto knob = circle (outerRadius);
    const auto face = circle (faceRadius);

    // Soft shadow falling below the knob, and a tight contact shadow.
    drawSoftShadow (canvas, knob, juce::Colours::black.withAlpha (0.55f), 4.5f, { 0.0f, 6.0f });
    drawSoftShadow (canvas, knob, juce::Colours::black.withAlpha (0.6f), 2.5f, { 0.0f, 3.0f });

    drawLayer (canvas, ss, [&] (juce::Graphics& g) {
        // Skirt: the knob's sloping side, lit from above.
        g.setGradientFill (linear (centre.translated (0.0f, -outerRadius), centre.translated (0.0f, outerRadius),
                                   { { 0.0, rgb (74, 74, 74) }, { 0.3, rgb (34, 34, 34) }, { 0.7, rgb (14, 14, 14) }, { 1.0, rgb (6, 6, 6) } }));
        g.fillPath (knob);

        // Thin bright edge on the upper rim.
        g.setGradientFill (linear (centre.translated (0.0f, -outerRadius), centre.translated (0.0f, outerRadius),
                                   { { 0.0, juce::Colours::white.withAlpha (0.45f) },
                                     { 0.45, juce::Colours::white.withAlpha (0.04f) },
                                     { 1.0, juce::Colours::white.withAlpha (0.1f) } }));
        g.strokePath (circle (outerRadius - 0.6f), juce::PathStrokeType (1.2f));

        // Top face: glossy black, a little lighter towards the top.
        g.setGradientFill (linear (centre.translated (0.0f, -faceRadius), centre.translated (0.0f, faceRadius),
                                   { { 0.0, rgb (40, 40, 40) }, { 0.5, rgb (21, 21, 21) }, { 1.0, rgb (10, 10, 10) } }));
        g.fillPath (face);

        // Step between face and skirt: dark above (in the face's own shade), lit below.
        g.setGradientFill (linear (centre.translated (0.0f, -faceRadius), centre.translated (0.0f, faceRadius),
                                   { { 0.0, juce::Colours::black.withAlpha (0.8f) },
                                     { 0.5, juce::Colours::black.withAlpha (0.3f) },
                                     { 1.0, juce::Colours::white.withAlpha (0.22f) } }));
        g.strokePath (circle (faceRadius + 0.4f), juce::PathStrokeType (1.1f));
    });

    // Coloured reflections of the room on the glossy face: cool on the left,
    // warm on the right, and a soft white gloss across the top.
    juce::Path left, right, gloss;
    left.addEllipse (-9.0f, -33.0f, 18.0f, 66.0f);
    left.applyTransform (juce::AffineTransform::rotation (degToRad (12.0f)).translated (centre.x - 46.0f, centre.y + 4.0f));
    right.addEllipse (-8.0f, -30.0f, 16.0f, 60.0f);
    right.applyTransform (juce::AffineTransform::rotation (degToRad (-14.0f)).translated (centre.x + 47.0f, centre.y + 8.0f));
    gloss.addEllipse (centre.x - 38.0f, centre.y - 58.0f, 76.0f, 30.0f);

    const auto faceClip = circle (faceRadius - 0.5f);
    drawSoftShadowClipped (canvas, left, rgb (120, 165, 225, 0.42f), 6.0f, {}, faceClip);
    drawSoftShadowClipped (canvas, right, rgb (176, 112, 62, 0.42f), 6.0f, {}, faceClip);
    drawSoftShadowClipped (canvas, gloss, juce::Colours::white.withAlpha (0.12f), 6.0f, {}, faceClip);

    return canvas;
}

// Angle in radians, clockwise from straight up.
float pointerAngle (int frame)
{
    return degToRad (-135.0f + 270.0f * (float) frame / (float) (frames - 1));
}

juce::Image renderFrame (const juce::Image& staticLayer, int frame)
{
    auto canvas = staticLayer.createCopy();
    const auto rot = juce::AffineTransform::rotation (pointerAngle (frame), centre.x, centre.y);

    // The pointer is drawn pointing up, then turned about the knob's centre.
    juce::Path bar;
    bar.addRoundedRectangle (centre.x - 4.5f, centre.y - (faceRadius - 2.5f), 9.0f, faceRadius + 2.0f, 4.5f);
    bar.applyTransform (rot);

    juce::Path tip;
    tip.addRoundedRectangle (centre.x - 1.4f, centre.y - (faceRadius - 4.5f), 2.8f, 14.0f, 1.4f);
    juce::Path tipCore;
    tipCore.addRoundedRectangle (centre.x - 0.6f, centre.y - (faceRadius - 5.0f), 1.2f, 13.0f, 0.6f);
    tip.applyTransform (rot);
    tipCore.applyTransform (rot);

    const auto faceClip = circle (faceRadius);

    drawSoftShadowClipped (canvas, bar, juce::Colours::black.withAlpha (0.75f), 2.0f, { 0.0f, 3.0f }, faceClip);

    drawLayer (canvas, ss, [&] (juce::Graphics& g) {
        // Light from above: a lit edge peeks out on the upper side of the bar.
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        g.fillPath (bar, juce::AffineTransform::translation (0.0f, -0.8f));

        const auto b = bar.getBounds();
        g.setGradientFill (linear ({ 0.0f, b.getY() }, { 0.0f, b.getBottom() },
                                   { { 0.0, rgb (48, 48, 48) }, { 1.0, rgb (24, 24, 24) } }));
        g.fillPath (bar);

        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.strokePath (bar, juce::PathStrokeType (0.5f));

        g.setColour (rgb (255, 180, 72));
        g.fillPath (tip);
        g.setColour (rgb (255, 232, 170, 0.8f));
        g.fillPath (tipCore);
    });

    drawSoftShadow (canvas, tip, rgb (255, 160, 50, 0.5f), 2.2f);
    return canvas;
}
} // namespace

juce::Image makeDialStrip()
{
    const auto staticLayer = makeStaticLayer();
    return assembleStrip (frameSize, frameSize, frames, [&] (int i) { return renderFrame (staticLayer, i); });
}
} // namespace art

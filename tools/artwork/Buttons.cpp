/*
 * Paints each button from back to front on a transparent canvas: shadows or glow, then a
 * supersampled layer with face, wear and rim, then grain at final resolution. Both states share
 * one outline and the same rim routine, so they line up when one replaces the other.
 */
#include "ArtKit.h"
#include "Artwork.h"

// The two button images: a dark charcoal rounded square with a scratched
// finish (off) and the same square lit from within (on). The caption is drawn
// over them by the button itself.
namespace art
{
namespace
{
constexpr int size = 208;
constexpr int ss = 4;
constexpr float cornerRadius = 10.0f;
// Leaves 14 pixels at the sides, 12 above and 16 below, with the extra room where the shadows
// fall.
const juce::Rectangle<float> square { 14.0f, 12.0f, 180.0f, 180.0f };

juce::Path squarePath()
{
    juce::Path p;
    p.addRoundedRectangle (square, cornerRadius);
    return p;
}

// White where the square is, so grain stays off the shadow around it.
juce::Image surfaceMask()
{
    juce::Image mask (juce::Image::SingleChannel, size, size, true);
    juce::Graphics g (mask);
    g.setColour (juce::Colours::white);
    g.fillPath (squarePath());
    return mask;
}

void drawRim (juce::Graphics& g, juce::Colour rimColour, float highlight)
{
    // Bevel: lit top edge, shaded bottom edge, then the thin outer rim.
    juce::Path inner;
    // Reducing the radius by the same 1.6 as the inset keeps the corners concentric.
    inner.addRoundedRectangle (square.reduced (1.6f), cornerRadius - 1.6f);
    g.setGradientFill (linear ({ 0.0f, square.getY() }, { 0.0f, square.getBottom() },
                               { { 0.0, juce::Colours::white.withAlpha (highlight) },
                                 { 0.2, juce::Colours::white.withAlpha (highlight * 0.15f) },
                                 { 0.8, juce::Colours::black.withAlpha (0.05f) },
                                 { 1.0, juce::Colours::black.withAlpha (0.35f) } }));
    g.strokePath (inner, juce::PathStrokeType (2.0f));

    // Drawn last, so the rim covers the outer edge of the bevel.
    g.setColour (rimColour);
    g.strokePath (squarePath(), juce::PathStrokeType (1.3f));
}
} // namespace

juce::Image makeButtonOff()
{
    juce::Image canvas (juce::Image::ARGB, size, size, true);
    const auto shape = squarePath();

    // A wide, low shadow gives height; the tight one below it anchors the button.
    drawSoftShadow (canvas, shape, juce::Colours::black.withAlpha (0.55f), 6.0f, { 0.0f, 7.0f });
    drawSoftShadow (canvas, shape, juce::Colours::black.withAlpha (0.5f), 1.5f, { 0.0f, 2.0f });

    drawLayer (canvas, ss, [&] (juce::Graphics& g) {
        g.setGradientFill (radial (square.getCentre().translated (0.0f, -10.0f), 132.0f,
                                   { { 0.0, rgb (54, 54, 54) }, { 0.45, rgb (49, 49, 49) }, { 0.85, rgb (33, 33, 33) }, { 1.0, rgb (24, 24, 24) } }));
        g.fillPath (shape);

        // The clip holds for the wear only. Left in place, it would cut off the outer half of the
        // rim stroke.
        g.saveState();
        g.reduceClipRegion (shape);
        juce::Random random (0x6f666621);
        drawWornTexture (g, square, random, 160, 70, 0.12f, 0.07f, 1.2f, 0.9f);
        g.restoreState();

        drawRim (g, juce::Colours::black.withAlpha (0.9f), 0.2f);
    });

    // Grain comes after the layer, since averaging down would smooth most of it away.
    juce::Random grain (0x6f666622);
    addGrain (canvas, grain, 2, surfaceMask());
    return canvas;
}

juce::Image makeButtonOn()
{
    juce::Image canvas (juce::Image::ARGB, size, size, true);
    const auto shape = squarePath();

    drawSoftShadow (canvas, shape, juce::Colours::black.withAlpha (0.45f), 5.0f, { 0.0f, 6.0f });
    // Light spilling out round the rim.
    drawSoftShadow (canvas, shape, rgb (255, 140, 40, 0.5f), 6.0f);

    drawLayer (canvas, ss, [&] (juce::Graphics& g) {
        // The square's corners would lie about 127 pixels from its centre (90 times the root of
        // 2), so the darkest stop falls there.
        g.setGradientFill (radial (square.getCentre(), 127.0f,
                                   {
                                       { 0.0, rgb (255, 251, 141) },
                                       { 0.18, rgb (255, 240, 134) },
                                       { 0.5, rgb (253, 200, 116) },
                                       { 0.78, rgb (190, 140, 86) },
                                       { 1.0, rgb (125, 95, 65) },
                                   }));
        g.fillPath (shape);

        g.saveState();
        g.reduceClipRegion (shape);
        juce::Random random (0x6f6e2121);
        drawWornTexture (g, square, random, 90, 40, 0.06f, 0.05f, 1.2f, 0.9f);
        g.restoreState();

        drawRim (g, rgb (84, 56, 28, 0.9f), 0.45f);
    });

    juce::Random grain (0x6f6e2122);
    // At amplitude 1, truncation in addGrain leaves only fully opaque, fully masked pixels
    // changed.
    addGrain (canvas, grain, 1, surfaceMask());
    return canvas;
}
} // namespace art

#include "ArtKit.h"
#include "Artwork.h"
#include "StrokeFont.h"

// Meter face: an opaque soft vignette from navy and violet at the rim to
// magenta-violet in the upper middle and warm amber-tan at the bottom centre,
// with the maker's logo near the bottom edge.
namespace art
{
namespace
{
constexpr int width = 424;
constexpr int height = 196;
constexpr int ss = 2;

// The meter squeezes the face to about 0.69 of its width, so round glows are
// drawn this much wider to look round on screen.
constexpr float widen = 1.44f;

void fillGlow (juce::Graphics& g, juce::Point<float> centre, float radius,
               std::initializer_list<std::pair<double, juce::Colour>> stops)
{
    g.saveState();
    g.addTransform (juce::AffineTransform::scale (widen, 1.0f, centre.x, centre.y));
    g.setGradientFill (radial (centre, radius, stops));
    g.fillRect (juce::Rectangle<float> ((float) width, (float) height)
                    .transformedBy (juce::AffineTransform::scale (1.0f / widen, 1.0f, centre.x, centre.y)));
    g.restoreState();
}
} // namespace

juce::Image makeMeterFace()
{
    juce::Image face (juce::Image::RGB, width, height, true);

    auto layer = renderSupersampled (width, height, ss, [&] (juce::Graphics& g) {
        // Navy in the corners, violet along the edges.
        g.fillAll (rgb (4, 18, 58));
        fillGlow (g, { 212.0f, 78.0f }, 205.0f,
                  { { 0.0, rgb (58, 5, 109) }, { 0.72, rgb (46, 8, 98) }, { 1.0, rgb (46, 8, 98, 0.0f) } });

        // Magenta-violet bloom in the upper middle.
        fillGlow (g, { 212.0f, 70.0f }, 150.0f,
                  { { 0.0, rgb (160, 70, 140) }, { 0.35, rgb (150, 62, 132, 0.9f) }, { 0.7, rgb (104, 34, 124, 0.45f) }, { 1.0, rgb (80, 20, 118, 0.0f) } });

        // Warm amber-tan rising from the bottom centre.
        fillGlow (g, { 212.0f, 196.0f }, 118.0f,
                  { { 0.0, rgb (162, 120, 72) }, { 0.35, rgb (162, 99, 72, 0.9f) }, { 0.75, rgb (150, 80, 96, 0.35f) }, { 1.0, rgb (140, 70, 110, 0.0f) } });

        // Corners sink into deep navy.
        fillGlow (g, { 212.0f, 98.0f }, 185.0f,
                  { { 0.0, rgb (4, 18, 58, 0.0f) }, { 0.6, rgb (4, 18, 58, 0.0f) }, { 0.85, rgb (4, 18, 58, 0.6f) }, { 1.0, rgb (4, 18, 58, 0.95f) } });

        // Maker's logo near the bottom edge: salmon mark, light word-mark.
        const float capHeight = 9.0f;
        const strokefont::Style style { capHeight, 0.16f, 0.32f };
        const float textW = strokefont::textWidth ("KESTRO", style);
        const float markH = 14.0f;
        const auto markBox = juce::Rectangle<float> (markH * 1.15f, markH);
        const float gap = 6.0f;
        const float total = markBox.getWidth() + gap + textW;
        const float left = (float) width * 0.5f - total * 0.5f;
        const float midY = 179.0f;

        g.setColour (rgb (233, 129, 87));
        g.fillPath (makerMark (markBox.withPosition (left, midY - markH * 0.5f)));
        g.setColour (rgb (246, 230, 222, 0.88f));
        g.fillPath (strokefont::textOutline ("KESTRO", style,
                                             { left + markBox.getWidth() + gap, midY - capHeight * 0.5f + 1.0f }));
    });

    {
        juce::Graphics g (face);
        g.drawImageAt (layer, 0, 0);
    }

    // A whisper of grain so the gradients do not band.
    juce::Random random (0x66616365);
    addGrain (face, random, 1);
    return face;
}
} // namespace art

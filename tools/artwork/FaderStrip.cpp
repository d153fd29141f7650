/*
 * Draws the fader as one strip image with a frame for each position of the cap. The panel,
 * graduations, slot and screws are painted once into a static layer. Each frame then copies that
 * layer and adds only what moves: the cap's shadow, the cap and the glow of its stripe. All cap
 * geometry hangs off a single number, the row of the stripe's centre, so shadow, cap and glow
 * cannot drift apart. Frames share nothing except the static layer, which must stay unchanged
 * while the strip is assembled.
 */
#include "ArtKit.h"
#include "Artwork.h"

#include <cmath>

// Vertical fader: a dark rounded panel with a slot, graduation lines and two
// brass screws, and a layered cap whose amber stripe travels from row 376
// (frame 0) to row 38 (frame 255) in equal steps.
namespace art
{
namespace
{
// Size and frame count come from the shared image table, but the coordinates below are plain
// pixels of one frame, so a new frame size there means revising them here.
constexpr int frameW = tarnix::images::faderStrip.width;
constexpr int frameH = tarnix::images::faderStrip.frameHeight();
constexpr int frames = tarnix::images::faderStrip.numFrames;
constexpr int ss = 4;

constexpr float centreX = 52.0f;
constexpr float stripeBottom = 376.0f;
constexpr float stripeTop = 38.0f;

// The panel spans x 12 to 92, which puts its middle on centreX; moving one without the other
// leaves slot and cap off centre.
const juce::Rectangle<float> panel { 12.0f, 5.0f, 80.0f, 420.0f };
const juce::Rectangle<float> slot { centreX - 3.0f, 28.0f, 6.0f, 360.0f };

// Dividing by frames - 1 makes the last frame land exactly on stripeTop, and needs at least two
// frames. With 256 frames a step is 338 / 255, about 1.33 rows, so frame 51 sits at 376 - 67.6 =
// 308.4. The row stays fractional, since rounding it would make the cap advance by one row at some
// steps and two at others.
float stripeRow (int frame)
{
    return stripeBottom - (stripeBottom - stripeTop) * (float) frame / (float) (frames - 1);
}

int graduationRow (int i)
{
    return juce::roundToInt (37.0f + 42.25f * (float) i);
}

juce::Image makeStaticLayer()
{
    juce::Image canvas (juce::Image::ARGB, frameW, frameH, true);

    juce::Path panelPath;
    panelPath.addRoundedRectangle (panel, 9.0f);
    // Shadows go down before the body, which then covers their inner part and leaves only the soft
    // rim outside the panel.
    drawSoftShadow (canvas, panelPath, juce::Colours::black.withAlpha (0.55f), 5.0f, { 0.0f, 4.0f });
    drawSoftShadow (canvas, panelPath, juce::Colours::black.withAlpha (0.35f), 2.0f, { 0.0f, 1.5f });

    drawLayer (canvas, ss, [&] (juce::Graphics& g) {
        // Body: near black, a touch lighter at the top where the light falls.
        g.setGradientFill (linear ({ 0.0f, panel.getY() }, { 0.0f, panel.getBottom() },
                                   { { 0.0, rgb (24, 24, 25) }, { 0.12, rgb (18, 18, 19) }, { 1.0, rgb (14, 14, 15) } }));
        g.fillPath (panelPath);

        // Rounded edges: light on the top rim, darker towards the bottom rim.
        g.setGradientFill (linear ({ 0.0f, panel.getY() }, { 0.0f, panel.getBottom() },
                                   { { 0.0, juce::Colours::white.withAlpha (0.30f) },
                                     { 0.03, juce::Colours::white.withAlpha (0.07f) },
                                     { 0.97, juce::Colours::white.withAlpha (0.03f) },
                                     { 1.0, juce::Colours::black.withAlpha (0.6f) } }));
        g.strokePath (panelPath, juce::PathStrokeType (1.0f));
        g.setColour (juce::Colours::black.withAlpha (0.8f));
        // Growing the rectangle and the radius by the same 0.5 keeps the outline's corners
        // concentric with the panel's.
        g.drawRoundedRectangle (panel.expanded (0.5f), 9.5f, 0.6f);

        // Graduations on both sides of the slot; top, middle and bottom are longer.
        for (int i = 0; i < 9; ++i)
        {
            const bool major = (i % 4) == 0;
            const float y = (float) graduationRow (i);
            const float inner = 10.0f;
            const float outer = major ? 31.0f : 22.0f;

            for (float side : { -1.0f, 1.0f })
            {
                const float x1 = centreX + side * inner;
                const float x2 = centreX + side * outer;
                // On the left side x2 is smaller than x1 (42 and 21 for a long line), so the two
                // are sorted first; unsorted they would give a negative width.
                const auto r = juce::Rectangle<float>::leftTopRightBottom (juce::jmin (x1, x2), y,
                                                                           juce::jmax (x1, x2), y + 1.0f);
                g.setColour (juce::Colours::black.withAlpha (0.7f));
                g.fillRect (r.translated (0.0f, 1.0f));
                g.setColour (major ? rgb (178, 178, 178) : rgb (138, 138, 138));
                g.fillRect (r);
            }
        }

        // The slot: a black channel with a dark inner top edge and a lit lower lip.
        juce::Path slotPath;
        slotPath.addRoundedRectangle (slot, 3.0f);
        g.setColour (juce::Colours::white.withAlpha (0.10f));
        // The pale shape is shifted one pixel down and the black one painted over it, so just a
        // thin crescent at the bottom stays visible as the lip.
        g.fillPath (slotPath, juce::AffineTransform::translation (0.0f, 1.0f));
        g.setColour (juce::Colours::black);
        g.fillPath (slotPath);
        g.setGradientFill (linear ({ slot.getX(), 0.0f }, { slot.getRight(), 0.0f },
                                   { { 0.0, juce::Colours::white.withAlpha (0.0f) },
                                     { 0.5, juce::Colours::white.withAlpha (0.045f) },
                                     { 1.0, juce::Colours::white.withAlpha (0.0f) } }));
        g.fillRect (slot.reduced (1.0f, 6.0f));

        const auto brass = rgb (178, 140, 72);
        drawScrew (g, { centreX, 16.5f }, 5.5f, degToRad (-28.0f), brass);
        drawScrew (g, { centreX, 397.0f }, 5.5f, degToRad (35.0f), brass);
    });

    return canvas;
}

// Geometry of the cap at one position. The three rectangles are painted separately, while the
// silhouette is their joined outline and serves only to cast the shadow.
struct CapShape
{
    juce::Rectangle<float> top, stripe, base;
    juce::Path silhouette;
};

// s is the stripe's centre row. At s = 376 the top block covers 353 to 374, the stripe 374 to 378
// and the base 377 to 403.
CapShape capAt (float s)
{
    CapShape c;
    c.top = { 28.0f, s - 23.0f, 48.0f, 21.0f };
    c.stripe = { 27.0f, s - 2.0f, 50.0f, 4.0f };
    c.base = { 26.0f, s + 1.0f, 52.0f, 26.0f };
    // The top is extended 4 px down and the base 3 px up, so both reach from s - 2 to s + 2 and
    // overlap. Without that the shadow would show a notch between the blocks.
    c.silhouette.addRoundedRectangle (c.top.getX(), c.top.getY(), c.top.getWidth(), c.top.getHeight() + 4.0f,
                                      4.0f);
    c.silhouette.addRoundedRectangle (c.base.getX(), c.base.getY() - 3.0f, c.base.getWidth(),
                                      c.base.getHeight() + 3.0f, 4.0f);
    return c;
}

// Paint order matters: bodies first, then the side shading across both, and the stripe last
// because it overlaps the base's first row and must not be darkened by the shading.
void drawCap (juce::Graphics& g, const CapShape& c)
{
    // Dark base with grip grooves.
    g.setGradientFill (linear ({ 0.0f, c.base.getY() }, { 0.0f, c.base.getBottom() },
                               { { 0.0, rgb (52, 54, 58) }, { 0.25, rgb (34, 35, 38) }, { 1.0, rgb (13, 13, 15) } }));
    g.fillRoundedRectangle (c.base, 4.0f);

    for (int i = 0; i < 4; ++i)
    {
        // Grooves start 8, 12.5, 17 and 21.5 px below the base's upper edge, and the last
        // highlight ends at 23.5, inside the 26 px height.
        const float y = c.base.getY() + 8.0f + 4.5f * (float) i;
        const auto groove = juce::Rectangle<float> (c.base.getX() + 5.0f, y, c.base.getWidth() - 10.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        g.fillRect (groove);
        g.setColour (juce::Colours::white.withAlpha (0.09f));
        g.fillRect (groove.translated (0.0f, 1.0f));
    }

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (c.base.reduced (0.3f), 4.0f, 0.6f);

    // Steel-blue top, brightest along its upper edge.
    g.setGradientFill (linear ({ 0.0f, c.top.getY() }, { 0.0f, c.top.getBottom() },
                               { { 0.0, rgb (176, 196, 214) }, { 0.18, rgb (128, 150, 172) }, { 0.55, rgb (92, 112, 134) }, { 1.0, rgb (58, 72, 90) } }));
    g.fillRoundedRectangle (c.top, 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.fillRect (c.top.getX() + 3.0f, c.top.getY() + 0.5f, c.top.getWidth() - 6.0f, 0.8f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawRoundedRectangle (c.top.reduced (0.3f), 4.0f, 0.6f);

    // Rounded sides on both blocks.
    for (auto r : { c.top, c.base })
    {
        // The middle stays untouched between 18 and 82 percent of the width, about 8.6 px in from
        // each side on the 48 px top.
        g.setGradientFill (linear ({ r.getX(), 0.0f }, { r.getRight(), 0.0f },
                                   { { 0.0, juce::Colours::black.withAlpha (0.35f) },
                                     { 0.18, juce::Colours::black.withAlpha (0.0f) },
                                     { 0.82, juce::Colours::black.withAlpha (0.0f) },
                                     { 1.0, juce::Colours::black.withAlpha (0.45f) } }));
        g.fillRoundedRectangle (r, 4.0f);
    }

    // The lit amber stripe.
    g.setGradientFill (linear ({ 0.0f, c.stripe.getY() }, { 0.0f, c.stripe.getBottom() },
                               { { 0.0, rgb (214, 118, 30) }, { 0.45, rgb (255, 216, 128) }, { 0.55, rgb (255, 206, 110) }, { 1.0, rgb (196, 100, 24) } }));
    g.fillRoundedRectangle (c.stripe, 1.2f);
}

juce::Image renderFrame (const juce::Image& staticLayer, int frame)
{
    // An Image is a reference to shared pixels, so a real copy is needed; a plain assignment would
    // paint every cap into the static layer.
    auto canvas = staticLayer.createCopy();
    const auto cap = capAt (stripeRow (frame));

    drawSoftShadow (canvas, cap.silhouette, juce::Colours::black.withAlpha (0.5f), 5.0f, { 0.0f, 6.0f });
    drawSoftShadow (canvas, cap.silhouette, juce::Colours::black.withAlpha (0.6f), 1.8f, { 0.0f, 2.5f });
    drawLayer (canvas, ss, [&] (juce::Graphics& g) { drawCap (g, cap); });

    juce::Path stripe;
    stripe.addRectangle (cap.stripe);
    // With no offset the soft shadow acts as a glow around the stripe. It comes after the cap so
    // that the light also spills onto the blocks.
    drawSoftShadow (canvas, stripe, rgb (255, 170, 60, 0.55f), 2.5f);

    return canvas;
}
} // namespace

juce::Image makeFaderStrip()
{
    const auto staticLayer = makeStaticLayer();
    return assembleStrip (frameW, frameH, frames, [&] (int i) { return renderFrame (staticLayer, i); });
}
} // namespace art

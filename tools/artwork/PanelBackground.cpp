#include "ArtKit.h"
#include "Artwork.h"

// Editor background: worn powder-coated charcoal, lighter in the middle and
// darker towards the bottom and the corners, with light speckles, faint
// scratches and a thin highlight along the top edge.
namespace art
{
namespace
{
constexpr int width = 2000;
constexpr int height = 1200;
} // namespace

juce::Image makePanelBackground()
{
    juce::Image panel (juce::Image::RGB, width, height, true);
    const auto bounds = juce::Rectangle<float> ((float) width, (float) height);

    {
        juce::Graphics g (panel);
        g.fillAll (rgb (26, 26, 26));

        // Broad pool of light, as wide as the panel, centred a little high.
        const juce::Point<float> centre (1000.0f, 500.0f);
        const float stretch = (float) width / (float) height;
        g.saveState();
        g.addTransform (juce::AffineTransform::scale (stretch, 1.0f, centre.x, centre.y));
        g.setGradientFill (radial (centre, 760.0f,
                                   { { 0.0, rgb (56, 57, 56) }, { 0.45, rgb (52, 53, 52) }, { 0.8, rgb (38, 38, 38) }, { 1.0, rgb (26, 26, 26) } }));
        g.fillRect (bounds.transformedBy (juce::AffineTransform::scale (1.0f / stretch, 1.0f, centre.x, centre.y)));
        g.restoreState();

        // Falling off towards the bottom edge.
        g.setGradientFill (linear ({ 0.0f, 600.0f }, { 0.0f, (float) height },
                                   { { 0.0, rgb (26, 26, 26, 0.0f) }, { 1.0, rgb (26, 26, 26, 0.75f) } }));
        g.fillRect (bounds.withTop (600.0f));

        // Worn finish.
        juce::Random random (0x70616e65);
        drawWornTexture (g, bounds, random, 26000, 0, 0.085f, 0.0f, 2.0f);
        drawWornTexture (g, bounds, random, 0, 420, 0.0f, 0.085f, 1.0f, 2.4f);

        // Highlight along the top edge, where the light catches the panel's lip.
        g.setColour (rgb (130, 130, 130));
        g.fillRect (0.0f, 0.0f, (float) width, 2.0f);
        g.setColour (rgb (130, 130, 130, 0.45f));
        g.fillRect (0.0f, 2.0f, (float) width, 1.0f);
        g.setGradientFill (linear ({ 0.0f, 3.0f }, { 0.0f, 40.0f },
                                   { { 0.0, juce::Colours::white.withAlpha (0.07f) },
                                     { 1.0, juce::Colours::white.withAlpha (0.0f) } }));
        g.fillRect (0.0f, 3.0f, (float) width, 37.0f);
    }

    return panel;
}
} // namespace art

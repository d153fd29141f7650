#include "Header.h"

#include "EmbeddedImages.h"

void Header::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Images are drawn with the opacity of the current colour: the logo shows at about 70 %.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xB2));

    const auto logo = tarnix::images::load (tarnix::images::headerLogo);

    if (logo.isValid())
    {
        // Ends at 0.19 of the width, clear of the help line that starts at 0.2.
        const juce::Rectangle<float> target ((float) (int) (0.02 * w), 0.0f, (float) (int) (0.17 * w), (float) h);
        g.drawImage (logo, target, juce::RectanglePlacement::centred);
    }

    // Centred on the bottom edge, so the inner half shows as a 1-pixel rule.
    g.setColour (juce::Colour (0x404D4D59));
    g.drawLine (0.0f, (float) h, (float) w, (float) h, 2.0f);
}

void Header::resized() {}

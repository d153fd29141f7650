#include "ArtKit.h"
#include "Artwork.h"
#include "StrokeFont.h"

// Header logo: the maker's mark of slanted bars in light blue-grey, then the
// word-mark KESTRO AUDIO in white capitals, the first word bold and the second
// light, on a transparent background.
namespace art
{
namespace
{
constexpr int width = 2163;
constexpr int height = 472;
constexpr int ss = 2;
} // namespace

juce::Image makeHeaderLogo()
{
    return renderSupersampled (width, height, ss, [] (juce::Graphics& g) {
        const float margin = 24.0f;
        const float midY = (float) height * 0.5f;

        const float markH = 330.0f;
        const auto mark = makerMark ({ margin, midY - markH * 0.5f, markH * 1.2f, markH });
        g.setColour (rgb (174, 198, 207));
        g.fillPath (mark);

        // Fit both words into the space right of the mark.
        const float textLeft = mark.getBounds().getRight() + 78.0f;
        const float available = (float) width - margin - textLeft;
        strokefont::Style bold { 100.0f, 0.17f, 0.16f };
        strokefont::Style light { 100.0f, 0.075f, 0.16f };
        const float wordGap = 0.5f;
        const float unitWidth = strokefont::textWidth ("KESTRO", bold) + strokefont::textWidth ("AUDIO", light)
                                + wordGap * 100.0f;
        const float capHeight = 100.0f * available / unitWidth;
        bold.capHeight = light.capHeight = capHeight;

        const float top = midY - capHeight * 0.5f;
        g.setColour (juce::Colours::white);
        g.fillPath (strokefont::textOutline ("KESTRO", bold, { textLeft, top }));
        const float second = textLeft + strokefont::textWidth ("KESTRO", bold) + wordGap * capHeight;
        g.fillPath (strokefont::textOutline ("AUDIO", light, { second, top }));
    });
}
} // namespace art

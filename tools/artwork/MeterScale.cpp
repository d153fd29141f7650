#include "ArtKit.h"
#include "Artwork.h"
#include "MeterGeometry.h"
#include "StrokeFont.h"

#include <algorithm>

// Scale markings of the meter, on a transparent background. The marks are laid
// out in needle frame pixels on arcs round the needle's pivot, at the angles the
// needle takes for each reading, and mapped onto the scale image afterwards.
namespace art
{
namespace
{
using namespace meter;

constexpr int width = 180;
constexpr int height = 64;
constexpr int ss = 4;

constexpr float arcRadius = 66.0f;
constexpr float numeralRadius = 80.0f;

const juce::Colour ink = rgb (10, 8, 12);
const juce::Colour red = rgb (97, 7, 10);

juce::Path arcStroke (float fromDeg, float toDeg, float radius, float thickness)
{
    juce::Path arc;
    arc.addCentredArc (pivot.x, pivot.y, radius, radius, 0.0f, degToRad (fromDeg), degToRad (toDeg), true);
    juce::Path out;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::butt)
        .createStrokedPath (out, arc);
    return out;
}

juce::Path tick (float dB, float inner, float outer, float thickness)
{
    const float a = needleAngleForDecibels (dB);
    juce::Path line;
    line.startNewSubPath (onArc (a, inner));
    line.lineTo (onArc (a, outer));
    juce::Path out;
    juce::PathStrokeType (thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath (out, line);
    return out;
}

// The red band: thin where it leaves the black arc at 0 dB, thick from a
// degree further on to +3 dB.
juce::Path redBand()
{
    const float start = needleAngleForDecibels (0.0f);
    const float end = 45.0f;
    const float inner = arcRadius - 0.5f;
    juce::Path band;
    const int steps = 64;

    for (int i = 0; i <= steps; ++i)
    {
        const float a = start + (end - start) * (float) i / (float) steps;
        const float grow = juce::jlimit (0.0f, 1.0f, (a - start) / 2.5f);
        const auto p = onArc (a, inner + 1.0f + 5.0f * grow);

        if (i == 0)
            band.startNewSubPath (p);
        else
            band.lineTo (p);
    }

    for (int i = steps; i >= 0; --i)
        band.lineTo (onArc (start + (end - start) * (float) i / (float) steps, inner));

    band.closeSubPath();
    return band;
}

struct Marks
{
    juce::Path black, red;
};

Marks layout()
{
    Marks m;
    m.black.addPath (arcStroke (-45.0f, needleAngleForDecibels (0.0f) + 0.3f, arcRadius, 1.0f));
    m.red.addPath (redBand());

    const float labelled[] = { -20.0f, -10.0f, -7.0f, -5.0f, -3.0f, 0.0f, 3.0f };

    for (float dB : { -20.0f, -10.0f, -7.0f, -6.0f, -5.0f, -4.0f, -3.0f, -2.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f })
    {
        const bool major = std::find (std::begin (labelled), std::end (labelled), dB) != std::end (labelled);
        auto t = major ? tick (dB, arcRadius - 5.5f, arcRadius + 7.0f, 1.3f)
                       : tick (dB, arcRadius - 3.5f, arcRadius + 4.5f, 0.9f);
        (dB < 0.0f ? m.black : m.red).addPath (t);
    }

    strokefont::Style numerals { 8.0f, 0.15f, 0.12f };

    auto label = [&] (const juce::String& text, float angle, juce::Path& into) {
        into.addPath (strokefont::centredText (text, numerals, onArc (angle, numeralRadius)));
    };

    label ("20", -45.0f, m.black);
    label ("10", needleAngleForDecibels (-10.0f), m.black);
    label ("7", needleAngleForDecibels (-7.0f), m.black);
    label ("5", needleAngleForDecibels (-5.0f), m.black);
    label ("3", needleAngleForDecibels (-3.0f), m.black);
    label ("0", needleAngleForDecibels (0.0f), m.red);
    label ("3", 45.0f, m.red);

    // The signs sit just beyond the ends of the arc.
    strokefont::Style signs { 11.0f, 0.12f, 0.0f };
    m.black.addPath (strokefont::centredText ("-", signs, onArc (-53.0f, arcRadius + 1.0f)));
    m.red.addPath (strokefont::centredText ("+", signs, onArc (53.0f, arcRadius + 1.0f)));

    m.red.addPath (strokefont::centredText ("dB", { 8.0f, 0.15f, 0.08f }, { pivot.x, 85.0f }));
    m.black.addPath (strokefont::centredText ("OUTPUT", { 5.0f, 0.17f, 0.32f }, { pivot.x, 100.0f }));
    return m;
}
} // namespace

juce::Image makeMeterScale()
{
    juce::Image canvas (juce::Image::ARGB, width, height, true);
    const auto toImage = frameToImage (scaleArea(), width, height);
    const auto marks = layout();

    // A faint light halo keeps the marks legible on the dark face, like a
    // backlit dial.
    juce::Path all;
    all.addPath (marks.black);
    all.addPath (marks.red);
    all.applyTransform (toImage);
    drawSoftShadow (canvas, all, juce::Colours::white.withAlpha (0.32f), 1.3f);

    drawLayer (canvas, ss, [&] (juce::Graphics& g) {
        g.addTransform (toImage);
        g.setColour (ink);
        g.fillPath (marks.black);
        g.setColour (red);
        g.fillPath (marks.red);
    });

    return canvas;
}
} // namespace art

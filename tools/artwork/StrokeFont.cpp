/*
 * Turns text into fillable outlines from built-in centre lines. makeGlyph describes a character in
 * a box one unit high, metricsFor converts a Style into pixels, and textOutline sets the glyphs
 * side by side and strokes them in one go. textWidth walks the text with the same advance, which
 * lets centredText find the left edge before drawing. The two walks must stay in step, or centred
 * text drifts sideways.
 */
#include "StrokeFont.h"

namespace art::strokefont
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

struct Glyph
{
    juce::Path centreLine; // in units: cap height 1, y down, x from 0 to width
    float width = 0.0f;
    bool valid = false;
};

// Starts a sub-path of its own, so the pen lifts first. An arc with newPath false or a lineTo
// added afterwards carries on from the last point.
void line (juce::Path& p, std::initializer_list<juce::Point<float>> points)
{
    bool first = true;

    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);

        first = false;
    }
}

// Arc on an axis-aligned ellipse; angles clockwise from 12 o'clock, as JUCE's.
void arc (juce::Path& p, float cx, float cy, float rx, float ry, float from, float to, bool newPath)
{
    // With newPath false, JUCE joins the current point to the start of the arc by a straight line.
    // When from is greater than to, the arc runs anticlockwise.
    p.addCentredArc (cx, cy, rx, ry, 0.0f, from, to, newPath);
}

Glyph makeGlyph (juce::juce_wchar c)
{
    Glyph g;
    auto& p = g.centreLine;
    g.valid = true;

    switch (c)
    {
        case 'A':
            g.width = 0.8f;
            line (p, { { 0.0f, 1.0f }, { 0.4f, 0.0f }, { 0.8f, 1.0f } });
            line (p, { { 0.15f, 0.64f }, { 0.65f, 0.64f } });
            break;
        case 'B':
            g.width = 0.6f;
            line (p, { { 0.3f, 0.47f }, { 0.0f, 0.47f }, { 0.0f, 0.0f }, { 0.28f, 0.0f } });
            // The upper bowl runs clockwise from (0.28, 0) to (0.28, 0.47). The lower one goes
            // from pi to 0, anticlockwise, from the foot up to the same middle bar, at 0.735 -
            // 0.265 = 0.47.
            arc (p, 0.28f, 0.235f, 0.25f, 0.235f, 0.0f, pi, false);
            line (p, { { 0.0f, 0.47f }, { 0.0f, 1.0f }, { 0.32f, 1.0f } });
            arc (p, 0.32f, 0.735f, 0.28f, 0.265f, pi, 0.0f, false);
            p.lineTo (0.0f, 0.47f);
            break;
        case 'D':
            g.width = 0.74f;
            line (p, { { 0.24f, 0.0f }, { 0.0f, 0.0f }, { 0.0f, 1.0f }, { 0.24f, 1.0f } });
            arc (p, 0.24f, 0.5f, 0.5f, 0.5f, pi, 0.0f, false);
            p.closeSubPath();
            break;
        case 'E':
            g.width = 0.56f;
            line (p, { { 0.56f, 0.0f }, { 0.0f, 0.0f }, { 0.0f, 1.0f }, { 0.56f, 1.0f } });
            line (p, { { 0.0f, 0.5f }, { 0.48f, 0.5f } });
            break;
        case 'I':
            g.width = 0.0f;
            line (p, { { 0.0f, 0.0f }, { 0.0f, 1.0f } });
            break;
        case 'K':
            g.width = 0.64f;
            line (p, { { 0.0f, 0.0f }, { 0.0f, 1.0f } });
            line (p, { { 0.6f, 0.0f }, { 0.0f, 0.62f } });
            line (p, { { 0.22f, 0.4f }, { 0.64f, 1.0f } });
            break;
        case 'L':
            g.width = 0.5f;
            line (p, { { 0.0f, 0.0f }, { 0.0f, 1.0f }, { 0.5f, 1.0f } });
            break;
        case 'O':
            g.width = 0.98f;
            p.addEllipse (0.0f, 0.0f, 0.98f, 1.0f);
            break;
        case 'P':
            g.width = 0.58f;
            line (p, { { 0.0f, 1.0f }, { 0.0f, 0.0f }, { 0.3f, 0.0f } });
            arc (p, 0.3f, 0.27f, 0.28f, 0.27f, 0.0f, pi, false);
            p.lineTo (0.0f, 0.54f);
            break;
        case 'R':
            g.width = 0.62f;
            line (p, { { 0.0f, 1.0f }, { 0.0f, 0.0f }, { 0.3f, 0.0f } });
            arc (p, 0.3f, 0.27f, 0.28f, 0.27f, 0.0f, pi, false);
            p.lineTo (0.0f, 0.54f);
            line (p, { { 0.3f, 0.54f }, { 0.62f, 1.0f } });
            break;
        case 'S':
            g.width = 0.6f;
            // The upper curve runs anticlockwise to -pi, the bottom of its ellipse at (0.3, 0.5).
            // The lower one starts at 0, the top of its own ellipse, which is the same point, so
            // the two join without a step.
            arc (p, 0.3f, 0.25f, 0.27f, 0.25f, 0.33f * pi, -pi, true);
            arc (p, 0.3f, 0.75f, 0.3f, 0.25f, 0.0f, 1.33f * pi, false);
            break;
        case 'T':
            g.width = 0.66f;
            line (p, { { 0.0f, 0.0f }, { 0.66f, 0.0f } });
            line (p, { { 0.33f, 0.0f }, { 0.33f, 1.0f } });
            break;
        case 'U':
            g.width = 0.68f;
            line (p, { { 0.0f, 0.0f }, { 0.0f, 0.66f } });
            // Anticlockwise from 9 o'clock through 6 to 3: the curve begins where the left stem
            // ends, at (0, 0.66), and finishes at (0.68, 0.66), the foot of the right stem.
            arc (p, 0.34f, 0.66f, 0.34f, 0.34f, -0.5f * pi, -1.5f * pi, false);
            p.lineTo (0.68f, 0.0f);
            break;
        case 'V':
            g.width = 0.74f;
            line (p, { { 0.0f, 0.0f }, { 0.37f, 1.0f }, { 0.74f, 0.0f } });
            break;
        case 'd':
            g.width = 0.56f;
            p.addEllipse (0.0f, 0.38f, 0.56f, 0.62f);
            line (p, { { 0.56f, 0.0f }, { 0.56f, 1.0f } });
            break;
        case '0':
            g.width = 0.6f;
            p.addEllipse (0.0f, 0.0f, 0.6f, 1.0f);
            break;
        case '1':
            g.width = 0.3f;
            line (p, { { 0.0f, 0.2f }, { 0.28f, 0.0f }, { 0.28f, 1.0f } });
            break;
        case '2':
            g.width = 0.6f;
            arc (p, 0.3f, 0.28f, 0.29f, 0.28f, -0.42f * pi, 0.6f * pi, true);
            p.lineTo (0.0f, 1.0f);
            p.lineTo (0.6f, 1.0f);
            break;
        case '3':
            g.width = 0.58f;
            arc (p, 0.28f, 0.25f, 0.26f, 0.25f, -0.38f * pi, pi, true);
            arc (p, 0.28f, 0.75f, 0.3f, 0.25f, 0.0f, 1.34f * pi, true);
            break;
        case '5':
            g.width = 0.6f;
            line (p, { { 0.56f, 0.0f }, { 0.08f, 0.0f }, { 0.04f, 0.46f } });
            arc (p, 0.3f, 0.67f, 0.3f, 0.33f, -0.3f * pi, 1.32f * pi, false);
            break;
        case '7':
            g.width = 0.58f;
            line (p, { { 0.0f, 0.0f }, { 0.58f, 0.0f }, { 0.18f, 1.0f } });
            break;
        case '+':
            g.width = 0.6f;
            line (p, { { 0.3f, 0.2f }, { 0.3f, 0.8f } });
            line (p, { { 0.0f, 0.5f }, { 0.6f, 0.5f } });
            break;
        case '-':
            g.width = 0.5f;
            line (p, { { 0.0f, 0.5f }, { 0.5f, 0.5f } });
            break;
        case ' ':
            g.width = 0.3f;
            break;
        default:
            // A character without a case keeps width 0 and an empty path. textWidth asserts on it
            // in debug builds; otherwise it leaves a blank of one stroke plus tracking. New
            // lettering may need a new case here.
            g.valid = false;
            break;
    }

    return g;
}

struct Metrics
{
    float unit;   // pixels per glyph unit (centre lines)
    float stroke; // stroke width in pixels
    float gap;    // tracking in pixels
};

Metrics metricsFor (const Style& style)
{
    const float stroke = style.weight * style.capHeight;
    // Half a stroke sticks out above and below the centre lines, so they span the cap height less
    // one stroke. With capHeight 8 and weight 0.15 the stroke is 1.2 and the unit 6.8. The weight
    // must stay below 1, or no unit is left to scale by.
    return { style.capHeight - stroke, stroke, style.tracking * style.capHeight };
}
} // namespace

float textWidth (const juce::String& text, const Style& style)
{
    const auto m = metricsFor (style);
    float x = 0.0f;
    int count = 0;

    for (auto c : text)
    {
        const auto glyph = makeGlyph (c);
        jassert (glyph.valid);
        x += glyph.width * m.unit + m.stroke;
        ++count;
    }

    // Tracking goes between letters only, and jmax keeps empty text at 0 instead of minus one gap.
    // At capHeight 8, weight 0.15 and tracking 0.12, "20" is 2 * (0.6 * 6.8 + 1.2) + 0.96 = 11.52
    // wide.
    return x + (float) juce::jmax (0, count - 1) * m.gap;
}

juce::Path textOutline (const juce::String& text, const Style& style, juce::Point<float> origin)
{
    const auto m = metricsFor (style);
    juce::Path centreLines;
    // Starts half a stroke in, as y does below, so that the outer edge of the ink and not the
    // centre line meets the origin.
    float x = origin.x + m.stroke * 0.5f;

    for (auto c : text)
    {
        const auto glyph = makeGlyph (c);

        if (! glyph.centreLine.isEmpty())
            centreLines.addPath (glyph.centreLine,
                                 juce::AffineTransform::scale (m.unit)
                                     .translated (x, origin.y + m.stroke * 0.5f));

        x += glyph.width * m.unit + m.stroke + m.gap;
    }

    juce::Path outline;
    juce::PathStrokeType (m.stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, centreLines);
    return outline;
}

juce::Path centredText (const juce::String& text, const Style& style, juce::Point<float> centre)
{
    const float w = textWidth (text, style);
    // The box being centred is the full cap height whatever the characters, so "-", with its line
    // at 0.5, falls exactly on centre.y.
    return textOutline (text, style, { centre.x - w * 0.5f, centre.y - style.capHeight * 0.5f });
}
} // namespace art::strokefont

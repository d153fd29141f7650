#pragma once

#include "ImageTable.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

// Where the meter's three images land relative to each other. The meter widget
// stretches the needle frame over its whole area (shifted down by the same
// amount as face and scale), the face over 68 % of its width and height from
// 9.3 % down, and the scale over 60 % x 36 % from 20 % down. Working in needle
// frame pixels keeps the scale's ticks on the needle's path.
namespace art::meter
{
inline constexpr int frameWidth = tarnix::images::meterNeedleStrip.width;
inline constexpr int frameHeight = tarnix::images::meterNeedleStrip.frameHeight();
inline constexpr int numFrames = tarnix::images::meterNeedleStrip.numFrames;

inline const juce::Point<float> pivot { 158.0f, 131.0f };
inline const juce::Rectangle<float> bezel { 33.0f, 15.0f, 282.0f - 33.0f, 173.0f - 15.0f };
inline const juce::Rectangle<float> window { 52.0f, 33.0f, 264.0f - 52.0f, 131.0f - 33.0f };

// Needle angle in degrees clockwise from vertical, in frame pixels.
inline float needleAngleForFrame (int frame)
{
    return -45.0f + 90.0f * (float) frame / (float) (numFrames - 1);
}

// The meter's slider maps -20..+3 dB with a skew of 1.85 onto the frames.
inline float needleAngleForDecibels (float dB)
{
    const float proportion = std::pow ((dB + 20.0f) / 23.0f, 1.85f);
    return -45.0f + 90.0f * proportion;
}

// Face and scale rectangles in needle frame pixels.
inline juce::Rectangle<float> faceArea()
{
    return { 0.16f * frameWidth, 0.093f * frameHeight, 0.68f * frameWidth, 0.68f * frameHeight };
}

inline juce::Rectangle<float> scaleArea()
{
    return { 0.2f * frameWidth, 0.2f * frameHeight, 0.6f * frameWidth, 0.36f * frameHeight };
}

// Maps needle frame pixels onto the pixels of an image drawn into `area`.
inline juce::AffineTransform frameToImage (juce::Rectangle<float> area, int imageWidth, int imageHeight)
{
    return juce::AffineTransform::translation (-area.getX(), -area.getY())
        .scaled ((float) imageWidth / area.getWidth(), (float) imageHeight / area.getHeight());
}

inline juce::Point<float> onArc (float angleDegrees, float radius)
{
    const float a = angleDegrees * juce::MathConstants<float>::pi / 180.0f;
    return { pivot.x + radius * std::sin (a), pivot.y - radius * std::cos (a) };
}
} // namespace art::meter

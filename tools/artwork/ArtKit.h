#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Small drawing toolkit shared by every piece of artwork: supersampled layers,
// gaussian shadows and glows, noise, and colour helpers. Everything is
// deterministic so the generated PNGs are identical from run to run.
namespace art
{
using DrawFn = std::function<void (juce::Graphics&)>;

inline constexpr float pi = juce::MathConstants<float>::pi;

inline juce::Colour rgb (int r, int g, int b, float alpha = 1.0f)
{
    return juce::Colour ((juce::uint8) r, (juce::uint8) g, (juce::uint8) b, alpha);
}

inline float degToRad (float degrees) { return degrees * pi / 180.0f; }

// Draws `draw` (in final pixel coordinates) at `factor` times the resolution and
// box-filters it down, which gives cleaner edges on thin strokes and small text
// than the renderer's own anti-aliasing.
juce::Image renderSupersampled (int width, int height, int factor, const DrawFn& draw);

// Draws a supersampled layer over `canvas`.
void drawLayer (juce::Image& canvas, int factor, const DrawFn& draw);

// A single-channel mask of `path` (final pixel coordinates), blurred with a
// gaussian of standard deviation `sigma` pixels.
juce::Image blurredMask (int width, int height, const juce::Path& path, float sigma);

// In-place gaussian blur of a single-channel or ARGB image.
void gaussianBlur (juce::Image& image, float sigma);

// Composites a soft shadow (or glow) of `path` moved by `offset`.
void drawSoftShadow (juce::Image& canvas, const juce::Path& path, juce::Colour colour,
                     float sigma, juce::Point<float> offset = {});

// Same, but only where `clip` allows (used for shadows that fall inside a window).
void drawSoftShadowClipped (juce::Image& canvas, const juce::Path& path, juce::Colour colour,
                            float sigma, juce::Point<float> offset, const juce::Path& clip);

// Copies `src` into `dest` at row `y` (same width), replacing the pixels.
void blitRows (const juce::Image& src, juce::Image& dest, int y);

// A vertical filmstrip built frame by frame.
juce::Image assembleStrip (int frameWidth, int frameHeight, int numFrames,
                           const std::function<juce::Image (int frame)>& renderFrame);

// Scatter of soft speckles and faint scratches, drawn into `g` inside `area`.
void drawWornTexture (juce::Graphics& g, juce::Rectangle<float> area, juce::Random& random,
                      int speckles, int scratches, float speckleAlpha, float scratchAlpha,
                      float speckleSize = 1.0f, float scratchLength = 1.0f);

// Adds fine per-pixel grain (+/- amplitude levels) to the pixels of `image`
// where `mask` (same size, single channel, may be null) is set.
void addGrain (juce::Image& image, juce::Random& random, int amplitude,
               const juce::Image& mask = {});

// A brass screw head with a slot, lit from above.
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle,
                juce::Colour metal);

// The maker's mark: slanted bars with rounded ends, fitted into `box`.
juce::Path makerMark (juce::Rectangle<float> box);

// A radial gradient helper.
juce::ColourGradient radial (juce::Point<float> centre, float radius,
                             std::initializer_list<std::pair<double, juce::Colour>> stops);

juce::ColourGradient linear (juce::Point<float> from, juce::Point<float> to,
                             std::initializer_list<std::pair<double, juce::Colour>> stops);
} // namespace art

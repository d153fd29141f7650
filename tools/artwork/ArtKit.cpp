/*
 * Renders shapes into images and finishes them at pixel level. Drawing callbacks go through an
 * enlarged image that is averaged down and laid over a canvas, while shadows start as a white mask
 * of a path that is blurred and then used as a stencil for a colour. Grain, blur and row copies
 * work directly on the stored bytes, where colour is premultiplied by alpha. Random numbers come
 * from generators the caller owns, so the order of the draws is part of the picture.
 */
#include "ArtKit.h"

#include <cmath>
#include <vector>

namespace art
{
namespace
{
// Box-filters a premultiplied image down by an integer factor. Every byte of a
// pixel (colour and alpha) is averaged the same way, which is exact for
// premultiplied data.
juce::Image downsample (const juce::Image& big, int factor, juce::Image::PixelFormat format)
{
    // Division drops any remainder, so the big image should measure an exact multiple of the
    // factor, as renderSupersampled makes it.
    const int w = big.getWidth() / factor;
    const int h = big.getHeight() / factor;
    juce::Image small (format, w, h, true);

    const juce::Image::BitmapData src (big, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData dst (small, juce::Image::BitmapData::writeOnly);
    // Adding n / 2 before dividing rounds to nearest. With factor 4, n is 16, and a block sum of
    // 1000 gives (1000 + 8) / 16 = 63, where 62.5 would otherwise drop to 62.
    const int n = factor * factor;
    const int channels = format == juce::Image::RGB ? 3 : 4;

    // One running total for each channel of an output row, cleared for each row and filled from
    // `factor` source rows.
    std::vector<int> sums ((size_t) w * 4);

    for (int y = 0; y < h; ++y)
    {
        std::fill (sums.begin(), sums.end(), 0);

        for (int sy = 0; sy < factor; ++sy)
        {
            const auto* line = src.getLinePointer (y * factor + sy);

            for (int x = 0; x < w; ++x)
            {
                const auto* p = line + (size_t) x * (size_t) factor * (size_t) src.pixelStride;

                // Reads four bytes per source pixel whatever the output format, so the source has
                // to be ARGB.
                for (int sx = 0; sx < factor; ++sx, p += src.pixelStride)
                    for (int c = 0; c < 4; ++c)
                        sums[(size_t) (x * 4 + c)] += p[c];
            }
        }

        auto* out = dst.getLinePointer (y);

        for (int x = 0; x < w; ++x, out += dst.pixelStride)
            for (int c = 0; c < channels; ++c)
                out[c] = (juce::uint8) ((sums[(size_t) (x * 4 + c)] + n / 2) / n);
    }

    return small;
}

// Cuts the curve off at three sigmas: sigma 1.5 gives radius 5 and 11 weights. Sigma must be above
// zero because it is a divisor, which gaussianBlur ensures by returning early.
std::vector<float> gaussianKernel (float sigma)
{
    const int radius = juce::jmax (1, (int) std::ceil (sigma * 3.0f));
    std::vector<float> kernel ((size_t) (radius * 2 + 1));
    float total = 0.0f;

    for (int i = -radius; i <= radius; ++i)
    {
        const float v = std::exp (-(float) (i * i) / (2.0f * sigma * sigma));
        kernel[(size_t) (i + radius)] = v;
        total += v;
    }

    // Makes the weights add up to 1, so a flat area keeps its level after blurring.
    for (auto& v : kernel)
        v /= total;

    return kernel;
}

// Separable blur of one plane of floats; pixels outside the plane count as 0.
void blurPlane (std::vector<float>& plane, int w, int h, const std::vector<float>& kernel)
{
    const int radius = (int) kernel.size() / 2;
    std::vector<float> tmp (plane.size());

    // Horizontal pass. It writes to tmp because later pixels still need the unblurred values of
    // their neighbours.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float acc = 0.0f;

            for (int k = -radius; k <= radius; ++k)
            {
                const int xx = x + k;

                if (xx >= 0 && xx < w)
                    acc += plane[(size_t) (y * w + xx)] * kernel[(size_t) (k + radius)];
            }

            tmp[(size_t) (y * w + x)] = acc;
        }

    // Vertical pass over the result of the first, written back into the plane. Two one-dimensional
    // passes equal the full two-dimensional gaussian at far lower cost.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float acc = 0.0f;

            for (int k = -radius; k <= radius; ++k)
            {
                const int yy = y + k;

                // Weights that fall outside are not made up for, so a shape touching the edge of
                // the image fades there too.
                if (yy >= 0 && yy < h)
                    acc += tmp[(size_t) (yy * w + x)] * kernel[(size_t) (k + radius)];
            }

            plane[(size_t) (y * w + x)] = acc;
        }
}
} // namespace

// The callback draws in final pixel coordinates; the scale transform enlarges them. A factor of 1
// skips the averaging and returns the drawing as it is.
juce::Image renderSupersampled (int width, int height, int factor, const DrawFn& draw)
{
    juce::Image big (juce::Image::ARGB, width * factor, height * factor, true);

    {
        // The inner scope ends the graphics context before the pixels are read.
        juce::Graphics g (big);
        g.addTransform (juce::AffineTransform::scale ((float) factor));
        draw (g);
    }

    return factor == 1 ? big : downsample (big, factor, juce::Image::ARGB);
}

// The layer covers the whole canvas, and its transparent parts leave what is already there
// visible. Layers therefore have to be drawn from back to front.
void drawLayer (juce::Image& canvas, int factor, const DrawFn& draw)
{
    auto layer = renderSupersampled (canvas.getWidth(), canvas.getHeight(), factor, draw);
    juce::Graphics g (canvas);
    g.drawImageAt (layer, 0, 0);
}

// A sigma of zero or less leaves the image untouched. Each channel is blurred on its own, alpha
// included, which suits premultiplied colour: transparent pixels add no dark fringe.
void gaussianBlur (juce::Image& image, float sigma)
{
    if (sigma <= 0.0f)
        return;

    const int w = image.getWidth();
    const int h = image.getHeight();
    const auto kernel = gaussianKernel (sigma);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const int channels = image.getFormat() == juce::Image::SingleChannel ? 1
                         : image.getFormat() == juce::Image::RGB         ? 3
                                                                         : 4;

    std::vector<float> plane ((size_t) (w * h));

    for (int c = 0; c < channels; ++c)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                plane[(size_t) (y * w + x)] = data.getPixelPointer (x, y)[c];

        blurPlane (plane, w, h, kernel);

        // Rounds to nearest and limits to a byte, as float sums can land slightly beyond 255.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                data.getPixelPointer (x, y)[c] =
                    (juce::uint8) juce::jlimit (0, 255, (int) std::lround (plane[(size_t) (y * w + x)]));
    }
}

// The blur cannot spread past the mask's edges, so the size needs about three sigmas of room
// around the path for a full falloff.
juce::Image blurredMask (int width, int height, const juce::Path& path, float sigma)
{
    juce::Image mask (juce::Image::SingleChannel, width, height, true);

    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        g.fillPath (path);
    }

    gaussianBlur (mask, sigma);
    return mask;
}

// Moves a copy of the path before it is rasterised, so fractional offsets keep their precision.
void drawSoftShadow (juce::Image& canvas, const juce::Path& path, juce::Colour colour,
                     float sigma, juce::Point<float> offset)
{
    auto moved = path;
    moved.applyTransform (juce::AffineTransform::translation (offset));
    const auto mask = blurredMask (canvas.getWidth(), canvas.getHeight(), moved, sigma);

    juce::Graphics g (canvas);
    g.setColour (colour);
    // The final `true` uses the image's alpha as a stencil for the current colour, so the colour's
    // own alpha sets the strongest shadow.
    g.drawImageAt (mask, 0, 0, true);
}

// Clips only when compositing. The blur is computed from the whole path, so the clip edge cuts the
// shadow without changing its falloff. The clip itself is not moved by the offset.
void drawSoftShadowClipped (juce::Image& canvas, const juce::Path& path, juce::Colour colour,
                            float sigma, juce::Point<float> offset, const juce::Path& clip)
{
    auto moved = path;
    moved.applyTransform (juce::AffineTransform::translation (offset));
    const auto mask = blurredMask (canvas.getWidth(), canvas.getHeight(), moved, sigma);

    juce::Graphics g (canvas);
    g.reduceClipRegion (clip);
    g.setColour (colour);
    g.drawImageAt (mask, 0, 0, true);
}

// Copies raw bytes without blending, so formats and widths must match and rows y to y + src height
// must lie within dest.
void blitRows (const juce::Image& src, juce::Image& dest, int y)
{
    jassert (src.getFormat() == dest.getFormat() && src.getWidth() == dest.getWidth());

    const juce::Image::BitmapData s (src, juce::Image::BitmapData::readOnly);
    // Maps only the target rows, so row 0 here is row y of the image.
    const juce::Image::BitmapData d (dest, 0, y, dest.getWidth(), src.getHeight(),
                                     juce::Image::BitmapData::writeOnly);

    // Goes row by row because the two images may pad their lines differently.
    for (int row = 0; row < src.getHeight(); ++row)
        std::memcpy (d.getLinePointer (row), s.getLinePointer (row),
                     (size_t) (src.getWidth() * s.pixelStride));
}

// Stacks frames downwards from frame 0: with frames 100 pixels high, frame 2 starts at row 200.
// Converting to ARGB gives blitRows the matching format it needs.
juce::Image assembleStrip (int frameWidth, int frameHeight, int numFrames,
                           const std::function<juce::Image (int frame)>& renderFrame)
{
    juce::Image strip (juce::Image::ARGB, frameWidth, frameHeight * numFrames, true);

    for (int i = 0; i < numFrames; ++i)
    {
        auto frame = renderFrame (i);
        jassert (frame.getWidth() == frameWidth && frame.getHeight() == frameHeight);
        blitRows (frame.convertedToFormat (juce::Image::ARGB), strip, i * frameHeight);
    }

    return strip;
}

// Adding, removing or reordering a random draw changes every mark after it. The area bounds only
// the starting points, so marks can reach past it and the caller has to clip.
void drawWornTexture (juce::Graphics& g, juce::Rectangle<float> area, juce::Random& random,
                      int speckles, int scratches, float speckleAlpha, float scratchAlpha,
                      float speckleSize, float scratchLength)
{
    for (int i = 0; i < speckles; ++i)
    {
        const float x = area.getX() + random.nextFloat() * area.getWidth();
        const float y = area.getY() + random.nextFloat() * area.getHeight();
        // Multiplying two random numbers favours small values. Diameters run from 0.5 to 2.1 times
        // speckleSize, mostly near the low end.
        const float d = speckleSize * (0.5f + random.nextFloat() * random.nextFloat() * 1.6f);
        const bool light = random.nextFloat() < 0.8f;
        const float a = speckleAlpha * (0.3f + 0.7f * random.nextFloat());

        g.setColour ((light ? juce::Colours::white : juce::Colours::black).withAlpha (a));
        g.fillEllipse (x - d * 0.5f, y - d * 0.5f, d, d);
    }

    for (int i = 0; i < scratches; ++i)
    {
        const float x = area.getX() + random.nextFloat() * area.getWidth();
        const float y = area.getY() + random.nextFloat() * area.getHeight();
        // Lengths run from 8 to 78 times scratchLength, again with short ones more common.
        const float len = scratchLength * (8.0f + random.nextFloat() * random.nextFloat() * 70.0f);
        // Most scratches follow the brushing direction, a few wander off it.
        const float angle = random.nextFloat() < 0.7f ? (random.nextFloat() - 0.5f) * 0.5f
                                                      : random.nextFloat() * pi;
        // Moves the curve's control point sideways from the middle by up to an eighth of the
        // length, to either side.
        const float bend = (random.nextFloat() - 0.5f) * len * 0.25f;

        const juce::Point<float> a (x, y);
        const juce::Point<float> b (x + std::cos (angle) * len, y + std::sin (angle) * len);
        const auto mid = (a + b) * 0.5f + juce::Point<float> (-std::sin (angle), std::cos (angle)) * bend;

        juce::Path p;
        p.startNewSubPath (a);
        p.quadraticTo (mid, b);

        const bool light = random.nextFloat() < 0.75f;
        g.setColour ((light ? juce::Colours::white : juce::Colours::black)
                         .withAlpha (scratchAlpha * (0.4f + 0.6f * random.nextFloat())));
        g.strokePath (p, juce::PathStrokeType (0.45f + random.nextFloat() * 0.5f));
    }
}

// Changes colour bytes and leaves alpha alone, so outlines and shadows keep their shape.
void addGrain (juce::Image& image, juce::Random& random, int amplitude, const juce::Image& mask)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const bool hasAlpha = image.getFormat() == juce::Image::ARGB;
    std::unique_ptr<juce::Image::BitmapData> maskData;

    if (mask.isValid())
        maskData = std::make_unique<juce::Image::BitmapData> (mask, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Drawn before any pixel is skipped, so the noise at a given position does not depend
            // on the mask. Amplitude 2 draws 0 to 4, giving -2 to 2.
            const int delta = random.nextInt (amplitude * 2 + 1) - amplitude;
            int weight = 255;

            if (maskData != nullptr)
                weight = *maskData->getPixelPointer (x, y);

            if (weight == 0 || delta == 0)
                continue;

            auto* p = data.getPixelPointer (x, y);
            // A premultiplied colour byte may not exceed its alpha, so alpha is the upper limit
            // here.
            const int ceiling = hasAlpha ? p[3] : 255;

            if (ceiling == 0)
                continue;

            // Fades the grain with mask and alpha, and truncates towards zero. A delta of 2 under
            // a full mask gives 1 at alpha 128 but 0 at alpha 127.
            const int d = delta * weight * ceiling / (255 * 255);

            // One shift for all three channels changes brightness and keeps grey pixels grey.
            for (int c = 0; c < 3; ++c)
                p[c] = (juce::uint8) juce::jlimit (0, ceiling, p[c] + d);
        }
}

// Paints from back to front: recess, domed head, outline, lit lip, then slot.
void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle,
                juce::Colour metal)
{
    const auto r = radius;
    const auto box = juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (centre);

    // Recess the head sits in: a dark ring, lighter at the bottom where the
    // light from above catches the panel's edge.
    g.setGradientFill (linear (centre.translated (0, -r), centre.translated (0, r + 1.5f),
                               { { 0.0, juce::Colours::black.withAlpha (0.85f) },
                                 { 1.0, juce::Colours::white.withAlpha (0.18f) } }));
    g.fillEllipse (box.expanded (1.4f));

    const auto light = metal.brighter (0.9f);
    const auto dark = metal.darker (1.6f);
    // The gradient's centre sits up and to the left of the head, which puts the highlight there.
    g.setGradientFill (radial (centre.translated (-r * 0.3f, -r * 0.45f), r * 1.7f,
                               { { 0.0, light }, { 0.45, metal }, { 1.0, dark } }));
    g.fillEllipse (box);

    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawEllipse (box.reduced (0.25f), 0.5f);

    // The slot, with a lit lower lip.
    const auto rot = juce::AffineTransform::rotation (slotAngle, centre.x, centre.y);
    juce::Path slot;
    // Built level, then turned by slotAngle in radians. The lip's shift is applied after the turn,
    // so it points straight down at any angle.
    slot.addRoundedRectangle (centre.x - r * 0.78f, centre.y - r * 0.15f, r * 1.56f, r * 0.3f, r * 0.1f);
    auto lip = slot;
    lip.applyTransform (rot.translated (0.0f, r * 0.12f));
    slot.applyTransform (rot);

    g.setColour (light.withAlpha (0.55f));
    g.fillPath (lip);
    // The slot covers most of the lip and leaves a thin bright line along its lower side.
    g.setColour (metal.darker (2.2f));
    g.fillPath (slot);
}

// Bars are laid out in units where the baseline is y = 1. The shear adds slant * (1 - y) to x, so
// the feet stay put and the tops lean right.
juce::Path makerMark (juce::Rectangle<float> box)
{
    // Three italic capsules of rising height.
    const float slant = std::tan (degToRad (19.0f));
    const float barWidth = 0.2f;
    const float pitch = 0.31f;
    const float heights[] = { 0.62f, 0.82f, 1.0f };

    juce::Path mark;

    for (int i = 0; i < 3; ++i)
    {
        juce::Path bar;
        const float h = heights[i];
        bar.addRoundedRectangle ((float) i * pitch, 1.0f - h, barWidth, h, barWidth * 0.5f);
        // Lean the bars to the right around their common baseline.
        bar.applyTransform (juce::AffineTransform (1.0f, -slant, slant, 0.0f, 1.0f, 0.0f));
        mark.addPath (bar);
    }

    // Scales to the box with proportions kept, so only the ratios of the numbers above matter.
    mark.applyTransform (mark.getTransformToScaleToFit (box, true));
    return mark;
}

// The second point only marks the radius. Stop positions run from 0 at the centre to 1 at that
// distance.
juce::ColourGradient radial (juce::Point<float> centre, float radius,
                             std::initializer_list<std::pair<double, juce::Colour>> stops)
{
    juce::ColourGradient grad;
    grad.point1 = centre;
    grad.point2 = centre.translated (radius, 0.0f);
    grad.isRadial = true;

    for (auto& s : stops)
        grad.addColour (s.first, s.second);

    return grad;
}

// Stops run from 0 at `from` to 1 at `to`. A default-built gradient has no usable geometry, so
// both points and the radial flag are set here.
juce::ColourGradient linear (juce::Point<float> from, juce::Point<float> to,
                             std::initializer_list<std::pair<double, juce::Colour>> stops)
{
    juce::ColourGradient grad;
    grad.point1 = from;
    grad.point2 = to;
    grad.isRadial = false;

    for (auto& s : stops)
        grad.addColour (s.first, s.second);

    return grad;
}
} // namespace art

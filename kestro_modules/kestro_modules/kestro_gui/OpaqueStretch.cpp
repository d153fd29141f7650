namespace kestro_gui
{
namespace
{
// JUCE's software renderer's stepping from one sampling position to the next
// along a span, in 1/256 pixel, reproduced so that the positions are the same.
struct Bresenham
{
    void set (int n1, int n2, int steps, int offset) noexcept
    {
        numSteps = steps;
        step = (n2 - n1) / numSteps;
        remainder = modulo = (n2 - n1) % numSteps;
        n = n1 + offset;

        if (modulo <= 0)
        {
            modulo += numSteps;
            remainder += numSteps;
            --step;
        }

        modulo -= numSteps;
    }

    void next() noexcept
    {
        modulo += remainder;
        n += step;

        if (modulo > 0)
        {
            modulo -= numSteps;
            ++n;
        }
    }

    int n = 0;
    int numSteps = 1, step = 0, modulo = 0, remainder = 0;
};

// An edge-table filler doing what the renderer's transformed-image filler does
// for RGB into RGB at medium quality and full opacity: the same sampling
// positions, the same bilinear weights and rounding, the same blending of the
// anti-aliased edge pixels.
class StretchFill
{
public:
    StretchFill (const juce::Image::BitmapData& destData, const juce::Image::BitmapData& srcData, const juce::AffineTransform& transform)
        : dest (destData), src (srcData), inverse (transform.inverted()), maxX (srcData.width - 1), maxY (srcData.height - 1)
    {
    }

    void setEdgeTableYPos (int newY) noexcept
    {
        y = newY;
        line = dest.getLinePointer (newY);
    }

    void handleEdgeTablePixel (int x, int alphaLevel) noexcept
    {
        // The renderer's extra alpha at full opacity is 256.
        blendSpan (x, 1, (alphaLevel * 256) >> 8);
    }

    void handleEdgeTablePixelFull (int x) noexcept { blendSpan (x, 1, 256); }

    void handleEdgeTableLine (int x, int width, int alphaLevel) noexcept
    {
        const auto level = (alphaLevel * 256) >> 8;
        blendSpan (x, width, level < 0xfe ? level : -1);
    }

    void handleEdgeTableLineFull (int x, int width) noexcept { handleEdgeTableLine (x, width, 255); }

private:
    struct Column
    {
        int offset; // bytes to the left source pixel
        int sub;    // weight of the right one, 0..255
        bool between;
    };

    struct Span
    {
        int x = 0, width = 0;
        std::vector<Column> columns;
        // The columns between two source columns lie together in the middle.
        int firstBetween = 0, endBetween = 0;
    };

    // Level -1: every pixel replaced, as at a full level; 256: the renderer's
    // single-pixel blend at full level; anything else a blend at that level.
    void blendSpan (int x, int width, int level) noexcept
    {
        const auto& span = spanFor (x, width);

        // The vertical position is the same all along a row.
        auto x1 = (float) x + 0.5f, y1 = (float) y + 0.5f, x2 = x1 + (float) width, y2 = y1;
        inverse.transformPoints (x1, y1, x2, y2);
        Bresenham vertical;
        vertical.set ((int) (y1 * 256.0f), (int) (y2 * 256.0f), width, -128);
        const auto hiResY = vertical.n;
        const auto loY = hiResY >> 8;
        const auto rowBetween = juce::isPositiveAndBelow (loY, maxY);
        const auto* top = src.getLinePointer (rowBetween ? loY : juce::jlimit (0, maxY, loY));
        const auto* bottom = rowBetween ? top + src.lineStride : top;
        const auto stride = src.pixelStride;

        scratch.resize ((size_t) width * 3);
        auto* value = scratch.data();

        if (rowBetween)
        {
            const auto wy1 = (juce::uint32) (hiResY & 255), wy0 = 256 - wy1;
            int i = 0;

            for (; i < span.firstBetween; ++i)
                sampleDown (value + 3 * i, span.columns[(size_t) i], top, bottom, wy1);

            // The bulk of the work: four pixels weighed together.
            for (; i < span.endBetween; ++i)
            {
                const auto& c = span.columns[(size_t) i];
                const auto* p = top + c.offset;
                const auto* q = bottom + c.offset;
                const auto wx1 = (juce::uint32) c.sub, wx0 = 256 - wx1;
                auto* v = value + 3 * i;

                v[0] = (juce::uint8) ((256 * 128 + wy0 * (wx0 * p[0] + wx1 * p[stride]) + wy1 * (wx0 * q[0] + wx1 * q[stride])) >> 16);
                v[1] = (juce::uint8) ((256 * 128 + wy0 * (wx0 * p[1] + wx1 * p[stride + 1]) + wy1 * (wx0 * q[1] + wx1 * q[stride + 1])) >> 16);
                v[2] = (juce::uint8) ((256 * 128 + wy0 * (wx0 * p[2] + wx1 * p[stride + 2]) + wy1 * (wx0 * q[2] + wx1 * q[stride + 2])) >> 16);
            }

            for (; i < width; ++i)
                sampleDown (value + 3 * i, span.columns[(size_t) i], top, bottom, wy1);
        }
        else
        {
            // Above or below the source: the nearest row, blended along it.
            for (int i = 0; i < width; ++i)
            {
                const auto& c = span.columns[(size_t) i];
                const auto* p = top + c.offset;
                const auto wx1 = (juce::uint32) c.sub, wx0 = 256 - wx1;
                auto* v = value + 3 * i;

                for (int k = 0; k < 3; ++k)
                    v[k] = c.between ? (juce::uint8) ((128 + wx0 * p[k] + wx1 * p[k + stride]) >> 8) : p[k];
            }
        }

        // The bytes keep the image's own channel order.
        auto* out = line + x * dest.pixelStride;

        if (level < 0 && dest.pixelStride == 3)
        {
            std::memcpy (out, value, (size_t) width * 3);
            return;
        }

        for (int i = 0; i < width; ++i, out += dest.pixelStride)
        {
            juce::PixelRGB pixel;
            std::memcpy (&pixel, value + 3 * i, 3);

            if (level < 0)
                reinterpret_cast<juce::PixelRGB*> (out)->set (pixel);
            else
                reinterpret_cast<juce::PixelRGB*> (out)->blend (pixel, (juce::uint32) level);
        }
    }

    // Left or right of the source: the nearest column, blended down it.
    static void sampleDown (juce::uint8* v, const Column& c, const juce::uint8* top, const juce::uint8* bottom, juce::uint32 wy1) noexcept
    {
        const auto* p = top + c.offset;
        const auto* q = bottom + c.offset;

        for (int k = 0; k < 3; ++k)
            v[k] = (juce::uint8) ((128 + (256 - wy1) * p[k] + wy1 * q[k]) >> 8);
    }

    // Where each pixel of a span samples: the same for every row, as the
    // transform has no shear; spans repeat from row to row.
    const Span& spanFor (int x, int width)
    {
        for (auto& kept : spans)
            if (kept.x == x && kept.width == width)
                return kept;

        auto& span = spans.size() < 8 ? spans.emplace_back() : spans[nextSpan++ % spans.size()];
        span.x = x;
        span.width = width;
        span.columns.resize ((size_t) width);
        span.firstBetween = width;
        span.endBetween = 0;

        auto x1 = (float) x + 0.5f, y1 = 0.5f, x2 = x1 + (float) width, y2 = y1;
        inverse.transformPoints (x1, y1, x2, y2);
        Bresenham horizontal;
        horizontal.set ((int) (x1 * 256.0f), (int) (x2 * 256.0f), width, -128);

        for (int i = 0; i < width; ++i)
        {
            const auto hiResX = horizontal.n;
            horizontal.next();
            const auto loX = hiResX >> 8;
            const auto between = juce::isPositiveAndBelow (loX, maxX);

            span.columns[(size_t) i] = { juce::jlimit (0, maxX, loX) * src.pixelStride, between ? (hiResX & 255) : 0, between };

            if (between)
            {
                span.firstBetween = std::min (span.firstBetween, i);
                span.endBetween = i + 1;
            }
        }

        span.endBetween = std::max (span.endBetween, span.firstBetween);
        return span;
    }

    const juce::Image::BitmapData& dest;
    const juce::Image::BitmapData& src;
    const juce::AffineTransform inverse;
    const int maxX, maxY;
    int y = 0;
    juce::uint8* line = nullptr;
    std::vector<Span> spans;
    size_t nextSpan = 0;
    std::vector<juce::uint8> scratch;
};
} // namespace

void drawOpaqueStretched (const juce::Image& destination, const juce::Image& source, const juce::AffineTransform& transform)
{
    const auto axisAligned = transform.mat01 == 0.0f && transform.mat10 == 0.0f && transform.mat00 > 0.0f && transform.mat11 > 0.0f;

    if (! axisAligned || destination.getFormat() != juce::Image::RGB || source.getFormat() != juce::Image::RGB
        || ! destination.isValid() || ! source.isValid())
    {
        juce::Graphics g (destination);
        g.drawImageTransformed (source, transform);
        return;
    }

    // The area the renderer fills: the source's outline, anti-aliased, within
    // the destination.
    juce::Path outline;
    outline.addRectangle (source.getBounds());
    juce::EdgeTable area (destination.getBounds());
    area.clipToEdgeTable (juce::EdgeTable (destination.getBounds(), outline, transform));

    const juce::Image::BitmapData destData (destination, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData srcData (source, juce::Image::BitmapData::readOnly);
    StretchFill fill (destData, srcData, transform);
    area.iterate (fill);
}
} // namespace kestro_gui

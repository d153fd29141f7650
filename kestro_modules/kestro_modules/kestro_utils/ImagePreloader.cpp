#include "ImagePreloader.h"

#include <atomic>
#include <cstring>
#include <thread>

#if JUCE_LINUX
 #include <csetjmp>
 #include <png.h>
 #include <sys/mman.h>
#endif

namespace kestro_utils
{
namespace
{
// An editor's first open can decode a hundred megabytes of pixels, nearly all
// of it filmstrips. Two things keep that short: the images are decoded on two
// threads at once, and (where JUCE decodes PNG with libpng) row by row
// straight into the image, which skips the full-size scratch copy that
// JUCE's loader makes. The results go into juce::ImageCache under the key that
// ImageCache::getFromMemory uses, so every later load is a cache hit and gets
// the very pixels that JUCE's own decoder would have produced.
juce::int64 cacheKeyOf (const void* data)
{
    return (juce::int64) (juce::pointer_sized_int) data;
}

#if JUCE_LINUX
struct PngSource
{
    const juce::uint8* data;
    size_t size;
    size_t position;
};

void readPngBytes (png_structp png, png_bytep destination, size_t length)
{
    auto& source = *static_cast<PngSource*> (png_get_io_ptr (png));

    if (length > source.size - source.position)
        png_error (png, "truncated");

    std::memcpy (destination, source.data + source.position, length);
    source.position += length;
}

[[noreturn]] void abandonPng (png_structp png, png_const_charp)
{
    std::longjmp (*static_cast<std::jmp_buf*> (png_get_error_ptr (png)), 1);
}

void ignorePngWarning (png_structp, png_const_charp) {}

struct PngHeader
{
    png_uint_32 width = 0, height = 0;
    bool hasAlpha = false;
};

// The same transforms as JUCE's loader: 8 bits per channel, RGB, alpha filler after.
bool readPngHeader (png_structp png, png_infop info, std::jmp_buf& jump, PngHeader& header, bool& broken) noexcept
{
    if (setjmp (jump) != 0)
    {
        broken = true;
        return false;
    }

    png_read_info (png, info);

    int bitDepth = 0, colourType = 0, interlace = 0;
    png_get_IHDR (png, info, &header.width, &header.height, &bitDepth, &colourType, &interlace, nullptr, nullptr);

    if (interlace != PNG_INTERLACE_NONE)
        return false; // needs several passes: left to JUCE

    if (bitDepth == 16)
        png_set_strip_16 (png);

    if (colourType == PNG_COLOR_TYPE_PALETTE || bitDepth < 8)
        png_set_expand (png);

    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb (png);

    png_bytep transAlpha = nullptr;
    png_color_16p transColour = nullptr;
    int numTrans = 0;
    png_get_tRNS (png, info, &transAlpha, &numTrans, &transColour);

    if (png_get_valid (png, info, PNG_INFO_tRNS))
        png_set_expand (png);

    png_set_add_alpha (png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info (png, info);

    header.hasAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || numTrans != 0;
    return png_get_rowbytes (png, info) == (size_t) header.width * 4;
}

bool readPngRows (png_structp png, png_infop info, std::jmp_buf& jump, juce::uint8* row,
                  const juce::Image::BitmapData& destination, bool hasAlpha, bool& broken) noexcept
{
    if (setjmp (jump) != 0)
    {
        broken = true;
        return false;
    }

    for (int y = 0; y < destination.height; ++y)
    {
        png_read_row (png, row, nullptr);

        const auto* src = row;
        auto* dest = destination.getLinePointer (y);

        if (hasAlpha)
        {
            for (int x = 0; x < destination.width; ++x, src += 4, dest += destination.pixelStride)
            {
                auto* pixel = reinterpret_cast<juce::PixelARGB*> (dest);
                pixel->setARGB (src[3], src[0], src[1], src[2]);
                pixel->premultiply();
            }
        }
        else
        {
            for (int x = 0; x < destination.width; ++x, src += 4, dest += destination.pixelStride)
                reinterpret_cast<juce::PixelRGB*> (dest)->setARGB (0, src[0], src[1], src[2]);
        }
    }

    png_read_end (png, info);
    return true;
}

// A filmstrip is tens of megabytes of fresh memory: in 4 KB pages the first
// write to each costs more than decoding into it.
void preferLargePages (const juce::Image::BitmapData& pixels)
{
    constexpr auto largePage = (std::uintptr_t) 2 * 1024 * 1024;
    const auto start = (reinterpret_cast<std::uintptr_t> (pixels.data) + largePage - 1) & ~(largePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t> (pixels.data) + pixels.size) & ~(largePage - 1);

    if (end > start)
        madvise (reinterpret_cast<void*> (start), end - start, MADV_HUGEPAGE);
}

// A null image when the data is anything this reader does not handle, with
// broken set when it is a PNG that libpng refuses.
juce::Image decodePngByRows (const ImageResource& resource, bool& broken)
{
    constexpr size_t signatureSize = 8;

    if (resource.data == nullptr || resource.size < (int) signatureSize
        || png_sig_cmp (static_cast<png_const_bytep> (resource.data), 0, signatureSize) != 0)
        return {};

    auto* png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);

    if (png == nullptr)
        return {};

    auto* info = png_create_info_struct (png);
    std::jmp_buf jump;
    png_set_error_fn (png, &jump, abandonPng, ignorePngWarning);

    PngSource source { static_cast<const juce::uint8*> (resource.data), (size_t) resource.size, 0 };
    png_set_read_fn (png, &source, readPngBytes);

    // The data is compiled in; the chunk CRCs still guard it.
    png_set_option (png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);

    juce::Image image;
    PngHeader header;

    if (info != nullptr && readPngHeader (png, info, jump, header, broken)
        && header.width > 0 && header.height > 0 && (juce::uint64) header.width * header.height <= (1u << 28))
    {
        juce::Image decoded (header.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) header.width, (int) header.height, false);
        decoded.getProperties()->set ("originalImageHadAlpha", decoded.hasAlphaChannel());
        std::vector<juce::uint8> row ((size_t) header.width * 4);

        {
            const juce::Image::BitmapData pixels (decoded, juce::Image::BitmapData::writeOnly);
            preferLargePages (pixels);

            if (readPngRows (png, info, jump, row.data(), pixels, decoded.hasAlphaChannel(), broken))
                image = decoded;
        }
    }

    png_destroy_read_struct (&png, info != nullptr ? &info : nullptr, nullptr);
    return image;
}
#endif

juce::Image decodeImage (const ImageResource& resource)
{
#if JUCE_LINUX
    // A broken PNG stays a null image: JUCE 7's loader, built on the system's
    // libpng, returns from its error handler and libpng then jumps into a
    // finished stack frame.
    bool broken = false;

    if (auto image = decodePngByRows (resource, broken); image.isValid() || broken)
        return image;
#endif

    return juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
}
} // namespace

std::vector<juce::Image> preloadImages (const std::vector<ImageResource>& resources)
{
    std::vector<juce::Image> images (resources.size());
    std::vector<size_t> missing;

    for (size_t i = 0; i < resources.size(); ++i)
    {
        images[i] = juce::ImageCache::getFromHashCode (cacheKeyOf (resources[i].data));

        if (images[i].isNull())
            missing.push_back (i);
    }

    std::atomic<size_t> next { 0 };

    // The helper thread only decodes: the image cache is left to this thread.
    auto decodeMissing = [&] {
        for (auto n = next++; n < missing.size(); n = next++)
            images[missing[n]] = decodeImage (resources[missing[n]]);
    };

    if (missing.size() > 1 && juce::SystemStats::getNumCpus() > 1)
    {
        std::thread helper (decodeMissing);
        decodeMissing();
        helper.join();
    }
    else
    {
        decodeMissing();
    }

    for (auto i : missing)
        juce::ImageCache::addImageToCache (images[i], cacheKeyOf (resources[i].data));

    return images;
}
} // namespace kestro_utils

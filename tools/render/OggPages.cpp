// Ogg files, walked page by page before libsndfile decodes them. It does not
// check a page's checksum, stops at the first logical stream of a chain as if
// the file ended there, and reads nothing at all from a Vorbis file whose last
// page is cut: each part of the chain is handed to it as a file of its own,
// ending at its last whole page, and a page that fails its check is damage.

#include "InputChecks.h"

#include <array>

namespace tarnix::render::inputs
{
namespace
{
juce::uint32 pageChecksum (const juce::uint8* data, int size)
{
    static const auto table = [] {
        std::array<juce::uint32, 256> t {};

        for (juce::uint32 i = 0; i < 256; ++i)
        {
            auto r = i << 24;

            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;

            t[i] = r;
        }

        return t;
    }();

    juce::uint32 crc = 0;

    for (int i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xff];

    return crc;
}

// What the first packet of a stream says it is, and the clock of its granule positions.
struct StreamKind
{
    juce::String codec;
    double granuleRate = 48000.0;
    juce::int64 preSkip = 0;
};

StreamKind kindOf (const juce::uint8* packet, int size)
{
    if (size >= 16 && packet[0] == 1 && std::memcmp (packet + 1, "vorbis", 6) == 0)
        return { "Vorbis", (double) juce::ByteOrder::littleEndianInt (packet + 12) };

    if (size >= 12 && std::memcmp (packet, "OpusHead", 8) == 0)
        return { "Opus", 48000.0, (juce::int64) juce::ByteOrder::littleEndianShort (packet + 10) };

    if (size >= 5 && packet[0] == 0x7f && std::memcmp (packet + 1, "FLAC", 4) == 0)
        return { "FLAC" };

    if (size >= 8 && std::memcmp (packet, "Speex   ", 8) == 0)
        return { "Speex" };

    return { "an unknown codec" };
}
} // namespace

juce::Result walkOggPages (InputFile& stream, OggLayout& layout)
{
    const auto length = stream.getTotalLength();
    juce::HeapBlock<juce::uint8> page (27 + 255 + 255 * 255);
    juce::int64 at = 0;
    auto ended = false, previousWasStart = false;
    StreamKind kind;
    juce::int64 lastGranule = 0;
    double secondsBefore = 0.0; // in the parts before this one

    const auto partSeconds = [&] { return (double) juce::jmax<juce::int64> (0, lastGranule - kind.preSkip) / juce::jmax (1.0, kind.granuleRate); };

    while (at < length)
    {
        stream.setPosition (at);

        if (length - at < 27 || stream.read (page, 27) != 27)
        {
            layout.cutShort = true;
            break;
        }

        if (std::memcmp (page, "OggS", 4) != 0 || page[4] != 0)
        {
            layout.damaged = true;
            break;
        }

        const int segments = page[26];

        if (at + 27 + segments > length || stream.read (page + 27, segments) != segments)
        {
            layout.cutShort = true;
            break;
        }

        int bodySize = 0;

        for (int i = 0; i < segments; ++i)
            bodySize += page[27 + i];

        const auto pageSize = 27 + segments + bodySize;

        if (at + pageSize > length || stream.read (page + 27 + segments, bodySize) != bodySize)
        {
            layout.cutShort = true;
            break;
        }

        const auto stored = juce::ByteOrder::littleEndianInt (page + 22);
        std::memset (page + 22, 0, 4);

        if (pageChecksum (page, pageSize) != stored)
        {
            layout.damaged = true;
            break;
        }

        const auto flags = page[5];
        const auto startsStream = (flags & 0x02) != 0;

        // A stream that starts after pages of another one: the next part of a chain.
        if (startsStream && ! previousWasStart)
        {
            if (! layout.parts.empty())
                secondsBefore += partSeconds();

            kind = kindOf (page + 27 + segments, segments > 0 ? page[27] : 0);
            OggLayout::Part part;
            part.window = { at, at, {} };
            part.codec = kind.codec;
            layout.parts.push_back (part);
            lastGranule = 0;
        }

        if (layout.parts.empty())
        {
            layout.damaged = true; // pages before any stream starts
            break;
        }

        juce::uint64 granule = 0;

        for (int i = 7; i >= 0; --i)
            granule = (granule << 8) | page[6 + i];

        // -1 marks a page on which no packet ends.
        if (granule > 0 && granule < (juce::uint64) std::numeric_limits<juce::int64>::max())
            lastGranule = (juce::int64) granule;

        previousWasStart = startsStream;
        ended = (flags & 0x04) != 0;
        at += pageSize;
        layout.parts.back().window.end = at;
    }

    if (layout.parts.empty())
        return juce::Result::fail (layout.damaged ? juce::String ("not readable as Ogg: damaged (its first page fails its check)")
                                                  : "it holds no audio: it is cut short inside its header");

    layout.cutShort = layout.cutShort || ! ended;
    layout.secondsBeforeDamage = secondsBefore + partSeconds();
    return juce::Result::ok();
}
} // namespace tarnix::render::inputs

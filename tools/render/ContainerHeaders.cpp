// The headers of chunked files, read for what libsndfile keeps to itself: it
// trims a length that runs past the file's end without a word, reads a WAV
// whose data chunk states 0 bytes (as a program writing to a pipe leaves it)
// as empty, and refuses a CAF that is cut short or states no length. Samples
// are its business.

#include "InputChecks.h"

namespace tarnix::render::inputs
{
namespace
{
const juce::String cutInHeader = "it holds no audio: it is cut short inside its header";

// Succeeds only when all `size` bytes arrive. A short read counts as failure but may already have
// filled part of `destination`, which sniffContainer relies on having zeroed.
bool readAt (InputFile& stream, juce::int64 position, void* destination, int size)
{
    return stream.setPosition (position) && stream.read (destination, size) == size;
}

// Goes from the most significant byte to the least, whichever end that is, so the little-endian
// bytes 10 00 00 00 (hex) and the big-endian 00 00 00 10 both give 16. `size` may be 8 at most:
// with more, the top bytes would be shifted out.
juce::uint64 number (const juce::uint8* bytes, int size, bool bigEndian)
{
    juce::uint64 value = 0;

    for (int i = 0; i < size; ++i)
        value = (value << 8) | bytes[bigEndian ? i : size - 1 - i];

    return value;
}

// The reverse of number(): 0x1234 in 4 little-endian bytes becomes 34 12 00 00. Bits above `size`
// bytes are dropped silently, so a caller with a 4-byte field has to cap the value first.
Patch numberPatch (juce::int64 at, juce::uint64 value, int size, bool bigEndian)
{
    Patch patch { at, std::vector<juce::uint8> ((size_t) size) };

    for (int i = 0; i < size; ++i)
        patch.bytes[(size_t) (bigEndian ? size - 1 - i : i)] = (juce::uint8) (value >> (8 * i));

    return patch;
}

// Compares exactly four bytes, with no terminator expected. For W64, whose chunk ids are 16 bytes,
// this means that only the first four decide.
bool same (const juce::uint8* bytes, const char* id)
{
    return std::memcmp (bytes, id, 4) == 0;
}

// Unprintable bytes become "?", so a damaged id cannot put control characters into an error
// message.
juce::String fourCC (const juce::uint8* bytes)
{
    juce::String text;

    for (int i = 0; i < 4; ++i)
        text << (bytes[i] >= 32 && bytes[i] < 127 ? juce::String::charToString ((juce::juce_wchar) bytes[i]) : juce::String ("?"));

    return text;
}

juce::String wavFormatName (juce::uint32 tag)
{
    // One codec can have several tags. A tag not listed adds nothing, and the message then shows
    // its hex number alone.
    switch (tag)
    {
        case 0x0092:
        case 0x2000: return " (AC-3)";
        case 0x00ff:
        case 0x1610: return " (AAC)";
        case 0x0160:
        case 0x0161:
        case 0x0162: return " (Windows Media Audio)";
        case 0x674f:
        case 0x6750:
        case 0x6751:
        case 0x676f:
        case 0x6770:
        case 0x6771: return " (Ogg Vorbis inside WAV)";
        case 0xf1ac: return " (FLAC inside WAV)";
        default: return {};
    }
}

// How one container lays out its chunks, so that a single loop can walk them all. The defaults are
// those of WAV; the others are set by position in readHeaderFacts, so the order of these fields
// matters.
struct ChunkRules
{
    juce::String type;
    int idSize = 4, sizeBytes = 4;
    bool bigEndian = false, sizeCountsHeader = false;
    // Chunk bodies are padded to a multiple of this: a body of 5 bytes is followed by 1 pad byte
    // at 2, by 3 at 8, and by none at 1.
    int align = 2;
    // Where the first chunk starts, just after the file's own header: for WAV, the 4-byte id, the
    // 4-byte size and "WAVE".
    juce::int64 first = 12;
    const char* formatId = "fmt ";
    const char* dataId = "data";
};

// The format chunk: the channel count, and the encoding when it is not one
// that every reader takes.
bool readFormat (const ChunkRules& rules, bool aifc, const juce::uint8* body, juce::int64 size, HeaderFacts& facts)
{
    if (rules.type == "AIFF")
    {
        // `size` is the length the chunk states. The caller has read no more than 40 bytes of it
        // into `body`, so nothing beyond that may be looked at here.
        if (size < 18)
            return false;

        facts.channels = (int) number (body, 2, true);
        facts.claimedFrames = (juce::int64) number (body + 2, 4, true);

        // Only AIFF-C has a compression id, in the four bytes after the 18 that both kinds share.
        if (aifc && size >= 22)
        {
            static const char* const plain[] = { "NONE", "twos", "sowt", "fl32", "FL32", "fl64", "FL64", "alaw", "ALAW", "ulaw", "ULAW", "raw ", "in24", "in32" };
            facts.plainEncoding = std::any_of (std::begin (plain), std::end (plain), [&] (const char* id) { return same (body + 18, id); });
            facts.encoding = "AIFF-C compression \"" + fourCC (body + 18) + "\"";
        }

        return true;
    }

    if (rules.type == "CAF")
    {
        if (size < 32)
            return false;

        facts.channels = (int) number (body + 24, 4, true);
        facts.plainEncoding = same (body + 8, "lpcm") || same (body + 8, "alaw") || same (body + 8, "ulaw");
        facts.encoding = "CAF format \"" + fourCC (body + 8) + "\"";
        return true;
    }

    // WAV and W64 share the format chunk.
    if (size < 16)
        return false;

    auto tag = (juce::uint32) number (body, 2, rules.bigEndian);
    facts.channels = (int) number (body + 2, 2, rules.bigEndian);

    // The extensible tag says only that the real one is elsewhere: in the first two bytes of the
    // sub-format GUID, at offset 24. A chunk too short to hold that GUID keeps 0xfffe and so does
    // not count as plain.
    if (tag == 0xfffe && size >= 40)
        tag = (juce::uint32) number (body + 24, 2, rules.bigEndian);

    // PCM, float, A-law and mu-law.
    facts.plainEncoding = tag == 1 || tag == 3 || tag == 6 || tag == 7;
    facts.encoding = "WAV format 0x" + juce::String::toHexString ((int) tag).paddedLeft ('0', 4) + wavFormatName (tag);
    return true;
}

juce::Result readAuHeader (InputFile& stream, HeaderFacts& facts)
{
    juce::uint8 header[24] = {};
    const auto fileEnd = stream.getTotalLength();

    if (! readAt (stream, 0, header, 24))
        return juce::Result::fail (cutInHeader);

    // The magic also tells the byte order: ".snd" is big-endian, and the reversed "dns." means
    // that every number in the header is little-endian.
    const auto bigEndian = same (header, ".snd");
    const auto offset = (juce::int64) number (header + 4, 4, bigEndian);
    const auto size = number (header + 8, 4, bigEndian);
    const auto encoding = (int) number (header + 12, 4, bigEndian);

    // The fixed fields take 24 bytes, so audio cannot start before that. A start past the file's
    // end means that the file stops within its header or the annotation after it.
    if (offset < 24 || offset > fileEnd)
        return juce::Result::fail (offset < 24 ? juce::String ("not readable as AU: damaged (its audio starts inside its header)") : cutInHeader);

    facts.channels = (int) number (header + 20, 4, bigEndian);
    facts.dataStart = offset;
    facts.dataBytes = fileEnd - offset;
    facts.plainEncoding = (encoding >= 1 && encoding <= 7) || encoding == 27;
    facts.encoding = "AU encoding " + juce::String (encoding);

    // All ones is AU's "length unknown", which leaves claimedBytes as it was and takes everything
    // up to the end. Otherwise the smaller figure wins: a claim of 1000 bytes in a file of 824
    // with a 24-byte header gives dataBytes 800.
    if (size != 0xffffffff)
    {
        facts.claimedBytes = (juce::int64) size;
        facts.dataBytes = juce::jmin (facts.dataBytes, facts.claimedBytes);
    }

    return juce::Result::ok();
}
} // namespace

// Goes by the bytes alone, never by the file's name. Anything unrecognised, including a file of
// under 4 bytes, is `unknown` rather than an error.
Container sniffContainer (InputFile& stream)
{
    juce::uint8 head[16] = {};
    juce::int64 start = 0;

    if (! readAt (stream, 0, head, 4))
        return Container::unknown;

    // An ID3v2 tag, which some programs put before FLAC's own marker.
    if (std::memcmp (head, "ID3", 3) == 0 && readAt (stream, 0, head, 10))
    {
        // The tag's length has 7 bits in each of its four bytes and leaves out the 10-byte tag
        // header: 00 00 02 01 is 2 * 128 + 1 = 257, so the next data starts at 267. A tag with
        // anything but FLAC behind it gives `unknown`.
        start = 10 + (((juce::int64) head[6] & 0x7f) << 21 | ((juce::int64) head[7] & 0x7f) << 14 | ((juce::int64) head[8] & 0x7f) << 7 | (head[9] & 0x7f));
        return readAt (stream, start, head, 4) && same (head, "fLaC") ? Container::flac : Container::unknown;
    }

    // A file of under 16 bytes is read as far as it goes and the rest of `head` stays zero, so the
    // longer comparisons below fail without reading stale bytes.
    readAt (stream, 0, head, (int) juce::jmin<juce::int64> (16, stream.getTotalLength()));

    if ((same (head, "RIFF") || same (head, "RIFX") || same (head, "RF64") || same (head, "BW64")) && same (head + 8, "WAVE"))
        return Container::riff;

    static const juce::uint8 w64Riff[16] = { 'r', 'i', 'f', 'f', 0x2e, 0x91, 0xcf, 0x11, 0xa5, 0xd6, 0x28, 0xdb, 0x04, 0xc1, 0x00, 0x00 };

    // All 16 bytes have to match, as the first four alone are just the word "riff" in lower case.
    if (std::memcmp (head, w64Riff, 16) == 0)
        return Container::w64;

    if (same (head, "FORM") && (same (head + 8, "AIFF") || same (head + 8, "AIFC")))
        return Container::aiff;

    if (same (head, "caff"))
        return Container::caf;

    if (same (head, ".snd") || same (head, "dns."))
        return Container::au;

    if (same (head, "fLaC"))
        return Container::flac;

    if (same (head, "OggS"))
        return Container::ogg;

    return Container::unknown;
}

// Walks the chunks from the first one, collecting the format and the place and length of the
// audio, and stops as soon as both are known. Where libsndfile would misjudge the length, it adds
// a patch to `facts` for the size field; the file itself is not written to. Containers without
// chunks return ok with `facts` untouched.
juce::Result readHeaderFacts (InputFile& stream, Container container, HeaderFacts& facts)
{
    if (container == Container::au)
        return readAuHeader (stream, facts);

    juce::uint8 head[12] = {};
    const auto fileEnd = stream.getTotalLength();

    if (! readAt (stream, 0, head, 12))
        return juce::Result::fail (cutInHeader);

    ChunkRules rules;
    auto rf64 = false, aifc = false;

    switch (container)
    {
        case Container::riff:
            rules.type = "WAV";
            rules.bigEndian = same (head, "RIFX");
            rf64 = same (head, "RF64") || same (head, "BW64");
            break;
        case Container::w64:
            // A W64 size counts the chunk's own 24-byte header: a stated 40 means 16 bytes of
            // body. The first chunk comes after a 16-byte id, an 8-byte size and a second 16-byte
            // id.
            rules = { "W64", 16, 8, false, true, 8, 40 };
            break;
        case Container::aiff:
            rules = { "AIFF", 4, 4, true, false, 2, 12, "COMM", "SSND" };
            aifc = same (head + 8, "AIFC");
            break;
        case Container::caf:
            // CAF chunks are not padded, and the first follows a file header of 8 bytes.
            rules = { "CAF", 4, 8, true, false, 1, 8, "desc", "data" };
            break;
        case Container::unknown:
        case Container::au:
        case Container::flac:
        case Container::ogg: return juce::Result::ok();
    }

    const auto headerSize = rules.idSize + rules.sizeBytes;
    auto haveFormat = false, cutShort = false;
    // -1 means that no ds64 chunk has been met. RF64 keeps its 64-bit lengths there because the
    // ordinary size fields have only 32 bits.
    juce::int64 ds64Data = -1, ds64Field = -1;
    juce::HeapBlock<juce::uint8> body (40, true);

    for (auto position = rules.first;;)
    {
        // Landing exactly on the file's end is a clean finish; leftover bytes too few for a chunk
        // header mean a cut.
        if (position + headerSize > fileEnd)
        {
            cutShort = position != fileEnd; // a chunk runs past the end, or a chunk header is cut
            break;
        }

        // 24 bytes hold the longest chunk header, W64's 16 + 8.
        juce::uint8 chunk[24] = {};

        if (! readAt (stream, position, chunk, headerSize))
            return juce::Result::fail (stream.hasFailed() ? stream.getFailure() : cutInHeader);

        // The cap keeps a huge size from turning negative. It also makes CAF's -1, all ones when
        // read unsigned, come out as the largest int64, which the CAF branch below takes for "no
        // length".
        auto size = (juce::int64) juce::jmin<juce::uint64> (number (chunk + rules.idSize, rules.sizeBytes, rules.bigEndian), (juce::uint64) std::numeric_limits<juce::int64>::max());
        const auto start = position + headerSize;
        const auto sizeField = position + rules.idSize;

        if (rules.sizeCountsHeader)
        {
            // Without this test a stated size of 0 would put the next position back on this same
            // chunk, and the walk would never end.
            if (size < headerSize)
                return juce::Result::fail ("not readable as " + rules.type + ": damaged (a chunk states " + juce::String (size) + " bytes, less than its own header)");

            size -= headerSize;
        }

        if (same (chunk, rules.formatId))
        {
            const auto wanted = (int) juce::jmin<juce::int64> (size, 40);

            if (start + wanted > fileEnd || ! readAt (stream, start, body, wanted))
                return juce::Result::fail (cutInHeader);

            if (! readFormat (rules, aifc, body, size, facts))
                return juce::Result::fail ("not readable as " + rules.type + ": damaged (its " + juce::String (rules.formatId).trim() + " chunk is too short)");

            haveFormat = true;
        }
        else if (rf64 && same (chunk, "ds64") && size >= 16 && readAt (stream, start, body, 16))
        {
            // The data length is the second 8-byte number in ds64, after the RIFF length. Its
            // place is kept so that a missing length can be patched there.
            ds64Field = start + 8;
            ds64Data = (juce::int64) juce::jmin<juce::uint64> (number (body + 8, 8, false), (juce::uint64) std::numeric_limits<juce::int64>::max());
        }
        else if (same (chunk, rules.dataId))
        {
            // Each format's way to say "no length: up to the end of the file".
            auto claimed = size;
            // Bytes at the start of the chunk's body that are not audio. They count in the stated
            // size, so they come off `claimed` and are added back when a size is patched or
            // stepped over.
            auto skip = 0;

            if (rules.type == "AIFF")
            {
                juce::uint8 offset[4] = {};

                if (! readAt (stream, start, offset, 4))
                    return juce::Result::fail (cutInHeader);

                // SSND begins with two 4-byte numbers, an offset and a block size, and the audio
                // starts `offset` bytes after them. With offset 0, a chunk of 1008 bytes holds
                // 1000 of audio. The cap keeps a damaged offset within an int.
                skip = 8 + (int) juce::jmin<juce::uint64> (number (offset, 4, true), 1 << 20);
                claimed = size == 0 || size == 0xffffffff ? -1 : size - skip;
            }
            else if (rules.type == "CAF")
            {
                skip = 4; // the edit count
                claimed = size == std::numeric_limits<juce::int64>::max() ? -1 : size - skip;
            }
            else if (rules.type == "WAV")
            {
                // In RF64, all ones in the 32-bit field refers to ds64; if that is absent or
                // states 0, the length is unknown.
                if (rf64 && size == 0xffffffff)
                    claimed = ds64Data > 0 ? ds64Data : -1;
                else if (size == 0 || size == 0xffffffff)
                    claimed = -1;
            }

            facts.dataStart = start + skip;
            facts.claimedBytes = claimed;
            // An AIFF offset can put the start past the file's end, hence the floor of 0.
            facts.dataBytes = juce::jmax<juce::int64> (0, fileEnd - facts.dataStart);

            if (claimed >= 0)
                facts.dataBytes = juce::jmin (facts.dataBytes, claimed);

            // libsndfile reads a WAV data chunk of 0 bytes as empty, and an RF64
            // one as it states; either way the audio runs to the end.
            if (rules.type == "WAV" && claimed < 0)
            {
                // A plain WAV with a 44-byte header, size 0 and 1000 bytes of audio gets E8 03 00
                // 00 at offset 40. For RF64 the number to mend is the one in ds64, and without
                // that chunk there is nothing to patch.
                if (rf64 && ds64Field >= 0)
                    facts.patches.push_back (numberPatch (ds64Field, (juce::uint64) facts.dataBytes, 8, false));
                else if (! rf64)
                    facts.patches.push_back (numberPatch (sizeField, (juce::uint64) juce::jmin<juce::int64> (facts.dataBytes, 0xffffffff), 4, rules.bigEndian));
            }

            // It refuses a CAF whose audio runs past the end (a cut file), and
            // one whose data chunk states -1 ("up to the end"), as the format allows.
            if (rules.type == "CAF" && (claimed < 0 || claimed > facts.dataBytes))
                facts.patches.push_back (numberPatch (sizeField, (juce::uint64) (facts.dataBytes + skip), 8, true));

            // With no length there is no way to find a next chunk. With a length but no format yet
            // the walk goes on, since the format chunk may come after the audio.
            if (claimed < 0 || haveFormat)
                break;

            // For RF64 `size` may still be the 0xffffffff marker, so the true length has to
            // replace it before the chunk is stepped over.
            size = claimed + skip;
        }

        // Written as a subtraction because `start + size` could overflow with a size near the
        // int64 limit.
        if (size > fileEnd - start)
        {
            cutShort = true;
            break;
        }

        // A pad byte missing at the very end is no cut.
        position = juce::jmin (fileEnd, start + size + (rules.align - size % rules.align) % rules.align);
    }

    // A missing format is reported before missing audio. If the walk was cut short or met no audio
    // either, the file is taken to end inside its header.
    if (! haveFormat)
        return juce::Result::fail (cutShort || facts.dataStart < 0 ? cutInHeader
                                                                   : "not readable as " + rules.type + ": it has no " + juce::String (rules.formatId).trim() + " chunk");

    if (facts.dataStart < 0)
        return juce::Result::fail (cutShort ? juce::String ("it holds no audio: it is cut short inside its metadata")
                                            : "it holds no audio: it has no " + juce::String (rules.dataId) + " chunk");

    // A COMM chunk left at 0 frames gives no length.
    if (facts.claimedFrames == 0)
        facts.claimedFrames = -1;

    return juce::Result::ok();
}
} // namespace tarnix::render::inputs

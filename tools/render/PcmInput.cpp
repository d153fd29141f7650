// WAV and AIFF files, read from their own headers: every integer depth from
// 1 to 32 bits (12 and 20 included, left-justified in their bytes), 32- and
// 64-bit float, A-law and µ-law; a stream whose header gives no length; and
// only the bytes that really are in the file.

#include "AudioInput.h"

#include <cmath>

namespace tarnix::render
{
namespace
{
// How the bytes of one sample turn into a value. Byte order is kept apart, in Layout::bigEndian;
// unsignedInt is only ever chosen for one-byte samples.
enum class Coding
{
    signedInt,
    unsignedInt,
    floatingPoint,
    aLaw,
    muLaw
};

// What a parser learns from the headers and PcmInput later decodes by. Claimed sizes are what the
// header says, while dataStart and dataEnd bound the bytes to be read, so a file shorter than its
// header promises can be told from a whole one.
struct Layout
{
    juce::uint32 numChannels = 0;
    double sampleRate = 0.0;
    int sampleBytes = 0; // per sample in the file
    // Only reported to the caller; decoding goes by sampleBytes. A 12-bit sample has sampleBytes 2
    // and bits 12.
    int bits = 0;        // of those, the ones that carry the sample
    Coding coding = Coding::signedInt;
    bool bigEndian = false;
    // Stays -1 until an audio chunk is found, which the parsers test to report a file without one.
    // dataEnd is exclusive.
    juce::int64 dataStart = -1;
    juce::int64 dataEnd = -1;
    juce::int64 claimedBytes = -1; // -1: the header gives no length
    // Read from the COMM chunk in AIFF; for WAV, openPcmInput() derives it from claimedBytes.
    juce::int64 claimedFrames = -1;
};

// Reads the fields of a header from a stream that ends where the file ends.
class Fields
{
public:
    // Holds a reference, so the stream must outlive this object. Each read moves the stream on,
    // and fields must therefore be read in file order unless at() repositions it.
    explicit Fields (InputFile& streamToUse) : stream (streamToUse) {}

    bool at (juce::int64 position) { return stream.setPosition (position); }
    bool id (char (&out)[4]) { return bytes (out, 4); }
    bool bytes (void* out, int n) { return stream.read (out, n) == n; }

    bool le (juce::uint64& value, int n) { return number (value, n, false); }
    bool be (juce::uint64& value, int n) { return number (value, n, true); }

private:
    // `n` may be at most 8, the size of `raw`. On a short read `value` keeps what it had.
    bool number (juce::uint64& value, int n, bool bigEndian)
    {
        juce::uint8 raw[8] = {};

        if (! bytes (raw, n))
            return false;

        value = 0;

        // Takes the most significant byte first. The little-endian bytes 44 AC with n = 2 give
        // raw[1] << 8 | raw[0] = 0xac44, or 44100.
        for (int i = 0; i < n; ++i)
            value |= (juce::uint64) raw[bigEndian ? i : n - 1 - i] << (8 * (n - 1 - i));

        return true;
    }

    InputFile& stream;
};

bool isId (const char (&id)[4], const char* name)
{
    // Compares exactly four bytes because `id` has no terminator. Trailing spaces count, as in
    // "fmt ".
    return std::memcmp (id, name, 4) == 0;
}

juce::String printableId (const char (&id)[4])
{
    juce::String text;

    // Bytes above 126 become "?" whether char is signed or not: as negative values they fail the
    // first test, as large ones the second. This keeps damaged ids from spoiling an error message.
    for (auto c : id)
        text << (c >= 32 && c < 127 ? juce::String::charToString ((juce::juce_wchar) c) : juce::String ("?"));

    return text;
}

const juce::String cutInHeader = "it holds no audio: it is cut short inside its header";
const juce::String supportedCodings =
    juce::String::fromUTF8 ("tarnix-render reads integer PCM of 1 to 32 bits, 32- and 64-bit float, A-law and \xc2\xb5-law");

juce::Result unsupported (const juce::String& encoding)
{
    return juce::Result::fail ("its encoding, " + encoding + ", is not supported (" + supportedCodings + ")");
}

juce::String wavFormatName (juce::uint32 tag)
{
    // Serves error messages only; which formats can be read is decided in readWavFormat(). The
    // names begin with a space so that they can be appended directly, and an unknown tag adds
    // nothing.
    switch (tag)
    {
        case 0x0002: return " (Microsoft ADPCM)";
        case 0x0011: return " (IMA ADPCM)";
        case 0x0031: return " (GSM 6.10)";
        case 0x0040: return " (G.721 ADPCM)";
        case 0x0050: return " (MPEG audio)";
        case 0x0055: return " (MPEG layer 3)";
        case 0x0092: return " (AC-3)";
        case 0x0160:
        case 0x0161:
        case 0x0162: return " (Windows Media Audio)";
        case 0x00ff:
        case 0x1610: return " (AAC)";
        case 0x2000: return " (AC-3)";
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

// The sample coding of a WAV "fmt " chunk.
juce::Result readWavFormat (Fields& fields, juce::uint64 chunkSize, Layout& layout)
{
    // The stream must stand at the start of the chunk's body. The fields are read in their stored
    // order, and the || chain below stops at the first that is missing.
    juce::uint64 tag = 0, channels = 0, rate = 0, byteRate = 0, blockAlign = 0, bitsField = 0;

    if (chunkSize < 16 || ! fields.le (tag, 2) || ! fields.le (channels, 2) || ! fields.le (rate, 4) || ! fields.le (byteRate, 4)
        || ! fields.le (blockAlign, 2) || ! fields.le (bitsField, 2))
        return juce::Result::fail (cutInHeader);

    auto validBits = bitsField;
    auto extensible = false;

    // The extensible form stores the real format tag further on, in the first two bytes of its
    // GUID, and can state fewer valid bits than the container holds. 24-bit audio in 4-byte
    // samples has bitsField 32 and valid 24, giving sampleBytes 4 and bits 24.
    if (tag == 0xfffe)
    {
        juce::uint64 extraSize = 0, valid = 0, mask = 0;
        juce::uint8 guid[16] = {};
        static const juce::uint8 standardSuffix[14] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

        // 40 is the 16 bytes already read plus 2 + 2 + 4 + 16 for these fields.
        if (chunkSize < 40 || ! fields.le (extraSize, 2) || ! fields.le (valid, 2) || ! fields.le (mask, 4) || ! fields.bytes (guid, 16))
            return juce::Result::fail ("not readable as WAV: its extensible format chunk is cut short");

        // Only with this suffix do the GUID's first two bytes mean an ordinary format tag.
        if (std::memcmp (guid + 2, standardSuffix, sizeof (standardSuffix)) != 0)
            return unsupported ("a WAV extensible sub-format of its own");

        tag = (juce::uint64) guid[0] | ((juce::uint64) guid[1] << 8);
        // A valid count of 0 is taken as unstated, so all the container's bits count.
        validBits = valid != 0 ? valid : bitsField;
        extensible = true;
    }

    layout.numChannels = (juce::uint32) channels;
    layout.sampleRate = (double) rate;
    const auto formatName = "WAV format 0x" + juce::String::toHexString ((int) tag).paddedLeft ('0', 4) + wavFormatName ((juce::uint32) tag);

    switch (tag)
    {
        case 1:
            // Plain PCM may name an odd depth (12 bits in 2 bytes); extensible
            // names the bytes and, apart, the bits that count.
            if (bitsField == 0 || bitsField > 32 || (extensible && bitsField % 8 != 0) || validBits == 0 || validBits > bitsField)
                return unsupported (juce::String (bitsField) + "-bit integer PCM");

            // Rounds up to whole bytes: 12 bits give 19 / 8 = 2, and 20 bits give 27 / 8 = 3.
            layout.sampleBytes = (int) (bitsField + 7) / 8;
            layout.bits = (int) validBits;
            // WAV stores samples of one byte as unsigned with silence at 128, and wider ones as
            // signed.
            layout.coding = layout.sampleBytes == 1 ? Coding::unsignedInt : Coding::signedInt;
            break;

        case 3:
            if (bitsField != 32 && bitsField != 64)
                return unsupported (juce::String (bitsField) + "-bit float");

            layout.sampleBytes = (int) bitsField / 8;
            layout.bits = (int) bitsField;
            layout.coding = Coding::floatingPoint;
            break;

        case 6:
        case 7:
            if (bitsField != 8)
                return unsupported (juce::String (bitsField) + "-bit " + (tag == 6 ? juce::String ("A-law") : juce::String::fromUTF8 ("\xc2\xb5-law")));

            layout.sampleBytes = 1;
            // The 8-bit code expands to a 16-bit range, and that is the depth reported.
            layout.bits = 16;
            layout.coding = tag == 6 ? Coding::aLaw : Coding::muLaw;
            break;

        default: return unsupported (formatName);
    }

    // A lying channel count is reported as such later; here only a block
    // size that does not fit the samples is damage.
    if ((channels == 1 || channels == 2) && blockAlign != channels * (juce::uint64) layout.sampleBytes)
        return juce::Result::fail ("not readable as WAV: damaged (its frames of " + juce::String (blockAlign) + " bytes do not fit "
                                   + juce::String (channels) + " channels of " + juce::String (layout.sampleBytes) + " bytes)");

    return juce::Result::ok();
}

// Walks the chunks until both the format and the data are known. They may come in either order, so
// a data chunk met first is noted and stepped over. The stream's position on return means nothing;
// PcmInput seeks for itself.
juce::Result parseWav (InputFile& stream, Layout& layout)
{
    Fields fields (stream);
    const auto fileEnd = stream.getTotalLength();
    char id[4] = {};
    juce::uint64 size = 0;

    if (fileEnd == 0)
        return juce::Result::fail ("it holds no audio: the file is empty");

    if (! fields.id (id) || ! fields.le (size, 4))
        return juce::Result::fail (cutInHeader);

    // RF64 is WAV for large files: its 32-bit data size may be 0xffffffff, with the true one in
    // the "ds64" chunk.
    const auto rf64 = isId (id, "RF64");

    if (isId (id, "RIFX"))
        return unsupported ("big-endian WAV (RIFX)");

    if (! isId (id, "RIFF") && ! rf64)
        return juce::Result::fail ("not readable as WAV: it does not start with a RIFF header (damaged, or not really WAV)");

    if (! fields.id (id))
        return juce::Result::fail (cutInHeader);

    if (! isId (id, "WAVE"))
        return juce::Result::fail ("not readable as WAV: its RIFF header holds \"" + printableId (id) + "\", not WAVE");

    auto haveFormat = false, cutShort = false;
    juce::int64 ds64DataSize = -1;

    // The RIFF size is not trusted: a stream written through a pipe leaves it
    // 0 or -1. The chunks are walked to the file's end instead.
    for (juce::int64 position = 12;;)
    {
        // Each chunk needs 8 bytes for its id and size. Ending exactly at the file's end is a
        // clean finish.
        if (position + 8 > fileEnd)
        {
            cutShort = position != fileEnd; // a chunk runs past the end, or a chunk header is cut
            break;
        }

        // Seeks for every chunk, because the branches below leave the stream at different places
        // within a body.
        fields.at (position);

        if (! fields.id (id) || ! fields.le (size, 4))
            return juce::Result::fail (cutInHeader);

        const auto body = position + 8;

        if (isId (id, "fmt "))
        {
            // 40 bytes are the most readWavFormat() reads, so a longer chunk is not required to be
            // complete here.
            if (body + (juce::int64) juce::jmin<juce::uint64> (size, 40) > fileEnd)
                return juce::Result::fail (cutInHeader);

            if (auto read = readWavFormat (fields, size, layout); read.failed())
                return read;

            haveFormat = true;
        }
        else if (isId (id, "ds64") && rf64)
        {
            juce::uint64 riffSize = 0, dataSize = 0;

            // Only the first two of the chunk's fields are used, though a chunk below 28 bytes is
            // refused.
            if (size < 28 || ! fields.le (riffSize, 8) || ! fields.le (dataSize, 8))
                return juce::Result::fail (cutInHeader);

            ds64DataSize = (juce::int64) juce::jmin<juce::uint64> (dataSize, (juce::uint64) std::numeric_limits<juce::int64>::max());
        }
        else if (isId (id, "data"))
        {
            layout.dataStart = body;

            // The 64-bit size applies only when the 32-bit field defers to it and "ds64" came
            // earlier. A size of 0 or 0xffffffff otherwise leaves claimedBytes at -1.
            if (rf64 && size == 0xffffffff && ds64DataSize >= 0)
                layout.claimedBytes = ds64DataSize;
            else if (size != 0 && size != 0xffffffff)
                layout.claimedBytes = (juce::int64) size;

            // A data chunk with no length runs to the file's end.
            if (layout.claimedBytes < 0)
            {
                layout.dataEnd = fileEnd;
                break;
            }

            layout.dataEnd = juce::jmin (fileEnd, body + layout.claimedBytes);

            // With the format known, the chunks after the audio are not looked at.
            if (haveFormat)
                break;

            // The step below goes by `size`, which in RF64 may still be the placeholder
            // 0xffffffff.
            size = (juce::uint64) layout.claimedBytes;
        }

        // Chunks are padded to an even length, so a size of 5 advances 6. Capping the step at the
        // file's length keeps a wild size from overflowing `position`; the test at the top of the
        // loop then ends the walk.
        position = body + (juce::int64) juce::jmin<juce::uint64> (size + (size & 1), (juce::uint64) fileEnd);
    }

    // A missing format is blamed on the file's being cut when the walk ended mid-chunk or no data
    // was seen either. Only a file whole in both respects is said to lack the chunk.
    if (! haveFormat)
        return juce::Result::fail (cutShort || layout.dataStart < 0 ? cutInHeader : juce::String ("not readable as WAV: it has no format chunk"));

    if (layout.dataStart < 0)
        return juce::Result::fail (cutShort ? juce::String ("it holds no audio: it is cut short inside its metadata") : "it holds no audio: it has no data chunk");

    return juce::Result::ok();
}

// AIFF's sample rate: an 80-bit extended float.
double readExtended (const juce::uint8 (&raw)[10])
{
    // The top bit of the first byte is the sign; the other 15 bits are the exponent, biased by
    // 16383.
    const auto exponent = ((raw[0] & 0x7f) << 8) | raw[1];
    juce::uint64 mantissa = 0;

    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | raw[2 + i];

    if (exponent == 0 && mantissa == 0)
        return 0.0;

    // The mantissa carries its leading 1 explicitly, with 63 bits below it, hence the further -63.
    // For 44100 the exponent is 16398 and the mantissa 0xac44 << 48, so the scale is 2^-48 and the
    // result 44100.
    const auto value = std::ldexp ((double) mantissa, exponent - 16383 - 63);
    return (raw[0] & 0x80) != 0 ? -value : value;
}

// Sets the sample fields of `layout` from the compression type. `sampleSize` matters only for the
// types that leave the depth open; the others fix it by their name.
juce::Result readAiffCompression (const char (&type)[4], int sampleSize, Layout& layout)
{
    const auto name = printableId (type);
    const auto integer = [&] (bool bigEndian, int bits) {
        if (bits < 1 || bits > 32)
            return unsupported (juce::String (bits) + "-bit integer PCM");

        layout.sampleBytes = (bits + 7) / 8;
        layout.bits = bits;
        // Signed even at 8 bits, unlike WAV. Unsigned AIFF samples come only through "raw " below.
        layout.coding = Coding::signedInt;
        layout.bigEndian = bigEndian;
        return juce::Result::ok();
    };
    // For types of fixed size. All are big-endian, which has no effect on those of one byte.
    const auto other = [&] (Coding coding, int bytes, int bits) {
        layout.sampleBytes = bytes;
        layout.bits = bits;
        layout.coding = coding;
        layout.bigEndian = true;
        return juce::Result::ok();
    };

    // "NONE" is also what parseAiff() passes for a plain AIFF file, which has no compression
    // field.
    if (name == "NONE" || name == "twos")
        return integer (true, sampleSize);
    if (name == "sowt")
        return integer (false, sampleSize);
    if (name == "in24")
        return integer (true, 24);
    if (name == "in32")
        return integer (true, 32);
    if (name == "fl32" || name == "FL32")
        return other (Coding::floatingPoint, 4, 32);
    if (name == "fl64" || name == "FL64")
        return other (Coding::floatingPoint, 8, 64);
    if (name == "alaw" || name == "ALAW")
        return other (Coding::aLaw, 1, 16);
    if (name == "ulaw" || name == "ULAW")
        return other (Coding::muLaw, 1, 16);
    if (name == "raw ")
        return other (Coding::unsignedInt, 1, 8);

    // Known only by name, for a clearer message. Types outside the table are refused too, with
    // just their four characters.
    const std::pair<const char*, const char*> known[] = {
        { "ima4", "IMA 4:1 ADPCM" },
        { "MAC3", "MACE 3:1" },
        { "MAC6", "MACE 6:1" },
        { "GSM ", "GSM 6.10" },
        { "Qclp", "QUALCOMM PureVoice" },
        { "sdx2", "Square-root-delta" },
        { "alac", "Apple Lossless" },
    };

    for (const auto& [code, description] : known)
        if (name == code)
            return unsupported ("AIFF-C compression \"" + name + "\" (" + description + ")");

    return unsupported ("AIFF-C compression \"" + name + "\"");
}

// The same walk as parseWav(), but with big-endian sizes, and with the length given in frames by
// COMM rather than in bytes by the audio chunk.
juce::Result parseAiff (InputFile& stream, Layout& layout)
{
    Fields fields (stream);
    const auto fileEnd = stream.getTotalLength();
    char id[4] = {};
    juce::uint64 size = 0;

    if (fileEnd == 0)
        return juce::Result::fail ("it holds no audio: the file is empty");

    if (! fields.id (id) || ! fields.be (size, 4))
        return juce::Result::fail (cutInHeader);

    if (! isId (id, "FORM"))
        return juce::Result::fail ("not readable as AIFF: it does not start with a FORM header (damaged, or not really AIFF)");

    if (! fields.id (id))
        return juce::Result::fail (cutInHeader);

    const auto compressed = isId (id, "AIFC");

    if (! compressed && ! isId (id, "AIFF"))
        return juce::Result::fail ("not readable as AIFF: its FORM header holds \"" + printableId (id) + "\", not AIFF");

    auto haveCommon = false, cutShort = false;

    for (juce::int64 position = 12;;)
    {
        if (position + 8 > fileEnd)
        {
            cutShort = position != fileEnd; // a chunk runs past the end, or a chunk header is cut
            break;
        }

        fields.at (position);

        if (! fields.id (id) || ! fields.be (size, 4))
            return juce::Result::fail (cutInHeader);

        const auto body = position + 8;

        if (isId (id, "COMM"))
        {
            juce::uint64 channels = 0, frames = 0, sampleSize = 0;
            juce::uint8 rate[10] = {};
            // Stays "NONE" for AIFF, and for an AIFF-C file whose COMM chunk is too short to hold
            // a type.
            char compression[4] = { 'N', 'O', 'N', 'E' };

            // 18 is 2 + 4 + 2 + 10 bytes for the common fields; the compression type brings it to
            // 22.
            if (size < 18 || ! fields.be (channels, 2) || ! fields.be (frames, 4) || ! fields.be (sampleSize, 2) || ! fields.bytes (rate, 10)
                || (compressed && size >= 22 && ! fields.id (compression)))
                return juce::Result::fail (cutInHeader);

            layout.numChannels = (juce::uint32) channels;
            layout.sampleRate = readExtended (rate);
            layout.claimedFrames = (juce::int64) frames;

            if (auto read = readAiffCompression (compression, (int) sampleSize, layout); read.failed())
                return read;

            haveCommon = true;
        }
        else if (isId (id, "SSND"))
        {
            juce::uint64 offset = 0, blockSize = 0;

            if (! fields.be (offset, 4) || ! fields.be (blockSize, 4))
                return juce::Result::fail (cutInHeader);

            // The offset and block size take the body's first 8 bytes, and the offset counts from
            // behind them. With the body at 54 and an offset of 0, the samples start at 62.
            layout.dataStart = body + 8 + (juce::int64) offset;

            // Like WAV's, a chunk with no length runs to the file's end.
            if (size == 0 || size == 0xffffffff)
            {
                layout.dataEnd = fileEnd;
                break;
            }

            layout.dataEnd = juce::jlimit (layout.dataStart, fileEnd, body + (juce::int64) size);

            // SSND may precede COMM; the walk then goes on past the audio to find it.
            if (haveCommon)
                break;
        }

        position = body + (juce::int64) juce::jmin<juce::uint64> (size + (size & 1), (juce::uint64) fileEnd);
    }

    // COMM is judged before SSND, so a file with neither is reported as cut inside its header.
    if (! haveCommon)
        return juce::Result::fail (cutShort || layout.dataStart < 0 ? cutInHeader : juce::String ("not readable as AIFF: it has no COMM chunk"));

    if (layout.dataStart < 0)
        return juce::Result::fail (cutShort ? juce::String ("it holds no audio: it is cut short inside its metadata") : "it holds no audio: it has no SSND chunk");

    // A COMM chunk left at 0 frames, as a program writing to a pipe leaves
    // it, gives no length.
    if (layout.claimedFrames == 0)
        layout.claimedFrames = -1;

    return juce::Result::ok();
}

float decodeMuLaw (juce::uint8 code)
{
    // µ-law codes are stored inverted. The low four bits are the step, the next three the shift,
    // and the top one, once inverted, marks a negative value.
    const int u = ~code & 0xff;
    // The bias 0x84 is added before the shift and taken off after it. Code 0xff gives 0x84 - 0x84
    // = 0; code 0x80 gives (252 << 7) - 132 = 32124, which is returned divided by 32768.
    auto t = (((u & 0x0f) << 3) + 0x84) << ((u & 0x70) >> 4);
    return (float) ((u & 0x80) != 0 ? 0x84 - t : t - 0x84) / 32768.0f;
}

float decodeALaw (juce::uint8 code)
{
    // A-law stores its codes with every other bit flipped; the XOR undoes that. Here a set top bit
    // means positive, the reverse of µ-law.
    const int a = code ^ 0x55;
    auto t = (a & 0x0f) << 4;
    const auto segment = (a & 0x70) >> 4;

    // The first segment is linear, and adding 8 lands in the middle of a step: code 0xd5 becomes
    // 0x80 and gives 8. Later segments add the implied leading bit as well, then double for each
    // segment: code 0xaa gives (240 + 264) << 6 = 32256.
    if (segment == 0)
        t += 8;
    else
        t = (t + 0x108) << (segment - 1);

    return (float) ((a & 0x80) != 0 ? t : -t) / 32768.0f;
}

// Reads frames at any position and decodes them to float. openPcmInput() fills in the inherited
// fields after construction, and read() depends on framesPresent being set by then.
class PcmInput : public AudioInput
{
public:
    PcmInput (std::unique_ptr<InputFile> streamToUse, const Layout& layoutToUse) : stream (std::move (streamToUse)), layout (layoutToUse)
    {
        // One entry for each code, so that decoding a law sample is a lookup. For the other
        // codings the table is filled but not read.
        for (int i = 0; i < 256; ++i)
            lawTable[i] = layout.coding == Coding::aLaw ? decodeALaw ((juce::uint8) i) : decodeMuLaw ((juce::uint8) i);
    }

    // Either delivers all `count` frames or returns false with `failure` set; blocks decoded
    // before a failure are already in the destination. Destination channels beyond those in the
    // file are left untouched.
    bool read (float* const* destChannels, int numDestChannels, juce::int64 start, int count) override
    {
        const auto frameBytes = (int) layout.numChannels * layout.sampleBytes;
        constexpr int framesAtOnce = 4096;
        scratch.ensureSize ((size_t) (framesAtOnce * frameBytes));

        // One seek is enough, since the reads below follow on from each other. `start` is 64-bit,
        // so the byte offset is computed in 64 bits too.
        if (start < 0 || count < 0 || start + count > framesPresent || ! stream->setPosition (layout.dataStart + start * frameBytes))
        {
            failure = "a read outside the audio in the file";
            return false;
        }

        for (int done = 0; done < count;)
        {
            // A request for 10000 frames goes through in blocks of 4096, 4096 and 1808, which
            // bounds the scratch memory.
            const auto frames = juce::jmin (framesAtOnce, count - done);
            const auto bytes = frames * frameBytes;

            if (stream->read (scratch.getData(), bytes) != bytes)
            {
                // A short read with no error from the stream means that the file no longer holds
                // the bytes found when it was opened.
                failure = stream->hasFailed() ? stream->getFailure() : juce::String ("the file ended early");
                return false;
            }

            const auto* raw = static_cast<const juce::uint8*> (scratch.getData());

            // Each channel starts at its own sample in the first frame and steps by whole frames.
            // In 16-bit stereo the second channel starts at byte 2 and steps by 4.
            for (int ch = 0; ch < numDestChannels && ch < (int) layout.numChannels; ++ch)
                decodeChannel (raw + ch * layout.sampleBytes, frameBytes, frames, destChannels[ch] + done);

            done += frames;
        }

        return true;
    }

private:
    // One channel of interleaved frames; the coding is chosen once, not per sample.
    void decodeChannel (const juce::uint8* first, int stride, int frames, float* out) const
    {
        switch (layout.coding)
        {
            case Coding::signedInt:
                switch (layout.sampleBytes)
                {
                    // A single byte has no order, so bigEndian is not consulted.
                    case 1: return decodeIntegers<1> (first, stride, frames, out);
                    case 2: return layout.bigEndian ? decodeIntegers<2, true> (first, stride, frames, out) : decodeIntegers<2> (first, stride, frames, out);
                    case 3: return layout.bigEndian ? decodeIntegers<3, true> (first, stride, frames, out) : decodeIntegers<3> (first, stride, frames, out);
                    // Four bytes is all that remains, as both parsers limit integers to 32 bits.
                    default: return layout.bigEndian ? decodeIntegers<4, true> (first, stride, frames, out) : decodeIntegers<4> (first, stride, frames, out);
                }

            case Coding::unsignedInt:
                // Centres on 128: 0 gives -1.0, 128 gives 0 and 255 gives 0.9921875.
                for (int i = 0; i < frames; ++i)
                    out[i] = (float) ((int) first[i * stride] - 128) / 128.0f;
                return;

            case Coding::floatingPoint:
                if (layout.sampleBytes == 4)
                    return layout.bigEndian ? decodeFloats<juce::uint32, true> (first, stride, frames, out) : decodeFloats<juce::uint32> (first, stride, frames, out);

                return layout.bigEndian ? decodeFloats<juce::uint64, true> (first, stride, frames, out) : decodeFloats<juce::uint64> (first, stride, frames, out);

            case Coding::aLaw:
            case Coding::muLaw:
                for (int i = 0; i < frames; ++i)
                    out[i] = lawTable[first[i * stride]];
                return;
        }
    }

    // Left-justified in its bytes: a 12-bit sample reads as a 16-bit one.
    template <int bytes, bool bigEndian = false>
    static void decodeIntegers (const juce::uint8* first, int stride, int frames, float* out)
    {
        // Divides by the full scale of the container, 32768 for two bytes, so the lowest value
        // maps to -1.0. A 12-bit maximum stored as 0x7ff0 gives 32752 / 32768.
        constexpr auto scale = 1.0 / (double) (1LL << (8 * bytes - 1));

        for (int i = 0; i < frames; ++i)
        {
            const auto* sample = first + i * stride;
            juce::uint32 value = 0;

            for (int b = 0; b < bytes; ++b)
                value |= (juce::uint32) sample[bigEndian ? b : bytes - 1 - b] << (8 * (bytes - 1 - b));

            // Extends the sign by moving the sample to the top of 32 bits and dividing it back
            // down. Three bytes FF FF FF become 0xffffff00, or -256, and -256 / 256 is -1.
            const auto signedValue = (juce::int32) (value << (32 - 8 * bytes)) / (1 << (32 - 8 * bytes));
            out[i] = (float) ((double) signedValue * scale);
        }
    }

    // Assembles the bytes into an integer of the same width first, which works whatever the
    // machine's own byte order. Values beyond ±1.0 pass through unclipped.
    template <typename Bits, bool bigEndian = false>
    static void decodeFloats (const juce::uint8* first, int stride, int frames, float* out)
    {
        using Value = std::conditional_t<sizeof (Bits) == 4, float, double>;

        for (int i = 0; i < frames; ++i)
        {
            const auto* sample = first + i * stride;
            Bits raw = 0;

            for (size_t b = 0; b < sizeof (Bits); ++b)
                raw |= (Bits) sample[bigEndian ? b : sizeof (Bits) - 1 - b] << (8 * (sizeof (Bits) - 1 - b));

            Value value;
            // Copying the bits is the defined way to reinterpret them; a pointer cast would break
            // the aliasing rules.
            std::memcpy (&value, &raw, sizeof (Value));
            out[i] = (float) value;
        }
    }

    std::unique_ptr<InputFile> stream;
    Layout layout;
    juce::MemoryBlock scratch;
    float lawTable[256] = {};
};
} // namespace

// Parses the headers, then hands the stream to a new PcmInput. On failure `input` is left as it
// was, and the stream is destroyed with the parameter.
juce::Result openPcmInput (std::unique_ptr<InputFile> stream, FileType type, std::unique_ptr<AudioInput>& input)
{
    Layout layout;

    if (auto parsed = type == FileType::aiff ? parseAiff (*stream, layout) : parseWav (*stream, layout); parsed.failed())
        return parsed;

    const auto frameBytes = (juce::int64) layout.numChannels * layout.sampleBytes;
    // The parsers must be done by now, since `stream` is empty after the move.
    auto pcm = std::make_unique<PcmInput> (std::move (stream), layout);

    pcm->numChannels = layout.numChannels;
    pcm->sampleRate = layout.sampleRate;
    pcm->bits = layout.bits;

    // A header naming 0 channels makes a frame 0 bytes long. Skipping the block avoids dividing by
    // zero, and the channel count still reaches the caller.
    if (frameBytes > 0)
    {
        if (type == FileType::wav && layout.claimedBytes >= 0)
            layout.claimedFrames = layout.claimedBytes / frameBytes;

        pcm->framesClaimed = layout.claimedFrames;
        // A partial frame at the end is dropped: 10 bytes of 4-byte frames count as 2. The claim
        // then caps the result, so that spare bytes in the chunk are not played as audio.
        pcm->framesPresent = juce::jmax<juce::int64> (0, layout.dataEnd - layout.dataStart) / frameBytes;

        if (pcm->framesClaimed >= 0)
            pcm->framesPresent = juce::jmin (pcm->framesPresent, pcm->framesClaimed);
    }

    input = std::move (pcm);
    return juce::Result::ok();
}
} // namespace tarnix::render

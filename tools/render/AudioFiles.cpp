/*
 * Maps file names to audio types, picks bit depths and builds the writers for rendered output.
 * createWriter has three routes: 32-bit AIFF goes to AiffFloatWriter, Opus and MP3 go to
 * libsndfile through SndfileWriter, and the rest go to the framework's formats. Both custom
 * writers take floats and own their stream, and they complete the file in their destructors, so it
 * is finished only once the writer is destroyed. After that, lengthReadBack can open the result
 * and report the length it states, using libsndfile again for Opus and MP3.
 */
#include "AudioFiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <sndfile.h>

namespace tarnix::render
{
namespace
{
// Ogg Vorbis quality 0.8 (about 256 kbit/s for stereo): close to transparent,
// since the hiss and dust are exactly what lossy coders like to drop.
constexpr int oggQualityIndex = 8;

// FLAC's default compression level.
constexpr int flacQualityIndex = 5;

// Opus and MP3 as near transparent as Vorbis at quality 8. libsndfile maps
// its level 0..1 to 256..6 kbit/s a channel for Opus: 128 kbit/s. For MP3,
// which it writes as VBR, level 0 is LAME's best VBR quality (-V0, about
// 250 kbit/s for stereo). Opus is VBR by default.
constexpr double opusCompressionLevel = 0.512;
constexpr double mp3CompressionLevel = 0.0;

// The rates each of them takes.
const std::vector<int> opusRates { 8000, 12000, 16000, 24000, 48000 };
const std::vector<int> mp3Rates { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };

// Only meaningful for Opus and MP3: any type other than Opus gets the MP3 format.
int sndfileFormatOf (FileType type)
{
    return type == FileType::opus ? (SF_FORMAT_OGG | SF_FORMAT_OPUS) : (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
}

// libsndfile's message without its "Error : " and full stop.
juce::String sndfileError (SNDFILE* file)
{
    // With a null file, sf_strerror describes the last failed open, which is how open() uses it.
    const juce::String text (sf_strerror (file));
    return (text.startsWith ("Error : ") ? text.substring (8) : text).trimCharactersAtEnd (".");
}

// Opus and MP3 through libsndfile, which sees the stream through these
// callbacks: the temporary file's own stream, so its short-write check holds.
class SndfileWriter : public juce::AudioFormatWriter
{
public:
    // The base class takes ownership of the stream and deletes it. Nothing is encoded until open()
    // has succeeded, so write() must not be called before that. The 16 is a nominal depth, since
    // the samples arrive as floats.
    SndfileWriter (juce::OutputStream* stream, FileType type, double rate, unsigned int channels)
        : juce::AudioFormatWriter (stream, typeName (type), rate, channels, 16)
    {
        // Tells the framework to hand over float data as it is; write() then receives float
        // pointers typed as int pointers.
        usesFloatingPointData = true;
        // Offsets seen by libsndfile are absolute positions in the stream, so both start where the
        // stream stands now.
        position = end = output->getPosition();
    }

    // Closing calls back into writeBytes and seekTo, which need the stream. It has to happen here,
    // before the base destructor deletes it.
    ~SndfileWriter() override
    {
        if (file != nullptr)
            sf_close (file); // writes the last page or frame, and MP3's header
    }

    juce::Result open (FileType type)
    {
        // The members are positional: length, seek, read, write, tell. libsndfile copies the
        // table, so a local is enough, but it keeps `this` as user data, so the writer must stay
        // at the same address while the file is open.
        SF_VIRTUAL_IO io { length, seekTo, readBytes, writeBytes, tell };
        SF_INFO info {};
        info.samplerate = (int) sampleRate;
        info.channels = (int) numChannels;
        info.format = sndfileFormatOf (type);

        if ((file = sf_open_virtual (&io, SFM_WRITE, &info, this)) == nullptr)
            return juce::Result::fail (typeName (type) + " cannot hold " + juce::String (numChannels) + " channels at " + juce::String (sampleRate)
                                       + " Hz (" + sndfileError (nullptr) + ")");

        // The command takes a pointer to a double, hence a variable that can be addressed. It has
        // to come before the first samples are written.
        auto level = type == FileType::opus ? opusCompressionLevel : mp3CompressionLevel;

        // On this failure the file stays open, and the destructor closes it.
        if (sf_command (file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof (level)) != SF_TRUE)
            return juce::Result::fail ("the " + typeName (type) + " encoder refuses its settings (" + sndfileError (file) + ")");

        return juce::Result::ok();
    }

    bool write (const int** samplesToWrite, int numSamples) override
    {
        // A failed seek or write in a callback is permanent: the stream no longer matches what the
        // encoder believes it wrote.
        if (failed)
            return false;

        if (numSamples <= 0)
            return true;

        // One value per channel per frame: 512 stereo frames need 1024. The buffer only grows, so
        // equal-sized blocks allocate once.
        const auto values = (size_t) numSamples * numChannels;

        if (scratch.size() < values)
            scratch.resize (values);

        // The channel list ends at its first null entry; missing channels are silent.
        const float* source = nullptr;

        for (unsigned int ch = 0; ch < numChannels; ++ch)
        {
            // Entries after the first null must not be read, as the list may stop there. For two
            // channels and the list { left, null }, ch 0 takes left and ch 1 is filled with zeros.
            source = ch == 0 || source != nullptr ? reinterpret_cast<const float*> (samplesToWrite[ch]) : nullptr;

            for (int i = 0; i < numSamples; ++i)
                scratch[(size_t) i * numChannels + ch] = source != nullptr ? source[i] : 0.0f;
        }

        // The count alone is not enough: a callback can fail during this call while the encoder
        // still reports the frames as taken.
        return sf_writef_float (file, scratch.data(), numSamples) == numSamples && ! failed;
    }

private:
    static SndfileWriter& self (void* data) { return *static_cast<SndfileWriter*> (data); }

    static sf_count_t length (void* data) { return (sf_count_t) self (data).end; }
    static sf_count_t tell (void* data) { return (sf_count_t) self (data).position; }

    // Turns the three whence modes into an absolute position. With position 300 and end 5000, an
    // offset of -100 leads to 200 from SEEK_CUR and to 4900 from SEEK_END.
    static sf_count_t seekTo (sf_count_t offset, int whence, void* data)
    {
        auto& writer = self (data);
        const auto base = whence == SEEK_CUR ? writer.position : whence == SEEK_END ? writer.end
                                                                                    : 0;

        if (base + offset < 0 || ! writer.output->setPosition (base + offset))
        {
            writer.failed = true;
            return -1;
        }

        writer.position = base + offset;
        return (sf_count_t) writer.position;
    }

    // Nothing is read back while writing these types.
    static sf_count_t readBytes (void*, sf_count_t, void*) { return 0; }

    // Returns the bytes accepted, which is either the full count or 0; a partial write is not
    // reported as progress.
    static sf_count_t writeBytes (const void* bytes, sf_count_t count, void* data)
    {
        auto& writer = self (data);

        if (count <= 0)
            return 0;

        if (! writer.output->write (bytes, (size_t) count))
        {
            writer.failed = true;
            return 0;
        }

        writer.position += count;
        // Rewriting an earlier part must not shorten the file: 400 bytes written at 0 in a stream
        // of 5000 leave position at 400 and end at 5000.
        writer.end = juce::jmax (writer.end, writer.position);
        return count;
    }

    // Null until open() succeeds; the destructor relies on that.
    SNDFILE* file = nullptr;
    juce::int64 position = 0, end = 0;
    // Set by the callbacks, which have no other way to pass a stream error to write().
    bool failed = false;
    std::vector<float> scratch;
};

// libsndfile reading a finished file from `stream`, for its stated length.
class SndfileLength
{
public:
    // Only borrows the stream, which must outlive the call to read().
    explicit SndfileLength (juce::InputStream& streamToRead) : stream (streamToRead) {}

    // Opening is enough, as libsndfile fills in the frame count then; no audio is decoded here.
    // Returns -1 when the open fails or when the count is unknown, which libsndfile can state as
    // SF_COUNT_MAX.
    juce::int64 read()
    {
        SF_VIRTUAL_IO io { length, seekTo, readBytes, writeBytes, tell };
        SF_INFO info {};
        auto* file = sf_open_virtual (&io, SFM_READ, &info, this);

        if (file == nullptr)
            return -1;

        sf_close (file);
        return info.frames >= 0 && info.frames != SF_COUNT_MAX ? (juce::int64) info.frames : -1;
    }

private:
    static juce::InputStream& in (void* data) { return static_cast<SndfileLength*> (data)->stream; }

    static sf_count_t length (void* data) { return (sf_count_t) in (data).getTotalLength(); }
    static sf_count_t tell (void* data) { return (sf_count_t) in (data).getPosition(); }

    // Reports the position the stream really reached, not the one asked for, and -1 when the
    // target is negative or refused.
    static sf_count_t seekTo (sf_count_t offset, int whence, void* data)
    {
        auto& stream = in (data);
        const auto base = whence == SEEK_CUR ? stream.getPosition() : whence == SEEK_END ? stream.getTotalLength()
                                                                                         : 0;
        return base + offset >= 0 && stream.setPosition (base + offset) ? (sf_count_t) stream.getPosition() : -1;
    }

    static sf_count_t readBytes (void* destination, sf_count_t count, void* data)
    {
        // The stream's read takes an int, so the 64-bit count is clamped to 2^24 bytes before the
        // cast.
        return (sf_count_t) in (data).read (destination, (int) juce::jmin<sf_count_t> (count, 1 << 24));
    }

    // Fills its place in the callback table; the file is opened for reading.
    static sf_count_t writeBytes (const void*, sf_count_t, void*) { return 0; }

    juce::InputStream& stream;
};

// For messages: 44100 becomes "44.1".
juce::String kilohertz (int rate)
{
    return juce::String ((double) rate / 1000.0);
}

// Shifts instead of copying memory, so the result does not depend on the machine's byte order:
// 0x01020304 is stored as 01 02 03 04.
void writeBigEndian32 (char* destination, juce::uint32 value)
{
    destination[0] = (char) (value >> 24);
    destination[1] = (char) (value >> 16);
    destination[2] = (char) (value >> 8);
    destination[3] = (char) value;
}

// The sample rate as the 80-bit extended float that AIFF's COMM chunk holds.
void writeExtended (char* destination, double value)
{
    std::memset (destination, 0, 10);

    // Zero, negative and NaN values all fail this test and leave ten zero bytes.
    if (! (value > 0.0))
        return;

    int exponent = 0;
    const auto mantissa = std::frexp (value, &exponent); // value = mantissa * 2^exponent, mantissa in [0.5, 1)
    // The format's bias is 16383 for a mantissa in [1, 2). frexp gives one in [0.5, 1), whose
    // exponent is one higher, hence 16382. For 44100 the exponent is 16, so biased is 16398, or
    // 0x400E.
    const auto biased = exponent + 16382;
    // Scaling by 2^64 sets the top bit, which this format stores explicitly. 44100 gives 0xAC44
    // followed by 48 zero bits, so the ten bytes start 40 0E AC 44.
    const auto bits = (juce::uint64) std::ldexp (mantissa, 64);

    destination[0] = (char) ((biased >> 8) & 0x7f);
    destination[1] = (char) (biased & 0xff);

    for (int i = 0; i < 8; ++i)
        destination[2 + i] = (char) (bits >> (56 - 8 * i));
}
} // namespace

FileType fileTypeOf (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav" || extension == ".wave")
        return FileType::wav;

    if (extension == ".aif" || extension == ".aiff" || extension == ".aifc")
        return FileType::aiff;

    if (extension == ".flac")
        return FileType::flac;

    if (extension == ".ogg" || extension == ".oga")
        return FileType::ogg;

    if (extension == ".opus")
        return FileType::opus;

    if (extension == ".mp3")
        return FileType::mp3;

    return FileType::unsupported;
}

// These names end up in error messages and in the encoding description, so they are user-visible
// text.
juce::String typeName (FileType type)
{
    switch (type)
    {
        case FileType::wav: return "WAV";
        case FileType::aiff: return "AIFF";
        case FileType::flac: return "FLAC";
        case FileType::ogg: return "Ogg Vorbis";
        case FileType::opus: return "Opus";
        case FileType::mp3: return "MP3";
        case FileType::unsupported: break;
    }

    return "unsupported";
}

// Shown to the user. The aliases .wave, .aifc and .oga, which fileTypeOf also accepts, are not
// listed.
juce::String supportedExtensions()
{
    return ".wav, .aif, .aiff, .flac, .ogg, .opus, .mp3";
}

bool isLossy (FileType type)
{
    return type == FileType::ogg || type == FileType::opus || type == FileType::mp3;
}

juce::Result checkSampleRate (FileType type, double sampleRate)
{
    if (type != FileType::opus && type != FileType::mp3)
        return juce::Result::ok();

    const auto& rates = type == FileType::opus ? opusRates : mp3Rates;

    // Compares int with double, so the match is exact: 44100 passes for MP3, while 44100.5 and
    // 96000 do not.
    if (std::find (rates.begin(), rates.end(), sampleRate) != rates.end())
        return juce::Result::ok();

    juce::StringArray names;

    for (const auto rate : rates)
        names.add (kilohertz (rate));

    // The last rate is left out of the joined list and put after "or".
    return juce::Result::fail (typeName (type) + " takes " + names.joinIntoString (", ", 0, names.size() - 1) + " or " + names[names.size() - 1] + " kHz, not "
                               + juce::String (sampleRate) + " Hz: resample first or write another format");
}

namespace
{
// The types libsndfile reads (RAW needs its layout given; SD2 lives in a
// resource fork), under their usual names, and MPEG audio.
const char* const readable[] = { "wav", "wave", "bwf", "rf64", "w64", "aif", "aiff", "aifc", "caf", "au", "snd", "flac", "ogg", "oga", "opus", "mp3", "mp2",
                                 "voc", "paf", "iff", "svx", "8svx", "nist", "sph", "ircam", "sf", "mat", "pvf", "xi", "htk", "sds", "avr", "wve" };
} // namespace

bool isReadableType (const juce::File& file)
{
    // Drops the leading dot. A name without an extension gives an empty string, which matches no
    // entry.
    const auto extension = file.getFileExtension().toLowerCase().substring (1);
    return std::any_of (std::begin (readable), std::end (readable), [&] (const char* e) { return extension == e; });
}

juce::String readableExtensions()
{
    juce::StringArray names;

    for (const auto* e : readable)
        names.add (juce::String (".") + e);

    return names.joinIntoString (", ");
}

bool namesMpegAudio (const juce::File& file)
{
    // The semicolon separates alternatives, and the comparison ignores case.
    return file.hasFileExtension ("mp3;mp2");
}

juce::String unsupportedTypeReason (const juce::File& file, bool forReading)
{
    const auto extension = file.getFileExtension();
    const auto known = juce::String ("tarnix-render ") + (forReading ? "reads " + readableExtensions() : "writes " + supportedExtensions());

    if (extension.isEmpty())
        return "no file extension to tell the format (" + known + ")";

    return "unsupported file type \"" + extension + "\" (" + known + ")";
}

AudioFileFormats::AudioFileFormats()
{
    // formatFor searches what is registered here, so without this step it would find nothing.
    manager.registerBasicFormats();
}

// The manager owns the returned format, so the pointer must not be deleted or kept longer than
// this object. It is also null when the framework was built without the codec.
juce::AudioFormat* AudioFileFormats::formatFor (FileType type)
{
    switch (type)
    {
        case FileType::wav: return manager.findFormatForFileExtension ("wav");
        case FileType::aiff: return manager.findFormatForFileExtension ("aiff");
        case FileType::flac: return manager.findFormatForFileExtension ("flac");
        case FileType::ogg: return manager.findFormatForFileExtension ("ogg");
        case FileType::opus:
        case FileType::mp3:
        case FileType::unsupported: break;
    }

    return nullptr;
}

// `writer` is assigned a usable object only on success. The three routes differ in when they take
// the stream, so each has its own way of keeping it owned exactly once.
juce::Result AudioFileFormats::createWriter (FileType type,
                                             std::unique_ptr<juce::OutputStream> stream,
                                             double sampleRate,
                                             int numChannels,
                                             int bits,
                                             std::unique_ptr<juce::AudioFormatWriter>& writer)
{
    if (type == FileType::aiff && bits == 32)
    {
        // Reports success even if the first header could not be written; the writer remembers
        // that, and its write() then returns false.
        writer = std::make_unique<AiffFloatWriter> (stream.release(), sampleRate, (unsigned int) numChannels);
        return juce::Result::ok();
    }

    if (type == FileType::opus || type == FileType::mp3)
    {
        auto coded = std::make_unique<SndfileWriter> (stream.release(), type, sampleRate, (unsigned int) numChannels);

        // Returning here destroys `coded`, and with it the stream it already owns.
        if (auto opened = coded->open (type); opened.failed())
            return opened;

        writer = std::move (coded);
        return juce::Result::ok();
    }

    auto* format = formatFor (type);

    if (format == nullptr)
        return juce::Result::fail ("this build cannot write " + typeName (type) + " files");

    const auto quality = type == FileType::ogg    ? oggQualityIndex
                         : type == FileType::flac ? flacQualityIndex
                                                  : 0;

    // On failure the format leaves the stream to us; unique_ptr deletes it.
    writer.reset (format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, bits, {}, quality));

    // Ogg Vorbis has no bit depth, so its message leaves that out.
    if (writer == nullptr)
        return juce::Result::fail (typeName (type) + " cannot hold " + juce::String (numChannels) + " channels at " + juce::String (sampleRate)
                                   + " Hz" + (type == FileType::ogg ? juce::String() : ", " + juce::String (bits) + " bits"));

    // The new writer owns the stream by now; keeping it in the unique_ptr as well would delete it
    // twice.
    stream.release();
    return juce::Result::ok();
}

juce::int64 AudioFileFormats::lengthReadBack (FileType type, std::unique_ptr<juce::InputStream> written)
{
    if (written == nullptr)
        return -1;

    // The reader only borrows the stream, which `written` deletes on return.
    if (type == FileType::opus || type == FileType::mp3)
        return SndfileLength (*written).read();

    auto* format = formatFor (type);

    if (format == nullptr)
        return -1;

    // The `true` makes the format delete the stream if it cannot open it, so the release leaks
    // nothing on failure.
    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (written.release(), true));
    return reader != nullptr ? reader->lengthInSamples : -1;
}

// Examples without a request: 16-bit input stays at 16, 20-bit goes to 24, 32-bit goes to 32 or,
// for FLAC, to 24. On failure `bits` is left untouched.
juce::Result chooseBitDepth (FileType outputType, int requested, int inputBits, bool inputIsLossy, int& bits)
{
    if (isLossy (outputType))
    {
        if (requested != 0)
            return juce::Result::fail ("--bits does not apply to " + typeName (outputType) + " output, which has no fixed bit depth");

        bits = 16; // ignored by the encoder
        return juce::Result::ok();
    }

    if (requested != 0)
    {
        if (outputType == FileType::flac && requested == 32)
            return juce::Result::fail ("--bits 32 is not possible for FLAC output: FLAC takes 16 or 24 bits");

        bits = requested;
        return juce::Result::ok();
    }

    // A lossy or unknown source has no depth to keep, so it gets 24.
    if (inputIsLossy || inputBits <= 0)
        bits = 24;
    else if (inputBits <= 16)
        bits = 16;
    else if (inputBits <= 24)
        bits = 24;
    else
        bits = 32;

    // Applies only to a depth derived from the input. An explicit request for 32 has been refused
    // above instead of being lowered silently.
    if (outputType == FileType::flac && bits == 32)
        bits = 24;

    return juce::Result::ok();
}

juce::String describeEncoding (FileType type, int bits)
{
    if (isLossy (type))
        return typeName (type);

    return juce::String (bits) + (bits == 32 ? "-bit float " : "-bit ") + typeName (type);
}

//==============================================================================
AiffFloatWriter::AiffFloatWriter (juce::OutputStream* stream, double rate, unsigned int channels)
    : juce::AudioFormatWriter (stream, "AIFF file", rate, channels, 32)
{
    usesFloatingPointData = true;
    // The stream may already hold data, so the destructor returns to this position and not to 0.
    headerPosition = output->getPosition();
    // This first header states zero frames. It reserves the space, and the destructor overwrites
    // it with the real sizes.
    writeFailed = ! writeHeader();
}

// The sizes are known only now. writeHeader leaves the stream just after the header, so adding the
// audio bytes moves it back to the end of the data.
AiffFloatWriter::~AiffFloatWriter()
{
    if (output != nullptr && output->setPosition (headerPosition))
    {
        writeHeader();
        output->setPosition (output->getPosition() + (juce::int64) (framesWritten * numChannels * 4));
        output->flush();
    }
}

// Must produce the same number of bytes on each call, because the second call overwrites the first
// in place with audio right behind it. Only the sizes and the frame count change.
bool AiffFloatWriter::writeHeader()
{
    static constexpr char compressionName[] = "32-bit floating point"; // 21 characters: with its length byte, even
    // Channels, frames, bits, rate, type code, length byte and name: 44 bytes in all.
    constexpr juce::uint32 commSize = 2 + 4 + 2 + 10 + 4 + 1 + 21;
    const auto dataBytes = (juce::uint32) (framesWritten * numChannels * 4);
    // Counts what follows the FORM id and its size. For 100 stereo frames dataBytes is 800 and
    // this is 884, in a file of 892 bytes with its 92-byte header.
    const auto formSize = (juce::uint32) (4 + (8 + 4) + (8 + commSize) + (8 + 8 + dataBytes));

    char header[12 + 12 + 8 + commSize + 16] = {};
    char* p = header;

    auto chunkId = [&p] (const char* id) {
        std::memcpy (p, id, 4);
        p += 4;
    };
    auto be32 = [&p] (juce::uint32 value) {
        writeBigEndian32 (p, value);
        p += 4;
    };

    chunkId ("FORM");
    be32 (formSize);
    chunkId ("AIFC");

    chunkId ("FVER");
    be32 (4);
    be32 (0xa2805140); // AIFF-C version 1

    chunkId ("COMM");
    be32 (commSize);
    *p++ = (char) (numChannels >> 8);
    *p++ = (char) numChannels;
    be32 ((juce::uint32) framesWritten);
    *p++ = 0;
    *p++ = 32;
    writeExtended (p, sampleRate);
    p += 10;
    chunkId ("fl32");
    *p++ = (char) (sizeof (compressionName) - 1);
    std::memcpy (p, compressionName, sizeof (compressionName) - 1);
    p += sizeof (compressionName) - 1;

    chunkId ("SSND");
    // The 8 covers the offset and block size fields, which belong to the chunk's size.
    be32 (8 + dataBytes);
    be32 (0); // offset
    be32 (0); // block size

    jassert (p == header + sizeof (header));
    return output->write (header, sizeof (header));
}

bool AiffFloatWriter::write (const int** samplesToWrite, int numSamples)
{
    if (writeFailed)
        return false;

    if (numSamples <= 0)
        return true;

    const auto bytes = (size_t) numSamples * numChannels * 4;

    if (scratchSize < bytes)
    {
        // realloc may move the block, so the destination pointer is fetched after this.
        scratch.realloc (bytes);
        scratchSize = bytes;
    }

    // The channel list ends at its first null entry; missing channels are silent.
    sources.clearQuick();

    for (unsigned int ch = 0; ch < numChannels; ++ch)
    {
        // Once a null has been stored, later entries are not read from the caller's list but
        // stored as null too.
        const auto* source = sources.isEmpty() || sources.getLast() != nullptr
                                 ? reinterpret_cast<const float*> (samplesToWrite[ch])
                                 : nullptr;
        sources.add (source);
    }

    // Interleaved big-endian floats.
    auto* dest = scratch.get();

    for (int i = 0; i < numSamples; ++i)
    {
        for (unsigned int ch = 0; ch < numChannels; ++ch)
        {
            const auto* source = sources.getUnchecked ((int) ch);
            const auto value = source != nullptr ? source[i] : 0.0f;
            juce::uint32 raw;
            // Copies the float's bit pattern without converting it: 1.0f is 0x3F800000 and is
            // written as 3F 80 00 00.
            std::memcpy (&raw, &value, 4);
            writeBigEndian32 (dest, raw);
            dest += 4;
        }
    }

    if (! output->write (scratch.get(), bytes))
    {
        writeFailed = true;
        return false;
    }

    // Counted only after a complete write, since the final header takes its sizes from this.
    framesWritten += numSamples;
    return true;
}
} // namespace tarnix::render

#include "AudioFiles.h"

#include <cmath>

namespace tarnix::render
{
namespace
{
// Ogg Vorbis quality 0.8 (about 256 kbit/s for stereo): close to transparent,
// since the hiss and dust are exactly what lossy coders like to drop.
constexpr int oggQualityIndex = 8;

// FLAC's default compression level.
constexpr int flacQualityIndex = 5;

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

    if (! (value > 0.0))
        return;

    int exponent = 0;
    const auto mantissa = std::frexp (value, &exponent); // value = mantissa * 2^exponent, mantissa in [0.5, 1)
    const auto biased = exponent + 16382;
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

    return FileType::unsupported;
}

juce::String typeName (FileType type)
{
    switch (type)
    {
        case FileType::wav: return "WAV";
        case FileType::aiff: return "AIFF";
        case FileType::flac: return "FLAC";
        case FileType::ogg: return "Ogg Vorbis";
        case FileType::unsupported: break;
    }

    return "unsupported";
}

juce::String supportedExtensions()
{
    return ".wav, .aif, .aiff, .flac, .ogg";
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
    manager.registerBasicFormats();
}

juce::AudioFormat* AudioFileFormats::formatFor (FileType type)
{
    switch (type)
    {
        case FileType::wav: return manager.findFormatForFileExtension ("wav");
        case FileType::aiff: return manager.findFormatForFileExtension ("aiff");
        case FileType::flac: return manager.findFormatForFileExtension ("flac");
        case FileType::ogg: return manager.findFormatForFileExtension ("ogg");
        case FileType::unsupported: break;
    }

    return nullptr;
}

juce::Result AudioFileFormats::createWriter (FileType type,
                                             std::unique_ptr<juce::OutputStream> stream,
                                             double sampleRate,
                                             int numChannels,
                                             int bits,
                                             std::unique_ptr<juce::AudioFormatWriter>& writer)
{
    if (type == FileType::aiff && bits == 32)
    {
        writer = std::make_unique<AiffFloatWriter> (stream.release(), sampleRate, (unsigned int) numChannels);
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

    if (writer == nullptr)
        return juce::Result::fail (typeName (type) + " cannot hold " + juce::String (numChannels) + " channels at " + juce::String (sampleRate)
                                   + " Hz" + (type == FileType::ogg ? juce::String() : ", " + juce::String (bits) + " bits"));

    stream.release();
    return juce::Result::ok();
}

juce::Result chooseBitDepth (FileType outputType, int requested, int inputBits, bool inputIsLossy, int& bits)
{
    if (outputType == FileType::ogg)
    {
        if (requested != 0)
            return juce::Result::fail ("--bits does not apply to Ogg Vorbis output, which has no fixed bit depth");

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

    if (inputIsLossy || inputBits <= 0)
        bits = 24;
    else if (inputBits <= 16)
        bits = 16;
    else if (inputBits <= 24)
        bits = 24;
    else
        bits = 32;

    if (outputType == FileType::flac && bits == 32)
        bits = 24;

    return juce::Result::ok();
}

juce::String describeEncoding (FileType type, int bits)
{
    if (type == FileType::ogg)
        return typeName (type);

    return juce::String (bits) + (bits == 32 ? "-bit float " : "-bit ") + typeName (type);
}

//==============================================================================
AiffFloatWriter::AiffFloatWriter (juce::OutputStream* stream, double rate, unsigned int channels)
    : juce::AudioFormatWriter (stream, "AIFF file", rate, channels, 32)
{
    usesFloatingPointData = true;
    headerPosition = output->getPosition();
    writeFailed = ! writeHeader();
}

AiffFloatWriter::~AiffFloatWriter()
{
    if (output != nullptr && output->setPosition (headerPosition))
    {
        writeHeader();
        output->setPosition (output->getPosition() + (juce::int64) (framesWritten * numChannels * 4));
        output->flush();
    }
}

bool AiffFloatWriter::writeHeader()
{
    static constexpr char compressionName[] = "32-bit floating point"; // 21 characters: with its length byte, even
    constexpr juce::uint32 commSize = 2 + 4 + 2 + 10 + 4 + 1 + 21;
    const auto dataBytes = (juce::uint32) (framesWritten * numChannels * 4);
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
        scratch.realloc (bytes);
        scratchSize = bytes;
    }

    // The channel list ends at its first null entry; missing channels are silent.
    sources.clearQuick();

    for (unsigned int ch = 0; ch < numChannels; ++ch)
    {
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

    framesWritten += numSamples;
    return true;
}
} // namespace tarnix::render

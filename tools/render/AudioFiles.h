#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace tarnix::render
{
enum class FileType
{
    unsupported,
    wav,
    aiff,
    flac,
    ogg,
    opus,
    mp3
};

// The output type that a file's extension names (case-insensitive).
FileType fileTypeOf (const juce::File& file);
juce::String typeName (FileType type);
juce::String supportedExtensions();

// Ogg Vorbis, Opus, MP3: coded, with no bit depth of their own.
bool isLossy (FileType type);

// Opus and MP3 take only a few sample rates; refuses any other with the
// rates the type takes. Every other type passes (its writer decides).
juce::Result checkSampleRate (FileType type, double sampleRate);

// Input is read by its content, whatever its extension, as long as the
// extension is one of a type that is read at all (".m4a" is refused).
bool isReadableType (const juce::File& file);
juce::String readableExtensions();

// ".mp3", ".mp2": the only names under which MPEG audio is read, since it
// has no marker that tells it from other bytes.
bool namesMpegAudio (const juce::File& file);

// Why a file of unsupported type is refused: "unsupported file type ".m4a"
// (tarnix-render reads .wav, ...)".
juce::String unsupportedTypeReason (const juce::File& file, bool forReading);

// The formats the renderer reads and writes, with the system codecs.
class AudioFileFormats
{
public:
    AudioFileFormats();

    // The framework's format for `type`; none for Opus and MP3, which
    // libsndfile writes.
    juce::AudioFormat* formatFor (FileType type);

    // A writer of `type` on `stream`, which it owns on success; on failure the
    // stream is deleted and the reason returned. Floats go to the writer as
    // they are, for the lossy types too.
    juce::Result createWriter (FileType type,
                               std::unique_ptr<juce::OutputStream> stream,
                               double sampleRate,
                               int numChannels,
                               int bits,
                               std::unique_ptr<juce::AudioFormatWriter>& writer);

    // The length in sample frames that a finished file of `type` states when
    // read back from `written`; -1 when it does not read as that type.
    juce::int64 lengthReadBack (FileType type, std::unique_ptr<juce::InputStream> written);

private:
    juce::AudioFormatManager manager;
};

// The output bit depth: `requested` when given (0 when not), else one the
// output type can hold that keeps the input's depth. Fails when the output
// type cannot hold the requested depth.
juce::Result chooseBitDepth (FileType outputType, int requested, int inputBits, bool inputIsLossy, int& bits);

// "24-bit WAV", "32-bit float AIFF", "Ogg Vorbis", "MP3".
juce::String describeEncoding (FileType type, int bits);

// Writes 32-bit floating-point AIFF-C ("fl32"), which the framework's AIFF
// writer does not offer. Needs a seekable stream to fill in the sizes.
class AiffFloatWriter : public juce::AudioFormatWriter
{
public:
    AiffFloatWriter (juce::OutputStream* stream, double sampleRate, unsigned int numChannels);
    ~AiffFloatWriter() override;

    bool write (const int** samplesToWrite, int numSamples) override;

private:
    bool writeHeader();

    juce::int64 headerPosition = 0;
    juce::int64 framesWritten = 0;
    juce::HeapBlock<char> scratch;
    size_t scratchSize = 0;
    juce::Array<const float*> sources;
    bool writeFailed = false;
};
} // namespace tarnix::render

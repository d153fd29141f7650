#pragma once

// The pieces behind openAudioInput(): libsndfile decodes, and the checks here
// cover what it does not say (a header's claimed length, Ogg pages that fail
// their check, a chained Ogg, an MP3 whose length it only guesses).

#include "InputFile.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tarnix::render::inputs
{
// Bytes shown to the decoder in place of the file's own: a length field that
// means "up to the end of the file" in a form the decoder misreads.
struct Patch
{
    juce::int64 at = 0; // in the file
    std::vector<juce::uint8> bytes;
};

// The part of a file that a decoder sees, as if it were the whole file.
struct ByteWindow
{
    juce::int64 start = 0, end = 0;
    std::vector<Patch> patches;
};

enum class Container
{
    unknown, // left to libsndfile to recognise
    riff,    // WAV, RIFX, RF64, BW64
    w64,
    aiff,
    caf,
    au,
    flac,
    ogg
};

// The container the first bytes name (ID3 tags before FLAC skipped).
Container sniffContainer (InputFile& stream);

// What a chunked file's header says, read without decoding a sample.
struct HeaderFacts
{
    int channels = 0;               // 0: not stated
    juce::int64 dataStart = -1;     // the first byte of audio
    juce::int64 dataBytes = -1;     // of those, the bytes in the file
    juce::int64 claimedBytes = -1;  // the audio's size as stated; -1: no length given
    juce::int64 claimedFrames = -1; // as stated in frames (AIFF's COMM); -1: not stated
    juce::String encoding;          // named when it is not plain PCM or float: "WAV format 0x0092 (AC-3)"
    bool plainEncoding = true;      // PCM, float, A-law or µ-law, which every reader of the format takes
    std::vector<Patch> patches;
};

// Walks the chunks of a RIFF, W64, AIFF or CAF file (or reads an AU header).
// Fails with "it holds no audio: it is cut short inside its header" and the
// like when the structure itself shows there is no audio to read.
juce::Result readHeaderFacts (InputFile& stream, Container container, HeaderFacts& facts);

// An Ogg file as a chain of logical streams (usually one).
struct OggLayout
{
    struct Part
    {
        ByteWindow window;  // up to its last whole page
        juce::String codec; // "Vorbis", "Opus", or the first bytes' name
    };

    std::vector<Part> parts;
    bool cutShort = false; // the last page is cut, or no page ends the stream
    bool damaged = false;  // a page fails its check, or bytes that are no page follow
    double secondsBeforeDamage = 0.0;
};

juce::Result walkOggPages (InputFile& stream, OggLayout& layout);

// Decoded audio from one stream of the file, as interleaved floats.
class FrameSource
{
public:
    virtual ~FrameSource() = default;

    // Reads up to `frames` frames from the current position; fewer at the end
    // or on an error, which error() then names.
    virtual juce::int64 read (float* interleaved, juce::int64 frames) = 0;
    virtual bool seek (juce::int64 frame) = 0;
    virtual juce::String error() const = 0;

    // True once the decoder asked for bytes at the end of what it may read.
    bool reachedEnd() const noexcept { return atEnd; }

    int channels = 0;
    double sampleRate = 0.0;
    juce::int64 frames = -1; // as the decoder states it; -1: unknown
    int bits = 0;            // the depth held; 0 for lossy coding
    bool lossy = false;
    int formatCode = 0; // libsndfile's SF_FORMAT_* value, 0 for others

protected:
    bool atEnd = false;
};

// Opens `window` of `stream` with libsndfile. On failure `errorText` holds its
// reason and `errorCode` its error number.
std::unique_ptr<FrameSource> openWithSndfile (std::shared_ptr<InputFile> stream, const ByteWindow& window, juce::String& errorText, int& errorCode);

// Opens an MPEG audio file with libmpg123, its length counted frame by frame;
// `statedFrames` is the length its Info frame states, -1 without one.
std::unique_ptr<FrameSource> openWithMpg123 (std::shared_ptr<InputFile> stream, juce::int64& statedFrames, juce::String& failure);
} // namespace tarnix::render::inputs

// libsndfile on a file opened here: it sees the file through these callbacks,
// never by name, and never past the length the file had when it was opened.

#include "InputChecks.h"

#include <sndfile.h>

#include <algorithm>

namespace tarnix::render::inputs
{
namespace
{
// Decodes through libsndfile by handing it static callbacks and this object as their user data.
// open must succeed before read or seek, which use the handle it sets, and the object must stay at
// one address while that handle is open.
class SndfileSource : public FrameSource
{
public:
    SndfileSource (std::shared_ptr<InputFile> streamToUse, const ByteWindow& windowToUse) : stream (std::move (streamToUse)), window (windowToUse) {}

    ~SndfileSource() override
    {
        // The handle stays null when open failed. Closing in the destructor body keeps stream and
        // window alive for any callback made meanwhile.
        if (file != nullptr)
            sf_close (file);
    }

    bool open (juce::String& errorText, int& errorCode)
    {
        SF_VIRTUAL_IO io { length, seekTo, readBytes, writeBytes, tell };
        SF_INFO info {};
        file = sf_open_virtual (&io, SFM_READ, &info, this);

        if (file == nullptr)
        {
            errorCode = sf_error (nullptr);
            errorText = sf_strerror (nullptr);
            return false;
        }

        channels = info.channels;
        sampleRate = (double) info.samplerate;
        // libsndfile can report SF_COUNT_MAX when it cannot tell the length; that and negative
        // counts become -1.
        frames = info.frames == SF_COUNT_MAX || info.frames < 0 ? -1 : (juce::int64) info.frames;
        formatCode = info.format;
        describeEncoding (info.format & SF_FORMAT_SUBMASK);
        return true;
    }

    juce::int64 read (float* interleaved, juce::int64 count) override
    {
        const auto got = (juce::int64) sf_readf_float (file, interleaved, (sf_count_t) count);

        // Only the first error is kept; frames decoded before it are still returned.
        if (sf_error (file) != SF_ERR_NO_ERROR && failure.isEmpty())
            failure = describeError();

        return std::max<juce::int64> (0, got);
    }

    // A recorded failure is never cleared here, so after one every seek is refused.
    bool seek (juce::int64 frame) override { return failure.isEmpty() && sf_seek (file, (sf_count_t) frame, SEEK_SET) == (sf_count_t) frame; }

    juce::String error() const override { return failure; }

private:
    // libsndfile names a FLAC frame that fails its check only in its log.
    juce::String describeError()
    {
        char log[4096] = {};
        sf_command (file, SFC_GET_LOG_INFO, log, sizeof (log));
        const juce::String details (log);

        if (details.contains ("CRC_MISMATCH"))
            return "a FLAC frame there fails its check";

        if (details.contains ("LOST_SYNC"))
            return "the FLAC frames lose their sync there";

        const juce::String text (sf_strerror (file));
        // Drops the 8-character prefix and closing full stop, so "Error : Bad data." becomes "Bad
        // data" and fits inside a longer message.
        return (text.startsWith ("Error : ") ? text.substring (8) : text).trimCharactersAtEnd (".");
    }

    // Sets either bits or lossy, never both: 24-bit PCM gets bits 24, Vorbis only the flag.
    void describeEncoding (int subtype)
    {
        switch (subtype)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8: bits = 8; break;
            case SF_FORMAT_PCM_24: bits = 24; break;
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT: bits = 32; break;
            case SF_FORMAT_DOUBLE: bits = 64; break;
            case SF_FORMAT_VORBIS:
            case SF_FORMAT_OPUS:
            case SF_FORMAT_MPEG_LAYER_I:
            case SF_FORMAT_MPEG_LAYER_II:
            case SF_FORMAT_MPEG_LAYER_III: lossy = true; break;
            default: bits = 16; break; // 16-bit PCM, and the codecs that decode to 16 bits (A-law, ADPCM, GSM ...)
        }
    }

    static SndfileSource& self (void* data) { return *static_cast<SndfileSource*> (data); }

    static sf_count_t length (void* data)
    {
        const auto& window = self (data).window;
        return (sf_count_t) (window.end - window.start);
    }

    static sf_count_t seekTo (sf_count_t offset, int whence, void* data)
    {
        auto& source = self (data);
        // Offsets are relative to the window: with start 44 and end 1044, SEEK_END and -100 give
        // position 900, byte 944 of the stream.
        const auto base = whence == SEEK_CUR ? source.position : whence == SEEK_END ? source.window.end - source.window.start
                                                                                    : 0;

        if (base + offset < 0)
            return -1;

        source.position = base + offset;
        return (sf_count_t) source.position;
    }

    static sf_count_t readBytes (void* destination, sf_count_t count, void* data)
    {
        auto& source = self (data);
        const auto available = source.window.end - source.window.start - source.position;
        // The 1 << 24 cap, 16777216 bytes, keeps the size within int.
        const auto wanted = (int) juce::jlimit<juce::int64> (0, std::min<juce::int64> (available, 1 << 24), (juce::int64) count);

        if (wanted < count)
            source.atEnd = true;

        if (wanted <= 0)
            return 0;

        const auto from = source.window.start + source.position;

        // Seeking moves only position, so each read must place the stream itself.
        if (! source.stream->setPosition (from))
            return 0;

        const auto got = source.stream->read (destination, wanted);

        // Patches replace bytes in the buffer, leaving the file as it is. Their offsets count from
        // the stream's start and may straddle a read: with from 1000, a 4-byte patch at 998
        // changes only the first two bytes read, using its last two.
        for (const auto& patch : source.window.patches)
            for (size_t i = 0; i < patch.bytes.size(); ++i)
                if (const auto at = patch.at + (juce::int64) i - from; at >= 0 && at < got)
                    static_cast<juce::uint8*> (destination)[at] = patch.bytes[i];

        source.position += got;
        return (sf_count_t) got;
    }

    // The table has a write entry, but the file is opened with SFM_READ; 0 says nothing was
    // written.
    static sf_count_t writeBytes (const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell (void* data) { return (sf_count_t) self (data).position; }

    std::shared_ptr<InputFile> stream;
    ByteWindow window;
    juce::int64 position = 0; // in the window
    SNDFILE* file = nullptr;
    juce::String failure;
};
} // namespace

// Returns null with errorText and errorCode filled when libsndfile refuses the data; on success
// both are left untouched.
std::unique_ptr<FrameSource> openWithSndfile (std::shared_ptr<InputFile> stream, const ByteWindow& window, juce::String& errorText, int& errorCode)
{
    auto source = std::make_unique<SndfileSource> (std::move (stream), window);

    if (! source->open (errorText, errorCode))
        return nullptr;

    return source;
}
} // namespace tarnix::render::inputs

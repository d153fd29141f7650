// MPEG audio (MP3, MP2) through libmpg123 itself. libsndfile 1.2 decodes it
// too, but takes the length of a VBR file without an Info frame from a guess
// on the first frame's bit rate and stops there (a 2 s file read as 0.5 s,
// without a word), resyncs over damage silently, and lets libmpg123 print its
// notes on stderr. Here the frames are counted, damage stops the decoder, and
// libmpg123 stays quiet.

#include "InputChecks.h"

#include <mpg123.h>

#include <mutex>

namespace tarnix::render::inputs
{
namespace
{
// An open handle keeps a raw pointer to this object, handed back to readBytes() and seekTo(), so
// the object must stay at one address while the handle lives. open() has to succeed before read()
// or seek(). Once read() has set failure, neither does any more work.
class Mpg123Source : public FrameSource
{
public:
    explicit Mpg123Source (std::shared_ptr<InputFile> streamToUse) : stream (std::move (streamToUse)) {}

    ~Mpg123Source() override
    {
        // Null when open() never ran or mpg123_new() gave no handle.
        if (handle != nullptr)
        {
            mpg123_close (handle);
            mpg123_delete (handle);
        }
    }

    juce::Result open()
    {
        // One initialisation for the whole process, even when several sources open at once on
        // different threads.
        static std::once_flag initialised;
        std::call_once (initialised, [] { mpg123_init(); });

        int status = MPG123_OK;
        handle = mpg123_new (nullptr, &status);

        if (handle == nullptr)
            return juce::Result::fail ("not readable as MPEG audio: " + juce::String (mpg123_plain_strerror (status)));

        // Without resync, and with its limit at 0, a broken frame comes back as an error instead
        // of being skipped, and the walk below relies on that. Gapless leaves encoder delay and
        // padding out of lengths and positions where the file states them.
        mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_RESYNC | MPG123_GAPLESS | MPG123_FORCE_FLOAT, 0.0);
        mpg123_param (handle, MPG123_RESYNC_LIMIT, 0, 0.0);
        // The null cleanup callback leaves the stream to its shared_ptr. The callbacks must be in
        // place before mpg123_open_handle(), which reads through them.
        mpg123_replace_reader_handle (handle, readBytes, seekTo, nullptr);

        long rate = 0;
        int encoding = 0;

        if (mpg123_open_handle (handle, this) != MPG123_OK || mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK)
            return juce::Result::fail (stream->hasFailed() ? stream->getFailure() : "not readable as MPEG audio: damaged, or not really MPEG audio");

        sampleRate = (double) rate;
        lossy = true;

        // Frame headers first, nothing decoded: damage, and a file stitched
        // from parts of other channel counts or rates, show before a sample
        // is rendered.
        juce::int64 walked = 0;

        // The time is taken before the status is looked at, so a message names the end of the last
        // good frame: 100 frames of 1152 samples at 44100 Hz give "2.612 s".
        for (;;)
        {
            const auto next = mpg123_framebyframe_next (handle);
            const auto at = juce::String ((double) walked / sampleRate, 3) + " s";

            if (next == MPG123_DONE)
                break;

            if (stream->hasFailed())
                return juce::Result::fail (stream->getFailure());

            // This status can also come up when nothing has changed, so the values are compared.
            // An unchanged format falls through and its frame is counted like any other.
            if (next == MPG123_NEW_FORMAT)
            {
                long now = 0;
                int nowChannels = 0;
                mpg123_getformat (handle, &now, &nowChannels, &encoding);

                if (nowChannels != channels || now != rate)
                    return juce::Result::fail ("its MPEG frames change from " + shape (channels, rate) + " to " + shape (nowChannels, now) + " after " + at
                                               + " (tarnix-render renders a file of one channel count and rate)");
            }
            else if (next != MPG123_OK)
            {
                return juce::Result::fail ("damaged after " + at + ": the MPEG frames lose their sync there");
            }

            // Samples per channel, so dividing by the rate gives seconds whatever the channel
            // count.
            walked += (juce::int64) mpg123_spf (handle);
        }

        // Decoding starts afresh.
        mpg123_close (handle);
        // The walk left the stream at its end; the handle keeps its parameters and callbacks
        // through the close.
        stream->setPosition (0);

        if (mpg123_open_handle (handle, this) != MPG123_OK || mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK)
            return juce::Result::fail (stream->hasFailed() ? stream->getFailure() : "not readable as MPEG audio: damaged");

        // Leaves one output format, the file's own rate and channels as 32-bit floats; the byte
        // arithmetic in read() depends on it.
        mpg123_format_none (handle);
        mpg123_format (handle, rate, channels, MPG123_ENC_FLOAT_32);

        // With an Info frame the length is stated; the scan counts what is there.
        double accurate = 0.0;
        // The stated length has to be fetched before mpg123_scan(), after which mpg123_length()
        // gives the counted one. A flag of 0 means no length is taken as stated.
        long accurateFlag = 0;
        mpg123_getstate (handle, MPG123_ACCURATE, &accurateFlag, &accurate);
        statedFrames = accurateFlag != 0 ? (juce::int64) mpg123_length (handle) : -1;

        if (mpg123_scan (handle) != MPG123_OK)
            return juce::Result::fail (stream->hasFailed() ? stream->getFailure() : "not readable as MPEG audio: " + juce::String (mpg123_strerror (handle)));

        frames = (juce::int64) mpg123_length (handle);

        // mpg123_length() reports failure as a negative number.
        if (frames < 0)
            return juce::Result::fail ("not readable as MPEG audio: its length cannot be counted");

        return juce::Result::ok();
    }

    juce::int64 read (float* interleaved, juce::int64 count) override
    {
        // In bytes, as mpg123_read() counts: 512 stereo frames are 512 * 2 * 4 = 4096.
        const auto wanted = (size_t) count * (size_t) channels * sizeof (float);
        size_t done = 0;

        while (done < wanted && failure.isEmpty())
        {
            size_t got = 0;
            const auto status = mpg123_read (handle, reinterpret_cast<unsigned char*> (interleaved) + done, wanted - done, &got);
            // Added before the status is checked, because samples can arrive together with the end
            // of the file or an error. A short count with failure still empty therefore means the
            // end.
            done += got;

            if (status == MPG123_DONE)
                break;

            if (status == MPG123_NEW_FORMAT)
                continue; // the same format again: any other was refused on opening

            if (status != MPG123_OK)
                failure = stream->hasFailed() ? stream->getFailure() : juce::String (mpg123_strerror (handle));
        }

        return (juce::int64) (done / ((size_t) channels * sizeof (float)));
    }

    // mpg123_seek() returns the position reached, so landing on another frame counts as failure
    // too.
    bool seek (juce::int64 frame) override { return failure.isEmpty() && mpg123_seek (handle, (off_t) frame, SEEK_SET) == (off_t) frame; }

    juce::String error() const override { return failure; }

    juce::int64 statedFrames = -1;

private:
    static juce::String shape (int numChannels, long rate)
    {
        return juce::String (numChannels) + (numChannels == 1 ? " channel at " : " channels at ") + juce::String (rate) + " Hz";
    }

    // The cap of 1 MiB keeps the count within an int; libmpg123 calls again for the remainder. 0
    // tells it the stream has ended, -1 that reading failed.
    static ssize_t readBytes (void* data, void* destination, size_t count)
    {
        auto& source = *static_cast<Mpg123Source*> (data);
        const auto got = source.stream->read (destination, (int) juce::jmin<size_t> (count, 1 << 20));
        return source.stream->hasFailed() ? -1 : (ssize_t) got;
    }

    static off_t seekTo (void* data, off_t offset, int whence)
    {
        auto& stream = *static_cast<Mpg123Source*> (data)->stream;
        // With SEEK_END the offset is normally negative: -128 in a file of 1000 bytes leads to
        // 872.
        const auto base = whence == SEEK_CUR ? stream.getPosition() : whence == SEEK_END ? stream.getTotalLength()
                                                                                         : 0;
        return stream.setPosition (base + offset) ? (off_t) stream.getPosition() : (off_t) -1;
    }

    std::shared_ptr<InputFile> stream;
    mpg123_handle* handle = nullptr;
    juce::String failure;
};
} // namespace

// On failure it returns null with the reason in failure, and leaves statedFrames as it was.
std::unique_ptr<FrameSource> openWithMpg123 (std::shared_ptr<InputFile> stream, juce::int64& statedFrames, juce::String& failure)
{
    // The stream may have been read before, and this must come before the move below empties the
    // pointer.
    stream->setPosition (0);
    auto source = std::make_unique<Mpg123Source> (std::move (stream));

    if (auto opened = source->open(); opened.failed())
    {
        failure = opened.getErrorMessage();
        return nullptr;
    }

    statedFrames = source->statedFrames;
    return source;
}
} // namespace tarnix::render::inputs

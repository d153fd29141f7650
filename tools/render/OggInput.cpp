// Ogg Vorbis files through vorbisfile. Its length comes from the pages that
// are there; a hole (a page missing or failing its check) is damage, never
// made up with silence, and a file that does not end on its last page is
// reported as cut short.

#include "AudioInput.h"

#include <vorbis/vorbisfile.h>

#include <array>

namespace tarnix::render
{
namespace
{
// open() first checks every page itself, then lets vorbisfile decode the same stream through the
// callbacks at the end of the class. These receive a raw pointer to this object, so it must not
// move once opened. read() may jump anywhere within framesPresent, but seeks only when a request
// does not follow on from the last one.
class OggInput : public AudioInput
{
public:
    explicit OggInput (std::unique_ptr<InputFile> streamToUse) : stream (std::move (streamToUse)) {}

    ~OggInput() override
    {
        // ov_clear() is for a file that ov_open_callbacks() accepted; after a failed open there is
        // nothing to clear.
        if (opened)
            ov_clear (&file);
    }

    juce::Result open()
    {
        // Ogg has no length in its headers: the pages present are the claim,
        // unless the last one is missing. The walk comes first: vorbisfile
        // expects the stream where it left it.
        juce::int64 lastGoodGranule = 0;
        const auto walk = walkPages (lastGoodGranule);
        stream->setPosition (0);

        if (stream->hasFailed())
            return juce::Result::fail (stream->getFailure());

        // The null entry is the close callback: vorbisfile leaves the stream open, and the
        // unique_ptr closes it.
        const ov_callbacks callbacks { readCallback, seekCallback, nullptr, tellCallback };

        if (ov_open_callbacks (this, &file, nullptr, 0, callbacks) != 0)
        {
            // A read error comes first, or a failing disk would be reported as a bad file.
            if (stream->hasFailed())
                return juce::Result::fail (stream->getFailure());

            return juce::Result::fail (startsAsOgg() ? "it holds no audio: it is cut short or damaged inside its Vorbis headers"
                                                     : "not readable as Ogg Vorbis: damaged, or not really Ogg Vorbis");
        }

        opened = true;
        // For ov_pcm_total(), -1 means the whole file, summed over all its logical streams.
        const auto* info = ov_info (&file, -1);
        const auto total = ov_pcm_total (&file, -1);

        if (info == nullptr || total < 0)
            return juce::Result::fail ("not readable as Ogg Vorbis: damaged");

        numChannels = (juce::uint32) info->channels;
        sampleRate = (double) info->rate;

        // Known since the walk, but reported only now because seconds() needs the sample rate from
        // the headers: a last good granule of 441000 at 44100 Hz reads "damaged after 10.000 s".
        if (walk == PageWalk::damaged)
            return juce::Result::fail ("damaged after " + seconds (lastGoodGranule) + ": an Ogg page there fails its check, or is no page at all");

        lossy = true;
        framesPresent = total;
        endsEarly = walk == PageWalk::cutShort;
        // A cut file makes no claim about its full length, hence -1, while framesPresent still
        // says what can be read.
        framesClaimed = endsEarly ? -1 : total;
        return juce::Result::ok();
    }

    bool read (float* const* destChannels, int numDestChannels, juce::int64 start, int count) override
    {
        // The end is exclusive: with 1000 frames present, 100 from 900 are allowed and 101 are
        // refused.
        if (start < 0 || count < 0 || start + count > framesPresent)
            return fail ("a read outside the audio in the file");

        if (start != position)
        {
            if (ov_pcm_seek (&file, start) != 0)
                return fail (stream->hasFailed() ? stream->getFailure() : "damaged at " + seconds (start) + ": cannot find that point");

            // Moved only after the seek succeeded, so position keeps matching the decoder.
            position = start;
        }

        // ov_read_float() often returns fewer frames than asked for, so it is called until count
        // is reached. Its pcm pointers lead to vorbisfile's own buffers, which the next call may
        // reuse, so the samples are copied at once.
        for (int done = 0; done < count;)
        {
            float** pcm = nullptr;
            int section = 0;
            const auto got = ov_read_float (&file, &pcm, count - done, &section);

            if (got == OV_HOLE || got < 0)
                return fail (stream->hasFailed() ? stream->getFailure() : "damaged at " + seconds (position) + ": Ogg pages are missing or fail their check there");

            // 0 is the end of the stream, an error here because the request was checked against
            // framesPresent.
            if (got == 0)
                return fail (stream->hasFailed() ? stream->getFailure() : "the file ended early, at " + seconds (position));

            // Stops at the smaller channel count; further destination channels are left untouched.
            for (int ch = 0; ch < numDestChannels && ch < (int) numChannels; ++ch)
                std::memcpy (destChannels[ch] + done, pcm[ch], sizeof (float) * (size_t) got);

            done += (int) got;
            position += got;
        }

        return true;
    }

private:
    juce::String seconds (juce::int64 sample) const { return juce::String ((double) sample / sampleRate, 3) + " s"; }

    bool fail (const juce::String& reason)
    {
        failure = reason;
        return false;
    }

    // Moves the stream, so it is used only once vorbisfile has given up on it.
    bool startsAsOgg()
    {
        char marker[4] = {};
        stream->setPosition (0);
        return stream->read (marker, 4) == 4 && std::memcmp (marker, "OggS", 4) == 0;
    }

    enum class PageWalk
    {
        complete,
        cutShort,
        damaged
    };

    // Every page from the first to the last, each whole and passing its
    // check, the last one marked as the stream's end: anything else is a cut
    // (a page running past the file's end, or no last page) or damage (a page
    // that fails its check, or bytes that are no page, with more after).
    PageWalk walkPages (juce::int64& lastGoodGranule)
    {
        const auto length = stream->getTotalLength();
        // The largest page there can be: 27 header bytes, 255 segment sizes and 255 segments of
        // 255 bytes, 65307 in all.
        juce::HeapBlock<juce::uint8> page (27 + 255 + 255 * 255);
        juce::int64 at = 0;
        auto ended = false;
        lastGoodGranule = 0;

        while (at < length)
        {
            stream->setPosition (at);

            // Fewer than 27 bytes left count as a cut header, whatever they hold.
            if (length - at < 27 || stream->read (page, 27) != 27)
                return PageWalk::cutShort;

            if (std::memcmp (page, "OggS", 4) != 0 || page[4] != 0)
                return PageWalk::damaged;

            const int segments = page[26];

            if (at + 27 + segments > length || stream->read (page + 27, segments) != segments)
                return PageWalk::cutShort;

            // The segment sizes add up to the body: 255, 255 and 90 make 600 bytes, and a page of
            // 27 + 3 + 600 = 630.
            int bodySize = 0;

            for (int i = 0; i < segments; ++i)
                bodySize += page[27 + i];

            const auto pageSize = 27 + segments + bodySize;

            if (at + pageSize > length || stream->read (page + 27 + segments, bodySize) != bodySize)
                return PageWalk::cutShort;

            // The checksum is calculated with its own field set to zero, so the stored value has
            // to be taken out first.
            const auto stored = juce::ByteOrder::littleEndianInt (page + 22);
            std::memset (page + 22, 0, 4);

            if (pageChecksum (page, pageSize) != stored)
                return PageWalk::damaged;

            // Stored low byte first in bytes 6 to 13, hence read from the top down: 0x44 and then
            // 0xAC, followed by zeros, is 44100.
            juce::uint64 granule = 0;

            for (int i = 7; i >= 0; --i)
                granule = (granule << 8) | page[6 + i];

            // -1 marks a page on which no packet ends.
            if (granule > 0 && granule < (juce::uint64) std::numeric_limits<juce::int64>::max())
                lastGoodGranule = (juce::int64) granule;

            // Overwritten by each page, so only the flag of the last one decides. An empty file
            // never gets here and counts as cut short.
            ended = (page[5] & 0x04) != 0;
            at += pageSize;
        }

        return ended ? PageWalk::complete : PageWalk::cutShort;
    }

    // CRC-32 as Ogg uses it: highest bit first, starting from 0, with no final inversion. The
    // single byte 1 gives table[1], which is 0x04c11db7.
    static juce::uint32 pageChecksum (const juce::uint8* data, int size)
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

    // Returns whole items, as fread() does, and avoids dividing by an item size of 0.
    static size_t readCallback (void* destination, size_t size, size_t count, void* self)
    {
        auto& input = *static_cast<OggInput*> (self);
        const auto wanted = (int) juce::jmin<size_t> (size * count, 1 << 20);
        return size == 0 ? 0 : (size_t) input.stream->read (destination, wanted) / size;
    }

    // Answers as fseek() does, 0 for success, not with the new position.
    static int seekCallback (void* self, ogg_int64_t offset, int whence)
    {
        auto& stream = *static_cast<OggInput*> (self)->stream;
        const auto base = whence == SEEK_CUR ? stream.getPosition() : whence == SEEK_END ? stream.getTotalLength()
                                                                                         : 0;
        return stream.setPosition (base + offset) ? 0 : -1;
    }

    static long tellCallback (void* self) { return (long) static_cast<OggInput*> (self)->stream->getPosition(); }

    std::unique_ptr<InputFile> stream;
    OggVorbis_File file {};
    bool opened = false;
    // The frame the decoder delivers next; read() compares its start with this.
    juce::int64 position = 0;
};
} // namespace

// Takes the stream over in either case; input is set only on success.
juce::Result openOggInput (std::unique_ptr<InputFile> stream, std::unique_ptr<AudioInput>& input)
{
    auto ogg = std::make_unique<OggInput> (std::move (stream));

    if (auto opened = ogg->open(); opened.failed())
        return opened;

    input = std::move (ogg);
    return juce::Result::ok();
}
} // namespace tarnix::render

// Ogg Vorbis files through vorbisfile. Its length comes from the pages that
// are there; a hole (a page missing or failing its check) is damage, never
// made up with silence, and a file that does not end on its last page is
// reported as cut short.

#include "AudioInput.h"

#include <vorbis/vorbisfile.h>

namespace tarnix::render
{
namespace
{
class OggInput : public AudioInput
{
public:
    explicit OggInput (std::unique_ptr<InputFile> streamToUse) : stream (std::move (streamToUse)) {}

    ~OggInput() override
    {
        if (opened)
            ov_clear (&file);
    }

    juce::Result open()
    {
        const ov_callbacks callbacks { readCallback, seekCallback, nullptr, tellCallback };

        if (ov_open_callbacks (this, &file, nullptr, 0, callbacks) != 0)
        {
            if (stream->hasFailed())
                return juce::Result::fail (stream->getFailure());

            return juce::Result::fail (startsAsOgg() ? "it holds no audio: it is cut short or damaged inside its Vorbis headers"
                                                     : "not readable as Ogg Vorbis: damaged, or not really Ogg Vorbis");
        }

        opened = true;
        const auto* info = ov_info (&file, -1);
        const auto total = ov_pcm_total (&file, -1);

        if (info == nullptr || total < 0)
            return juce::Result::fail ("not readable as Ogg Vorbis: damaged");

        numChannels = (juce::uint32) info->channels;
        sampleRate = (double) info->rate;
        lossy = true;
        framesPresent = total;
        // Ogg has no length in its headers: the pages present are the claim,
        // unless the last one is missing.
        endsEarly = ! endsOnItsLastPage();
        framesClaimed = endsEarly ? -1 : total;
        return juce::Result::ok();
    }

    bool read (float* const* destChannels, int numDestChannels, juce::int64 start, int count) override
    {
        if (start < 0 || count < 0 || start + count > framesPresent)
            return fail ("a read outside the audio in the file");

        if (start != position)
        {
            if (ov_pcm_seek (&file, start) != 0)
                return fail (stream->hasFailed() ? stream->getFailure() : "damaged at " + seconds (start) + ": cannot find that point");

            position = start;
        }

        for (int done = 0; done < count;)
        {
            float** pcm = nullptr;
            int section = 0;
            const auto got = ov_read_float (&file, &pcm, count - done, &section);

            if (got == OV_HOLE || got < 0)
                return fail (stream->hasFailed() ? stream->getFailure() : "damaged at " + seconds (position) + ": Ogg pages are missing or fail their check there");

            if (got == 0)
                return fail (stream->hasFailed() ? stream->getFailure() : "the file ended early, at " + seconds (position));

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

    bool startsAsOgg()
    {
        char marker[4] = {};
        stream->setPosition (0);
        return stream->read (marker, 4) == 4 && std::memcmp (marker, "OggS", 4) == 0;
    }

    // A complete stream ends with a whole page that is marked as its last.
    bool endsOnItsLastPage()
    {
        const auto length = stream->getTotalLength();
        constexpr juce::int64 largestPage = 27 + 255 + 255 * 255;
        const auto tailStart = juce::jmax<juce::int64> (0, length - largestPage);
        juce::MemoryBlock tail ((size_t) (length - tailStart));
        const auto savedPosition = stream->getPosition();

        stream->setPosition (tailStart);
        const auto got = stream->read (tail.getData(), (int) tail.getSize());
        stream->setPosition (savedPosition);

        if (got != (int) tail.getSize())
            return false;

        const auto* bytes = static_cast<const juce::uint8*> (tail.getData());
        const auto size = (juce::int64) tail.getSize();

        for (auto at = size - 27; at >= 0; --at)
        {
            if (std::memcmp (bytes + at, "OggS", 4) != 0)
                continue;

            const auto segments = (juce::int64) bytes[at + 26];

            if (at + 27 + segments > size)
                continue;

            juce::int64 pageSize = 27 + segments;

            for (juce::int64 i = 0; i < segments; ++i)
                pageSize += bytes[at + 27 + i];

            if (at + pageSize == size)
                return (bytes[at + 5] & 0x04) != 0;
        }

        return false;
    }

    static size_t readCallback (void* destination, size_t size, size_t count, void* self)
    {
        auto& input = *static_cast<OggInput*> (self);
        const auto wanted = (int) juce::jmin<size_t> (size * count, 1 << 20);
        return size == 0 ? 0 : (size_t) input.stream->read (destination, wanted) / size;
    }

    static int seekCallback (void* self, ogg_int64_t offset, int whence)
    {
        auto& stream = *static_cast<OggInput*> (self)->stream;
        const auto base = whence == SEEK_CUR ? stream.getPosition() : whence == SEEK_END ? stream.getTotalLength() : 0;
        return stream.setPosition (base + offset) ? 0 : -1;
    }

    static long tellCallback (void* self) { return (long) static_cast<OggInput*> (self)->stream->getPosition(); }

    std::unique_ptr<InputFile> stream;
    OggVorbis_File file {};
    bool opened = false;
    juce::int64 position = 0;
};
} // namespace

juce::Result openOggInput (std::unique_ptr<InputFile> stream, std::unique_ptr<AudioInput>& input)
{
    auto ogg = std::make_unique<OggInput> (std::move (stream));

    if (auto opened = ogg->open(); opened.failed())
        return opened;

    input = std::move (ogg);
    return juce::Result::ok();
}
} // namespace tarnix::render

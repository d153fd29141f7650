// FLAC files through libFLAC, with every decoding error counted as damage:
// the decoder itself hands on a frame that fails its check as silence, which
// must never reach the output as if it were audio.

#include "AudioInput.h"

#include <FLAC/stream_decoder.h>

namespace tarnix::render
{
namespace
{
// Decodes FLAC to floats with libFLAC, pulling bytes from an InputFile through static callbacks
// and keeping one decoded frame at a time in a reservoir. open() reads the stream's header and
// then settles how many frames really decode; it has to succeed before read(), which copies from
// the reservoir and asks decodeFrameAt() for more when it runs out. The decoder reports back
// through takeFrame() and errorCallback(), so a successful libFLAC call proves nothing by itself:
// the code also looks at `damaged` and at where the delivered frame starts. While `counting` is
// set, takeFrame() measures the stream and leaves the reservoir alone.
class FlacInput : public AudioInput
{
public:
    // The decoder may come back null when memory runs out; a constructor cannot return that, so
    // open() reports it.
    explicit FlacInput (std::unique_ptr<InputFile> streamToUse) : stream (std::move (streamToUse)), decoder (FLAC__stream_decoder_new()) {}

    ~FlacInput() override
    {
        if (decoder != nullptr)
        {
            FLAC__stream_decoder_finish (decoder);
            FLAC__stream_decoder_delete (decoder);
        }
    }

    juce::Result open()
    {
        if (decoder == nullptr)
            return juce::Result::fail ("out of memory");

        // Reads jump about by seeking, and an MD5 over the whole stream needs one pass from start
        // to end. Damage is found through the check of each frame instead.
        FLAC__stream_decoder_set_md5_checking (decoder, false);

        // Only STREAMINFO matters: other blocks (pictures of up to 16 MB) are skipped, not loaded.
        FLAC__stream_decoder_set_metadata_ignore_all (decoder);
        // Has to follow the ignore-all call, which would otherwise switch STREAMINFO off again.
        // Both filters must be set before the decoder is initialised.
        FLAC__stream_decoder_set_metadata_respond (decoder, FLAC__METADATA_TYPE_STREAMINFO);

        // `this` goes to every callback, so the object must stay at its address as long as the
        // decoder lives.
        if (FLAC__stream_decoder_init_stream (decoder, readCallback, seekCallback, tellCallback, lengthCallback, eofCallback, writeCallback,
                                              metadataCallback, errorCallback, this)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return juce::Result::fail ("not readable as FLAC: the decoder cannot start");

        // The metadata pass can end well without a STREAMINFO block, hence the separate flag set
        // by metadataCallback().
        if (! FLAC__stream_decoder_process_until_end_of_metadata (decoder) || ! haveStreamInfo)
        {
            // A disk error or a shrinking file comes first, or it would be reported as a damaged
            // FLAC.
            if (stream->hasFailed())
                return juce::Result::fail (stream->getFailure());

            return juce::Result::fail (startsAsFlac() ? "it holds no audio: it is cut short or damaged inside its header"
                                                      : "not readable as FLAC: damaged, or not really FLAC");
        }

        if (numChannels == 0 || bitsInStream < 4 || bitsInStream > 32)
            return juce::Result::fail ("not readable as FLAC: damaged (" + juce::String (bitsInStream) + "-bit samples)");

        bits = (int) bitsInStream;
        return countFrames();
    }

    bool read (float* const* destChannels, int numDestChannels, juce::int64 start, int count) override
    {
        // framesPresent is what countFrames() found, which may be less than the header claims.
        if (start < 0 || count < 0 || start + count > framesPresent)
            return fail ("a read outside the audio in the file");

        // Each pass either copies what the reservoir holds or decodes the next frame. With frames
        // of 4096 samples, a read of 512 at 4000 copies 96, decodes the frame at 4096 and copies
        // the other 416. A count of 0 succeeds without decoding.
        for (int done = 0; done < count;)
        {
            const auto wanted = start + done;

            if (wanted >= reservoirStart && wanted < reservoirStart + reservoir.getNumSamples())
            {
                const auto offset = (int) (wanted - reservoirStart);
                const auto n = juce::jmin (count - done, reservoir.getNumSamples() - offset);

                // Destination channels beyond those of the file are left as they were.
                for (int ch = 0; ch < numDestChannels && ch < reservoir.getNumChannels(); ++ch)
                    std::memcpy (destChannels[ch] + done, reservoir.getReadPointer (ch, offset), sizeof (float) * (size_t) n);

                done += n;
                continue;
            }

            // On failure the samples copied so far stay in the destination, and `failure` holds
            // the reason.
            if (! decodeFrameAt (wanted))
                return false;
        }

        return true;
    }

private:
    bool startsAsFlac()
    {
        char marker[4] = {};
        stream->setPosition (0);
        return stream->read (marker, 4) == 4 && std::memcmp (marker, "fLaC", 4) == 0;
    }

    // Decodes the frame that holds `sample` into the reservoir.
    bool decodeFrameAt (juce::int64 sample)
    {
        // Taken before the reservoir is emptied, since its length is part of the sum. Emptying it
        // shows afterwards whether the decoder delivered a frame at all.
        const auto following = reservoirStart + reservoir.getNumSamples();
        reservoir.setSize (reservoir.getNumChannels(), 0, false, false, true);

        // Reading straight on needs no seek, provided the decoder itself also stands at that
        // sample. After a seek to count frames or a jump by the caller, the other branch runs.
        if (sample == following && nextFrameSample == following)
        {
            if (! FLAC__stream_decoder_process_single (decoder))
                return fail (stream->hasFailed() ? stream->getFailure() : decodingFailure (sample));
        }
        else
        {
            // With the expected position cleared, takeFrame() does not take the jump for missing
            // frames.
            nextFrameSample = -1; // the seek delivers the frame from `sample` on

            if (! FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) sample))
            {
                // A failed seek leaves libFLAC in an error state that lasts until a flush or
                // reset.
                FLAC__stream_decoder_flush (decoder);
                return fail (stream->hasFailed() ? stream->getFailure() : decodingFailure (sample));
            }
        }

        // The call above can succeed although errorCallback() or the gap check in takeFrame() has
        // flagged the frame.
        if (damaged)
            return fail (decodingFailure (sample));

        // At the end of the stream libFLAC returns success without delivering a frame, so the
        // reservoir is still empty. After a seek the frame is trimmed to begin at the wanted
        // sample; a different start means that sample was not reached.
        if (reservoir.getNumSamples() == 0 || reservoirStart != sample)
            return fail (stream->hasFailed() ? stream->getFailure() : "the file ended early, at " + seconds (sample));

        return true;
    }

    // Three decimals: sample 66150 at 44100 Hz gives "1.500 s".
    juce::String seconds (juce::int64 sample) const { return juce::String ((double) sample / sampleRate, 3) + " s"; }

    juce::String decodingFailure (juce::int64 sample) const
    {
        return "damaged at " + seconds (sample) + ": " + (damage.isNotEmpty() ? damage : juce::String ("a FLAC frame there does not decode"));
    }

    // Returns false so that callers can store the reason and leave in one statement.
    bool fail (const juce::String& reason)
    {
        failure = reason;
        return false;
    }

    // How many frames really decode. The usual case costs one seek: the last
    // sample decodes. Otherwise (cut short, or no length in the header) the
    // whole file is decoded and counted; damage that is followed by more
    // audio is an error, never skipped.
    juce::Result countFrames()
    {
        // A total of 0 in STREAMINFO means the length is unknown, kept as -1. The clamp stops a
        // huge unsigned total from turning negative.
        framesClaimed = totalSamples > 0 ? (juce::int64) juce::jmin<FLAC__uint64> (totalSamples, (FLAC__uint64) std::numeric_limits<juce::int64>::max()) : -1;

        if (framesClaimed > 0)
        {
            nextFrameSample = -1;

            // The seek may report success with a frame that failed its check, so `damaged` decides
            // too. On success the reservoir holds the last sample, and a read from elsewhere seeks
            // again.
            if (FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) (framesClaimed - 1)) && ! damaged)
            {
                framesPresent = framesClaimed;
                return juce::Result::ok();
            }
        }

        // Clears the error state of the failed seek. The reset then rewinds the stream, so the
        // metadata has to be passed again before the frames.
        FLAC__stream_decoder_flush (decoder);

        if (! FLAC__stream_decoder_reset (decoder) || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder))
            return juce::Result::fail (stream->hasFailed() ? stream->getFailure() : "not readable as FLAC: damaged");

        // Damage met by the trial seek must not count against the first frame of the full pass.
        damaged = false;
        counting = true;
        counted = 0;
        FLAC__stream_decoder_process_until_end_of_stream (decoder);
        counting = false;

        if (stream->hasFailed())
            return juce::Result::fail (stream->getFailure());

        // Damage at the very end is accepted as a file cut short; damage with more audio after it
        // is refused, at the position where counting stopped.
        if (damageFollowedByAudio)
            return juce::Result::fail (decodingFailure (firstDamage));

        // If the header claims 100000 frames and ten blocks of 4096 decode before the cut, 40960
        // are present. Audio beyond the claimed length is not offered.
        framesPresent = framesClaimed >= 0 ? juce::jmin (framesClaimed, counted) : counted;
        damaged = false;
        // The decoder stands at the end of the stream now. The flush and the cleared position make
        // the first read seek to where it wants to start.
        FLAC__stream_decoder_flush (decoder);
        nextFrameSample = -1;
        reservoir.setSize ((int) numChannels, 0);
        reservoirStart = 0;
        return juce::Result::ok();
    }

    void takeFrame (const FLAC__Frame& frame, const FLAC__int32* const buffer[])
    {
        // A stream with fixed blocks may number frames instead of samples: frame 3 of 4096-sample
        // blocks starts at 12288.
        const auto first = frame.header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
                               ? (juce::int64) frame.header.number.sample_number
                               : (juce::int64) frame.header.number.frame_number * frame.header.blocksize;
        const auto length = (int) frame.header.blocksize;

        // Counting accepts a frame if it starts exactly where the last one ended. After a bad
        // frame `counted` stands still, so a later frame starts beyond it and shows that audio
        // follows the damage.
        if (counting)
        {
            // The frame libFLAC makes up after a failed check is silence.
            if (damaged || first != counted)
            {
                if (firstDamage < 0)
                    firstDamage = counted;

                damageFollowedByAudio = damageFollowedByAudio || first > counted || damaged;
                damaged = false;
                return;
            }

            counted += length;
            return;
        }

        // A frame can pass its own check and still not be the next one. The gap is flagged here
        // and turned into a failure by decodeFrameAt(); an earlier error keeps its own
        // description.
        if (nextFrameSample >= 0 && first != nextFrameSample && ! damaged)
        {
            damaged = true;
            damage = "FLAC frames are missing there";
        }

        reservoirStart = first;
        nextFrameSample = first + length;
        reservoir.setSize ((int) numChannels, length, false, false, true);
        // Full scale becomes 1.0: at 16 bits the factor is 1/32768, so -32768 gives -1.0 and 32767
        // just under 1.0. The 64-bit shift keeps 32-bit samples from overflowing an int.
        const auto scale = 1.0f / (float) (1LL << (frame.header.bits_per_sample - 1));

        for (int ch = 0; ch < (int) numChannels && ch < (int) frame.header.channels; ++ch)
        {
            auto* out = reservoir.getWritePointer (ch);

            for (int i = 0; i < length; ++i)
                out[i] = (float) buffer[ch][i] * scale;
        }
    }

    // Gives libFLAC at most 1 MiB at a time, which also keeps the size within InputFile's int.
    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* self)
    {
        auto& input = *static_cast<FlacInput*> (self);
        *bytes = (size_t) input.stream->read (buffer, (int) juce::jmin<size_t> (*bytes, 1 << 20));

        if (*bytes > 0)
            return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;

        // Without bytes, a failed read aborts decoding, so that it does not pass for the normal
        // end of the file.
        return input.stream->hasFailed() ? FLAC__STREAM_DECODER_READ_STATUS_ABORT : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seekCallback (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* self)
    {
        // setPosition() returns false for an offset outside the file, which makes libFLAC give up
        // that seek.
        return static_cast<FlacInput*> (self)->stream->setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                                          : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellCallback (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self)
    {
        *offset = (FLAC__uint64) static_cast<FlacInput*> (self)->stream->getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus lengthCallback (const FLAC__StreamDecoder*, FLAC__uint64* length, void* self)
    {
        *length = (FLAC__uint64) static_cast<FlacInput*> (self)->stream->getTotalLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eofCallback (const FLAC__StreamDecoder*, void* self)
    {
        return static_cast<FlacInput*> (self)->stream->isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* self)
    {
        // Decoding goes on even when the frame is bad; whoever started it checks `damaged`
        // afterwards.
        static_cast<FlacInput*> (self)->takeFrame (*frame, buffer);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadataCallback (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self)
    {
        auto& input = *static_cast<FlacInput*> (self);

        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;

        const auto& info = metadata->data.stream_info;
        input.haveStreamInfo = true;
        input.numChannels = info.channels;
        input.sampleRate = (double) info.sample_rate;
        input.bitsInStream = info.bits_per_sample;
        input.totalSamples = info.total_samples;
        // Sets the channel count with no samples, which decodeFrameAt() reuses whenever it empties
        // the reservoir. countFrames() brings this callback round a second time after its reset.
        input.reservoir.setSize ((int) info.channels, 0);
    }

    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self)
    {
        auto& input = *static_cast<FlacInput*> (self);
        input.damaged = true;
        input.damage = status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH ? "a FLAC frame there fails its check"
                       : status == FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC        ? "the FLAC frames lose their sync there"
                                                                                      : "a FLAC frame there does not decode";
    }

    std::unique_ptr<InputFile> stream;
    FLAC__StreamDecoder* decoder;

    bool haveStreamInfo = false;
    unsigned bitsInStream = 0;
    FLAC__uint64 totalSamples = 0;

    // The samples decoded last; the first of them is at reservoirStart in the file.
    juce::AudioBuffer<float> reservoir;
    juce::int64 reservoirStart = 0;
    juce::int64 nextFrameSample = -1; // where the next frame must start; -1 after a seek

    // Cleared during counting but not by decodeFrameAt(), so damage met while reading makes later
    // decoding fail as well.
    bool damaged = false;
    juce::String damage;

    bool counting = false, damageFollowedByAudio = false;
    juce::int64 counted = 0, firstDamage = -1;
};
} // namespace

juce::Result openFlacInput (std::unique_ptr<InputFile> stream, std::unique_ptr<AudioInput>& input)
{
    auto flac = std::make_unique<FlacInput> (std::move (stream));

    if (auto opened = flac->open(); opened.failed())
        return opened;

    // Assigned on success alone; after a failed open() the decoder and the stream are released
    // here.
    input = std::move (flac);
    return juce::Result::ok();
}
} // namespace tarnix::render

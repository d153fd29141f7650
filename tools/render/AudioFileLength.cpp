/*
 * Checks the length a reader claims against the audio that can be reached in the file. WAV and
 * AIFF are measured by memory-mapping, which decodes nothing; FLAC goes through a decoder of its
 * own, opened on the same path, that tries the last sample before it counts frames. Where a check
 * cannot be set up, the claimed length comes back unchanged.
 */
#include "AudioFileLength.h"

#include <FLAC/stream_decoder.h>

namespace tarnix::render
{
namespace
{
juce::int64 countPcmFrames (const juce::File& file, FileType type, juce::int64 claimed, AudioFileFormats& formats)
{
    auto* format = formats.formatFor (type);

    if (format == nullptr || claimed <= 0)
        return claimed;

    // Mapping the whole claimed range clips it to the file's end; the section
    // mapped is then what is really there.
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));

    if (mapped == nullptr)
        return claimed;

    if (! mapped->mapEntireFile())
        return 0; // not one byte of audio after the header

    // A header that claims 48000 frames over data that stops after 12000 gives 12000.
    return juce::jlimit<juce::int64> (0, claimed, mapped->getMappedSection().getEnd());
}

// Meant for one use: the constructor opens the file, count() runs once, and the destructor closes
// it.
class FlacFrameCounter
{
public:
    explicit FlacFrameCounter (const juce::File& file) : decoder (FLAC__stream_decoder_new())
    {
        if (decoder != nullptr)
        {
            // The decoder accepts settings only before init.
            FLAC__stream_decoder_set_md5_checking (decoder, false);
            opened = FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), writeCallback, nullptr, errorCallback, this)
                     == FLAC__STREAM_DECODER_INIT_STATUS_OK;
        }
    }

    ~FlacFrameCounter()
    {
        if (decoder != nullptr)
        {
            // Closes the file that init opened; delete comes last because it frees the decoder.
            FLAC__stream_decoder_finish (decoder);
            FLAC__stream_decoder_delete (decoder);
        }
    }

    juce::int64 count (juce::int64 claimed)
    {
        if (! opened || claimed <= 0 || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder))
            return claimed;

        // The usual case costs one seek: the last sample decodes, so every
        // frame up to it is there.
        if (FLAC__stream_decoder_seek_absolute (decoder, (FLAC__uint64) (claimed - 1)))
            return claimed;

        // Otherwise decode from the start and count what comes out.
        if (! FLAC__stream_decoder_reset (decoder) || ! FLAC__stream_decoder_process_until_end_of_metadata (decoder))
            return 0;

        // Off until here, since the seek above also delivers frames to writeCallback, and those
        // must not enter the total.
        counting = true;
        FLAC__stream_decoder_process_until_end_of_stream (decoder);
        return juce::jmin (claimed, decoded);
    }

private:
    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*, void* self)
    {
        auto& counter = *static_cast<FlacFrameCounter*> (self);

        // blocksize is samples per channel, so a stereo block of 4096 adds 4096.
        if (counter.counting)
            counter.decoded += frame->header.blocksize;

        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // Init refuses a decoder without this callback. It does nothing, so decoding goes on past a
    // bad frame.
    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* decoder;
    bool opened = false;
    bool counting = false;
    juce::int64 decoded = 0;

    JUCE_DECLARE_NON_COPYABLE (FlacFrameCounter)
};
} // namespace

juce::int64 countSamplesInFile (const juce::File& file, FileType type, const juce::AudioFormatReader& reader, AudioFileFormats& formats)
{
    const auto claimed = reader.lengthInSamples;

    switch (type)
    {
        case FileType::wav:
        case FileType::aiff: return countPcmFrames (file, type, claimed, formats);
        case FileType::flac: return FlacFrameCounter (file).count (claimed);
        case FileType::ogg:
        case FileType::unsupported: break;
    }

    return claimed;
}
} // namespace tarnix::render

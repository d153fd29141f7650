/*
 * Opens an audio file by its content and gives random access to it as float frames. openAudioInput
 * detects the container and lets openOgg, openMpeg or openOne fill a DecodedInput with decoders,
 * its format, the frames present and the frames claimed. DecodedInput::read then finds the decoder
 * that covers a frame and seeks it only when needed. The decoders share one InputFile, so its
 * failure is generally checked before a decoder's own error, to tell a read problem from damaged
 * audio. Where frames have to be counted, a second decoder does it, because counting uses one up.
 */
#include "AudioInput.h"

#include "InputChecks.h"

#include <sndfile.h>

namespace tarnix::render
{
namespace
{
using namespace inputs;

const juce::String readEncodings = juce::String::fromUTF8 ("tarnix-render reads integer PCM, float, A-law, \xc2\xb5-law, ADPCM and GSM 6.10");

// Three decimals: frame 66150 at 44100 Hz gives "1.500 s".
juce::String seconds (juce::int64 frame, double rate)
{
    return juce::String ((double) frame / rate, 3) + " s";
}

// One or more streams played one after the other (a chained Ogg file has
// several), each a decoder of its own.
class DecodedInput : public AudioInput
{
public:
    // Covers frames first up to, but not including, first + frames of the whole input. `position`
    // is where the decoder stands, counted from the part's own start, and must follow each seek
    // and read.
    struct Part
    {
        std::unique_ptr<FrameSource> source;
        juce::int64 first = 0, frames = 0, position = 0;
    };

    explicit DecodedInput (std::shared_ptr<InputFile> streamToUse) : stream (std::move (streamToUse)) {}

    // Fills the whole request or returns false, in which case the destination may be partly
    // written. With parts of 1000 and 500 frames, a read of 300 from 900 takes 100 frames from the
    // first part, then 200 from the start of the second.
    bool read (float* const* destChannels, int numDestChannels, juce::int64 start, int count) override
    {
        if (start < 0 || count < 0 || start + count > framesPresent)
            return fail ("a read outside the audio in the file");

        for (int done = 0; done < count;)
        {
            const auto at = start + done;
            // Always finds a part, because the parts lie end to end and the check above keeps `at`
            // below their total. A part of zero frames is passed over.
            auto& part = *std::find_if (parts.begin(), parts.end(), [at] (const Part& p) { return at < p.first + p.frames; });
            const auto local = at - part.first;

            // Reads that follow on from each other skip the seek, which some decoders refuse even
            // when it goes nowhere.
            if (part.position != local)
            {
                if (! part.source->seek (local))
                    return fail (stream->hasFailed() ? stream->getFailure() : "damaged at " + seconds (at, sampleRate) + ": cannot find that point");

                part.position = local;
            }

            // Stops at the request's end, the part's end or 4096 frames, whichever comes first;
            // the last keeps scratch small.
            const auto wanted = (int) juce::jmin<juce::int64> (count - done, part.frames - local, 4096);
            scratch.resize ((size_t) wanted * numChannels);
            const auto got = (int) part.source->read (scratch.data(), wanted);

            // Extra destination channels are left as they were, and extra file channels are
            // dropped.
            for (int ch = 0; ch < numDestChannels && ch < (int) numChannels; ++ch)
                for (int i = 0; i < got; ++i)
                    destChannels[ch][done + i] = scratch[(size_t) i * numChannels + (size_t) ch];

            // Advanced before the short-read check, so the time in the messages is where the audio
            // stopped and the next read knows where the decoder stands.
            part.position += got;
            done += got;

            if (got < wanted)
            {
                // From the most to the least specific cause: the file could not be read, the
                // decoder met damage, or the data simply ran out.
                if (stream->hasFailed())
                    return fail (stream->getFailure());

                if (const auto error = part.source->error(); error.isNotEmpty())
                    return fail ("damaged at " + seconds (start + done, sampleRate) + ": " + error);

                return fail ("the file ended early, at " + seconds (start + done, sampleRate));
            }
        }

        return true;
    }

    // Returns false so that callers can record the reason and leave in one statement.
    bool fail (const juce::String& reason)
    {
        failure = reason;
        return false;
    }

    std::shared_ptr<InputFile> stream;
    std::vector<Part> parts;
    std::vector<float> scratch;
};

// Returns 0 for encodings without a fixed size per sample, such as ADPCM and GSM; openOne then
// estimates the length by proportion.
int bytesPerSample (int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW: return 1;
        case SF_FORMAT_PCM_16: return 2;
        case SF_FORMAT_PCM_24: return 3;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 4;
        case SF_FORMAT_DOUBLE: return 8;
        default: return 0;
    }
}

// Decodes from the start to the end, or to the first error: damage when more
// of the file follows it, the file's cut end when the decoder had reached it.
juce::Result countFrames (FrameSource& source, InputFile& stream, juce::int64& counted, bool& cutAtEnd)
{
    // At least one channel's room, so the buffer is not empty even if the source states none.
    std::vector<float> block ((size_t) 4096 * (size_t) juce::jmax (1, source.channels));
    counted = 0;
    cutAtEnd = false;

    for (;;)
    {
        const auto got = source.read (block.data(), 4096);
        // Added before the error checks, so the good frames of a block that ends in an error still
        // count.
        counted += got;

        if (stream.hasFailed())
            return juce::Result::fail (stream.getFailure());

        if (source.error().isNotEmpty())
        {
            // An error with data left is damage and fails; an error at the end of the file keeps
            // what was decoded.
            if (! source.reachedEnd())
                return juce::Result::fail ("damaged at " + seconds (counted, source.sampleRate) + ": " + source.error());

            cutAtEnd = true;
            return juce::Result::ok();
        }

        if (got == 0)
            return juce::Result::ok();
    }
}

juce::String containerName (Container container, const juce::File& file)
{
    switch (container)
    {
        case Container::riff: return "WAV";
        case Container::w64: return "W64";
        case Container::aiff: return "AIFF";
        case Container::caf: return "CAF";
        case Container::au: return "AU";
        case Container::flac: return "FLAC";
        case Container::ogg: return "Ogg";
        case Container::unknown: break;
    }

    // Falls back on the extension in capitals, so an unrecognised "take.voc" is called "VOC".
    return file.getFileExtension().substring (1).toUpperCase();
}

// libsndfile's own words for what it could not read.
juce::String openFailure (const juce::String& type, int code, const juce::String& text)
{
    if (code == SF_ERR_UNRECOGNISED_FORMAT)
        return "not readable as " + type + ": damaged, or not really " + type;

    if (code == SF_ERR_UNSUPPORTED_ENCODING)
        return "its encoding is not supported (" + readEncodings + ")";

    return "not readable as " + type + ": " + text.trimCharactersAtEnd (".");
}

// Checks the page structure of the whole file first, then opens one decoder per chained stream,
// each on its own window. Damage between pages fails the file, while a cut end is accepted as long
// as the last part still opens.
juce::Result openOgg (const std::shared_ptr<InputFile>& stream, DecodedInput& input)
{
    OggLayout layout;

    if (auto walked = walkOggPages (*stream, layout); walked.failed())
        return walked;

    if (stream->hasFailed())
        return juce::Result::fail (stream->getFailure());

    if (layout.damaged)
        return juce::Result::fail ("damaged after " + juce::String (layout.secondsBeforeDamage, 3) + " s: an Ogg page there fails its check, or is no page at all");

    for (size_t i = 0; i < layout.parts.size(); ++i)
    {
        const auto& part = layout.parts[i];
        juce::String text;
        int code = 0;
        auto source = openWithSndfile (stream, part.window, text, code);

        if (source == nullptr)
        {
            if (stream->hasFailed())
                return juce::Result::fail (stream->getFailure());

            if (part.codec != "Vorbis" && part.codec != "Opus")
                return juce::Result::fail ("its encoding, Ogg " + part.codec + ", is not supported (tarnix-render reads Ogg Vorbis and Opus)");

            // Only the last part can be blamed on the cut; a failure in an earlier one gets the
            // general message below.
            if (i + 1 == layout.parts.size() && layout.cutShort)
                return juce::Result::fail (i == 0 ? "it holds no audio: it is cut short or damaged inside its " + part.codec + " headers"
                                                  : "it is cut short inside the headers of its part " + juce::String (i + 1));

            return juce::Result::fail ("not readable as Ogg " + part.codec + (layout.parts.size() > 1 ? " (part " + juce::String (i + 1) + ")" : juce::String()) + ": "
                                       + text.trimCharactersAtEnd ("."));
        }

        auto frames = source->frames;

        if (frames < 0)
        {
            // libsndfile states no length when the last page does not end the stream.
            bool cutAtEnd = false;
            // Counts with a decoder of its own, so `source` stays at its start, as the position 0
            // stored below says.
            auto counter = openWithSndfile (stream, part.window, text, code);

            if (counter == nullptr)
                return juce::Result::fail ("not readable as Ogg: " + text.trimCharactersAtEnd ("."));

            if (auto counted = countFrames (*counter, *stream, frames, cutAtEnd); counted.failed())
                return counted;
        }

        // The first part sets the format for the whole input; later ones must match it, because
        // the output has a single channel count and rate.
        if (i == 0)
        {
            input.numChannels = (juce::uint32) source->channels;
            input.sampleRate = source->sampleRate;
        }
        else if (source->channels != (int) input.numChannels || source->sampleRate != input.sampleRate)
        {
            auto shape = [] (int channels, double rate) { return juce::String (channels) + (channels == 1 ? " channel at " : " channels at ") + juce::String (rate) + " Hz"; };
            return juce::Result::fail ("it is a chain of Ogg streams that differ: part 1 has " + shape ((int) input.numChannels, input.sampleRate) + ", part "
                                       + juce::String (i + 1) + " " + shape (source->channels, source->sampleRate)
                                       + " (tarnix-render renders a chain only when every part has the same channels and rate)");
        }

        // The running total is this part's first frame: after parts of 1000 and 500 frames, the
        // third starts at 1500.
        input.parts.push_back ({ std::move (source), input.framesPresent, frames, 0 });
        input.framesPresent += frames;
    }

    input.lossy = true;
    input.endsEarly = layout.cutShort;
    // -1 stands for an unknown length: the end is missing, so the full length cannot be told.
    input.framesClaimed = layout.cutShort ? -1 : input.framesPresent;
    return juce::Result::ok();
}

juce::Result openMpeg (const std::shared_ptr<InputFile>& stream, DecodedInput& input)
{
    juce::String failure;
    juce::int64 stated = -1;
    auto source = openWithMpg123 (stream, stated, failure);

    if (source == nullptr)
        return juce::Result::fail (failure);

    input.numChannels = (juce::uint32) source->channels;
    input.sampleRate = source->sampleRate;
    input.lossy = true;
    input.framesPresent = source->frames;

    // MPEG audio states no length but in an Info frame; without one, the frames counted are the length.
    input.framesClaimed = stated >= 0 ? stated : source->frames;
    input.parts.push_back ({ std::move (source), 0, input.framesPresent, 0 });
    return juce::Result::ok();
}

juce::Result openOne (const std::shared_ptr<InputFile>& stream, Container container, const juce::File& file, DecodedInput& input)
{
    HeaderFacts facts;
    const auto type = containerName (container, file);

    // FLAC and unknown containers skip this and keep the default facts, so the tests on them below
    // are mainly about the other types.
    if (container != Container::flac && container != Container::unknown)
        if (auto read = readHeaderFacts (*stream, container, facts); read.failed())
            return juce::Result::fail (stream->hasFailed() ? stream->getFailure() : read.getErrorMessage());

    const ByteWindow window { 0, stream->getTotalLength(), facts.patches };
    juce::String text;
    int code = 0;
    auto source = openWithSndfile (stream, window, text, code);

    if (source == nullptr)
    {
        if (stream->hasFailed())
            return juce::Result::fail (stream->getFailure());

        // The channel count is the caller's to refuse, by its own rule, even
        // past the 1024 that libsndfile reads.
        if (facts.channels > 2)
        {
            input.numChannels = (juce::uint32) facts.channels;
            input.sampleRate = 44100.0;
            return juce::Result::ok();
        }

        if (! facts.plainEncoding)
            return juce::Result::fail ("its encoding, " + facts.encoding + ", is not supported (" + readEncodings + ")");

        if (container == Container::flac)
            return juce::Result::fail ("it holds no audio: it is cut short or damaged inside its header");

        return juce::Result::fail (openFailure (type, code, text));
    }

    // Only a file named as MPEG audio is read as such: it has no marker that
    // tells it from noise.
    if ((source->formatCode & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
        return juce::Result::fail ("not readable as " + type + ": damaged, or not really " + type);

    input.numChannels = (juce::uint32) source->channels;
    input.sampleRate = source->sampleRate;
    input.bits = source->bits;
    input.lossy = source->lossy;

    auto present = source->frames;
    // Kept apart from `present`: this is what the file says it holds, while `present` ends up as
    // what can be read.
    auto claimed = present;

    // AIFF states its length in frames (0: none, as a program writing to a
    // pipe leaves it), the others in bytes.
    if (container == Container::aiff)
    {
        claimed = facts.claimedFrames;
    }
    else if (facts.dataStart >= 0)
    {
        // libsndfile trims a stated size that runs past the end to what is there.
        const auto frameBytes = (juce::int64) bytesPerSample (source->formatCode) * source->channels;

        // A negative size means the header gives none. Otherwise, 16-bit stereo has 4 bytes a
        // frame, so 400000 claimed bytes are 100000 frames.
        if (facts.claimedBytes < 0)
            claimed = -1;
        else if (frameBytes > 0)
            claimed = facts.claimedBytes / frameBytes;
        else if (facts.dataBytes > 0 && facts.claimedBytes > facts.dataBytes && present > 0)
            claimed = (juce::int64) ((double) present * (double) facts.claimedBytes / (double) facts.dataBytes);
    }

    // FLAC's length is stated, not counted: the last frame must decode, or
    // the frames are counted one by one.
    juce::int64 position = 0; // where the decoder stands (a seek to where it is fails for some, GSM for one)

    if (container == Container::flac || present < 0)
    {
        // Where the decoder stands once the test below has read the last frame: for 1000 frames it
        // seeks to 999, reads one and is at 1000. The first read from frame 0 therefore seeks
        // back.
        position = present;
        std::vector<float> last ((size_t) juce::jmax (1, source->channels));

        if (present <= 0 || ! source->seek (present - 1) || source->read (last.data(), 1) != 1 || source->error().isNotEmpty())
        {
            auto counter = openWithSndfile (stream, window, text, code);
            bool cutAtEnd = false;

            if (counter == nullptr)
                return juce::Result::fail (stream->hasFailed() ? stream->getFailure() : openFailure (type, code, text));

            // Replaces `present` with the counted frames; `claimed` still holds the earlier value,
            // so the shortfall stays visible to the caller.
            if (auto counted = countFrames (*counter, *stream, present, cutAtEnd); counted.failed())
                return counted;

            input.endsEarly = cutAtEnd;
            // The decoder opened below has read nothing yet.
            position = 0;

            // A decoder that met an error reads no further: a fresh one renders.
            if ((source = openWithSndfile (stream, window, text, code)) == nullptr)
                return juce::Result::fail (stream->hasFailed() ? stream->getFailure() : openFailure (type, code, text));
        }
    }

    // Data beyond the stated length is not treated as audio; an unknown length of -1 sets no
    // limit.
    if (claimed >= 0)
        present = juce::jmin (present, claimed);

    input.framesPresent = present;
    input.framesClaimed = claimed;
    input.parts.push_back ({ std::move (source), 0, present, position });
    return juce::Result::ok();
}
} // namespace

// Assigns `input` only on success. The file is opened before its extension is checked, so a file
// that cannot be opened is reported as that and not as an unsupported type.
juce::Result openAudioInput (const juce::File& file, std::unique_ptr<AudioInput>& input)
{
    std::unique_ptr<InputFile> opened;

    if (auto result = InputFile::open (file, opened); result.failed())
        return result;

    if (! isReadableType (file))
        return juce::Result::fail (unsupportedTypeReason (file, true));

    // Shared from here on, because the input and its decoders read through the same object.
    const std::shared_ptr<InputFile> stream (std::move (opened));

    if (stream->getTotalLength() == 0)
        return juce::Result::fail ("it holds no audio: the file is empty");

    auto decoded = std::make_unique<DecodedInput> (stream);
    const auto container = sniffContainer (*stream);
    auto result = juce::Result::ok();

    // Content decides before the name does: a FLAC file called .mp3 goes to openOne, and MPEG
    // decoding is tried only when no container was recognised.
    if (container == Container::ogg)
        result = openOgg (stream, *decoded);
    else if (container == Container::unknown && namesMpegAudio (file))
        result = openMpeg (stream, *decoded);
    else
        result = openOne (stream, container, file, *decoded);

    if (result.failed())
        return result;

    // Written as a negated range so that a NaN rate, for which both comparisons are false, is
    // refused too.
    if (! (decoded->sampleRate >= 1000.0 && decoded->sampleRate <= 1.0e6))
        return juce::Result::fail ("its sample rate (" + juce::String (decoded->sampleRate) + " Hz) is not usable");

    input = std::move (decoded);
    return juce::Result::ok();
}
} // namespace tarnix::render

// tarnix-render takes no header's word for how much audio a file holds, and
// never passes on a NaN or an infinity.

#include "InputTestFiles.h"

#include "AudioInput.h"
#include "FileRender.h"

#include <functional>
#include <utility>

#if ! JUCE_WINDOWS
 #include <sys/socket.h>
 #include <sys/stat.h>
 #include <sys/un.h>
#endif

using namespace tarnix::test;
namespace render = tarnix::render;

namespace
{
juce::MemoryBlock withBytes (juce::MemoryBlock data, size_t offset, std::initializer_list<juce::uint8> bytes)
{
    for (auto byte : bytes)
        static_cast<juce::uint8*> (data.getData())[offset++] = byte;

    return data;
}

size_t findChunk (const juce::MemoryBlock& file, const char* id)
{
    const auto* bytes = static_cast<const char*> (file.getData());

    for (size_t i = 12; i + 4 <= file.getSize(); ++i)
        if (std::memcmp (bytes + i, id, 4) == 0)
            return i;

    ADD_FAILURE() << "no chunk " << id;
    return 0;
}

// A WAV file's bytes with a LIST chunk of `listSize` bytes put before its data.
juce::MemoryBlock withListChunk (const juce::MemoryBlock& wav, juce::uint32 listSize)
{
    const auto data = findChunk (wav, "data");
    juce::MemoryBlock result (wav.getData(), data);
    juce::MemoryOutputStream list (result, true);
    list.write ("LIST", 4);
    list.writeInt ((int) listSize);
    list.writeRepeatedByte ('x', listSize);
    list.write (static_cast<const char*> (wav.getData()) + data, wav.getSize() - data);
    list.flush();
    return result;
}

struct InputCase
{
    const char* name;
    const char* fileName; // made from the complete "full.*" files
    std::function<juce::MemoryBlock (const TempDir&)> make;
    int exitCode;
    juce::String message; // {in} and {out} stand for the paths; the line starts with it
    juce::int64 frames;   // rendered when it succeeds; 0: whatever is there, checked below
};
} // namespace

// Each file whose header and contents disagree, with what the renderer does:
// the audio that is there is rendered with one warning, never more and never
// made-up silence; no audio at all, or damage, is one error and no file.
TEST (RenderInputTrust, EveryHeaderThatLiesGivesItsOwnLineAndOnlyTheAudioThatIsThere)
{
    TempDir dir;
    const auto signal = makeTestSignal (2, 88200, 44100.0, 0.5f); // 2 s
    writeAudio (dir.file ("full.wav"), signal, 44100.0, 16);
    writeAudio (dir.file ("full.aiff"), signal, 44100.0, 16);
    writeAudio (dir.file ("full.flac"), signal, 44100.0, 16);
    writeAudio (dir.file ("full.ogg"), signal, 44100.0, 16);
    ASSERT_TRUE (sox().isNotEmpty()) << "sox is needed (scripts/install-deps.sh installs it)";

    for (const auto* type : { "w64", "caf", "au" })
        ASSERT_TRUE (runProgram ({ sox(), dir.path ("full.wav"), dir.path (juce::String ("full.") + type) }));

    ASSERT_TRUE (copyWithSndfile (dir.file ("full.wav"), dir.file ("full.rf64"), SF_FORMAT_RF64 | SF_FORMAT_PCM_16));
    ASSERT_TRUE (writeWithSndfile (dir.file ("full.mp3"), signal, 44100, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III));
    ASSERT_TRUE (writeWithSndfile (dir.file ("full.opus"), signal, 48000, SF_FORMAT_OGG | SF_FORMAT_OPUS));

    const auto wav = fileBytes (dir.file ("full.wav"));
    const auto aiff = fileBytes (dir.file ("full.aiff"));
    const auto flac = fileBytes (dir.file ("full.flac"));
    const auto ogg = fileBytes (dir.file ("full.ogg"));
    const auto w64 = fileBytes (dir.file ("full.w64"));
    const auto rf64 = fileBytes (dir.file ("full.rf64"));
    const auto caf = fileBytes (dir.file ("full.caf"));
    const auto au = fileBytes (dir.file ("full.au"));
    const auto mp3 = fileBytes (dir.file ("full.mp3"));
    const auto opus = fileBytes (dir.file ("full.opus"));
    const auto cafData = findChunk (caf, "data");
    const auto wavData = wavDataStart (wav);
    const auto wavDataSize = wavData - 4;
    const auto comm = findChunk (aiff, "COMM");
    const auto flacAudio = flacHeaderSize (flac);
    auto cut = [] (const juce::MemoryBlock& file, size_t length) { return juce::MemoryBlock (file.getData(), juce::jmin (length, file.getSize())); };

    const auto cutShort = juce::String ("tarnix-render: warning: \"{in}\" is cut short: it holds ");
    const auto noLength = juce::String ("tarnix-render: warning: \"{in}\": its header gives no length (as when written through a pipe); rendering the 88200 "
                                        "sample frames that are there (2.00 s)");
    const auto noAudio = juce::String ("tarnix-render: error: cannot read \"{in}\": it holds no audio");

    // clang-format off
    const InputCase cases[] = {
        { "1000 bytes of a 2 s WAV", "cut.wav", [&] (const TempDir&) { return cut (wav, 1000); }, 0,
          cutShort + juce::String ((1000 - (int) wavData) / 4) + " of the 88200 sample frames its header claims (0.01 s of 2.00 s); rendering what is there",
          (1000 - (int) wavData) / 4 },
        { "a FLAC cut in half", "cut.flac", [&] (const TempDir&) { return cut (flac, flac.getSize() / 2); }, 0, cutShort, 0 },
        { "an AIFF that claims 4294967295 frames", "huge.aiff", [&] (const TempDir&) { return withBytes (aiff, comm + 10, { 0xff, 0xff, 0xff, 0xff }); }, 0,
          cutShort + "88200 of the 4294967295 sample frames its header claims (2.00 s of 27 h 03 min 11.5 s); rendering what is there", 88200 },
        { "a streamed WAV, sizes 0", "zero-sizes.wav", [&] (const TempDir&) { return withBytes (withBytes (wav, 4, { 0, 0, 0, 0 }), wavDataSize, { 0, 0, 0, 0 }); }, 0, noLength, 88200 },
        { "a streamed WAV, sizes -1", "ff-sizes.wav", [&] (const TempDir&) { return withBytes (withBytes (wav, 4, { 0xff, 0xff, 0xff, 0xff }), wavDataSize, { 0xff, 0xff, 0xff, 0xff }); }, 0, noLength, 88200 },
        { "a WAV whose data chunk claims 0 bytes before its audio", "zero-data.wav", [&] (const TempDir&) { return withBytes (wav, wavDataSize, { 0, 0, 0, 0 }); }, 0, noLength, 88200 },
        { "an AIFF whose COMM claims 0 frames", "zero-frames.aiff", [&] (const TempDir&) { return withBytes (aiff, comm + 10, { 0, 0, 0, 0 }); }, 0, noLength, 88200 },
        { "a FLAC that gives no length", "no-length.flac", [&] (const TempDir&) {
              // STREAMINFO's 36-bit sample count: the low 4 bits of byte 21, then bytes 22 to 25.
              auto unknown = withBytes (flac, 22, { 0, 0, 0, 0 });
              static_cast<juce::uint8*> (unknown.getData())[21] &= 0xf0;
              return unknown; }, 0, noLength, 88200 },
        { "an Ogg cut short", "cut.ogg", [&] (const TempDir&) { return cut (ogg, ogg.getSize() * 2 / 3); }, 0,
          "tarnix-render: warning: \"{in}\" is cut short: it ends inside its last page; rendering the ", 0 },
        { "a W64 cut in half", "cut.w64", [&] (const TempDir&) { return cut (w64, w64.getSize() / 2); }, 0, cutShort, 0 },
        { "an RF64 cut in half", "cut.rf64", [&] (const TempDir&) { return cut (rf64, rf64.getSize() / 2); }, 0, cutShort, 0 },
        { "a CAF cut in half (libsndfile alone refuses it)", "cut.caf", [&] (const TempDir&) { return cut (caf, caf.getSize() / 2); }, 0, cutShort, 0 },
        { "an AU cut in half", "cut.au", [&] (const TempDir&) { return cut (au, au.getSize() / 2); }, 0, cutShort, 0 },
        { "an MP3 cut at two thirds", "cut.mp3", [&] (const TempDir&) { return cut (mp3, mp3.getSize() * 2 / 3); }, 0, cutShort, 0 },
        { "an Opus cut short", "cut.opus", [&] (const TempDir&) { return cut (opus, opus.getSize() * 2 / 3); }, 0,
          "tarnix-render: warning: \"{in}\" is cut short: it ends inside its last page; rendering the ", 0 },
        { "a streamed CAF, data size -1", "streamed.caf", [&] (const TempDir&) { return withBytes (caf, cafData + 4, { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff }); }, 0,
          noLength, 88200 },
        { "a streamed RF64, data size 0 in its ds64 chunk", "streamed.rf64", [&] (const TempDir&) { return withBytes (rf64, findChunk (rf64, "ds64") + 16, { 0, 0, 0, 0, 0, 0, 0, 0 }); },
          0, noLength, 88200 },

        { "a WAV of 0 frames", "empty.wav", [&] (const TempDir&) { return withBytes (cut (wav, wavData), wavDataSize, { 0, 0, 0, 0 }); }, 1, noAudio + "\n", 0 },
        { "a WAV with no data chunk", "no-data.wav", [&] (const TempDir&) { return cut (wav, wavData - 8); }, 1, noAudio + ": it has no data chunk\n", 0 },
        { "a WAV cut inside its header", "cut-header.wav", [&] (const TempDir&) { return cut (wav, 30); }, 1, noAudio + ": it is cut short inside its header\n", 0 },
        { "a WAV cut inside its metadata", "cut-list.wav", [&] (const TempDir&) { return cut (withListChunk (wav, 1000), wavDataSize + 500); }, 1,
          noAudio + ": it is cut short inside its metadata\n", 0 },
        { "an AIFF cut inside its header", "cut-header.aiff", [&] (const TempDir&) { return cut (aiff, comm + 12); }, 1, noAudio + ": it is cut short inside its header\n", 0 },
        { "a FLAC header with no frames", "header-only.flac", [&] (const TempDir&) { return cut (flac, flacAudio); }, 1,
          noAudio + ", though its header claims 2.00 s (damaged or cut short)\n", 0 },
        { "a FLAC cut inside its metadata", "cut-metadata.flac", [&] (const TempDir&) { return cut (flac, flacAudio - 10); }, 1,
          noAudio + ": it is cut short or damaged inside its header\n", 0 },
        { "a FLAC frame that fails its check", "damaged.flac", [&] (const TempDir&) {
              auto damaged = flac;
              static_cast<juce::uint8*> (damaged.getData())[flacAudio + (flac.getSize() - flacAudio) / 2] ^= 0x55;
              return damaged; }, 1, "tarnix-render: error: cannot read \"{in}\": damaged at ", 0 },
        { "an Ogg page that fails its check", "damaged.ogg", [&] (const TempDir&) {
              auto damaged = ogg;
              static_cast<juce::uint8*> (damaged.getData())[ogg.getSize() / 2] ^= 0x55;
              return damaged; }, 1, "tarnix-render: error: cannot read \"{in}\": damaged after ", 0 },
        { "an Opus page that fails its check", "damaged.opus", [&] (const TempDir&) {
              auto damaged = opus;
              static_cast<juce::uint8*> (damaged.getData())[opus.getSize() / 2] ^= 0x55;
              return damaged; }, 1, "tarnix-render: error: cannot read \"{in}\": damaged after ", 0 },
        { "an MP3 with a kilobyte lost in the middle", "damaged.mp3", [&] (const TempDir&) {
              auto damaged = mp3;
              std::memset (static_cast<char*> (damaged.getData()) + mp3.getSize() / 2, 0, 1000);
              return damaged; }, 1, "tarnix-render: error: cannot read \"{in}\": damaged after ", 0 },
        { "an Ogg cut inside its headers", "cut-header.ogg", [&] (const TempDir&) { return cut (ogg, 100); }, 1,
          noAudio + ": it is cut short or damaged inside its Vorbis headers\n", 0 },
        { "a WAV that claims 65535 channels", "channels.wav", [&] (const TempDir&) { return withBytes (wav, findChunk (wav, "fmt ") + 10, { 0xff, 0xff }); }, 1,
          "tarnix-render: error: \"{in}\" has 65535 channels: tarnix-render processes mono and stereo files only\n", 0 },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto in = dir.file (c.fileName);
        const auto out = dir.file (juce::String ("out-") + c.fileName + ".wav");
        const auto bytes = c.make (dir);
        writeBytes (in, bytes, bytes.getSize());

        const auto run = runTool ({ in.getFullPathName(), out.getFullPathName(), "--bits", "32", "--quiet" });
        const auto expected = c.message.replace ("{in}", in.getFullPathName()).replace ("{out}", out.getFullPathName());

        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.startsWith (expected)) << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << run.output;

        if (c.exitCode != 0)
        {
            EXPECT_FALSE (out.exists());
            EXPECT_EQ (countHiddenFiles (dir.dir), 0);
            continue;
        }

        // Exactly the frames that are there, rendered as a host would render them.
        const auto rendered = readAudio (out).samples;
        const auto present = rendered.getNumSamples();

        if (c.frames > 0)
        {
            EXPECT_EQ (present, c.frames);
        }

        EXPECT_GT (present, 0);
        EXPECT_TRUE (run.output.contains (juce::String (present) + " ")) << "the count of frames rendered: " << run.output;
        EXPECT_EQ (run.output.contains ("cut short"), expected.contains ("cut short")) << "a stream is not cut short: " << run.output;

        // The lossless ones, as the WAV they were made from where JUCE reads no such file.
        if (! in.hasFileExtension ("ogg;opus;mp3"))
        {
            const auto full = readAudio (dir.file ("full" + (in.hasFileExtension ("wav;aiff;flac") ? in.getFileExtension() : juce::String (".wav")))).samples;
            EXPECT_TRUE (bitIdentical (rendered, processDirectly (slice (full, 0, present), 44100.0, 512)));
        }
    }
}

namespace
{
// A file's audio as the renderer reads it.
juce::AudioBuffer<float> decodeInput (const juce::File& file)
{
    std::unique_ptr<render::AudioInput> input;
    juce::AudioBuffer<float> audio;

    if (render::openAudioInput (file, input).wasOk())
    {
        audio.setSize ((int) input->numChannels, (int) input->framesPresent);
        EXPECT_TRUE (input->read (audio.getArrayOfWritePointers(), audio.getNumChannels(), 0, audio.getNumSamples())) << input->failure;
    }

    return audio;
}
} // namespace

// Files joined as "cat a.ogg b.ogg > chained.ogg" does (a chained Ogg, or
// MP3 files one after the other): every part is rendered when all have the
// same channels and rate, else the file is refused with the reason before
// anything is written. libsndfile alone renders the first part, and stops.
TEST (RenderInputTrust, AChainedFileIsRenderedWholeOrRefused)
{
    TempDir dir;
    const auto first = makeTestSignal (2, 30000, 44100.0, 0.5f);
    const auto second = makeTestSignal (2, 20000, 44100.0, 0.2f);
    const auto mono = makeTestSignal (1, 10000, 44100.0, 0.3f);
    writeAudio (dir.file ("a.ogg"), first, 44100.0);
    writeAudio (dir.file ("b.ogg"), second, 44100.0);
    writeAudio (dir.file ("mono.ogg"), mono, 44100.0);
    writeAudio (dir.file ("fast.ogg"), second, 48000.0);

    for (const auto& [name, samples] : { std::pair { "a", &first }, std::pair { "b", &second }, std::pair { "mono", &mono } })
    {
        ASSERT_TRUE (writeWithSndfile (dir.file (juce::String (name) + ".opus"), *samples, 48000, SF_FORMAT_OGG | SF_FORMAT_OPUS));
        ASSERT_TRUE (writeWithSndfile (dir.file (juce::String (name) + ".mp3"), *samples, 44100, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III));
    }

    for (const auto* type : { ".ogg", ".opus" })
    {
        SCOPED_TRACE (type);
        const auto chained = dir.file (juce::String ("ab") + type);
        concatenate (chained, { dir.file (juce::String ("a") + type), dir.file (juce::String ("b") + type) });

        const auto run = runTool ({ chained.getFullPathName(), dir.path ("out.wav"), "--bits", "32" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_FALSE (run.output.contains ("warning")) << run.output;

        // Each part decoded on its own, one after the other, is what was rendered.
        const auto a = decodeInput (dir.file (juce::String ("a") + type)), b = decodeInput (dir.file (juce::String ("b") + type));
        juce::AudioBuffer<float> both (2, a.getNumSamples() + b.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
        {
            both.copyFrom (ch, 0, a, ch, 0, a.getNumSamples());
            both.copyFrom (ch, a.getNumSamples(), b, ch, 0, b.getNumSamples());
        }

        const auto rendered = readAudio (dir.file ("out.wav")).samples;
        EXPECT_EQ (rendered.getNumSamples(), both.getNumSamples());
        EXPECT_TRUE (bitIdentical (rendered, processDirectly (both, juce::String (type) == ".opus" ? 48000.0 : 44100.0, 512)));
        dir.file ("out.wav").deleteFile();
    }

    // MP3 frames run on across the join: the second file's encoder delay and
    // padding are in the stream, so only its length is compared.
    {
        concatenate (dir.file ("ab.mp3"), { dir.file ("a.mp3"), dir.file ("b.mp3") });
        const auto run = runTool ({ dir.path ("ab.mp3"), dir.path ("out.wav"), "--quiet" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto rendered = readAudio (dir.file ("out.wav")).samples.getNumSamples();
        EXPECT_GE (rendered, first.getNumSamples() + second.getNumSamples());
        EXPECT_LE (rendered, first.getNumSamples() + second.getNumSamples() + 3 * 1152);
        dir.file ("out.wav").deleteFile();
    }

    const std::tuple<const char*, const char*, const char*, juce::String> refused[] = {
        { "a-mono.ogg", "a.ogg", "mono.ogg", "it is a chain of Ogg streams that differ: part 1 has 2 channels at 44100 Hz, part 2 1 channel at 44100 Hz" },
        { "a-fast.ogg", "a.ogg", "fast.ogg", "it is a chain of Ogg streams that differ: part 1 has 2 channels at 44100 Hz, part 2 2 channels at 48000 Hz" },
        { "a-mono.opus", "a.opus", "mono.opus", "it is a chain of Ogg streams that differ: part 1 has 2 channels at 48000 Hz, part 2 1 channel at 48000 Hz" },
        { "a-mono.mp3", "a.mp3", "mono.mp3", "its MPEG frames change from 2 channels at 44100 Hz to 1 channel at 44100 Hz after " },
    };

    for (const auto& [name, a, b, reason] : refused)
    {
        SCOPED_TRACE (name);
        concatenate (dir.file (name), { dir.file (a), dir.file (b) });
        expectRefusal (runTool ({ dir.path (name), dir.path ("out.wav") }), 1, "cannot read \"" + dir.path (name) + "\": " + reason);
        EXPECT_FALSE (dir.file ("out.wav").exists());
        EXPECT_EQ (countHiddenFiles (dir.dir), 0);
    }
}

#if ! JUCE_WINDOWS
namespace
{
// A UNIX socket bound to a path, for as long as this object lives.
struct SocketFile
{
    explicit SocketFile (const juce::File& pathToUse) : path (pathToUse)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy (address.sun_path, path.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    }

    // The folder's own clean-up does not see sockets.
    ~SocketFile()
    {
        ::close (fd);
        ::unlink (path.getFullPathName().toRawUTF8());
    }

    juce::File path;
    int fd = -1;
};
} // namespace

// A FIFO would block the open for ever, a device stream for ever: each is
// refused at once, before a byte is read, wherever a file is read.
TEST (RenderInputTrust, AnythingButARegularFileIsRefusedAtOnce)
{
    TempDir dir;
    writeAudio (dir.file ("in.wav"), makeTestSignal (2, 441, 44100.0), 44100.0, 16);
    ASSERT_EQ (::mkfifo (dir.path ("fifo.wav").toRawUTF8(), 0644), 0);
    SocketFile socket (dir.file ("socket.wav"));

    const std::pair<juce::StringArray, juce::String> cases[] = {
        { { dir.path ("fifo.wav"), dir.path ("out.wav") }, "cannot read \"" + dir.path ("fifo.wav") + "\": it is a named pipe (FIFO), not a regular file" },
        { { "/dev/zero", dir.path ("out.wav") }, "cannot read \"/dev/zero\": it is a character device, not a regular file" },
        { { dir.path ("socket.wav"), dir.path ("out.wav") }, "cannot read \"" + dir.path ("socket.wav") + "\": it is a socket, not a regular file" },
        { { dir.path ("in.wav"), dir.path ("out.wav"), "--state", dir.path ("fifo.wav") }, "cannot read state \"" + dir.path ("fifo.wav") + "\": it is a named pipe" },
        { { dir.path ("in.wav"), dir.path ("out.wav"), "--state", "/dev/zero" }, "cannot read state \"/dev/zero\": it is a character device, not a regular file" },
        // An OUT that is no regular file is never replaced, even with --force.
        { { dir.path ("in.wav"), dir.path ("fifo.wav"), "--force" }, "cannot write \"" + dir.path ("fifo.wav") + "\": it is a named pipe (FIFO), not a regular file" },
    };

    for (const auto& [args, message] : cases)
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        expectRefusal (runTool (args, Capture::stdErr, 20000), 1, message);
        EXPECT_FALSE (dir.file ("out.wav").exists());
        EXPECT_EQ (countHiddenFiles (dir.dir), 0);
    }

    // In a batch the FIFO is one failing file; the others are rendered.
    const auto batch = runTool ({ dir.path ("fifo.wav"), dir.path ("in.wav"), "-o", dir.path ("out") }, Capture::stdErr, 20000);
    EXPECT_EQ (batch.exitCode, 1);
    EXPECT_EQ (batch.output, "tarnix-render: error: cannot read \"" + dir.path ("fifo.wav") + "\": it is a named pipe (FIFO), not a regular file\n");
    EXPECT_TRUE (dir.file ("out/in.wav").existsAsFile());
}
#endif

#if ! JUCE_WINDOWS
TEST (RenderInputTrust, AnInputThatShrinksDuringTheRenderFailsAndLeavesNoFile)
{
    TempDir dir;
    writeAudio (dir.file ("in.wav"), makeTestSignal (2, 44100 * 5, 44100.0), 44100.0, 16);
    const auto before = dir.snapshot();

    render::AudioFileFormats formats;
    render::RenderedFile rendered;
    const render::FileJob job { dir.file ("in.wav"), "in.wav", dir.file ("out.wav"), "out.wav", 0, 512 };
    KestrotarnixAudioProcessor processor;
    render::FileRenderHooks hooks;
    auto shrunk = false;

    // Once the render is under way, the file loses all but its first second.
    hooks.progress = [&] (juce::int64, juce::int64) {
        if (! std::exchange (shrunk, true))
        {
            EXPECT_EQ (::truncate (dir.path ("in.wav").toRawUTF8(), 44 + 44100 * 4), 0);
        }
    };

    const auto failure = render::renderToTemporaryFile (job, processor, formats, rendered, hooks);

    ASSERT_TRUE (failure.has_value());
    EXPECT_EQ (failure->exitCode, 1);
    EXPECT_TRUE (failure->message.startsWith ("cannot read \"in.wav\": the file shrank while it was read (it ends after ")) << failure->message;
    EXPECT_TRUE (failure->message.endsWith ("(\"out.wav\" was not written)")) << failure->message;
    EXPECT_EQ (rendered.output, nullptr);
    EXPECT_EQ (dir.snapshot().size(), before.size()) << "a temporary file was left behind";
}
#endif

namespace
{
// Goes wrong as a damaged processor would: NaN from a given sample on.
class NaNAfter : public juce::AudioProcessor
{
public:
    explicit NaNAfter (juce::int64 firstBadSample)
        : AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo()).withOutput ("Out", juce::AudioChannelSet::stereo())),
          firstBad (firstBadSample)
    {
    }

    using AudioProcessor::processBlock;

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
            if (position >= firstBad)
                buffer.setSample (buffer.getNumChannels() - 1, i, std::numeric_limits<float>::quiet_NaN());
    }

    juce::int64 samplesProcessed() const { return position; }

    const juce::String getName() const override { return "NaNAfter"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::int64 firstBad, position = 0;
};
} // namespace

TEST (RenderInputTrust, ANonFiniteOutputStopsTheRenderAndWritesNoFile)
{
    const auto input = makeTestSignal (2, 1000, 44100.0);
    render::BufferSource source (input, 44100.0);

    // The render stops at the block holding the first bad sample, which is
    // never handed on.
    NaNAfter processor (450);
    render::BufferSink sink (2);
    render::RenderStats stats;
    const auto result = render::render (processor, source, sink, 200, stats);
    EXPECT_EQ (result.getErrorMessage(), "the processor produced an invalid sample (NaN or infinity) at 0.010 s");
    EXPECT_TRUE (stats.nonFinite);
    EXPECT_EQ (processor.samplesProcessed(), 600);
    EXPECT_LE (stats.samplesWritten, 400);
    EXPECT_EQ (sink.audio.getNumSamples(), stats.samplesWritten);

    // Through a file: a failure, and no trace on disk, an old OUT included.
    TempDir dir;
    writeAudio (dir.file ("in.wav"), input, 44100.0, 16);
    dir.file ("out.wav").replaceWithText ("old");
    const auto before = dir.snapshot();

    render::AudioFileFormats formats;
    render::RenderedFile rendered;
    const render::FileJob job { dir.file ("in.wav"), "in.wav", dir.file ("out.wav"), "out.wav", 0, 256 };
    NaNAfter bad (999);
    const auto failure = render::renderToTemporaryFile (job, bad, formats, rendered);

    ASSERT_TRUE (failure.has_value());
    EXPECT_EQ (failure->exitCode, 1);
    EXPECT_TRUE (failure->message.startsWith ("\"out.wav\" was not written: the processor produced an invalid sample")) << failure->message;
    EXPECT_EQ (rendered.output, nullptr);
    EXPECT_TRUE (dir.snapshot() == before) << "files changed";
}

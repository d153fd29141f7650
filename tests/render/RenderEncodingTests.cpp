// Every encoding the renderer reads decodes to the samples that sox reads
// from the same file (for the lossy codecs sox lacks here, to the signal that
// was coded, within the codec's error); every other one is refused by name.

#include "InputTestFiles.h"

#include "AudioInput.h"

using namespace tarnix::test;
namespace render = tarnix::render;

namespace
{
// The file's samples as sox reads them, interleaved.
std::vector<double> decodeWithSox (const juce::File& file, const TempDir& dir)
{
    const auto raw = dir.file (file.getFileName() + ".f64");

    if (! runProgram ({ sox(), file.getFullPathName(), "-t", "f64", raw.getFullPathName() }))
        return {};

    const auto bytes = fileBytes (raw);
    std::vector<double> samples (bytes.getSize() / sizeof (double));
    std::memcpy (samples.data(), bytes.getData(), samples.size() * sizeof (double));
    return samples;
}

std::vector<double> decodeWithRenderer (const juce::File& file, juce::String& failure)
{
    std::unique_ptr<render::AudioInput> input;

    if (auto opened = render::openAudioInput (file, input); opened.failed())
    {
        failure = opened.getErrorMessage();
        return {};
    }

    const auto channels = (int) input->numChannels;
    const auto frames = (int) input->framesPresent;
    juce::AudioBuffer<float> audio (channels, frames);

    if (! input->read (audio.getArrayOfWritePointers(), channels, 0, frames))
    {
        failure = input->failure;
        return {};
    }

    std::vector<double> samples;

    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            samples.push_back (audio.getSample (ch, i));

    return samples;
}

// Exact up to the float that carries each sample, by default.
void expectSameSamples (const std::vector<double>& ours, const std::vector<double>& reference, double tolerance = 6.0e-8)
{
    ASSERT_EQ (ours.size(), reference.size());
    ASSERT_FALSE (ours.empty());
    auto worst = 0.0;

    for (size_t i = 0; i < ours.size(); ++i)
        worst = std::max (worst, std::abs (ours[i] - reference[i]) / std::max (1.0, std::abs (reference[i])));

    EXPECT_LE (worst, tolerance);
}

// Hand-made, since sox writes neither: 12 and 20 bits, left-justified in 2
// and 3 bytes, each sample code from a list that holds both extremes.
juce::MemoryBlock oddDepthWav (int bits, bool extensible, const std::vector<int>& codes)
{
    const auto bytes = (bits + 7) / 8;
    juce::MemoryBlock file;
    juce::MemoryOutputStream out (file, false);
    const auto dataSize = (int) codes.size() * bytes;
    const auto formatSize = extensible ? 40 : 16;

    out.write ("RIFF", 4);
    out.writeInt (4 + 8 + formatSize + 8 + dataSize);
    out.write ("WAVEfmt ", 8);
    out.writeInt (formatSize);
    out.writeShort ((short) (extensible ? 0xfffe : 1));
    out.writeShort (2);
    out.writeInt (8000);
    out.writeInt (8000 * 2 * bytes);
    out.writeShort ((short) (2 * bytes));
    out.writeShort ((short) (extensible ? bytes * 8 : bits));

    if (extensible)
    {
        static const juce::uint8 pcm[16] = { 1, 0, 0, 0, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        out.writeShort (22);
        out.writeShort ((short) bits);
        out.writeInt (3);
        out.write (pcm, 16);
    }

    out.write ("data", 4);
    out.writeInt (dataSize);

    for (auto code : codes)
    {
        const auto value = (juce::uint32) code << (bytes * 8 - bits);
        for (int i = 0; i < bytes; ++i)
            out.writeByte ((char) (value >> (8 * i)));
    }

    out.flush();
    return file;
}

juce::MemoryBlock oddDepthAiff (int bits, const std::vector<int>& codes, const char* compression = nullptr)
{
    const auto bytes = (bits + 7) / 8;
    juce::MemoryBlock file;
    juce::MemoryOutputStream out (file, false);
    const auto dataSize = (int) codes.size() * bytes;
    const auto commSize = compression != nullptr ? 24 : 18;

    out.write ("FORM", 4);
    out.writeIntBigEndian (4 + 8 + commSize + 8 + 8 + dataSize);
    out.write (compression != nullptr ? "AIFC" : "AIFF", 4);
    out.write ("COMM", 4);
    out.writeIntBigEndian (commSize);
    out.writeShortBigEndian (2);
    out.writeIntBigEndian ((int) codes.size() / 2);
    out.writeShortBigEndian ((short) bits);
    const juce::uint8 rate8000[10] = { 0x40, 0x0b, 0xfa, 0, 0, 0, 0, 0, 0, 0 };
    out.write (rate8000, 10);

    if (compression != nullptr)
    {
        out.write (compression, 4);
        out.writeShort (0); // an empty name, padded
    }

    out.write ("SSND", 4);
    out.writeIntBigEndian (8 + dataSize);
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);

    for (auto code : codes)
    {
        const auto value = (juce::uint32) code << (bytes * 8 - bits);
        for (int i = bytes - 1; i >= 0; --i)
            out.writeByte ((char) (value >> (8 * i)));
    }

    out.flush();
    return file;
}

std::vector<int> codesFor (int bits)
{
    const auto top = (1 << (bits - 1)) - 1;
    return { 0, 1, -1, top, -top - 1, top / 3, -top / 5, 5, 1000 % top, -(1000 % top) };
}
} // namespace

TEST (RenderEncodings, EveryEncodingReadDecodesAsSoxDecodesIt)
{
    ASSERT_TRUE (sox().isNotEmpty()) << "sox is needed (scripts/install-deps.sh installs it)";
    TempDir dir;

    // Made by sox from a two-tone test signal: "sox -n -r 8000 -c 2 <encoding> FILE synth 0.05 sine 440 sine 660".
    const std::pair<const char*, juce::StringArray> madeBySox[] = {
        { "u8.wav", { "-e", "unsigned-integer", "-b", "8" } },
        { "s16.wav", { "-b", "16" } },
        { "s24.wav", { "-b", "24" } },
        { "s32.wav", { "-b", "32" } },
        { "f32.wav", { "-e", "floating-point", "-b", "32" } },
        { "f64.wav", { "-e", "floating-point", "-b", "64" } },
        { "alaw.wav", { "-e", "a-law" } },
        { "ulaw.wav", { "-e", "u-law" } },
        { "ima.wav", { "-e", "ima-adpcm" } },
        { "ms.wav", { "-e", "ms-adpcm" } },
        { "gsm.wav", { "-c", "1", "-e", "gsm-full-rate" } },
        { "s8.aiff", { "-b", "8" } },
        { "s16.aiff", { "-b", "16" } },
        { "s24.aiff", { "-b", "24" } },
        { "s32.aiff", { "-b", "32" } },
        { "f32.aifc", { "-e", "floating-point", "-b", "32" } },
        { "f64.aifc", { "-e", "floating-point", "-b", "64" } },
        { "s16.flac", { "-b", "16" } },
        { "s24.flac", { "-b", "24" } },
        { "s16.w64", { "-b", "16" } },
        { "s24.w64", { "-b", "24" } }, // not float: sox reads its own float W64 scaled wrong
        { "s24.caf", { "-b", "24" } },
        { "ulaw.caf", { "-e", "u-law" } },
        { "alaw.au", { "-e", "a-law" } },
        { "f64.au", { "-e", "floating-point", "-b", "64" } },
        { "s8.voc", { "-b", "8" } },
        { "s24.paf", { "-b", "24" } },
        { "s16.sph", { "-b", "16" } },
        { "s16.sf", { "-b", "16" } },
        { "s8.8svx", { "-c", "1", "-b", "8" } },
        { "s16.avr", { "-b", "16" } },
    };

    for (const auto& [name, encoding] : madeBySox)
    {
        SCOPED_TRACE (name);
        juce::StringArray command { sox(), "-n", "-r", "8000", "-c", "2" };
        command.addArray (encoding);
        command.addArray ({ dir.path (name), "synth", "0.05", "sine", "440", "sine", "660" });
        ASSERT_TRUE (runProgram (command));

        juce::String failure;
        expectSameSamples (decodeWithRenderer (dir.file (name), failure), decodeWithSox (dir.file (name), dir));
        EXPECT_EQ (failure, "");
    }

    // Ogg Vorbis: sox decodes it to 16 bits, so the two agree to 1/32768.
    {
        SCOPED_TRACE ("vorbis.ogg");
        ASSERT_TRUE (runProgram ({ sox(), "-n", "-r", "8000", "-c", "2", "-C", "6", dir.path ("vorbis.ogg"), "synth", "0.05", "sine", "440", "sine", "660" }));
        juce::String failure;
        expectSameSamples (decodeWithRenderer (dir.file ("vorbis.ogg"), failure), decodeWithSox (dir.file ("vorbis.ogg"), dir), 1.0 / 32768.0);
        EXPECT_EQ (failure, "");
    }

    // RF64, which sox does not write: libsndfile's writer copies the 24-bit
    // WAV's sample codes, and the file must read as sox reads the WAV.
    {
        SCOPED_TRACE ("s24.rf64");
        ASSERT_TRUE (copyWithSndfile (dir.file ("s24.wav"), dir.file ("s24.rf64"), SF_FORMAT_RF64 | SF_FORMAT_PCM_24));
        ASSERT_EQ (std::memcmp (fileBytes (dir.file ("s24.rf64")).getData(), "RF64", 4), 0);
        juce::String failure;
        expectSameSamples (decodeWithRenderer (dir.file ("s24.rf64"), failure), decodeWithSox (dir.file ("s24.wav"), dir));
        EXPECT_EQ (failure, "");
    }

    // 12 and 20 bits: sox reads them in AIFF, and the same codes in WAV must
    // decode alike (sox reads no WAV of those depths).
    for (const auto bits : { 12, 20 })
    {
        SCOPED_TRACE (juce::String (bits) + " bits");
        const auto codes = codesFor (bits);
        const auto aiff = oddDepthAiff (bits, codes);
        const auto aiffFile = dir.file ("odd" + juce::String (bits) + ".aiff");
        aiffFile.replaceWithData (aiff.getData(), aiff.getSize());

        const auto reference = decodeWithSox (aiffFile, dir);

        for (size_t i = 0; i < codes.size(); ++i)
            EXPECT_EQ (reference[i] * (1 << (bits - 1)), codes[i]) << "sox reads code " << codes[i];

        juce::String failure;
        expectSameSamples (decodeWithRenderer (aiffFile, failure), reference);

        for (const auto extensible : { false, true })
        {
            const auto wav = oddDepthWav (bits, extensible, codes);
            const auto wavFile = dir.file ("odd" + juce::String (bits) + (extensible ? "-extensible.wav" : ".wav"));
            wavFile.replaceWithData (wav.getData(), wav.getSize());
            expectSameSamples (decodeWithRenderer (wavFile, failure), reference);
        }

        EXPECT_EQ (failure, "");
    }
}

// sox reads neither Opus nor MP3 here: each is coded by libsndfile's writers
// from a known signal and must decode to it, at its full length and in time
// (the codec's delay taken off), within the codec's error: an RMS error at
// most a tenth of the signal's (-20 dB) at these default rates.
TEST (RenderEncodings, OpusAndMp3DecodeToTheSignalCoded)
{
    TempDir dir;
    juce::AudioBuffer<float> signal (2, 24000);

    for (int i = 0; i < signal.getNumSamples(); ++i)
    {
        signal.setSample (0, i, 0.4f * std::sin (juce::MathConstants<float>::twoPi * 440.0f * (float) i / 48000.0f));
        signal.setSample (1, i, 0.4f * std::sin (juce::MathConstants<float>::twoPi * 660.0f * (float) i / 48000.0f));
    }

    for (const auto& [name, format] : { std::pair { "coded.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS }, std::pair { "coded.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III } })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (writeWithSndfile (dir.file (name), signal, 48000, format));

        juce::String failure;
        const auto decoded = decodeWithRenderer (dir.file (name), failure);
        EXPECT_EQ (failure, "");
        ASSERT_EQ (decoded.size(), (size_t) signal.getNumSamples() * 2);
        auto error = 0.0, power = 0.0;

        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto original = (double) signal.getSample (ch, i);
                error += std::pow (decoded[(size_t) (2 * i + ch)] - original, 2.0);
                power += original * original;
            }
        }

        EXPECT_LE (std::sqrt (error / power), 0.1);
    }
}

TEST (RenderEncodings, AnEncodingNotReadIsRefusedByName)
{
    ASSERT_TRUE (sox().isNotEmpty()) << "sox is needed (scripts/install-deps.sh installs it)";
    TempDir dir;
    ASSERT_TRUE (runProgram ({ sox(), "-n", "-r", "8000", "-c", "1", "-b", "16", dir.path ("pcm.wav"), "synth", "0.1", "sine", "440" }));
    ASSERT_TRUE (runProgram ({ sox(), dir.path ("pcm.wav"), dir.path ("pcm.caf") }));
    const auto wav = fileBytes (dir.file ("pcm.wav"));
    const auto caf = fileBytes (dir.file ("pcm.caf"));

    // A PCM file with its format code changed to one of a codec not read; the
    // AIFF-C one is made by hand.
    auto recoded = [] (const juce::MemoryBlock& file, const char* field, std::initializer_list<juce::uint8> code, size_t offset) {
        auto bytes = file;
        auto* data = static_cast<juce::uint8*> (bytes.getData());
        const auto* at = std::search (data, data + bytes.getSize(), field, field + 4);
        std::copy (code.begin(), code.end(), const_cast<juce::uint8*> (at) + offset);
        return bytes;
    };

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "ac3.wav", recoded (wav, "fmt ", { 0x92, 0x00 }, 8) },
        { "aac.wav", recoded (wav, "fmt ", { 0xff, 0x00 }, 8) },
        { "aac.caf", recoded (caf, "lpcm", { 'a', 'a', 'c', ' ' }, 0) },
        { "mace.aifc", oddDepthAiff (16, codesFor (16), "MAC3") },
    };
    const std::pair<const char*, juce::String> reasons[] = {
        { "ac3.wav", "its encoding, WAV format 0x0092 (AC-3), is not supported" },
        { "aac.wav", "its encoding, WAV format 0x00ff (AAC), is not supported" },
        { "aac.caf", "its encoding, CAF format \"aac \", is not supported" },
        { "mace.aifc", "its encoding, AIFF-C compression \"MAC3\", is not supported" },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& [name, bytes] = cases[i];
        SCOPED_TRACE (name);
        dir.file (name).replaceWithData (bytes.getData(), bytes.getSize());
        expectRefusal (runTool ({ dir.path (name), dir.path ("out.wav") }), 1, "cannot read \"" + dir.path (name) + "\": " + reasons[i].second + " (tarnix-render reads ");
        EXPECT_FALSE (dir.file ("out.wav").exists());
    }
}

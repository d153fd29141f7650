// Every sample encoding the renderer reads decodes to the samples that sox
// reads from the same file; every other one is refused by name.

#include "RenderTestSupport.h"

#include "AudioInput.h"

using namespace tarnix::test;
namespace render = tarnix::render;

namespace
{
// Runs a program to its end, at most 30 s.
bool runProgram (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, 0))
        return false;

    if (! process.waitForProcessToFinish (30000))
    {
        process.kill();
        return false;
    }

    return process.getExitCode() == 0;
}

juce::String sox()
{
    for (const auto* path : { "/usr/bin/sox", "/usr/local/bin/sox" })
        if (juce::File (path).existsAsFile())
            return path;

    return {};
}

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

    if (auto opened = render::openAudioInput (file, render::fileTypeOf (file), input); opened.failed())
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

void expectSameSamples (const std::vector<double>& ours, const std::vector<double>& reference)
{
    ASSERT_EQ (ours.size(), reference.size());
    ASSERT_FALSE (ours.empty());
    auto worst = 0.0;

    for (size_t i = 0; i < ours.size(); ++i)
        worst = std::max (worst, std::abs (ours[i] - reference[i]) / std::max (1.0, std::abs (reference[i])));

    // Exact up to the float that carries each sample.
    EXPECT_LE (worst, 6.0e-8);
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
        { "s8.aiff", { "-b", "8" } },
        { "s16.aiff", { "-b", "16" } },
        { "s24.aiff", { "-b", "24" } },
        { "s32.aiff", { "-b", "32" } },
        { "f32.aifc", { "-e", "floating-point", "-b", "32" } },
        { "f64.aifc", { "-e", "floating-point", "-b", "64" } },
        { "s16.flac", { "-b", "16" } },
        { "s24.flac", { "-b", "24" } },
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

TEST (RenderEncodings, AnEncodingNotReadIsRefusedByName)
{
    ASSERT_TRUE (sox().isNotEmpty()) << "sox is needed (scripts/install-deps.sh installs it)";
    TempDir dir;

    // Made by "sox -n -r 8000 -c 1 -e <encoding> FILE synth 0.1 sine 440", except ima4.aifc (by hand).
    const std::tuple<const char*, const char*, juce::String> cases[] = {
        { "ima.wav", "ima-adpcm", "its encoding, WAV format 0x0011 (IMA ADPCM), is not supported" },
        { "ms.wav", "ms-adpcm", "its encoding, WAV format 0x0002 (Microsoft ADPCM), is not supported" },
        { "gsm.wav", "gsm-full-rate", "its encoding, WAV format 0x0031 (GSM 6.10), is not supported" },
        { "ima4.aifc", nullptr, "its encoding, AIFF-C compression \"ima4\" (IMA 4:1 ADPCM), is not supported" },
    };

    for (const auto& [name, encoding, reason] : cases)
    {
        SCOPED_TRACE (name);

        if (encoding != nullptr)
        {
            ASSERT_TRUE (runProgram ({ sox(), "-n", "-r", "8000", "-c", "1", "-e", encoding, dir.path (name), "synth", "0.1", "sine", "440" }));
        }
        else
        {
            const auto aifc = oddDepthAiff (16, codesFor (16), "ima4");
            dir.file (name).replaceWithData (aifc.getData(), aifc.getSize());
        }

        expectRefusal (runTool ({ dir.path (name), dir.path ("out.wav") }), 1, "cannot read \"" + dir.path (name) + "\": " + reason + " (tarnix-render reads ");
        EXPECT_FALSE (dir.file ("out.wav").exists());
    }
}

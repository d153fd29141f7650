#include "FileRender.h"

#include "AudioFileLength.h"
#include "DemoSignal.h"
#include "RenderText.h"

namespace tarnix::render
{
namespace
{
// Opens IN with its real length; a header that claims more than the file
// holds earns a warning, or a failure when no audio at all is there.
std::optional<Failure> openInput (const FileJob& job,
                                  AudioFileFormats& formats,
                                  std::unique_ptr<juce::AudioFormatReader>& reader,
                                  std::unique_ptr<SampleSource>& source,
                                  const FileRenderHooks& hooks)
{
    if (auto opened = formats.openForReading (job.inFile, job.inName, reader); opened.failed())
        return Failure { opened.getErrorMessage() };

    if (reader->numChannels != 1 && reader->numChannels != 2)
        return Failure { quoted (job.inName) + " has " + juce::String (reader->numChannels)
                         + " channels: tarnix-render processes mono and stereo files only" };

    const auto claimed = reader->lengthInSamples;
    const auto present = countSamplesInFile (job.inFile, fileTypeOf (job.inFile), *reader, formats);
    const auto seconds = [&reader] (juce::int64 samples) { return formatDuration ((double) samples / reader->sampleRate); };

    if (present <= 0 && claimed > 0)
        return Failure { "cannot read " + quoted (job.inName) + ": it holds no audio, though its header claims " + seconds (claimed)
                         + " (damaged or cut short)" };

    if (present < claimed && hooks.warn)
        hooks.warn (quoted (job.inName) + " is cut short: it holds " + juce::String (present) + " of the " + juce::String (claimed)
                    + " sample frames its header claims (" + seconds (present) + " of " + seconds (claimed) + "); rendering what is there");

    source = std::make_unique<ReaderSource> (*reader, present);
    return std::nullopt;
}
} // namespace

std::optional<Failure> renderToTemporaryFile (const FileJob& job,
                                              juce::AudioProcessor& processor,
                                              AudioFileFormats& formats,
                                              RenderedFile& rendered,
                                              const FileRenderHooks& hooks)
{
    const auto demo = job.inFile == juce::File();
    rendered.outType = fileTypeOf (job.outFile);

    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<SampleSource> source;
    juce::AudioBuffer<float> demoAudio;
    int inputBits = 24;
    auto inputLossy = false;

    if (demo)
    {
        demoAudio = synthesiseDemo();
        source = std::make_unique<BufferSource> (demoAudio, demoSampleRate);
    }
    else
    {
        if (auto failure = openInput (job, formats, reader, source, hooks))
            return failure;

        inputBits = (int) reader->bitsPerSample;
        inputLossy = fileTypeOf (job.inFile) == FileType::ogg;
    }

    if (auto chosen = chooseBitDepth (rendered.outType, job.bits, inputBits, inputLossy, rendered.bits); chosen.failed())
        return Failure { chosen.getErrorMessage(), exitUsage };

    rendered.numChannels = source->getNumChannels();
    rendered.sampleRate = source->getSampleRate();

    // Render into a temporary file next to OUT.
    auto output = std::make_unique<AtomicFile> (job.outFile);
    std::unique_ptr<juce::FileOutputStream> stream;
    const auto cannotWrite = "cannot write " + quoted (job.outName) + ": ";

    if (auto opened = output->openStream (stream); opened.failed())
        return Failure { cannotWrite + opened.getErrorMessage() };

    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (auto created = formats.createWriter (rendered.outType, std::move (stream), rendered.sampleRate, rendered.numChannels, rendered.bits, writer);
        created.failed())
        return Failure { cannotWrite + created.getErrorMessage() };

    WriterSink sink (*writer);
    const auto result = render (processor, *source, sink, job.blockSize, rendered.stats, hooks.progress, hooks.cancel, job.overlapFileAccess);
    writer.reset(); // completes the file's header

    if (rendered.stats.cancelled)
        return Failure { "interrupted: " + quoted (job.outName) + " was not written", exitInterrupted };

    if (rendered.stats.nonFinite)
        return Failure { quoted (job.outName) + " was not written: " + result.getErrorMessage() };

    if (result.failed())
        return Failure { cannotWrite + result.getErrorMessage() };

    // Read the finished file back before it replaces anything.
    {
        std::unique_ptr<juce::AudioFormatReader> check;
        auto* format = formats.formatFor (rendered.outType);
        auto input = std::make_unique<juce::FileInputStream> (output->getTemporaryFile());

        if (format != nullptr && ! input->failedToOpen())
            check.reset (format->createReaderFor (input.release(), true));

        if (check == nullptr || (rendered.outType != FileType::ogg && check->lengthInSamples != rendered.stats.samplesWritten))
            return Failure { cannotWrite + "the finished file does not read back complete (disk full?)" };
    }

    rendered.output = std::move (output);
    return std::nullopt;
}

std::optional<Failure> checkOutputPath (const juce::String& shownPath, const juce::File& file, bool force, const juce::String& what)
{
    if (file.isDirectory())
        return Failure { "cannot write " + what + quoted (shownPath) + ": it is a directory" };

    if (file.exists() && ! force)
        return Failure { quoted (shownPath) + " already exists: add --force to replace it" };

    if (! file.getParentDirectory().isDirectory())
        return Failure { "cannot write " + what + quoted (shownPath) + ": the folder " + quoted (file.getParentDirectory().getFullPathName())
                         + " does not exist" };

    return std::nullopt;
}

bool samePath (const juce::File& a, const juce::File& b)
{
    return a == b || isSameExistingFile (a, b);
}
} // namespace tarnix::render

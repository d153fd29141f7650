/*
 * Turns one job into a finished temporary file, and checks beforehand whether an output path may
 * be written. renderToTemporaryFile opens the input or makes the demo signal, settles bit depth
 * and rate, renders through the processor into an AtomicFile, and reads the result back before
 * handing it over in `rendered`. Putting the file in its final place is left to the caller.
 * Failures come back as a message with, where it matters, an exit status, while findings that do
 * not stop the render go to the warn hook.
 */
#include "FileRender.h"

#include "DemoSignal.h"
#include "InputFile.h"
#include "PathBytes.h"
#include "RenderText.h"

namespace tarnix::render
{
namespace
{
// Opens IN. A header that claims more than the file holds, or no length at
// all, earns a one-line warning; a file with no audio at all is a failure.
std::optional<Failure> openInput (const FileJob& job, std::unique_ptr<AudioInput>& input, const FileRenderHooks& hooks)
{
    const auto cannotRead = "cannot read " + quoted (job.inName) + ": ";

    if (auto opened = openAudioInput (job.inFile, input); opened.failed())
        return Failure { cannotRead + opened.getErrorMessage() };

    // Refused here, before any output exists, rather than mixed down or cut to two channels.
    if (input->numChannels != 1 && input->numChannels != 2)
        return Failure { quoted (job.inName) + " has " + juce::String (input->numChannels) + " channels: tarnix-render processes mono and stereo files only" };

    // A negative claim means that the header gives no length; `present` is what can really be
    // read.
    const auto claimed = input->framesClaimed;
    const auto present = input->framesPresent;
    const auto seconds = [&input] (juce::int64 samples) { return formatDuration ((double) samples / input->sampleRate); };

    if (present <= 0)
        return Failure { cannotRead + "it holds no audio"
                         + (claimed > 0 ? ", though its header claims " + seconds (claimed) + " (damaged or cut short)" : juce::String()) };

    // The hook is optional. The failures above do not depend on it; only the notices below do.
    if (! hooks.warn)
        return std::nullopt;

    // With a claim of 480000 frames at 48 kHz and 120000 present, the warning speaks of 2.5 of 10
    // seconds. The test for an early end has to come before the plain "no length" case, since both
    // have a negative claim and the last branch would take them all.
    if (claimed >= 0 && present < claimed)
        hooks.warn (quoted (job.inName) + " is cut short: it holds " + juce::String (present) + " of the " + juce::String (claimed)
                    + " sample frames its header claims (" + seconds (present) + " of " + seconds (claimed) + "); rendering what is there");
    else if (claimed < 0 && input->endsEarly)
        hooks.warn (quoted (job.inName) + " is cut short: it ends inside its last page; rendering the " + juce::String (present)
                    + " sample frames that decode (" + seconds (present) + ")");
    else if (claimed < 0)
        hooks.warn (quoted (job.inName) + ": its header gives no length (as when written through a pipe); rendering the " + juce::String (present)
                    + " sample frames that are there (" + seconds (present) + ")");

    return std::nullopt;
}
} // namespace

// On failure `rendered` may be partly filled, as its type, bits and stats are set along the way;
// only its `output` waits for full success. The processor is used as it comes, with no reset here.
std::optional<Failure> renderToTemporaryFile (const FileJob& job,
                                              BlockProcessor& processor,
                                              AudioFileFormats& formats,
                                              RenderedFile& rendered,
                                              const FileRenderHooks& hooks)
{
    // A default-constructed inFile, which is no path at all, asks for the demo signal.
    const auto demo = job.inFile == juce::File();
    rendered.outType = fileTypeOf (job.outFile);

    // Declared outside the branches because `source` is made from one of these and is read much
    // later, in render().
    std::unique_ptr<AudioInput> input;
    std::unique_ptr<SampleSource> source;
    juce::AudioBuffer<float> demoAudio;
    // What chooseBitDepth is told about the demo: 24 bits and not lossy. A real input replaces
    // both.
    int inputBits = 24;
    auto inputLossy = false;

    if (demo)
    {
        demoAudio = synthesiseDemo();
        source = std::make_unique<BufferSource> (demoAudio, demoSampleRate);
    }
    else
    {
        if (auto failure = openInput (job, input, hooks))
            return failure;

        source = std::make_unique<InputSource> (*input);
        inputBits = input->bits;
        inputLossy = input->lossy;
    }

    // A depth that the output type cannot take is a mistake in the command line, hence the usage
    // status.
    if (auto chosen = chooseBitDepth (rendered.outType, job.bits, inputBits, inputLossy, rendered.bits); chosen.failed())
        return Failure { chosen.getErrorMessage(), exitUsage };

    rendered.numChannels = source->getNumChannels();
    rendered.sampleRate = source->getSampleRate();
    const auto cannotWrite = "cannot write " + quoted (job.outName) + ": ";

    // A rate the output type cannot take, before the temporary file exists.
    if (auto rate = checkSampleRate (rendered.outType, rendered.sampleRate); rate.failed())
        return Failure { cannotWrite + rate.getErrorMessage() };

    // Render into a temporary file next to OUT.
    auto output = std::make_unique<AtomicFile> (job.outFile);
    std::unique_ptr<juce::OutputStream> stream;

    if (auto opened = output->openStream (stream); opened.failed())
        return Failure { cannotWrite + opened.getErrorMessage() };

    std::unique_ptr<juce::AudioFormatWriter> writer;

    // The writer takes over the stream, so from here on the file can only be finished by way of
    // the writer.
    if (auto created = formats.createWriter (rendered.outType, std::move (stream), rendered.sampleRate, rendered.numChannels, rendered.bits, writer);
        created.failed())
        return Failure { cannotWrite + created.getErrorMessage() };

    WriterSink sink (*writer);
    // `result` is not looked at straight away: the stats tell why a render stopped, and each cause
    // needs its own message, so they are tested first.
    const auto result = render (processor, *source, sink, job.blockSize, rendered.stats, hooks.progress, hooks.cancel, job.overlapFileAccess);
    // This has to happen before checkWritten and the read-back, which would otherwise see a file
    // whose header and last buffered bytes are still missing.
    writer.reset(); // completes the file's header

    // Comes first so that an interrupted run returns its own status and is not reported as an
    // error in the audio or on the disk.
    if (rendered.stats.cancelled)
        return Failure { quoted (job.outName) + " was not written", exitInterrupted };

    if (rendered.stats.nonFinite)
        return Failure { quoted (job.outName) + " was not written: " + result.getErrorMessage() };

    if (rendered.stats.readFailed)
        return Failure { "cannot read " + quoted (job.inName) + ": " + result.getErrorMessage() + " (" + quoted (job.outName) + " was not written)" };

    // Before the writer's own complaint: a disk that filled up is named as such.
    if (auto whole = output->checkWritten(); whole.failed())
        return Failure { cannotWrite + whole.getErrorMessage() };

    if (result.failed())
        return Failure { cannotWrite + result.getErrorMessage() };

    // Read the finished file back before it replaces anything.
    if (const auto length = formats.lengthReadBack (rendered.outType, output->readBack());
        length < 0 || (rendered.outType != FileType::ogg && length != rendered.stats.samplesWritten))
        return Failure { cannotWrite + "the finished file does not read back complete (disk full?)" };

    // The hand-over is the last step, so no earlier return leaves a half-written file in
    // `rendered`.
    rendered.output = std::move (output);
    return std::nullopt;
}

// Changes nothing on disk. `what` is put before the path in most of the messages, so a caller can
// name the kind of output. A path that does not exist yet passes if its folder does.
std::optional<Failure> checkOutputPath (const juce::String& shownPath, const juce::File& file, bool force, const juce::String& what)
{
    struct stat info {};

    // Only a regular file is ever replaced: a link, a device or a FIFO stays
    // what it is (a link to a folder is a folder all the same).
    if (statPath (file, info, false))
    {
        // Tested before the file type, so that a link to a folder is called a directory and not a
        // link.
        if (isFolder (file))
            return Failure { "cannot write " + what + quoted (shownPath) + ": it is a directory" };

        // --force does not help here: it allows replacing regular files only, which is why this
        // test precedes the one for `force`.
        if (! S_ISREG (info.st_mode))
            return Failure { "cannot write " + what + quoted (shownPath) + ": " + describeFileKind (info.st_mode) };

        if (! force)
            return Failure { quoted (shownPath) + " already exists: add --force to replace it" };
    }

    if (! isFolder (file.getParentDirectory()))
    {
        // A more exact reason for the missing folder is preferred when there is one; an empty text
        // falls back to the general message.
        const auto broken = describeBrokenPath (file);
        return Failure { "cannot write " + what + quoted (shownPath) + ": "
                         + (broken.isNotEmpty() ? broken : "the folder " + quoted (file.getParentDirectory().getFullPathName()) + " does not exist") };
    }

    return std::nullopt;
}

// Equal paths match even when nothing exists there yet. The second test catches one existing file
// reached by two different paths.
bool samePath (const juce::File& a, const juce::File& b)
{
    return a == b || isSameExistingFile (a, b);
}
} // namespace tarnix::render

#include "RenderApp.h"

#include "AtomicFile.h"
#include "AudioFiles.h"
#include "DemoSignal.h"
#include "ParameterSettings.h"
#include "PresetList.h"
#include "RenderEngine.h"
#include "RenderOptions.h"

#include "PluginProcessor.h"
#include "SavedStateReader.h"

#include <optional>

#ifndef TARNIX_RENDER_VERSION
 #define TARNIX_RENDER_VERSION "unknown"
#endif

namespace tarnix::render
{
namespace
{
// Shorter files finish before a progress bar would tell anything.
constexpr double progressMinimumSeconds = 10.0;
constexpr juce::int64 maxStateFileBytes = 16 * 1024 * 1024;

struct Failure
{
    juce::String message;
    int exitCode = exitFailure;
};

juce::File resolve (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

juce::String quoted (const juce::String& path)
{
    return "\"" + path + "\"";
}

juce::String formatDuration (double seconds)
{
    if (seconds < 60.0)
        return juce::String (seconds, 2) + " s";

    const auto whole = (juce::int64) seconds;
    const auto hours = whole / 3600, minutes = (whole / 60) % 60;
    const auto rest = seconds - (double) (hours * 3600 + minutes * 60);

    if (hours > 0)
        return juce::String (hours) + " h " + juce::String (minutes).paddedLeft ('0', 2) + " min " + juce::String (rest, 1) + " s";

    return juce::String (minutes) + " min " + juce::String (rest, 1) + " s";
}

juce::String formatPeak (float peak)
{
    if (peak <= 0.0f)
        return "-inf dBFS (silence)";

    return juce::String (juce::Decibels::gainToDecibels (peak, -1000.0f), 2) + " dBFS";
}

juce::String channelDescription (int numChannels)
{
    return numChannels == 1 ? "mono" : numChannels == 2 ? "stereo" : juce::String (numChannels) + " channels";
}

// The path checks that need no audio: they run first, so a doomed command
// fails at once instead of after the render.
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

std::optional<Failure> readStateFile (const juce::String& shownPath, const juce::File& file, juce::MemoryBlock& data)
{
    const auto cannotRead = "cannot read state " + quoted (shownPath) + ": ";

    if (file.isDirectory())
        return Failure { cannotRead + "it is a directory" };

    if (! file.existsAsFile())
        return Failure { cannotRead + "no such file" };

    if (file.getSize() > maxStateFileBytes)
        return Failure { cannotRead + "too large to be a Tarnix state" };

    juce::FileInputStream stream (file);

    if (stream.failedToOpen())
        return Failure { cannotRead + stream.getStatus().getErrorMessage() };

    data.reset();
    stream.readIntoMemoryBlock (data);

    // The processor's own reader: a state it refuses would change nothing.
    if (const auto reading = tarnix::state::readSavedState (data.getData(), data.getSize()); ! reading.isAccepted())
        return Failure { cannotRead + "not a Tarnix state file (" + reading.refusal + ")" };

    return std::nullopt;
}

class ProgressBar
{
public:
    ProgressBar (Console& consoleToUse, bool shouldShow, double rate)
        : console (consoleToUse), enabled (shouldShow), sampleRate (rate)
    {
    }

    void update (juce::int64 done, juce::int64 total)
    {
        if (! enabled || total <= 0)
            return;

        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (shown && done < total && now - lastUpdate < 100.0)
            return;

        lastUpdate = now;
        shown = true;

        constexpr int width = 30;
        const auto fraction = (double) done / (double) total;
        const auto filled = (int) (fraction * width);
        const auto elapsed = (now - startTime) / 1000.0;
        const auto speed = elapsed > 0.0 ? ((double) done / sampleRate) / elapsed : 0.0;

        console.err ("\rrendering [" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", width - filled) + "] "
                     + juce::String ((int) (fraction * 100.0)).paddedLeft (' ', 3) + "%  "
                     + (speed < 10.0 ? juce::String (speed, 1) : juce::String (juce::roundToInt (speed))) + "x real time ");
    }

    void finish()
    {
        if (shown)
            console.err ("\r" + juce::String::repeatedString (" ", 72) + "\r");
    }

private:
    Console& console;
    bool enabled;
    double sampleRate;
    bool shown = false;
    double startTime = juce::Time::getMillisecondCounterHiRes();
    double lastUpdate = 0.0;
};

std::optional<Failure> renderFiles (const Options& options, Console& console)
{
    AudioFileFormats formats;
    const auto demo = options.rendersDemo();
    const auto inFile = demo ? juce::File() : resolve (options.inputPath);
    const auto outFile = resolve (options.outputPath);
    const auto outType = fileTypeOf (outFile);
    const auto stateInFile = options.stateInPath.isEmpty() ? juce::File() : resolve (options.stateInPath);
    const auto stateOutFile = options.stateOutPath.isEmpty() ? juce::File() : resolve (options.stateOutPath);

    if (outFile.isDirectory())
        return Failure { "cannot write " + quoted (options.outputPath) + ": it is a directory (give a file name such as out.wav)", exitUsage };

    if (outType == FileType::unsupported)
        return Failure { "cannot write " + quoted (options.outputPath) + ": " + unsupportedTypeReason (outFile, false), exitUsage };

    if (! demo && samePath (inFile, outFile))
        return Failure { "OUT " + quoted (options.outputPath) + " is the input file itself: choose another name (IN is never overwritten)",
                         exitUsage };

    if (stateInFile != juce::File() && samePath (stateInFile, outFile))
        return Failure { "OUT " + quoted (options.outputPath) + " is the --state file: choose another name", exitUsage };

    if (auto failure = checkOutputPath (options.outputPath, outFile, options.force, {}))
        return failure;

    if (stateOutFile != juce::File())
    {
        if ((! demo && samePath (stateOutFile, inFile)) || samePath (stateOutFile, outFile))
            return Failure { "--save-state " + quoted (options.stateOutPath) + " names the input or the output file: choose another name",
                             exitUsage };

        if (auto failure = checkOutputPath (options.stateOutPath, stateOutFile, options.force, "state "))
            return failure;
    }

    juce::MemoryBlock stateIn;

    if (stateInFile != juce::File())
        if (auto failure = readStateFile (options.stateInPath, stateInFile, stateIn))
            return failure;

    // The processor, set up as a host restores a project: state first, then
    // the parameter changes on top.
    auto processor = std::make_unique<KestrotarnixAudioProcessor>();

    if (options.presetName.isNotEmpty())
        applyFactoryPreset (*processor, options.presetName);

    if (stateIn.getSize() > 0)
        processor->setStateInformation (stateIn.getData(), (int) stateIn.getSize());

    if (auto applied = applyAssignments (*processor, options.assignments); applied.failed())
        return Failure { applied.getErrorMessage(), exitUsage };

    // The audio to render.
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
        if (auto opened = formats.openForReading (inFile, options.inputPath, reader); opened.failed())
            return Failure { opened.getErrorMessage() };

        if (reader->numChannels != 1 && reader->numChannels != 2)
            return Failure { quoted (options.inputPath) + " has " + juce::String (reader->numChannels)
                             + " channels: tarnix-render processes mono and stereo files only" };

        inputBits = (int) reader->bitsPerSample;
        inputLossy = fileTypeOf (inFile) == FileType::ogg;
        source = std::make_unique<ReaderSource> (*reader);
    }

    int bits = 0;

    if (auto chosen = chooseBitDepth (outType, options.bits, inputBits, inputLossy, bits); chosen.failed())
        return Failure { chosen.getErrorMessage(), exitUsage };

    // Render into a temporary file next to OUT.
    AtomicFile outAtomic (outFile);
    std::unique_ptr<juce::FileOutputStream> stream;

    if (auto opened = outAtomic.openStream (stream); opened.failed())
        return Failure { "cannot write " + quoted (options.outputPath) + ": " + opened.getErrorMessage() };

    std::unique_ptr<juce::AudioFormatWriter> writer;
    const auto numChannels = source->getNumChannels();
    const auto sampleRate = source->getSampleRate();

    if (auto created = formats.createWriter (outType, std::move (stream), sampleRate, numChannels, bits, writer); created.failed())
        return Failure { "cannot write " + quoted (options.outputPath) + ": " + created.getErrorMessage() };

    const auto durationSeconds = (double) source->getLengthInSamples() / sampleRate;
    ProgressBar progressBar (console, console.errIsTerminal && ! options.quiet && durationSeconds > progressMinimumSeconds, sampleRate);
    WriterSink sink (*writer);
    RenderStats stats;

    const auto rendered = render (*processor, *source, sink, options.blockSize, stats,
                                  [&progressBar] (juce::int64 done, juce::int64 total) { progressBar.update (done, total); },
                                  console.cancel);
    progressBar.finish();
    writer.reset(); // completes the file's header

    if (stats.cancelled)
        return Failure { "interrupted: " + quoted (options.outputPath) + " was not written", exitInterrupted };

    if (rendered.failed())
        return Failure { "cannot write " + quoted (options.outputPath) + ": " + rendered.getErrorMessage() };

    // Read the finished file back before it replaces anything.
    {
        std::unique_ptr<juce::AudioFormatReader> check;
        auto* format = formats.formatFor (outType);
        auto input = std::make_unique<juce::FileInputStream> (outAtomic.getTemporaryFile());

        if (format != nullptr && ! input->failedToOpen())
            check.reset (format->createReaderFor (input.release(), true));

        if (check == nullptr || (outType != FileType::ogg && check->lengthInSamples != stats.samplesWritten))
            return Failure { "cannot write " + quoted (options.outputPath) + ": the finished file does not read back complete (disk full?)" };
    }

    std::unique_ptr<AtomicFile> stateAtomic;

    if (stateOutFile != juce::File())
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        stateAtomic = std::make_unique<AtomicFile> (stateOutFile);

        if (auto written = stateAtomic->writeData (state); written.failed())
            return Failure { "cannot write state " + quoted (options.stateOutPath) + ": " + written.getErrorMessage()
                             + " (nothing was written)" };
    }

    if (auto committed = outAtomic.commit (options.force); committed.failed())
        return Failure { "cannot write " + quoted (options.outputPath) + ": " + committed.getErrorMessage() };

    if (stateAtomic != nullptr)
        if (auto committed = stateAtomic->commit (options.force); committed.failed())
            return Failure { "cannot write state " + quoted (options.stateOutPath) + ": " + committed.getErrorMessage() + " (the audio was written)" };

    if (options.quiet)
        return std::nullopt;

    const auto changes = changedSettings (*processor);
    juce::String summary;
    summary << (demo ? juce::String ("built-in demo") : options.inputPath) << " -> " << options.outputPath << "\n"
            << "  " << formatDuration ((double) stats.samplesWritten / sampleRate) << ", " << juce::String ((int) sampleRate) << " Hz "
            << channelDescription (numChannels) << ", " << describeEncoding (outType, bits) << "\n"
            << "  settings: " << (changes.isEmpty() ? juce::String ("defaults") : changes.joinIntoString (", ")) << "\n"
            << "  output peak: " << formatPeak (stats.peak) << "\n";

    if (stats.peak > 1.0f && ! (bits == 32 && outType != FileType::ogg))
        summary << "  note: the output goes above 0 dBFS and is clipped in this format; lower Output or write 32-bit float\n";

    if (stats.nonFinite)
        summary << "  note: the processor produced invalid samples (NaN or infinity)\n";

    if (stateAtomic != nullptr)
        summary << "  state saved to " << options.stateOutPath << "\n";

    console.out (summary);
    return std::nullopt;
}
} // namespace

juce::String versionText()
{
    return "tarnix-render " TARNIX_RENDER_VERSION " (Tarnix processor, " + juce::SystemStats::getJUCEVersion() + ")";
}

int runRenderer (const juce::StringArray& args, Console& console)
{
    auto reportFailure = [&console] (const juce::String& message, int code)
    {
        console.err ("tarnix-render: error: " + message + "\n");
        return code;
    };

    Options options;

    if (auto parsed = parseArguments (args, options); parsed.failed())
        return reportFailure (parsed.getErrorMessage(), exitUsage);

    switch (options.action)
    {
        case Action::help:
            console.out (usageText());
            return exitSuccess;

        case Action::version:
            console.out (versionText() + "\n");
            return exitSuccess;

        case Action::listParameters:
        {
            KestrotarnixAudioProcessor processor;
            console.out (parameterTable (processor));
            return exitSuccess;
        }

        case Action::listPresets:
            console.out (presetList());
            return exitSuccess;

        case Action::render:
            break;
    }

    if (auto failure = renderFiles (options, console))
        return reportFailure (failure->message, failure->exitCode);

    return exitSuccess;
}
} // namespace tarnix::render

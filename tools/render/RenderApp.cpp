/*
 * Drives the command-line program from the parsed arguments to the exit status. Actions that only
 * print text return at once; a render first settles its preset, then goes either to a batch or to
 * a single file. Steps that can fail return an optional Failure, empty on success, which travels
 * up to runRenderer to be printed and turned into an exit code. Paths and settings are checked
 * before any audio is processed, and a single render's results are built in temporary files and
 * committed at the end. The manifest, when asked for, is opened before the render and gets its
 * entry whatever the outcome.
 */
#include "RenderApp.h"

#include "BatchRender.h"
#include "InputFile.h"
#include "Manifest.h"
#include "ParameterSettings.h"
#include "PathBytes.h"
#include "PresetList.h"
#include "RenderText.h"

#include "ParameterState.h"
#include "SavedStateReader.h"
#include "UserPresetFolder.h"

#include <csignal>
#include <optional>

#ifndef TARNIX_RENDER_VERSION
 // Used when the build defines no version. It has to be a string literal, as versionText joins it
 // to its neighbours at compile time.
 #define TARNIX_RENDER_VERSION "unknown"
#endif

namespace tarnix::render
{
namespace
{
// Shorter files finish before a progress bar would tell anything.
constexpr double progressMinimumSeconds = 10.0;
// 16 MiB, or 16,777,216 bytes: the limit handed to readSmallFile for a --state file.
constexpr juce::int64 maxStateFileBytes = 16 * 1024 * 1024;

juce::File resolve (const juce::String& path)
{
    return resolvePath (path);
}

// `shownPath` is the path as the user typed it, for messages; `file` is the resolved one that is
// read.
std::optional<Failure> readStateFile (const juce::String& shownPath, const juce::File& file, juce::MemoryBlock& data)
{
    const auto cannotRead = "cannot read state " + quoted (shownPath) + ": ";
    // Tells the size limit apart from other read errors, so that the message can say which it was.
    auto tooLarge = false;

    if (auto read = readSmallFile (file, maxStateFileBytes, data, tooLarge); read.failed())
        return Failure { cannotRead + (tooLarge ? juce::String ("too large to be a Tarnix state") : read.getErrorMessage()) };

    // The plug-in's own reader: a state it refuses would change nothing.
    if (const auto reading = tarnix::state::readSavedState (data.getData(), data.getSize()); ! reading.isAccepted())
        return Failure { cannotRead + "not a Tarnix state file (" + reading.refusal + ")" };

    return std::nullopt;
}

// Draws a progress line that overwrites itself with carriage returns and never ends in a newline.
// Other text for the terminal therefore needs finish() first, or it would start in the middle of
// the bar.
class ProgressBar
{
public:
    ProgressBar (Console& consoleToUse, bool shouldShow) : console (consoleToUse), enabled (shouldShow) {}

    void update (juce::int64 done, juce::int64 total, double sampleRate)
    {
        // The test for a positive total also guards the division below. At 44100 Hz, 441000
        // samples are exactly 10 s and still show no bar.
        if (! enabled || total <= 0 || (double) total / sampleRate <= progressMinimumSeconds)
            return;

        const auto now = juce::Time::getMillisecondCounterHiRes();

        // Limits redrawing to once in 100 ms, but lets the first call and the final one through,
        // so that the bar appears at once and reaches 100%.
        if (shown && done < total && now - lastUpdate < 100.0)
            return;

        lastUpdate = now;
        shown = true;

        constexpr int width = 30;
        const auto fraction = (double) done / (double) total;
        // Rounded down: at a quarter done, 0.25 * 30 gives 7 marks and 23 dashes.
        const auto filled = (int) (fraction * width);
        const auto elapsed = (now - startTime) / 1000.0;
        // Seconds of audio per second of waiting: 441000 samples at 44100 Hz after 2 s make 5.0.
        // The check on `elapsed` avoids dividing by zero.
        const auto speed = elapsed > 0.0 ? ((double) done / sampleRate) / elapsed : 0.0;

        console.err ("\rrendering [" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString ("-", width - filled) + "] "
                     + juce::String ((int) (fraction * 100.0)).paddedLeft (' ', 3) + "%  "
                     + (speed < 10.0 ? juce::String (speed, 1) : juce::String (juce::roundToInt (speed))) + "x real time ");
    }

    // Blanks the line and returns the cursor to its start. The bar takes 61 characters plus the
    // speed figure, so 72 spaces cover it. Clearing `shown` makes a second call print nothing and
    // lets the next update redraw without waiting.
    void finish()
    {
        if (shown)
            console.err ("\r" + juce::String::repeatedString (" ", 72) + "\r");

        shown = false;
    }

private:
    Console& console;
    bool enabled;
    bool shown = false;
    // Taken at construction, so the speed also counts the time spent before the first block.
    double startTime = juce::Time::getMillisecondCounterHiRes();
    double lastUpdate = 0.0;
};

// The parameters, set up as a host restores a project: the preset, then the
// state, then the parameter changes on top.
std::optional<Failure> setUpParameters (state::ParameterState& parameters,
                                        const Options& options,
                                        const ChosenPreset& preset,
                                        const juce::MemoryBlock& stateIn)
{
    applyPreset (parameters, preset);

    // Comes after the preset, so that a saved state has the last word over it; an empty block
    // means no --state was given.
    if (stateIn.getSize() > 0)
        parameters.load (stateIn.getData(), stateIn.getSize());

    if (auto applied = applyAssignments (parameters, options.assignments); applied.failed())
        return Failure { applied.getErrorMessage(), exitUsage };

    return std::nullopt;
}

// The manifest is written to, so it must be none of the files read or written.
std::optional<Failure> checkManifestPath (const Options& options, const juce::File& inFile, const juce::File& outFile)
{
    if (options.manifestPath.isEmpty())
        return std::nullopt;

    const auto manifest = resolve (options.manifestPath);
    // An empty File stands for "no such file"; the loop below skips it, as it does for the input
    // of a demo.
    const auto stateIn = options.stateInPath.isEmpty() ? juce::File() : resolve (options.stateInPath);

    for (const auto& file : { inFile, outFile, stateIn })
        if (file != juce::File() && samePath (manifest, file))
            return Failure { "--manifest " + quoted (options.manifestPath) + " names a file that is read or written: choose another name", exitUsage };

    return std::nullopt;
}

// Leaves `manifest` null when none was asked for, which callers test before using it.
std::optional<Failure> openManifest (const Options& options, std::unique_ptr<Manifest>& manifest)
{
    if (options.manifestPath.isEmpty())
        return std::nullopt;

    if (auto opened = Manifest::open (resolve (options.manifestPath), manifest); opened.failed())
        return Failure { "cannot open the manifest " + quoted (options.manifestPath) + ": " + opened.getErrorMessage() };

    return std::nullopt;
}

// Without --state this succeeds and leaves `stateIn` empty, which setUpParameters takes as nothing
// to load.
std::optional<Failure> readSettings (const Options& options, juce::MemoryBlock& stateIn)
{
    if (options.stateInPath.isNotEmpty())
        return readStateFile (options.stateInPath, resolve (options.stateInPath), stateIn);

    return std::nullopt;
}

// What became of a single render, for the manifest.
struct SingleOutcome
{
    // Tells a success that wrote nothing from one that wrote the file, as renderFiles returns no
    // failure for either.
    bool skipped = false;
    // renderFiles fills in the figures and warnings once the audio is committed; runRenderer adds
    // the names and the status.
    ManifestEntry entry;
};

// Renders one input, or the demo, to one output. The cheap path checks come first, then the
// settings, then the render to a temporary file, and last the commits, so that a mistake found
// early costs no rendering and leaves OUT as it was.
std::optional<Failure> renderFiles (const Options& options, const ChosenPreset& preset, Console& console, SingleOutcome& outcome)
{
    const auto demo = options.rendersDemo();
    const auto inFile = demo ? juce::File() : resolve (options.inputPath);
    const auto outFile = resolve (options.outputPath);
    const auto outType = fileTypeOf (outFile);
    const auto stateInFile = options.stateInPath.isEmpty() ? juce::File() : resolve (options.stateInPath);
    const auto stateOutFile = options.stateOutPath.isEmpty() ? juce::File() : resolve (options.stateOutPath);

    // A directory is a file problem like a missing file, for IN and OUT alike.
    if (isFolder (outFile))
        return Failure { "cannot write " + quoted (options.outputPath) + ": it is a directory (give a file name such as out.wav)" };

    if (outType == FileType::unsupported)
        return Failure { "cannot write " + quoted (options.outputPath) + ": " + unsupportedTypeReason (outFile, false), exitUsage };

    if (! demo && samePath (inFile, outFile))
        return Failure { "OUT " + quoted (options.outputPath) + " is the input file itself: choose another name (IN is never overwritten)",
                         exitUsage };

    if (stateInFile != juce::File() && samePath (stateInFile, outFile))
        return Failure { "OUT " + quoted (options.outputPath) + " is the --state file: choose another name", exitUsage };

    // A whole file, as OUT only ever appears complete.
    auto finished = [&] {
        struct stat info {};
        return options.skipExisting && statPath (outFile, info, false) && S_ISREG (info.st_mode);
    };

    // Ends the render as a success, with `skipped` set for the manifest. It serves both the check
    // before the render and a commit that fails because the file has turned up meanwhile.
    auto skip = [&]() -> std::optional<Failure> {
        outcome.skipped = true;

        if (! options.quiet)
            console.out (options.outputPath + " already exists: skipped\n");

        return std::nullopt;
    };

    // Asked before checkOutputPath, so that a finished file counts as done rather than as an
    // obstacle to writing.
    if (finished())
        return skip();

    if (auto failure = checkOutputPath (options.outputPath, outFile, options.force, {}))
        return failure;

    if (stateOutFile != juce::File())
    {
        // The state would otherwise replace the input, or compete with the audio for one name. A
        // demo has no input file to compare.
        if ((! demo && samePath (stateOutFile, inFile)) || samePath (stateOutFile, outFile))
            return Failure { "--save-state " + quoted (options.stateOutPath) + " names the input or the output file: choose another name",
                             exitUsage };

        if (auto failure = checkOutputPath (options.stateOutPath, stateOutFile, options.force, "state "))
            return failure;
    }

    juce::MemoryBlock stateIn;

    if (auto failure = readSettings (options, stateIn))
        return failure;

    state::ParameterState parameters;

    if (auto failure = setUpParameters (parameters, options, preset, stateIn))
        return failure;

    // The parameters must be complete by now: heardOfChanges() is read once, here. When it is
    // true, the engine applies the settings before preparing its chain as well as after, so that
    // they hold from the first sample.
    EngineProcessor processor (parameters.settings(), parameters.heardOfChanges());

    AudioFileFormats formats;
    // Carries each path twice, resolved for opening and as typed for messages.
    const FileJob job { inFile, options.inputPath, outFile, options.outputPath, options.bits, options.blockSize };
    RenderedFile rendered;
    ProgressBar progressBar (console, console.errIsTerminal && ! options.quiet);

    FileRenderHooks hooks;
    hooks.cancel = console.cancel;
    juce::StringArray warnings;
    // Called during the render, so the bar is cleared before the text is printed. Each warning is
    // also kept, for the manifest entry.
    hooks.warn = [&] (const juce::String& text) {
        warnings.add (text);
        progressBar.finish();
        console.err ("tarnix-render: warning: " + text + "\n");
    };
    // `rendered` is captured by reference, so each call uses the sample rate stored there at that
    // moment, not the one from before the render.
    hooks.progress = [&] (juce::int64 done, juce::int64 total) { progressBar.update (done, total, rendered.sampleRate); };

    const auto failure = renderToTemporaryFile (job, processor, formats, rendered, hooks);
    // Before the failure check, so that an error message also starts on a clean line.
    progressBar.finish();

    if (failure)
        return failure;

    // The state is written to its own temporary file before the audio is committed. If that fails,
    // for instance on a full disk, neither file has appeared under its final name, and the message
    // can say so.
    std::unique_ptr<AtomicFile> stateAtomic;

    if (stateOutFile != juce::File())
    {
        const auto savedState = parameters.save();
        stateAtomic = std::make_unique<AtomicFile> (stateOutFile);

        if (auto written = stateAtomic->writeData (savedState); written.failed())
            return Failure { "cannot write state " + quoted (options.stateOutPath) + ": " + written.getErrorMessage()
                             + " (nothing was written)" };
    }

    // Another process may have created OUT during the render. With skipExisting set, a regular
    // file found there now turns the failed commit into a skip, and the pending state is not
    // committed either.
    if (auto committed = rendered.output->commit (options.force); committed.failed())
        return finished() ? skip() : Failure { "cannot write " + quoted (options.outputPath) + ": " + committed.getErrorMessage() };

    // Recorded only after the commit, so a render that turned into a skip carries no figures.
    outcome.entry.frames = rendered.stats.samplesWritten;
    outcome.entry.sampleRate = rendered.sampleRate;
    outcome.entry.peak = rendered.stats.peak;
    outcome.entry.message = warnings.joinIntoString ("; ");

    // Committed last, so a state file never appears without its audio. The reverse can happen, and
    // the message tells the user that the audio was written.
    if (stateAtomic != nullptr)
        if (auto committed = stateAtomic->commit (options.force); committed.failed())
            return Failure { "cannot write state " + quoted (options.stateOutPath) + ": " + committed.getErrorMessage() + " (the audio was written)" };

    if (options.quiet)
        return std::nullopt;

    const auto& stats = rendered.stats;
    const auto changes = changedSettings (normalisedValues (parameters));
    juce::String summary;
    summary << (demo ? juce::String ("built-in demo") : options.inputPath) << " -> " << options.outputPath << "\n"
            << "  " << formatDuration ((double) stats.samplesWritten / rendered.sampleRate) << ", " << juce::String ((int) rendered.sampleRate)
            << " Hz " << channelDescription (rendered.numChannels) << ", " << describeEncoding (outType, rendered.bits) << "\n"
            << "  settings: " << (changes.isEmpty() ? juce::String ("defaults") : changes.joinIntoString (", ")) << "\n"
            << "  output peak: " << formatPeak (stats.peak) << "\n";

    // A peak of 1.0 is 0 dBFS and still fits. A peak of 1.5 gets the note in a 24-bit file but not
    // in a 32-bit one, which holds larger values; Ogg gets it whatever its bits say.
    if (stats.peak > 1.0f && ! (rendered.bits == 32 && outType != FileType::ogg))
        summary << "  note: the output goes above 0 dBFS and is clipped in this format; lower Output or write 32-bit float\n";

    if (stateAtomic != nullptr)
        summary << "  state saved to " << options.stateOutPath << "\n";

    console.out (summary);
    return std::nullopt;
}

// Many inputs into one folder: the settings are checked once, before any
// file is touched, and each job runs the engine with them.
int renderManyFiles (const Options& options,
                     const ChosenPreset& preset,
                     Console& console,
                     const std::function<int (const Failure&)>& reportFailure)
{
    BatchPlan plan;

    if (auto failure = planBatch (options, plan))
        return reportFailure (*failure);

    // Goes through the whole plan before the manifest is opened or a job runs, so a clash in the
    // last job stops the batch as early as one in the first.
    for (const auto& job : plan.jobs)
    {
        if (options.stateInPath.isNotEmpty() && samePath (resolve (options.stateInPath), job.outFile))
            return reportFailure ({ quoted (job.outName) + " is the --state file: choose another folder", exitUsage });

        if (auto failure = checkManifestPath (options, job.inFile, job.outFile))
            return reportFailure (*failure);
    }

    juce::MemoryBlock stateIn;

    if (auto failure = readSettings (options, stateIn))
        return reportFailure (*failure);

    state::ParameterState parameters;

    if (auto failure = setUpParameters (parameters, options, preset, stateIn))
        return reportFailure (*failure);

    // Opened last, once paths and settings have been accepted, so that a mistake in them ends the
    // run before the manifest is touched. This function owns it for the length of the batch;
    // renderBatch gets a plain pointer, null without a manifest.
    std::unique_ptr<Manifest> manifest;

    if (auto failure = openManifest (options, manifest))
        return reportFailure (*failure);

    return renderBatch (options, plan, parameters, console, manifest.get());
}
} // namespace

juce::String describeStop (const Console& console)
{
    switch (console.stopSignal != nullptr ? console.stopSignal->load() : 0)
    {
#if ! JUCE_WINDOWS
        // Windows defines no SIGHUP or SIGPIPE, so these cases are compiled for other systems
        // only.
        case SIGTERM: return "terminated (SIGTERM)";
        case SIGHUP: return "hung up (SIGHUP)";
        case SIGPIPE: return "stopped: the output pipe was closed";
#endif
        // Covers Ctrl-C, no recorded signal (0) and a console without a `stopSignal`.
        default: return "interrupted";
    }
}

int stopExitCode (const Console& console)
{
    const auto signal = console.stopSignal != nullptr ? console.stopSignal->load() : 0;
    // SIGTERM is 15 and gives 143; SIGINT is 2 and gives 130, the same as exitInterrupted, which
    // also stands in when no signal was recorded.
    return signal > 0 ? 128 + signal : exitInterrupted;
}

juce::String versionText()
{
    return "tarnix-render " TARNIX_RENDER_VERSION " (Tarnix processor, " + juce::SystemStats::getJUCEVersion() + ")";
}

int runRenderer (const juce::StringArray& args, Console& console)
{
    // Prints the message and hands the code back, so that a caller can report and return in one
    // statement.
    auto reportFailure = [&console] (const juce::String& message, int code) {
        console.err ("tarnix-render: error: " + message + "\n");
        return code;
    };

    Options options;

    if (auto parsed = parseArguments (args, options); parsed.failed())
        return reportFailure (parsed.getErrorMessage(), exitUsage);

    // All actions but render return from here, before a preset is looked up or a manifest opened.
    switch (options.action)
    {
        case Action::help:
            console.out (usageText());
            return exitSuccess;

        case Action::version:
            console.out (versionText() + "\n");
            return exitSuccess;

        case Action::listParameters:
            console.out (parameterTable());
            return exitSuccess;

        case Action::listPresets:
            console.out (presetList (presets::defaultUserPresetFolder()));
            return exitSuccess;

        case Action::render:
            break;
    }

    // Stays empty without --preset.
    ChosenPreset preset;

    if (options.presetName.isNotEmpty())
        if (auto failure = choosePreset (options.presetName, presets::defaultUserPresetFolder(), preset))
            return reportFailure (failure->message, failure->exitCode);

    // Printed even with `quiet` set, which silences the summary and the bar but not warnings.
    if (preset.notice.isNotEmpty())
        console.err ("tarnix-render: warning: " + preset.notice + "\n");

    // A batch opens and fills its own manifest, so everything below concerns a single render.
    if (options.rendersBatch())
        return renderManyFiles (options, preset, console, [&reportFailure] (const Failure& failure) { return reportFailure (failure.message, failure.exitCode); });

    std::unique_ptr<Manifest> manifest;

    if (options.manifestPath.isNotEmpty())
    {
        const auto inFile = options.rendersDemo() ? juce::File() : resolve (options.inputPath);

        // Has to come before openManifest, which would otherwise open a file the render reads or
        // writes.
        if (auto failure = checkManifestPath (options, inFile, resolve (options.outputPath)))
            return reportFailure (failure->message, failure->exitCode);

        if (auto failure = openManifest (options, manifest))
            return reportFailure (failure->message, failure->exitCode);

        // The settings as the render will have them; a mistake in them is
        // reported by the render itself.
        juce::MemoryBlock stateIn;
        // A second set of parameters, built just to describe the settings in the manifest;
        // renderFiles builds its own. Both calls below return an empty optional on success, hence
        // the negations: the settings are recorded only if both succeed.
        state::ParameterState parameters;

        if (! readSettings (options, stateIn) && ! setUpParameters (parameters, options, preset, stateIn))
            manifest->setSettings (settingsJson (normalisedValues (parameters)));
    }

    SingleOutcome outcome;
    const auto failure = renderFiles (options, preset, console, outcome);

    // One entry is added whether the render was written, skipped, stopped or failed, so the
    // manifest also tells what went wrong.
    if (manifest != nullptr)
    {
        auto& entry = outcome.entry;
        entry.input = options.inputPath;
        entry.output = options.outputPath;
        entry.status = failure ? (failure->exitCode == exitInterrupted ? "stopped" : "failed") : outcome.skipped ? "skipped"
                                                                                                                 : "written";

        // Replaces whatever message the entry has. A render that was written keeps the warnings
        // renderFiles collected.
        if (failure)
            entry.message = failure->exitCode == exitInterrupted ? describeStop (console) : failure->message;
        else if (outcome.skipped)
            entry.message = "already exists";

        // Reported only when the render itself succeeded; otherwise its own failure matters more
        // and is reported below.
        if (auto appended = manifest->append (entry); appended.failed() && ! failure)
            return reportFailure ("cannot add to the manifest " + quoted (options.manifestPath) + ": " + appended.getErrorMessage(), exitFailure);
    }

    if (failure)
    {
        // The failure says only that the render was stopped; the signal decides the wording and
        // the status, so SIGTERM ends with 143 instead of 130.
        if (failure->exitCode == exitInterrupted)
            return reportFailure (describeStop (console) + ": " + failure->message, stopExitCode (console));

        return reportFailure (failure->message, failure->exitCode);
    }

    // The render is complete, but its report could not be shown.
    if (console.cancel != nullptr && console.cancel->load() && stopExitCode (console) != exitInterrupted)
        return reportFailure (describeStop (console) + " (" + quoted (options.outputPath) + " was written)", stopExitCode (console));

    // A Ctrl-C that arrives once the render is complete ends here too: its code equals
    // exitInterrupted, which the check above lets through as a success.
    return exitSuccess;
}
} // namespace tarnix::render

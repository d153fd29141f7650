/*
 * Renders a batch of audio files into one folder on a pool of threads. planBatch must run first:
 * it turns the paths given into a list of jobs, refuses clashes before any work starts, and keeps
 * only the jobs whose hashed relative path falls to this part. renderBatch then makes the output
 * folder and hands the plan to a BatchRunner, whose workers draw job numbers from a shared
 * counter, render to a temporary file and commit it. Results flow back through atomic counters, a
 * list of outcomes and the optional manifest, from which the summary and exit code are made.
 */
#include "BatchRender.h"

#include "AtomicFile.h"
#include "InputFile.h"
#include "ParameterSettings.h"
#include "PathBytes.h"
#include "RenderText.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <sched.h>

namespace tarnix::render
{
namespace
{
juce::String extensionFor (const juce::String& format)
{
    return "." + format; // wav, aiff, flac, ogg, opus, mp3: each its own usual extension
}

// DIR as the user wrote it, joined to a file name, for messages.
juce::String shownPathIn (const juce::String& dir, const juce::String& fileName)
{
    return (dir.endsWithChar ('/') ? dir : dir + "/") + fileName;
}

// The cores this process may run on: a batch scheduler's share of the
// machine (Slurm binds a task to its CPUs), not the whole machine.
int availableCores()
{
    cpu_set_t cores;
    CPU_ZERO (&cores);

    // The call fails when the kernel's CPU mask does not fit in a cpu_set_t, as on very large
    // machines; the count of the whole machine is then the fallback.
    if (::sched_getaffinity (0, sizeof (cores), &cores) == 0 && CPU_COUNT (&cores) > 0)
        return CPU_COUNT (&cores);

    return juce::SystemStats::getNumCpus();
}

// One input of the batch: a file given itself, or found in a folder given.
struct BatchInput
{
    juce::File file;
    juce::String shownName;
    // With the folder takes given, takes/live/a.wav has the relative path live/a.wav and is
    // written to DIR/live/a.wav. A file given itself has only its bare name here, wherever it
    // lies.
    juce::String relativePath; // below its root: what decides its output and its part
};

// Every audio file below `folder`, by name, in sub-folders too. Hidden
// names (a render's temporary files among them) and the output folder are
// left out; links to folders are not followed, so no loop can form.
juce::Result findAudioFiles (const juce::File& folder,
                             const juce::String& shownRoot,
                             const juce::String& relative,
                             const juce::String& outputIdentity,
                             std::vector<BatchInput>& found)
{
    auto* listing = ::opendir (systemPath (folder).c_str());

    if (listing == nullptr)
        return juce::Result::fail ("cannot read the folder " + quoted (relative.isEmpty() ? shownRoot : shownPathIn (shownRoot, relative)) + ": "
                                   + lastSystemError());

    std::vector<std::pair<std::string, juce::String>> names; // bytes, for an order that is the same everywhere

    // Skipping names with a leading dot also drops "." and "..", which would otherwise send the
    // recursion round for ever. The listing is read to its end and closed before descending, so
    // one folder at a time is open however deep the tree goes.
    while (const auto* entry = ::readdir (listing))
        if (entry->d_name[0] != '.')
            names.emplace_back (entry->d_name, fromSystemBytes (entry->d_name));

    ::closedir (listing);
    std::sort (names.begin(), names.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    for (const auto& [bytes, name] : names)
    {
        const auto child = childOf (folder, name);
        const auto childRelative = relative.isEmpty() ? name : relative + "/" + name;
        struct stat info {};

        if (statPath (child, info, false) && S_ISDIR (info.st_mode))
        {
            // Compared by identity on disk, so another spelling of the output folder is still
            // recognised. Only sub-folders are tested: when the folder given is itself the output
            // folder it is searched, and planBatch refuses the outputs that would land on inputs.
            if (fileIdentity (child) == outputIdentity)
                continue;

            // One unreadable sub-folder fails the whole search, so a batch does not start with
            // files silently left out.
            if (auto result = findAudioFiles (child, shownRoot, childRelative, outputIdentity, found); result.failed())
                return result;
        }
        else if (isReadableType (child))
        {
            found.push_back ({ child, shownPathIn (shownRoot, childRelative), childRelative });
        }
    }

    return juce::Result::ok();
}

// Runs the jobs of one plan, once. Four locks divide the shared state: stateLock for the count of
// finished workers, consoleLock for both output streams and the progress line, outcomeLock for the
// outcomes and the line made from them, and foldersLock for making folders. The one nesting is
// stateLock, then consoleLock, in run(); taking them the other way round elsewhere could deadlock.
class BatchRunner
{
public:
    BatchRunner (const Options& optionsToUse,
                 const BatchPlan& planToUse,
                 const state::ParameterState& parametersToUse,
                 Console& consoleToUse,
                 Manifest* manifestToUse)
        : options (optionsToUse), plan (planToUse), parameters (parametersToUse), console (consoleToUse), manifest (manifestToUse),
          showProgress (console.errIsTerminal && ! options.quiet), outcomes (plan.jobs.size())
    {
        // Done here, before run() starts a worker, so the settings are in place when the first
        // entry is appended.
        if (manifest != nullptr)
            manifest->setSettings (settingsJson (normalisedValues (parameters)));
    }

    // Folders made along the way, for the caller to tidy up.
    juce::Array<juce::File> madeFolders;

    int run()
    {
        const auto total = plan.jobs.size();
        const auto cores = availableCores();
        // Never more workers than files, and at least one even when this part of the batch has no
        // files. With 3 files, 8 cores and no --jobs, 3 workers start; with --jobs 2, 2 do.
        const auto numJobs = (size_t) juce::jlimit (1, (int) juce::jmax<size_t> (1, total), options.jobs > 0 ? options.jobs : cores);
        std::vector<std::thread> workers;

        {
            // Sets the line before the first worker starts, so a second signal that comes before
            // any file is done still has a full account to print.
            const std::lock_guard<std::mutex> lock (outcomeLock);
            updateStopAtOnceLine();
        }

        // Jobs that leave a core idle read and write beside their render.
        overlapFileAccess = (int) numJobs < cores;

        for (size_t i = 0; i < numJobs; ++i)
            workers.emplace_back ([this] { work(); });

        {
            std::unique_lock<std::mutex> lock (stateLock);

            while (finishedWorkers < numJobs)
            {
                if (showProgress)
                    printProgress();

                // The timeout redraws the progress line about ten times a second; a worker that
                // finishes wakes the wait sooner. The loop condition is tested again after each
                // wake, so a spurious one does no harm.
                workersChanged.wait_for (lock, std::chrono::milliseconds (100));
            }
        }

        for (auto& worker : workers)
            worker.join();

        // From here on finish() reports the result, so the line for a second signal is withdrawn
        // first. The progress line goes too, as finish() writes to the console directly and not
        // through say().
        setStopAtOnceLine ({});
        clearProgress();
        return finish();
    }

    // What a stop would leave undone, for the line a second signal prints.
    juce::String describeUndone() const
    {
        // Reads the outcomes without locking: the caller holds outcomeLock, or the workers have
        // been joined. A file still being rendered counts as not rendered, since its outcome is
        // set only when renderOne returns.
        juce::StringArray notWritten;
        int numWritten = 0, numSkipped = 0, numFailed = 0;

        for (size_t i = 0; i < plan.jobs.size(); ++i)
        {
            numWritten += outcomes[i] == wasWritten ? 1 : 0;
            numSkipped += outcomes[i] == wasSkipped ? 1 : 0;
            numFailed += outcomes[i] == hasFailed ? 1 : 0;

            if (outcomes[i] == notRendered)
                notWritten.add (quoted (plan.jobs[i].inName));
        }

        auto line = juce::String (numWritten) + " of " + juce::String ((int) plan.jobs.size()) + " files were written";

        if (numSkipped > 0)
            line << ", " << numSkipped << " skipped";

        if (numFailed > 0)
            line << ", " << numFailed << " failed";

        if (! notWritten.isEmpty())
            line << "; not rendered: " << notWritten.joinIntoString (", ");

        return line;
    }

    // Called with outcomeLock held.
    void updateStopAtOnceLine() const
    {
        setStopAtOnceLine ("tarnix-render: error: stopped at once by a second signal: " + describeUndone());
    }

private:
    // A null cancel pointer means that the batch cannot be cancelled.
    bool cancelled() const { return console.cancel != nullptr && console.cancel->load(); }

    void work()
    {
        // One set of formats per worker, reused from file to file and not shared between threads.
        AudioFileFormats formats;

        for (;;)
        {
            // The atomic step gives each job to exactly one worker. The counter runs past the end,
            // once for each worker that finds nothing left, so it is no count of jobs done. A job
            // drawn just as the batch is cancelled keeps its notRendered outcome and is named by
            // finish().
            const auto index = nextJob.fetch_add (1);

            if (index >= plan.jobs.size() || cancelled())
                break;

            ManifestEntry entry;
            const auto outcome = renderOne (plan.jobs[index], formats, entry);

            // An interrupted file gets no entry here, because finish() adds one for it with the
            // status "stopped"; recording both would list it twice.
            if (outcome != notRendered)
                record (entry);

            const std::lock_guard<std::mutex> lock (outcomeLock);
            // The outcome and the stop line change under one lock, so a worker with older results
            // cannot overwrite a newer line.
            outcomes[index] = outcome;
            updateStopAtOnceLine();
        }

        const std::lock_guard<std::mutex> lock (stateLock);
        ++finishedWorkers;
        workersChanged.notify_all();
    }

    // notRendered has to stay first: the outcomes vector is filled with zeros at the start, and
    // that must mean "not rendered yet".
    enum Outcome : char
    {
        notRendered,
        wasWritten,
        wasSkipped,
        hasFailed
    };

    // An output that is there already, with --skip-existing: a complete file,
    // as every output is renamed into place only once whole.
    bool isFinished (const FileJob& job) const
    {
        struct stat info {};
        // Something else under that name, such as a folder, does not count as finished and goes on
        // to checkOutputPath.
        return options.skipExisting && statPath (job.outFile, info, false) && S_ISREG (info.st_mode);
    }

    // Takes one job from the checks to its committed output, filling `entry` for the manifest. The
    // job is a copy because the plan is const and shared, while overlapFileAccess is set for this
    // run. Returns notRendered only when the render was interrupted.
    Outcome renderOne (FileJob job, AudioFileFormats& formats, ManifestEntry& entry)
    {
        job.overlapFileAccess = overlapFileAccess;
        entry.input = job.inName;
        entry.output = job.outName;
        RenderedFile rendered;
        juce::int64 reported = 0;
        juce::StringArray warnings;

        FileRenderHooks hooks;
        hooks.cancel = console.cancel;
        hooks.warn = [this, &warnings] (const juce::String& text) {
            warnings.add (text);
            say (false, "tarnix-render: warning: " + text + "\n");
        };
        // `done` is the total so far, so only the growth since the last call is added to the sum
        // shared by the workers. At 48000 Hz, going from 48000 to 96000 frames adds 1000000
        // microseconds. The rate is read at the time of the call, so it must be set in `rendered`
        // before progress is first reported.
        hooks.progress = [this, &rendered, &reported] (juce::int64 done, juce::int64) {
            audioMicroseconds += (juce::int64) ((double) (done - reported) * 1.0e6 / rendered.sampleRate);
            reported = done;
        };

        auto skipped = [&] {
            ++skippedCount;
            entry.status = "skipped";
            entry.message = "already exists";
            return wasSkipped;
        };

        // Tested before anything is made or opened, so a skipped file costs one look at the disk
        // and leaves no empty folder behind.
        if (isFinished (job))
            return skipped();

        std::optional<Failure> failure;

        // renderBatch has made the output folder itself already; only files from sub-folders need
        // more.
        if (const auto folder = job.outFile.getParentDirectory(); folder != plan.outputDir)
            failure = makeOutputFolder (folder, job.outName);

        // Refuses a bad output path before time is spent on the render. The commit is given
        // --force again, as a file may appear under that name while this one renders.
        if (! failure)
            failure = checkOutputPath (job.outName, job.outFile, options.force, {});

        if (! failure)
        {
            // A new processor for each file, so no state left by one file, such as a tail, can
            // sound in the next.
            EngineProcessor processor (settings, parameters.heardOfChanges());
            failure = renderToTemporaryFile (job, processor, formats, rendered, hooks);
        }

        // Until this step nothing stands under the output's final name.
        if (! failure)
            if (auto committed = rendered.output->commit (options.force); committed.failed())
            {
                // Another run finished the same file meanwhile.
                if (isFinished (job))
                    return skipped();

                failure = Failure { "cannot write " + quoted (job.outName) + ": " + committed.getErrorMessage() };
            }

        if (failure)
        {
            // Files cut off by a signal are named once, at the end.
            if (failure->exitCode == exitInterrupted)
                return notRendered;

            // Other files carry on after a failure; the count makes the exit code a failure at the
            // end.
            ++failed;
            entry.status = "failed";
            entry.message = failure->message;
            say (false, "tarnix-render: error: " + failure->message + "\n");
            return hasFailed;
        }

        ++written;
        entry.status = "written";
        // The warnings were printed as they came; joined here, they also reach the manifest.
        entry.message = warnings.joinIntoString ("; ");
        entry.frames = rendered.stats.samplesWritten;
        entry.sampleRate = rendered.sampleRate;
        entry.peak = rendered.stats.peak;

        if (! options.quiet)
        {
            auto line = job.inName + " -> " + job.outName + ": " + formatDuration ((double) rendered.stats.samplesWritten / rendered.sampleRate) + ", "
                        + juce::String ((int) rendered.sampleRate) + " Hz " + channelDescription (rendered.numChannels) + ", "
                        + describeEncoding (rendered.outType, rendered.bits) + ", peak " + formatPeak (rendered.stats.peak);

            // A peak of 1.2 gets the note in a 24-bit file but not in a 32-bit one, unless that is
            // ogg. A peak of exactly 1.0 is full scale and not clipped.
            if (rendered.stats.peak > 1.0f && ! (rendered.bits == 32 && rendered.outType != FileType::ogg))
                line << " (clipped: above 0 dBFS)";

            say (true, line + "\n");
        }

        return wasWritten;
    }

    // The sub-folder of DIR a folder's file goes to, made when missing.
    std::optional<Failure> makeOutputFolder (const juce::File& folder, const juce::String& outName)
    {
        // Two workers may need the same sub-folder at once, and both add to madeFolders; the lock
        // covers the making and the list together.
        const std::lock_guard<std::mutex> lock (foldersLock);

        if (auto made = makeFolders (folder, &madeFolders); made.failed())
        {
            const auto broken = describeBrokenPath (childOf (folder, "x"));
            return Failure { "cannot write " + quoted (outName) + ": " + (broken.isNotEmpty() ? broken : made.getErrorMessage()) };
        }

        return std::nullopt;
    }

    // Workers call this at the same time and it takes no lock, so append must allow that. The
    // exchange lets only the first failure print its message. Rendering and later appends go on,
    // but finish() then returns a failure.
    void record (const ManifestEntry& entry)
    {
        if (manifest == nullptr)
            return;

        if (auto appended = manifest->append (entry); appended.failed() && ! manifestFailed.exchange (true))
            say (false, "tarnix-render: error: cannot add to the manifest " + quoted (options.manifestPath) + ": " + appended.getErrorMessage() + "\n");
    }

    // One line on stdout or stderr, never torn by another job's line or
    // written over the progress line.
    void say (bool toOut, const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (consoleLock);
        clearProgressLocked();
        (toOut ? console.out : console.err) (text);
    }

    // The speed is the audio rendered by all workers together over the time passed: 120 seconds of
    // audio in 4 seconds shows as 30x, while below 10 one decimal is kept, as in 7.5x. Skipped
    // files raise the file count but add no audio.
    void printProgress()
    {
        const std::lock_guard<std::mutex> lock (consoleLock);
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
        const auto speed = elapsed > 0.0 ? (double) audioMicroseconds.load() / 1.0e6 / elapsed : 0.0;
        auto text = "rendering: " + juce::String (written.load() + failed.load() + skippedCount.load()) + "/" + juce::String ((int) plan.jobs.size()) + " files";

        if (failed.load() > 0)
            text << " (" << failed.load() << " failed)";

        text << ", " << (speed < 10.0 ? juce::String (speed, 1) : juce::String (juce::roundToInt (speed))) << "x real time ";
        // The carriage return draws over the previous line without wiping it. The space that ends
        // the text covers the character left over when the line gets one shorter, as from 9.9x to
        // 10x.
        console.err ("\r" + text);
        progressShown = true;
    }

    void clearProgress()
    {
        const std::lock_guard<std::mutex> lock (consoleLock);
        clearProgressLocked();
    }

    // For callers that hold consoleLock already, like say(): the mutex is not recursive, so
    // clearProgress() would lock it twice. The line is not redrawn here; the next round of the
    // loop in run() does that.
    void clearProgressLocked()
    {
        if (progressShown)
            console.err ("\r" + juce::String::repeatedString (" ", 72) + "\r");

        progressShown = false;
    }

    // Runs after the workers are joined, so it reads the outcomes without a lock. A cancelled
    // batch gives the exit code of its stop, even if some files failed as well.
    int finish()
    {
        const auto total = (int) plan.jobs.size();

        if (cancelled())
        {
            for (size_t i = 0; i < plan.jobs.size(); ++i)
                if (outcomes[i] == notRendered)
                    record ({ plan.jobs[i].inName, plan.jobs[i].outName, "stopped", describeStop (console) });

            console.err ("tarnix-render: error: " + describeStop (console) + ": " + describeUndone() + "\n");
            return stopExitCode (console);
        }

        if (! options.quiet)
        {
            const auto changes = changedSettings (normalisedValues (parameters));
            juce::String summary;
            summary << written.load() << " of " << total << (total == 1 ? " file" : " files") << " written into " << options.outputDir;

            if (skippedCount.load() > 0)
                summary << ", " << skippedCount.load() << " skipped (already there)";

            if (failed.load() > 0)
                summary << ", " << failed.load() << " failed";

            // For a part, `total` counts only its own jobs, so the size of the whole batch is
            // given beside it.
            if (options.isSharded())
                summary << "\n  part " << options.shardIndex << "/" << options.shardCount << ": " << total << " of the batch's " << plan.batchSize
                        << (plan.batchSize == 1 ? " file" : " files");

            summary << "\n  settings: " << (changes.isEmpty() ? juce::String ("defaults") : changes.joinIntoString (", ")) << "\n";
            console.out (summary);
        }

        // Skipped files are no failure, but a manifest that could not be added to is one, even
        // with every file written.
        return failed.load() > 0 || manifestFailed.load() ? exitFailure : exitSuccess;
    }

    // The order of these members matters, as they are initialised from top to bottom: settings is
    // read from parameters, and showProgress from options and console.
    const Options& options;
    const BatchPlan& plan;
    const state::ParameterState& parameters;
    const Settings settings = parameters.settings();
    Console& console;
    Manifest* const manifest;
    const bool showProgress;
    const double startTime = juce::Time::getMillisecondCounterHiRes();

    bool overlapFileAccess = true;
    std::atomic<size_t> nextJob { 0 };
    std::atomic<int> written { 0 }, failed { 0 }, skippedCount { 0 };
    std::atomic<bool> manifestFailed { false };
    std::atomic<juce::int64> audioMicroseconds { 0 };

    std::mutex stateLock;
    std::condition_variable workersChanged;
    size_t finishedWorkers = 0;

    std::mutex consoleLock;
    bool progressShown = false;

    std::mutex outcomeLock;
    std::vector<Outcome> outcomes;

    std::mutex foldersLock;
};
} // namespace

juce::uint64 fnv1a64 (const std::string& bytes)
{
    juce::uint64 hash = 0xcbf29ce484222325ull;

    for (const auto byte : bytes)
    {
        // The cast keeps bytes above 127 from being sign-extended where char is signed; without it
        // a non-ASCII name could fall to different parts on different machines.
        hash ^= (juce::uint8) byte;
        hash *= 0x100000001b3ull;
    }

    return hash;
}

// Each step can be undone, so two different hashes never become equal here.
juce::uint64 mix64 (juce::uint64 hash)
{
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    hash ^= hash >> 33;
    return hash;
}

int shardOf (const std::string& relativePath, int count)
{
    // FNV-1a stirs its bits unevenly (the last bytes of a name barely reach
    // the top ones): mixed first, names that differ in one digit spread as
    // evenly as random ones would.
    const auto hash = mix64 (fnv1a64 (relativePath));
    const auto n = (juce::uint64) juce::jlimit (1, maxShards, count);
    // Scales the hash to 0..n-1 as hash * n / 2^64, done in 32-bit halves so that the product does
    // not overflow 64 bits. With n = 4, a hash whose upper half is 0xC0000000 gives 0x300000000 >>
    // 32 = 3. All parts must use the same count and the same relative paths, or files would be
    // rendered twice or not at all.
    return (int) (((hash >> 32) * n + (((hash & 0xffffffffu) * n) >> 32)) >> 32);
}

std::optional<Failure> planBatch (const Options& options, BatchPlan& plan)
{
    plan = {};
    plan.outputDir = resolvePath (options.outputDir);

    if (struct stat info {}; statPath (plan.outputDir, info) && ! S_ISDIR (info.st_mode))
        return Failure { "cannot write into " + quoted (options.outputDir) + ": "
                         + (S_ISREG (info.st_mode) ? juce::String ("it is a file, not a folder") : describeFileKind (info.st_mode)) };

    // A folder that is not there yet is no error, as renderBatch makes it. The test goes by the
    // ending of the message, so the wording in describeBrokenPath must keep it.
    if (const auto broken = describeBrokenPath (plan.outputDir); broken.isNotEmpty() && ! broken.endsWith ("does not exist"))
        return Failure { "cannot write into " + quoted (options.outputDir) + ": " + broken };

    // The files named, and those found in the folders named.
    std::vector<BatchInput> inputs;
    const auto outputIdentity = fileIdentity (plan.outputDir);

    for (const auto& path : options.inputPaths)
    {
        const auto file = resolvePath (path);

        if (! isFolder (file))
        {
            // Only the bare name is kept, so x/a.wav and y/a.wav given as files both aim at
            // DIR/a.wav and are refused below. Whether the file exists or can be read is not
            // checked here.
            inputs.push_back ({ file, path, file.getFileName() });
            continue;
        }

        // Each folder is judged alone: an empty one is refused even when others hold audio.
        const auto before = inputs.size();

        if (auto found = findAudioFiles (file, path, {}, outputIdentity, inputs); found.failed())
            return Failure { found.getErrorMessage() };

        if (inputs.size() == before)
            return Failure { "the folder " + quoted (path) + " holds no audio file (" + readableExtensions() + ")" };
    }

    // Inputs by full path and by identity on disk (links, other spellings).
    std::map<juce::String, size_t> inputsByPath, inputsOnDisk;
    std::map<juce::String, size_t> inputForOutput;

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        // emplace keeps the first index when an input comes up twice; the repeat is caught below
        // by its output.
        inputsByPath.emplace (inputs[i].file.getFullPathName(), i);

        if (const auto identity = fileIdentity (inputs[i].file); identity.isNotEmpty())
            inputsOnDisk.emplace (identity, i);
    }

    // The path is tried first; identity then finds an input reached by another name. An output
    // that does not exist yet has no identity and can match by path only.
    auto findInput = [&] (const juce::File& file) -> std::optional<size_t> {
        if (const auto byPath = inputsByPath.find (file.getFullPathName()); byPath != inputsByPath.end())
            return byPath->second;

        if (const auto identity = fileIdentity (file); identity.isNotEmpty())
            if (const auto onDisk = inputsOnDisk.find (identity); onDisk != inputsOnDisk.end())
                return onDisk->second;

        return std::nullopt;
    };

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        const auto& inFile = inputs[i].file;
        const auto& inName = inputs[i].shownName;
        const auto& relative = inputs[i].relativePath;
        // Without --format an output keeps its input's type where it can be
        // written (an MP3 gives an MP3), and is WAV otherwise (CAF, MP2...).
        const auto format = options.outputFormat.isNotEmpty() || fileTypeOf (inFile) != FileType::unsupported ? options.outputFormat
                                                                                                              : juce::String ("wav");
        // The sub-folder is kept and only the file name changes: live/a.mp3 loses its last 5
        // characters, leaving live/, and becomes live/a.wav. With no format the relative path is
        // used untouched, so the extension keeps its spelling.
        const auto outName = format.isEmpty() ? relative
                                              : relative.dropLastCharacters (inFile.getFileName().length())
                                                    + inFile.getFileNameWithoutExtension() + extensionFor (format);
        FileJob job { inFile, inName, childOf (plan.outputDir, outName), shownPathIn (options.outputDir, outName), options.bits, options.blockSize };

        // Two inputs can meet in one output, as a.wav and a.flac do with --format ogg. Rendered in
        // parallel they would compete for the name, so the batch is refused.
        if (const auto [earlier, isNew] = inputForOutput.emplace (job.outFile.getFullPathName(), i); ! isNew)
        {
            if (samePath (inputs[earlier->second].file, inFile))
                return Failure { quoted (inName) + " is given twice", exitUsage };

            return Failure { quoted (inputs[earlier->second].shownName) + " and " + quoted (inName) + " would both be written to "
                                 + quoted (job.outName) + ": rename one, or render them into different folders",
                             exitUsage };
        }

        // Looks through the whole batch, not just this file: one job's output could be an input
        // that another job has yet to read. --force does not lift this.
        if (const auto overwritten = findInput (job.outFile))
            return Failure { quoted (job.outName)
                                 + (*overwritten == i ? juce::String (" is the input file itself") : " is the input " + quoted (inputs[*overwritten].shownName))
                                 + ": choose another folder or --format (IN is never overwritten)",
                             exitUsage };

        // A --bits that an output format cannot take is a mistake for every
        // file of that format: refuse it before any work.
        if (const auto type = fileTypeOf (job.outFile); type != FileType::unsupported && options.bits != 0)
        {
            int bits = 0;

            // Only success or failure matters here; the depth chosen is dropped.
            if (auto chosen = chooseBitDepth (type, options.bits, 24, false, bits); chosen.failed())
                return Failure { chosen.getErrorMessage(), exitUsage };
        }

        // Every part checks the whole batch, so all refuse it alike.
        if (! options.isSharded() || shardOf (toSystemBytes (relative), options.shardCount) == options.shardIndex)
            plan.jobs.push_back (job);
    }

    // Counts the inputs of all parts, while plan.jobs holds only those of this one.
    plan.batchSize = (int) inputs.size();
    return std::nullopt;
}

// Expects a plan that planBatch filled without failure from the same options. Returns the exit
// code for the process.
int renderBatch (const Options& options, const BatchPlan& plan, const state::ParameterState& parameters, Console& console, Manifest* manifest)
{
    // The folders this batch makes, outermost first.
    juce::Array<juce::File> made;

    if (auto created = makeFolders (plan.outputDir, &made); created.failed())
    {
        const auto broken = describeBrokenPath (plan.outputDir);
        console.err ("tarnix-render: error: cannot create the folder " + quoted (options.outputDir) + ": "
                     + (broken.isNotEmpty() ? broken : created.getErrorMessage()) + "\n");
        return exitFailure;
    }

    BatchRunner runner (options, plan, parameters, console, manifest);
    const auto status = runner.run();
    // Added behind the output folder, so the backward walk below meets out/live before out, and
    // out can be empty by the time its turn comes.
    made.addArray (runner.madeFolders);

    // Folders made for files of which none was written would only be litter.
    // Not with --shard: another part may be about to write into them.
    if (! options.isSharded())
        for (int i = made.size(); --i >= 0;)
            removeEmptyFolder (made[i]); // only an empty one goes

    return status;
}
} // namespace tarnix::render

#include "BatchRender.h"

#include "AtomicFile.h"
#include "InputFile.h"
#include "ParameterSettings.h"
#include "RenderText.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace tarnix::render
{
namespace
{
juce::String extensionFor (const juce::String& format)
{
    return "." + format; // wav, aiff, flac, ogg: each its own usual extension
}

// DIR as the user wrote it, joined to a file name, for messages.
juce::String shownPathIn (const juce::String& dir, const juce::String& fileName)
{
    return (dir.endsWithChar ('/') ? dir : dir + "/") + fileName;
}

class BatchRunner
{
public:
    BatchRunner (const Options& optionsToUse, const BatchPlan& planToUse, const ProcessorFactory& factory, Console& consoleToUse)
        : options (optionsToUse), plan (planToUse), makeProcessor (factory), console (consoleToUse),
          showProgress (console.errIsTerminal && ! options.quiet), outcomes (plan.jobs.size())
    {
    }

    int numWritten() const { return written.load(); }

    int run()
    {
        const auto total = plan.jobs.size();
        const auto numJobs = (size_t) juce::jlimit (1, (int) juce::jmax<size_t> (1, total), options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus());
        std::vector<std::thread> workers;

        {
            const std::lock_guard<std::mutex> lock (outcomeLock);
            updateStopAtOnceLine();
        }

        // Jobs that leave a core idle read and write beside their render.
        overlapFileAccess = (int) numJobs < juce::SystemStats::getNumCpus();

        for (size_t i = 0; i < numJobs; ++i)
            workers.emplace_back ([this] { work(); });

        {
            std::unique_lock<std::mutex> lock (stateLock);

            while (finishedWorkers < numJobs)
            {
                if (showProgress)
                    printProgress();

                workersChanged.wait_for (lock, std::chrono::milliseconds (100));
            }
        }

        for (auto& worker : workers)
            worker.join();

        setStopAtOnceLine ({});
        clearProgress();
        return finish();
    }

    // What a stop would leave undone, for the line a second signal prints.
    juce::String describeUndone() const
    {
        juce::StringArray notWritten;
        int numWritten = 0, numFailed = 0;

        for (size_t i = 0; i < plan.jobs.size(); ++i)
        {
            numWritten += outcomes[i] == wasWritten ? 1 : 0;
            numFailed += outcomes[i] == hasFailed ? 1 : 0;

            if (outcomes[i] == notRendered)
                notWritten.add (quoted (plan.jobs[i].inName));
        }

        auto line = juce::String (numWritten) + " of " + juce::String ((int) plan.jobs.size()) + " files were written";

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
    bool cancelled() const { return console.cancel != nullptr && console.cancel->load(); }

    void work()
    {
        AudioFileFormats formats;

        for (;;)
        {
            const auto index = nextJob.fetch_add (1);

            if (index >= plan.jobs.size() || cancelled())
                break;

            const auto outcome = renderOne (plan.jobs[index], formats);

            const std::lock_guard<std::mutex> lock (outcomeLock);
            outcomes[index] = outcome;
            updateStopAtOnceLine();
        }

        const std::lock_guard<std::mutex> lock (stateLock);
        ++finishedWorkers;
        workersChanged.notify_all();
    }

    enum Outcome : char
    {
        notRendered,
        wasWritten,
        hasFailed
    };

    Outcome renderOne (FileJob job, AudioFileFormats& formats)
    {
        job.overlapFileAccess = overlapFileAccess;
        RenderedFile rendered;
        juce::int64 reported = 0;

        FileRenderHooks hooks;
        hooks.cancel = console.cancel;
        hooks.warn = [this] (const juce::String& text) { say (false, "tarnix-render: warning: " + text + "\n"); };
        hooks.progress = [this, &rendered, &reported] (juce::int64 done, juce::int64) {
            audioMicroseconds += (juce::int64) ((double) (done - reported) * 1.0e6 / rendered.sampleRate);
            reported = done;
        };

        auto failure = checkOutputPath (job.outName, job.outFile, options.force, {});

        if (! failure)
        {
            const auto processor = makeProcessor();
            failure = renderToTemporaryFile (job, *processor, formats, rendered, hooks);
        }

        if (! failure)
            if (auto committed = rendered.output->commit (options.force); committed.failed())
                failure = Failure { "cannot write " + quoted (job.outName) + ": " + committed.getErrorMessage() };

        if (failure)
        {
            // Files cut off by a signal are named once, at the end.
            if (failure->exitCode == exitInterrupted)
                return notRendered;

            ++failed;
            say (false, "tarnix-render: error: " + failure->message + "\n");
            return hasFailed;
        }

        ++written;

        if (! options.quiet)
        {
            auto line = job.inName + " -> " + job.outName + ": " + formatDuration ((double) rendered.stats.samplesWritten / rendered.sampleRate) + ", "
                        + juce::String ((int) rendered.sampleRate) + " Hz " + channelDescription (rendered.numChannels) + ", "
                        + describeEncoding (rendered.outType, rendered.bits) + ", peak " + formatPeak (rendered.stats.peak);

            if (rendered.stats.peak > 1.0f && ! (rendered.bits == 32 && rendered.outType != FileType::ogg))
                line << " (clipped: above 0 dBFS)";

            say (true, line + "\n");
        }

        return wasWritten;
    }

    // One line on stdout or stderr, never torn by another job's line or
    // written over the progress line.
    void say (bool toOut, const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (consoleLock);
        clearProgressLocked();
        (toOut ? console.out : console.err) (text);
    }

    void printProgress()
    {
        const std::lock_guard<std::mutex> lock (consoleLock);
        const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
        const auto speed = elapsed > 0.0 ? (double) audioMicroseconds.load() / 1.0e6 / elapsed : 0.0;
        auto text = "rendering: " + juce::String (written.load() + failed.load()) + "/" + juce::String ((int) plan.jobs.size()) + " files";

        if (failed.load() > 0)
            text << " (" << failed.load() << " failed)";

        text << ", " << (speed < 10.0 ? juce::String (speed, 1) : juce::String (juce::roundToInt (speed))) << "x real time ";
        console.err ("\r" + text);
        progressShown = true;
    }

    void clearProgress()
    {
        const std::lock_guard<std::mutex> lock (consoleLock);
        clearProgressLocked();
    }

    void clearProgressLocked()
    {
        if (progressShown)
            console.err ("\r" + juce::String::repeatedString (" ", 72) + "\r");

        progressShown = false;
    }

    int finish()
    {
        const auto total = (int) plan.jobs.size();

        if (cancelled())
        {
            console.err ("tarnix-render: error: " + describeStop (console) + ": " + describeUndone() + "\n");
            return stopExitCode (console);
        }

        if (! options.quiet)
        {
            const auto changes = changedSettings (*makeProcessor());
            juce::String summary;
            summary << written.load() << " of " << total << (total == 1 ? " file" : " files") << " written into " << options.outputDir;

            if (failed.load() > 0)
                summary << ", " << failed.load() << " failed";

            summary << "\n  settings: " << (changes.isEmpty() ? juce::String ("defaults") : changes.joinIntoString (", ")) << "\n";
            console.out (summary);
        }

        return failed.load() > 0 ? exitFailure : exitSuccess;
    }

    const Options& options;
    const BatchPlan& plan;
    const ProcessorFactory& makeProcessor;
    Console& console;
    const bool showProgress;
    const double startTime = juce::Time::getMillisecondCounterHiRes();

    bool overlapFileAccess = true;
    std::atomic<size_t> nextJob { 0 };
    std::atomic<int> written { 0 }, failed { 0 };
    std::atomic<juce::int64> audioMicroseconds { 0 };

    std::mutex stateLock;
    std::condition_variable workersChanged;
    size_t finishedWorkers = 0;

    std::mutex consoleLock;
    bool progressShown = false;

    std::mutex outcomeLock;
    std::vector<Outcome> outcomes;
};
} // namespace

std::optional<Failure> planBatch (const Options& options, BatchPlan& plan)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    plan = {};
    plan.outputDir = cwd.getChildFile (options.outputDir);

    if (plan.outputDir.existsAsFile())
        return Failure { "cannot write into " + quoted (options.outputDir) + ": it is a file, not a folder" };

    if (const auto broken = describeBrokenPath (plan.outputDir); broken.isNotEmpty() && ! broken.endsWith ("does not exist"))
        return Failure { "cannot write into " + quoted (options.outputDir) + ": " + broken };

    // Inputs by full path and by identity on disk (links, other spellings).
    std::vector<juce::File> inputs;
    std::map<juce::String, size_t> inputsByPath, inputsOnDisk;
    std::map<juce::String, size_t> inputForOutput;

    for (const auto& path : options.inputPaths)
    {
        const auto index = inputs.size();
        inputs.push_back (cwd.getChildFile (path));
        inputsByPath.emplace (inputs.back().getFullPathName(), index);

        if (const auto identity = fileIdentity (inputs.back()); identity.isNotEmpty())
            inputsOnDisk.emplace (identity, index);
    }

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
        const auto& inFile = inputs[i];
        const auto& inName = options.inputPaths[(int) i];
        const auto fileName = options.outputFormat.isEmpty() ? inFile.getFileName()
                                                             : inFile.getFileNameWithoutExtension() + extensionFor (options.outputFormat);
        FileJob job { inFile, inName, plan.outputDir.getChildFile (fileName), shownPathIn (options.outputDir, fileName), options.bits, options.blockSize };

        if (const auto [earlier, isNew] = inputForOutput.emplace (job.outFile.getFullPathName(), i); ! isNew)
        {
            if (samePath (inputs[earlier->second], inFile))
                return Failure { quoted (inName) + " is given twice", exitUsage };

            return Failure { quoted (options.inputPaths[(int) earlier->second]) + " and " + quoted (inName) + " would both be written to "
                                 + quoted (job.outName) + ": rename one, or render them into different folders",
                             exitUsage };
        }

        if (const auto overwritten = findInput (job.outFile))
            return Failure { quoted (job.outName)
                                 + (*overwritten == i ? juce::String (" is the input file itself") : " is the input " + quoted (options.inputPaths[(int) *overwritten]))
                                 + ": choose another folder or --format (IN is never overwritten)",
                             exitUsage };

        // A --bits that an output format cannot take is a mistake for every
        // file of that format: refuse it before any work.
        if (const auto type = fileTypeOf (job.outFile); type != FileType::unsupported && options.bits != 0)
        {
            int bits = 0;

            if (auto chosen = chooseBitDepth (type, options.bits, 24, false, bits); chosen.failed())
                return Failure { chosen.getErrorMessage(), exitUsage };
        }

        plan.jobs.push_back (job);
    }

    return std::nullopt;
}

int renderBatch (const Options& options, const BatchPlan& plan, const ProcessorFactory& makeProcessor, Console& console)
{
    // The folders this batch makes, deepest first.
    juce::Array<juce::File> made;

    for (auto folder = plan.outputDir; ! folder.exists() && folder != folder.getParentDirectory(); folder = folder.getParentDirectory())
        made.add (folder);

    if (! made.isEmpty())
        if (auto created = plan.outputDir.createDirectory(); created.failed())
        {
            const auto broken = describeBrokenPath (plan.outputDir);
            console.err ("tarnix-render: error: cannot create the folder " + quoted (options.outputDir) + ": "
                         + (broken.isNotEmpty() ? broken : created.getErrorMessage()) + "\n");
            return exitFailure;
        }

    BatchRunner runner (options, plan, makeProcessor, console);
    const auto status = runner.run();

    // Folders made for files of which none was written would only be litter.
    if (runner.numWritten() == 0)
        for (const auto& folder : made)
            if (! folder.deleteFile()) // only an empty one goes
                break;

    return status;
}
} // namespace tarnix::render

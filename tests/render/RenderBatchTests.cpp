// tarnix-render IN... -o DIR: many files, some of them bad, several at a time.

#include "InputTestFiles.h"
#include "RenderTestSupport.h"

#include <algorithm>
#include <functional>

using namespace tarnix::test;

namespace
{
juce::StringArray lines (const juce::String& text)
{
    return juce::StringArray::fromLines (text.trimEnd());
}
} // namespace

TEST (RenderBatch, WritesTheGoodFilesReportsEachBadOneAndFails)
{
    using namespace KestroParameters;
    TempDir dir;
    dir.file ("sub").createDirectory();
    writeAudio (dir.file ("a.wav"), makeTestSignal (2, 3001, 44100.0, 0.5f), 44100.0, 32);
    writeAudio (dir.file ("sub/b.flac"), makeTestSignal (1, 2500, 48000.0, 0.5f), 48000.0, 24);
    writeAudio (dir.file ("c.wav"), makeTestSignal (2, 1200, 44100.0, 0.5f), 44100.0, 16);
    writeAudio (dir.file ("d.wav"), makeTestSignal (2, 700, 44100.0, 0.5f), 44100.0, 16);
    dir.file ("junk.wav").replaceWithText ("RIFF, but not really");

    // An output that is already there is one more failing file, left as it was.
    dir.file ("out").createDirectory();
    dir.file ("out/d.aiff").replaceWithText ("keep me");

    const auto run = runTool ({ dir.path ("a.wav"), dir.path ("junk.wav"), dir.path ("sub/b.flac"), dir.path ("missing.wav"), dir.path ("c.wav"),
                                dir.path ("d.wav"), "-o", dir.path ("out"), "--format", "aiff", "--bits", "32", "--jobs", "2", "--set", "Age=12" });
    EXPECT_EQ (run.exitCode, 1);

    const auto errors = lines (run.output);
    ASSERT_EQ (errors.size(), 3) << run.output;

    for (const auto* bad : { "junk.wav\": not readable as WAV", "missing.wav\": no such file", "d.aiff\" already exists" })
        EXPECT_TRUE (run.output.contains (bad)) << bad << " missing from: " << run.output;

    for (const auto& line : errors)
        EXPECT_TRUE (line.startsWith ("tarnix-render: error: ")) << line;

    for (const auto* name : { "a", "sub/b", "c" })
    {
        SCOPED_TRACE (name);
        const auto input = readAudio (dir.file (juce::String (name) + (juce::String (name) == "sub/b" ? ".flac" : ".wav")));
        const auto output = readAudio (dir.file ("out/" + juce::File::createFileWithoutCheckingPath (name).getFileName() + ".aiff"));
        ASSERT_GT (output.samples.getNumSamples(), 0);
        EXPECT_TRUE (output.isFloat);
        EXPECT_EQ (output.sampleRate, input.sampleRate);
        EXPECT_TRUE (bitIdentical (output.samples, processDirectly (input.samples, input.sampleRate, 512, { { driveID, 12.0f } })));
    }

    EXPECT_EQ (dir.file ("out/d.aiff").loadFileAsString(), "keep me");
    EXPECT_EQ (dir.file ("out").getNumberOfChildFiles (juce::File::findFiles), 4) << "a temporary file was left behind";

    // The summary counts both, on stdout.
    const auto summary = runTool ({ dir.path ("a.wav"), dir.path ("junk.wav"), "-o", dir.path ("out2") }, Capture::stdOut);
    EXPECT_EQ (summary.exitCode, 1);
    EXPECT_TRUE (summary.output.contains ("1 of 2 files written into " + dir.path ("out2") + ", 1 failed")) << summary.output;
    EXPECT_TRUE (dir.file ("out2/a.wav").existsAsFile()) << "DIR is created when missing";
}

// A user rendering a folder of MP3s expects MP3s back: each output keeps its
// input's type where it is written, and is WAV where it is not.
TEST (RenderBatch, AFolderTakesEveryTypeReadAndKeepsEachTypeThatIsWritten)
{
    TempDir dir;
    dir.file ("in").createDirectory();
    const auto signal = makeTestSignal (2, 2000, 48000.0, 0.5f);
    writeAudio (dir.file ("in/a.wav"), signal, 48000.0, 32);
    ASSERT_TRUE (writeWithSndfile (dir.file ("in/b.caf"), signal, 48000, SF_FORMAT_CAF | SF_FORMAT_FLOAT));
    ASSERT_TRUE (writeWithSndfile (dir.file ("in/c.mp3"), signal, 48000, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III));
    ASSERT_TRUE (writeWithSndfile (dir.file ("in/d.opus"), signal, 48000, SF_FORMAT_OGG | SF_FORMAT_OPUS));

    const std::pair<const char*, juce::StringArray> runs[] = {
        { "own types", { "a.wav", "b.wav", "c.mp3", "d.opus" } },
        { "mp3", { "a.mp3", "b.mp3", "c.mp3", "d.mp3" } },
    };

    for (const auto& [format, outputs] : runs)
    {
        SCOPED_TRACE (format);
        const auto out = dir.file (format);
        juce::StringArray args { dir.path ("in"), "-o", out.getFullPathName() };

        if (juce::String (format) != "own types")
            args.addArray ({ "--format", format });

        const auto run = runTool (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFiles, "*"), outputs.size());

        for (const auto& name : outputs)
            EXPECT_EQ (readAudio (out.getChildFile (name)).samples.getNumSamples(), signal.getNumSamples()) << name;
    }

    // The CAF, which is read but not written, plays as the WAV does.
    const auto fromWav = readAudio (dir.file ("own types/a.wav"));
    const auto fromCaf = readAudio (dir.file ("own types/b.wav"));
    ASSERT_GT (fromCaf.samples.getNumSamples(), 0);
    EXPECT_TRUE (bitIdentical (fromCaf.samples, fromWav.samples));
}

namespace
{
struct RefusedBatch
{
    const char* name;
    std::function<juce::StringArray (const TempDir&)> args;
    const char* message;
    int exitCode;
};
} // namespace

TEST (RenderBatch, RefusesOutputsThatCollideBeforeAnyWork)
{
    TempDir dir;
    dir.file ("x").createDirectory();
    dir.file ("y").createDirectory();

    for (const auto* name : { "a.wav", "x/a.wav", "y/a.wav", "a.flac" })
        writeAudio (dir.file (name), makeTestSignal (2, 441, 44100.0), 44100.0, 16);

    dir.file ("file").replaceWithText ("not a folder");

    const RefusedBatch cases[] = {
        { "one name from two folders", [] (const TempDir& d) { return juce::StringArray { d.path ("x/a.wav"), d.path ("y/a.wav"), "-o", d.path ("out") }; },
          "would both be written to", 2 },
        { "one input twice", [] (const TempDir& d) { return juce::StringArray { d.path ("a.wav"), d.path ("x/../a.wav"), "-o", d.path ("out") }; },
          "is given twice", 2 },
        { "two types made one by --format", [] (const TempDir& d) { return juce::StringArray { d.path ("a.wav"), d.path ("a.flac"), "--format", "wav", "-o", d.path ("out") }; },
          "would both be written to", 2 },
        { "DIR is the inputs' own folder", [] (const TempDir& d) { return juce::StringArray { d.path ("x/a.wav"), "--force", "--out-dir", d.path ("x") }; },
          "is the input file itself", 2 },
        { "an output is another input", [] (const TempDir& d) { return juce::StringArray { d.path ("a.flac"), d.path ("a.wav"), "--format", "wav", "--force", "-o", d.dir.getFullPathName() }; },
          "is the input", 2 },
        { "a --bits the format cannot hold", [] (const TempDir& d) { return juce::StringArray { d.path ("a.wav"), "-o", d.path ("out"), "--format", "flac", "--bits", "32" }; },
          "FLAC takes 16 or 24 bits", 2 },
        { "a --bits for a type with no depth", [] (const TempDir& d) { return juce::StringArray { d.path ("a.wav"), "-o", d.path ("out"), "--format", "mp3", "--bits", "16" }; },
          "--bits does not apply to MP3 output", 2 },
        { "a bad --set", [] (const TempDir& d) { return juce::StringArray { d.path ("a.wav"), "-o", d.path ("out"), "--set", "Age=99" }; },
          "out of range for Age", 2 },
        { "DIR is a file", [] (const TempDir& d) { return juce::StringArray { d.path ("a.wav"), "-o", d.path ("file") }; },
          "is a file, not a folder", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = dir.snapshot();
        expectRefusal (runTool (c.args (dir)), c.exitCode, c.message);
        EXPECT_TRUE (dir.snapshot() == before) << "files changed";
        EXPECT_FALSE (dir.file ("out").exists()) << "DIR was created for a refused batch";
    }
}

TEST (RenderBatch, ShowsOneProgressLineOnATerminalOnly)
{
    TempDir dir;

    for (const auto* name : { "a.wav", "b.wav" })
        writeAudio (dir.file (name), makeTestSignal (2, 44100, 44100.0), 44100.0, 16);

    auto batch = [&] (const juce::String& out, bool terminal, bool quiet) {
        juce::StringArray args { dir.path ("a.wav"), dir.path ("b.wav"), "-o", dir.path (out), "--jobs", "1" };

        if (quiet)
            args.add ("--quiet");

        const auto run = runInProcess (args, terminal);
        EXPECT_EQ (run.exitCode, 0) << run.err;
        return run;
    };

    const auto onTerminal = batch ("t", true, false);
    // How far the jobs got before the first line depends on the machine's load.
    EXPECT_TRUE (onTerminal.err.startsWith ("\rrendering: ") && onTerminal.err.contains ("/2 files, ") && onTerminal.err.contains ("x real time "))
        << onTerminal.err;
    EXPECT_FALSE (onTerminal.err.contains ("\n")) << "one line, rewritten in place: " << onTerminal.err;
    EXPECT_TRUE (onTerminal.err.endsWith ("\r")) << "the line is cleared at the end";
    EXPECT_FALSE (onTerminal.out.contains ("\r")) << onTerminal.out;
    EXPECT_EQ (lines (onTerminal.out).size(), 4) << onTerminal.out; // two files, the count, the settings

    const auto piped = batch ("p", false, false);
    EXPECT_EQ (piped.err, "");
    EXPECT_EQ (lines (piped.out).size(), 4) << piped.out;

    const auto quiet = batch ("q", true, true);
    EXPECT_EQ (quiet.err, "");
    EXPECT_EQ (quiet.out, "");
}

TEST (RenderBatch, AFolderMadeForFilesThatAllFailedIsRemovedAgain)
{
    TempDir dir;
    dir.file ("junk.wav").replaceWithText ("RIFF, but not really");
    dir.file ("kept").createDirectory();

    // Made by the command, two levels deep: both go.
    auto run = runTool ({ dir.path ("junk.wav"), dir.path ("missing.wav"), "-o", dir.path ("new/deeper") });
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_FALSE (dir.file ("new").exists());

    // One that was there before stays.
    run = runTool ({ dir.path ("junk.wav"), "-o", dir.path ("kept") });
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_TRUE (dir.file ("kept").isDirectory());

    // A path through a file is named as such, and nothing is made.
    dir.file ("notes.txt").replaceWithText ("text");
    expectRefusal (runTool ({ dir.path ("junk.wav"), "-o", dir.path ("notes.txt/out") }), 1, "\"" + dir.path ("notes.txt") + "\" is a file, not a folder");
}

#if ! JUCE_WINDOWS
namespace
{
struct StopCase
{
    const char* name;
    juce::StringArray args; // after the inputs, which each case names itself
    bool batch;
    bool closedStdout;
    std::vector<int> signals;   // sent once the render is under way; several at once while stopped
    std::vector<int> exitCodes; // any of these
    juce::String message;       // the whole stderr line, with {out} and {dir} for the case's paths
};
} // namespace

// Every way of stopping the renderer leaves no temporary file, keeps complete
// outputs and an old OUT intact, and ends with one line and its own status.
TEST (RenderBatch, EverySignalAndAClosedStdoutStopCleanlyWithOneLine)
{
    TempDir dir;
    writeAudio (dir.file ("short.wav"), makeTestSignal (2, 2000, 44100.0), 44100.0, 16);

    // Long enough at one-sample blocks to be caught half-way.
    writeAudio (dir.file ("long1.wav"), makeTestSignal (2, 44100 * 60, 44100.0), 44100.0, 16);
    dir.file ("long1.wav").copyFileTo (dir.file ("long2.wav"));

    const auto notRendered = "; not rendered: \"" + dir.path ("long1.wav") + "\", \"" + dir.path ("long2.wav") + "\"";

    const StopCase cases[] = {
        { "Ctrl-C, two jobs", { "--jobs", "2" }, true, false, { SIGINT }, { 130 }, "interrupted: 1 of 3 files were written" + notRendered },
        { "SIGHUP, one job", { "--jobs", "1" }, true, false, { SIGHUP }, { 129 }, "hung up (SIGHUP): 1 of 3 files were written" + notRendered },
        { "stdout closed", { "--jobs", "1" }, true, true, {}, { 141 }, "stopped: the output pipe was closed: 1 of 3 files were written" + notRendered },
        { "SIGTERM, one file", { "--force" }, false, false, { SIGTERM }, { 143 }, "terminated (SIGTERM): \"{out}\" was not written" },
        // Both arrive at once: the second one ends the program at once.
        { "a second signal, two jobs", { "--jobs", "2" }, true, false, { SIGTERM, SIGHUP }, { 143, 129 }, "stopped at once by a second signal: 1 of 3 files were written" + notRendered },
        { "a second signal, one file", { "--force" }, false, false, { SIGINT, SIGHUP }, { 130, 129 }, "stopped at once by a second signal: no file was left half-written" },
    };

    int caseNumber = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = dir.file ("out" + juce::String (++caseNumber));
        out.createDirectory();
        const auto single = out.getChildFile ("out.wav");
        single.replaceWithText ("old");

        juce::StringArray args;

        if (c.batch)
            args.addArray ({ dir.path ("short.wav"), dir.path ("long1.wav"), dir.path ("long2.wav"), "-o", out.getFullPathName() });
        else
            args.addArray ({ dir.path ("long1.wav"), single.getFullPathName() });

        args.addArray (c.args);
        args.addArray ({ "--block", "1" });
        ToolProcess tool (args, c.closedStdout);

        // Once the short file is done and every job is under way on a long
        // one. The short file's own temporary file outlives its output by a
        // moment (it is linked into place, then removed): until it is gone,
        // the job that wrote it has not yet counted it.
        const auto jobs = c.batch && c.args.contains ("2") ? 2 : 1;
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;

        while (! ((! c.batch || out.getChildFile ("short.wav").existsAsFile()) && countHiddenFiles (out, c.batch ? ".long" : ".") == jobs)
               && juce::Time::getMillisecondCounter() < deadline && ! c.closedStdout)
            juce::Thread::sleep (2);

        if (! c.signals.empty())
        {
            ASSERT_EQ (countHiddenFiles (out), jobs) << "the render never got under way";

            if (c.signals.size() > 1)
                tool.signal (SIGSTOP);

            for (auto signalNumber : c.signals)
                tool.signal (signalNumber);

            tool.signal (SIGCONT);
        }

        const auto status = tool.wait (30000);
        EXPECT_NE (std::find (c.exitCodes.begin(), c.exitCodes.end(), status), c.exitCodes.end()) << "exit status " << status;
        EXPECT_EQ (countHiddenFiles (out), 0) << "a temporary file was left behind";
        EXPECT_EQ (single.loadFileAsString(), "old");

        if (c.batch)
        {
            EXPECT_EQ (out.getNumberOfChildFiles (juce::File::findFiles), 2);
            EXPECT_EQ (readAudio (out.getChildFile ("short.wav")).samples.getNumSamples(), 2000);
        }

        EXPECT_EQ (tool.err(), "tarnix-render: error: " + c.message.replace ("{out}", single.getFullPathName()) + "\n");
    }
}
#endif

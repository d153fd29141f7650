// A batch past one machine: --shard parts, --skip-existing to finish a
// stopped run, --manifest lines from many processes at once.

#include "RenderTestSupport.h"

#include "BatchRender.h"
#include "Manifest.h"
#include "PathBytes.h"

#include <cmath>
#include <sys/stat.h>

using namespace tarnix::test;
namespace render = tarnix::render;

namespace
{
// Every file below `folder` (hidden ones too), by path relative to it.
std::map<juce::String, juce::MemoryBlock> filesBelow (const juce::File& folder)
{
    // The map is ordered by path, so comparing two of these with == checks the set of names and
    // the bytes together. A temporary file that a run leaves behind also lands in the map and
    // makes it differ.
    std::map<juce::String, juce::MemoryBlock> files;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        files[entry.getFile().getRelativePathFrom (folder)] = fileBytes (entry.getFile());

    return files;
}

juce::StringArray manifestLines (const juce::File& file)
{
    // fromLines would turn the newline that ends the file into one more, empty entry, and the
    // tests take the array's size as the number of lines. A file that is empty or absent gives an
    // array of size 0.
    return juce::StringArray::fromLines (file.loadFileAsString().trimEnd());
}

// A batch folder: files at the top and in sub-folders, and what a walk
// must leave out (a hidden file, a text file).
void makeBatchFolder (const juce::File& in)
{
    int length = 1500;

    for (const auto* name : { "t01.wav", "t02.wav", "t03.wav", "t04.wav", "t05.flac", "sub/s1.flac", "sub/s2.wav", "sub/deeper/d1.aif" })
    {
        const auto file = in.getChildFile (name);
        // This also makes `in` itself, so a caller can pass a folder that does not exist yet.
        file.getParentDirectory().createDirectory();
        // The length goes up before it is used: t01.wav gets 1600 samples and d1.aif, the eighth,
        // 2300. No two inputs are equally long, so outputs or frame counts swapped between files
        // show up.
        writeAudio (file, makeTestSignal (2, length += 100, 44100.0, 0.5f), 44100.0, 24);
    }

    in.getChildFile (".hidden.wav").replaceWithText ("not audio, and hidden");
    in.getChildFile ("notes.txt").replaceWithText ("not audio");
}
} // namespace

// The expected values are literals. A change to the hash, the mixing or the scaling therefore
// fails here even if the names still spread evenly, which matters because parts on separate
// machines have to agree on who takes a file.
TEST (RenderShards, TheHashIsFnv1a64AndSpreadsNamesEvenly)
{
    // The published FNV-1a 64 values: the same on every machine and build.
    EXPECT_EQ (render::fnv1a64 (""), 0xcbf29ce484222325ull);
    EXPECT_EQ (render::fnv1a64 ("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ (render::fnv1a64 ("foobar"), 0x85944171f73967e8ull);

    // floor(mix64 (hash) * N / 2^64), as the documentation computes it.
    EXPECT_EQ (render::mix64 (render::fnv1a64 ("t02.wav")), 0xaa2ea240d1822918ull);
    // The same sum for the value above: 0xaa2e... is about 0.6648 of 2^64, which puts t02.wav in
    // part 2 of 4 (2.66 rounded down) and part 664 of 1000. In the last name \xe9 is a lone byte
    // and not valid UTF-8, so the hash has to work on the bytes as they stand.
    const std::pair<std::string, std::vector<int>> parts[] = {
        { "t04.wav", { 1, 2, 2, 5, 729 } }, { "sub/deeper/d1.aif", { 0, 0, 1, 2, 295 } }, { "caf\xe9.wav", { 0, 1, 1, 3, 468 } }
    };

    for (const auto& [name, expected] : parts)
        for (size_t i = 0; i < expected.size(); ++i)
        {
            // These part counts belong to the five expected columns in the same order, so a new
            // column needs an entry in both places.
            const int counts[] = { 2, 3, 4, 7, 1000 };
            EXPECT_EQ (render::shardOf (name, counts[i]), expected[i]) << name << " in " << counts[i] << " parts";
        }

    // Names alike but for a digit or two spread as random ones would: every
    // part within five standard deviations of its share.
    for (const auto count : { 1, 4, 10, 64 })
    {
        std::vector<int> sizes ((size_t) count);

        for (int i = 0; i < 6400; ++i)
            ++sizes[(size_t) render::shardOf ("take" + std::to_string (i) + ".wav", count)];

        const auto share = 6400.0 / count;

        // For 10 parts the share is 640 and the deviation sqrt(640 * 0.9) = 24, so sizes from 520
        // to 760 pass. For 1 part the deviation is 0 and the 0.5 is all the slack there is: part 0
        // must hold all 6400 names.
        for (const auto size : sizes)
            EXPECT_NEAR (size, share, 5.0 * std::sqrt (share * (1.0 - 1.0 / count)) + 0.5) << count << " parts";
    }
}

// N processes at once over one batch, each given the inputs in its own
// order: their outputs together are a single run's, byte for byte, and no
// input is rendered twice (a second render would fail on the first's file).
TEST (RenderShards, PartsStartedAtOnceRenderEachInputOnce)
{
    TempDir dir;
    makeBatchFolder (dir.file ("in"));
    writeAudio (dir.file ("extra.wav"), makeTestSignal (1, 1200, 48000.0), 48000.0, 16);

    // The reference is one run without --shard. It gets the same Age=12 as the parts, since any
    // other setting would change the bytes compared below.
    const auto whole = runTool ({ dir.path ("in"), dir.path ("extra.wav"), "-o", dir.path ("whole"), "--set", "Age=12", "--quiet" });
    ASSERT_EQ (whole.exitCode, 0) << whole.output;
    const auto expected = filesBelow (dir.file ("whole"));
    // Eight files from makeBatchFolder plus extra.wav. The hidden file and the text file must not
    // be among them.
    ASSERT_EQ (expected.size(), 9u);

    constexpr int numParts = 3;
    std::vector<std::unique_ptr<ToolProcess>> parts;

    for (int k = 0; k < numParts; ++k)
    {
        // Part 1 gets the loose file first and the folder with a trailing slash. If a file's part
        // depended on its position in the list or on how the folder is spelled, some inputs would
        // be rendered twice and others not at all.
        auto inputs = k % 2 == 0 ? juce::StringArray { dir.path ("in"), dir.path ("extra.wav") } : juce::StringArray { dir.path ("extra.wav"), dir.path ("in/") };
        // The parts share one output folder and one manifest, and run without --force, so that a
        // file taken by two parts ends in a failure. --quiet is left out because the summary on
        // stdout is read below.
        inputs.addArray ({ "-o", dir.path ("parts"), "--shard", juce::String (k) + "/" + juce::String (numParts), "--set", "Age=12", "--jobs", "2",
                           "--manifest", dir.path ("parts.jsonl") });
        parts.push_back (std::make_unique<ToolProcess> (inputs));
    }

    int rendered = 0;

    for (auto& part : parts)
    {
        EXPECT_EQ (part->wait(), 0) << part->err();
        // Cuts the summary down to what follows "part ...: " and reads the digits at its start. If
        // either marker is missing the string is empty and the count 0, which the check for a
        // positive count catches.
        const auto count = part->out().fromFirstOccurrenceOf ("\n  part ", false, false).fromFirstOccurrenceOf (": ", false, false).getIntValue();
        EXPECT_TRUE (part->out().contains (" of the batch's 9 files")) << part->out();
        // The shares follow from the names, so this does not vary from run to run, but renaming or
        // removing inputs can leave a part with nothing and fail here.
        EXPECT_GT (count, 0) << "each part has some of these names";
        rendered += count;
    }

    EXPECT_EQ (rendered, 9);
    EXPECT_TRUE (filesBelow (dir.file ("parts")) == expected) << "the parts together differ from one run";

    std::map<juce::String, int> seen;

    for (const auto& line : manifestLines (dir.file ("parts.jsonl")))
    {
        const auto entry = juce::JSON::parse (line);
        EXPECT_EQ (entry["status"].toString(), "written") << line;
        // Keeps the path below the output folder as the key, so files of the same name in
        // different sub-folders stay apart. Nine keys, each seen once, mean that no output was
        // reported twice or left out.
        ++seen[entry["output"].toString().fromLastOccurrenceOf ("parts/", false, false)];
    }

    EXPECT_EQ (seen.size(), 9u);

    for (const auto& [output, times] : seen)
        EXPECT_EQ (times, 1) << output;
}

// Killed half-way (SIGKILL: nothing is tidied), the same command with
// --skip-existing renders only what is missing and leaves the finished
// files as they are, down to their inode and time.
TEST (RenderResume, AKilledBatchRunAgainFinishesTheRest)
{
    TempDir dir;
    const auto in = dir.file ("in");
    in.createDirectory();

    for (const auto* name : { "a.wav", "b.wav" })
        writeAudio (in.getChildFile (name), makeTestSignal (2, 2000, 44100.0), 44100.0, 16);

    // Long enough at one-sample blocks to be caught under way.
    writeAudio (in.getChildFile ("z.wav"), makeTestSignal (2, 44100 * 30, 44100.0), 44100.0, 16);
    const auto out = dir.file ("out");

    {
        // One job takes the files one after another, so a.wav and b.wav can be finished while
        // z.wav is still under way. The inner scope ends this process object before the second run
        // starts.
        ToolProcess first ({ in.getFullPathName(), "-o", out.getFullPathName(), "--jobs", "1", "--block", "1" });
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;

        // The hidden file whose name starts with .z.wav is the unfinished output. Waiting for it
        // as well as for b.wav makes sure the kill lands inside z.wav and not between two files.
        while (! (out.getChildFile ("b.wav").existsAsFile() && countHiddenFiles (out, ".z.wav") == 1) && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (2);

        // This also fails if z.wav was finished between two polls, since there would then be
        // nothing left to resume.
        ASSERT_EQ (countHiddenFiles (out, ".z.wav"), 1) << "the run never got to z.wav";
        first.signal (SIGKILL);
        // A death by signal is reported the way a shell does it, 128 + 9 = 137. A run that had
        // ended by itself before the signal would give another code.
        EXPECT_EQ (first.wait(), 128 + SIGKILL);
    }

    struct stat before[2] {};

    // Inode and time catch different things: a file replaced by a rename gets a new inode even if
    // its bytes are the same, while one rewritten in place keeps the inode but changes its
    // modification time.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ (::stat (out.getChildFile (i == 0 ? "a.wav" : "b.wav").getFullPathName().toRawUTF8(), &before[i]), 0);

    const auto done = filesBelow (out);
    juce::Thread::sleep (20); // a rewrite would show in the time

    // The killed run's hidden file is still in the folder and must not pass for a finished z.wav.
    // --block 1 is dropped here, as this run has no need to be slow.
    const auto again = runTool ({ in.getFullPathName(), "-o", out.getFullPathName(), "--skip-existing", "--manifest", dir.path ("m.jsonl") }, Capture::stdOut);
    ASSERT_EQ (again.exitCode, 0) << again.output;
    EXPECT_TRUE (again.output.contains ("1 of 3 files written into " + out.getFullPathName() + ", 2 skipped (already there)")) << again.output;
    // The full 1,323,000 samples show that z.wav is complete and not the part the killed run had
    // reached.
    EXPECT_EQ (readAudio (out.getChildFile ("z.wav")).samples.getNumSamples(), 44100 * 30);

    for (int i = 0; i < 2; ++i)
    {
        const auto name = i == 0 ? "a.wav" : "b.wav";
        struct stat after {};
        ASSERT_EQ (::stat (out.getChildFile (name).getFullPathName().toRawUTF8(), &after), 0);
        EXPECT_EQ (after.st_ino, before[i].st_ino) << name;
        EXPECT_EQ (after.st_mtim.tv_sec, before[i].st_mtim.tv_sec) << name;
        EXPECT_EQ (after.st_mtim.tv_nsec, before[i].st_mtim.tv_nsec) << name;
        EXPECT_TRUE (fileBytes (out.getChildFile (name)) == done.at (name)) << name;
    }

    const auto lines = manifestLines (dir.file ("m.jsonl"));
    // Skipped files get a line as well, so the manifest accounts for the whole batch and not just
    // for what this run rendered.
    ASSERT_EQ (lines.size(), 3) << dir.file ("m.jsonl").loadFileAsString();

    for (const auto& line : lines)
    {
        const auto entry = juce::JSON::parse (line);
        const auto isZ = entry["input"].toString().endsWith ("/z.wav");
        EXPECT_EQ (entry["status"].toString(), isZ ? "written" : "skipped") << line;
        // A skipped file is not rendered, so its line has no frame count. isVoid is true for a
        // JSON null as well as for an absent property.
        EXPECT_EQ (entry["frames"].isVoid(), ! isZ) << line;
    }

    // Without --skip-existing the same files are failures, as before.
    const auto plain = runTool ({ in.getFullPathName(), "-o", out.getFullPathName(), "--quiet" });
    EXPECT_EQ (plain.exitCode, 1);
    EXPECT_TRUE (plain.output.contains ("a.wav\" already exists: add --force")) << plain.output;
}

TEST (RenderManifest, StringsAreEscapedSoEveryLineParses)
{
    const std::pair<juce::String, juce::String> cases[] = {
        { "plain.wav", "\"plain.wav\"" },
        { "say \"hi\"\\now", "\"say \\\"hi\\\"\\\\now\"" },
        { "tab\there\nnew\rline\b\f", "\"tab\\there\\nnew\\rline\\b\\f\"" },
        { juce::String::charToString (1) + juce::String::charToString (0x1f) + juce::String::charToString (0x7f), "\"\\u0001\\u001f\\u007f\"" },
        { juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x99\xaa"), juce::String::fromUTF8 ("\"caf\xc3\xa9 \xe2\x99\xaa\"") }, // UTF-8 stays as it is
        { juce::String::charToString (0x2028), "\"\\u2028\"" },
        { render::fromSystemBytes ("caf\xe9\xff.wav"), "\"caf\\udce9\\udcff.wav\"" }, // bytes that are not UTF-8
    };

    for (const auto& [text, json] : cases)
    {
        EXPECT_EQ (render::jsonString (text), json);
        // JSON::parse expects an object or an array at the top level, so the bare string is
        // wrapped in an array and read back as its first element.
        const auto parsed = juce::JSON::parse ("[" + render::jsonString (text) + "]");
        EXPECT_EQ (parsed[0].toString(), text) << json;
    }
}

// Four batches at once, two jobs each, all appending to one manifest: every
// line whole, parseable and complete, one per file.
TEST (RenderManifest, ProcessesAppendingAtOnceLeaveOneWholeLinePerFile)
{
    TempDir dir;
    makeBatchFolder (dir.file ("in"));
    // A ninth input that starts like a WAV file but cannot be read. It gives each run one failure,
    // so the manifest holds failed lines between the written ones and each run exits with 1.
    dir.file ("in/junk.wav").replaceWithText ("RIFF, but not really");
    const auto manifest = dir.file ("all.jsonl");

    constexpr int numRuns = 4;
    std::vector<std::unique_ptr<ToolProcess>> runs;

    // Each run has its own output folder, so the manifest is the one file they compete for.
    for (int i = 0; i < numRuns; ++i)
        runs.push_back (std::make_unique<ToolProcess> (juce::StringArray { dir.path ("in"), "-o", dir.path ("out" + juce::String (i)), "--jobs", "2",
                                                                           "--set", "Mono=on", "--manifest", manifest.getFullPathName() }));

    for (auto& run : runs)
        EXPECT_EQ (run->wait(), 1) << "junk.wav fails: " << run->err();

    const auto lines = manifestLines (manifest);
    // 4 runs of 9 inputs make 36. Two lines run together or one torn apart would change this
    // number or fail to parse below.
    ASSERT_EQ (lines.size(), numRuns * 9) << manifest.loadFileAsString();
    int written = 0;

    for (const auto& line : lines)
    {
        SCOPED_TRACE (line);
        juce::var entry;
        ASSERT_TRUE (juce::JSON::parse (line, entry).wasOk());
        ASSERT_TRUE (entry.isObject());
        // The count is the same for written and failed lines, so a field with no value has to stay
        // in the line and not be dropped.
        EXPECT_EQ (entry.getDynamicObject()->getProperties().size(), 8);
        EXPECT_TRUE ((bool) entry["settings"]["modeID"]);
        // The command line sets nothing but Mono, yet driveID is there: the line records the
        // parameters in effect, not just those given with --set.
        EXPECT_EQ ((double) entry["settings"]["driveID"], 30.0);

        if (entry["status"] == "written")
        {
            ++written;
            const auto output = juce::File (entry["output"].toString());
            // The frame count is checked against the output file itself. As the inputs differ in
            // length, a line that carried another job's numbers would fail.
            EXPECT_EQ ((int) entry["frames"], readAudio (output).samples.getNumSamples());
            EXPECT_EQ ((int) entry["rate"], 44100);
            EXPECT_TRUE ((double) entry["peak"] > 0.0 && (double) entry["peak"] <= 1.0);
            EXPECT_EQ (entry["message"].toString(), "");
        }
        else
        {
            EXPECT_EQ (entry["status"].toString(), "failed");
            EXPECT_TRUE (entry["input"].toString().endsWith ("/junk.wav"));
            EXPECT_TRUE (entry["frames"].isVoid() && entry["rate"].isVoid() && entry["peak"].isVoid());
            EXPECT_TRUE (entry["message"].toString().contains ("not readable as WAV"));
        }
    }

    EXPECT_EQ (written, numRuns * 8);

    // A single render adds its line too; a manifest that is an input is refused.
    writeAudio (dir.file ("one.wav"), makeTestSignal (2, 500, 44100.0), 44100.0, 16);
    EXPECT_EQ (runTool ({ dir.path ("one.wav"), dir.path ("one-out.wav"), "--manifest", manifest.getFullPathName() }).exitCode, 0);
    // The same command again, now with its output in place: it succeeds without rendering and
    // still appends a line. The two lines land at indexes 36 and 37, behind the 36 of the batches.
    EXPECT_EQ (runTool ({ dir.path ("one.wav"), dir.path ("one-out.wav"), "--manifest", manifest.getFullPathName(), "--skip-existing" }).exitCode, 0);
    const auto single = manifestLines (manifest);
    ASSERT_EQ (single.size(), numRuns * 9 + 2);
    EXPECT_EQ (juce::JSON::parse (single[numRuns * 9])["frames"].toString(), "500");
    EXPECT_EQ (juce::JSON::parse (single[numRuns * 9 + 1])["status"].toString(), "skipped");

    const auto before = dir.snapshot();
    // Appending to this manifest would damage the input, so the run has to be refused before it
    // writes anything. Exit code 2 marks a mistake in the command line, while the FIFO below gives
    // 1.
    expectRefusal (runTool ({ dir.path ("one.wav"), dir.path ("two.wav"), "--manifest", dir.path ("one.wav") }), 2, "names a file that is read or written");
    // Opening a FIFO for writing normally blocks until something reads from it, and nothing does
    // here. The tool has to refuse it without getting stuck in the open.
    ASSERT_EQ (::mkfifo (dir.path ("fifo").toRawUTF8(), 0644), 0);
    expectRefusal (runTool ({ dir.path ("one.wav"), dir.path ("two.wav"), "--manifest", dir.path ("fifo") }), 1, "it is a named pipe (FIFO)");
    EXPECT_FALSE (dir.file ("two.wav").exists());
    // The snapshot was taken before the FIFO was made, so the input is compared on its own and not
    // the whole folder.
    EXPECT_TRUE (fileBytes (dir.file ("one.wav")) == before.at ("one.wav"));
}

TEST (RenderShards, TheCommandLineRefusesPartsThatDoNotExist)
{
    // Only the parser runs here, so "in" and "out" need not exist. "-1/4" checks that a value
    // starting with a dash is still read as the value of --shard and not as another option.
    const std::pair<juce::StringArray, const char*> cases[] = {
        { { "in", "-o", "out", "--shard", "4/4" }, "K counts from 0, so it goes from 0 to 3 for 4 parts (a Slurm array for this is --array=0-3)" },
        { { "in", "-o", "out", "--shard", "0/0" }, "N must be from 1 to 1000000" },
        { { "in", "-o", "out", "--shard", "1" }, "expected K/N, share K of N counted from 0" },
        { { "in", "-o", "out", "--shard", "-1/4" }, "expected K/N" },
        { { "in", "-o", "out", "--shard", "a/b" }, "expected K/N" },
        { { "in", "-o", "out", "--shard", "0/2", "--shard", "1/2" }, "--shard is given twice" },
        { { "in", "out.wav", "--shard", "0/2" }, "--shard applies only with -o DIR" },
        { { "in", "-o", "out", "--skip-existing", "--force" }, "--skip-existing and --force cannot be combined" },
        { { "in", "-o", "out", "--manifest" }, "--manifest needs a file name" },
    };

    for (const auto& [args, message] : cases)
    {
        // A fresh Options for each case, so nothing set before one failure can affect the next,
        // such as the check for --shard given twice.
        render::Options o;
        const auto result = render::parseArguments (args, o);
        EXPECT_TRUE (result.failed()) << args.joinIntoString (" ");
        EXPECT_TRUE (result.getErrorMessage().contains (message)) << result.getErrorMessage();
    }

    render::Options o;
    // 3 is the highest K that 4 parts allow. The spaces around the value are ignored, and
    // --manifest is given in its form with an equals sign.
    ASSERT_TRUE (render::parseArguments ({ "in", "-o", "out", "--shard", " 3/4 ", "--skip-existing", "--manifest=m.jsonl" }, o).wasOk());
    EXPECT_EQ (o.shardIndex, 3);
    EXPECT_EQ (o.shardCount, 4);
    EXPECT_TRUE (o.skipExisting);
    EXPECT_EQ (o.manifestPath, "m.jsonl");
}

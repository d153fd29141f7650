// The renderer's pieces, called directly.

#include "RenderTestSupport.h"

#include "AtomicFile.h"
#include "AudioFiles.h"
#include "DemoSignal.h"
#include "ParameterSettings.h"
#include "RenderEngine.h"
#include "RenderOptions.h"

using namespace tarnix::test;
namespace render = tarnix::render;

// One Options object goes through all the calls on purpose. Each later call must leave nothing
// behind from the earlier ones, so the checks on default values also prove that parsing starts
// from a clean set.
TEST (RenderOptions, ReadsEveryOption)
{
    render::Options o;
    // Both spellings of a value are mixed here, "--bits 24" as two arguments and "--block=64" as
    // one. "--set=Hiss Volume = -6" holds two equals signs: the first ends the option, the second
    // parts the name from the value, and the spaces around that one are dropped.
    ASSERT_TRUE (render::parseArguments ({ "in.wav", "out.flac", "--set", "Age=3", "--set=Hiss Volume = -6", "--block=64", "--bits", "24",
                                           "-f", "-q", "--state", "a.state", "--save-state=b.state" },
                                         o)
                     .wasOk());
    EXPECT_EQ (o.inputPath, "in.wav");
    EXPECT_EQ (o.outputPath, "out.flac");
    ASSERT_EQ (o.assignments.size(), 2u);
    EXPECT_EQ (o.assignments[1].name, "Hiss Volume");
    EXPECT_EQ (o.assignments[1].value, "-6");
    EXPECT_EQ (o.blockSize, 64);
    EXPECT_EQ (o.bits, 24);
    EXPECT_TRUE (o.force && o.quiet);
    EXPECT_EQ (o.stateInPath, "a.state");
    EXPECT_EQ (o.stateOutPath, "b.state");

    // With no arguments the demo is rendered. The block size returns from 64 to 512 and the bits
    // from 24 to 0, where 0 means that no depth was asked for.
    ASSERT_TRUE (render::parseArguments ({}, o).wasOk());
    EXPECT_TRUE (o.rendersDemo());
    EXPECT_EQ (o.outputPath, "tarnix-demo.wav");
    EXPECT_EQ (o.blockSize, 512);
    EXPECT_EQ (o.bits, 0);

    ASSERT_TRUE (render::parseArguments ({ "--demo", "x.ogg" }, o).wasOk());
    EXPECT_TRUE (o.rendersDemo());
    EXPECT_EQ (o.outputPath, "x.ogg");

    // "--" ends the options, so a file name may begin with a dash.
    ASSERT_TRUE (render::parseArguments ({ "--", "-in.wav", "out.wav" }, o).wasOk());
    EXPECT_EQ (o.inputPath, "-in.wav");

    // Many inputs into a folder.
    ASSERT_TRUE (render::parseArguments ({ "a.wav", "-o", "out", "b.flac", "--format=FLAC", "-j", "3", "c d.aif" }, o).wasOk());
    // The inputs keep the order of the command line although options stand between them, and the
    // format is stored in lower case.
    EXPECT_TRUE (o.rendersBatch());
    EXPECT_FALSE (o.rendersDemo());
    EXPECT_EQ (o.inputPaths, juce::StringArray ({ "a.wav", "b.flac", "c d.aif" }));
    EXPECT_EQ (o.outputDir, "out");
    EXPECT_EQ (o.outputFormat, "flac");
    EXPECT_EQ (o.jobs, 3);

    // A single input with a folder is valid too. The format is empty again although the call
    // before set it to flac.
    ASSERT_TRUE (render::parseArguments ({ "a.wav", "--out-dir", "out" }, o).wasOk());
    EXPECT_EQ (o.inputPaths, juce::StringArray ({ "a.wav" }));
    EXPECT_EQ (o.outputFormat, "");
    EXPECT_EQ (o.jobs, 0) << "0: one job per core";

    // Help wins even over a bad value earlier on the line, so a user who mistyped something can
    // still reach it.
    ASSERT_TRUE (render::parseArguments ({ "--block", "nonsense", "--help" }, o).wasOk());
    EXPECT_EQ (o.action, render::Action::help);

    // The preset name is stored exactly as typed, with its outer spaces and its case; parsing does
    // not tidy it.
    ASSERT_TRUE (render::parseArguments ({ "in.wav", "out.wav", "--preset", " dusty LP " }, o).wasOk());
    EXPECT_EQ (o.presetName, " dusty LP ");

    ASSERT_TRUE (render::parseArguments ({ "--list-presets" }, o).wasOk());
    EXPECT_EQ (o.action, render::Action::listPresets);
}

TEST (RenderOptions, RefusesMistakesWithAReason)
{
    // Each case pairs a command line with a part of the message it must give. The numeric cases
    // sit just past the limits: 257 jobs where 256 is the highest, and a block of 65537. A preset
    // name of spaces only counts as missing, although spaces around a real name are kept.
    const std::pair<juce::StringArray, const char*> cases[] = {
        { { "in.wav" }, "missing OUT" },
        { { "a.wav", "b.wav", "c.wav" }, "too many file names" },
        { { "--demo", "a.wav", "b.wav" }, "--demo takes only OUT" },
        { { "--set" }, "--set needs NAME=VALUE" },
        { { "--set", "Age" }, "bad --set \"Age\"" },
        { { "--set", "=3" }, "bad --set" },
        { { "--bits", "20" }, "bad --bits \"20\"" },
        { { "--block", "-5" }, "bad --block \"-5\"" },
        { { "--block", "65537" }, "bad --block" },
        { { "--block", "1", "--block", "2" }, "--block is given twice" },
        { { "--state", "a", "--state", "b" }, "--state is given twice" },
        { { "--frobnicate" }, "unknown option \"--frobnicate\"" },
        { { "--force=yes" }, "--force takes no value" },
        { { "-o", "out" }, "-o DIR needs the files to render" },
        { { "a.wav", "-o" }, "-o needs a folder name" },
        { { "a.wav", "-o", "x", "--out-dir", "y" }, "-o/--out-dir is given twice" },
        { { "a.wav", "-o", "out", "--format", "caf" }, "bad --format \"caf\": expected wav, aiff, flac, ogg, opus or mp3" },
        { { "a.wav", "-o", "out", "--jobs", "0" }, "bad --jobs \"0\"" },
        { { "a.wav", "-o", "out", "--jobs", "257" }, "from 1 to 256" },
        { { "a.wav", "b.wav", "--format", "flac" }, "--format applies only with -o DIR" },
        { { "a.wav", "b.wav", "--jobs", "2" }, "--jobs applies only with -o DIR" },
        { { "--demo", "-o", "out" }, "--demo cannot be combined with -o DIR" },
        { { "a.wav", "-o", "out", "--save-state", "s" }, "--save-state cannot be combined with -o DIR" },
        { { "--preset" }, "--preset needs a preset name" },
        { { "--preset", "  " }, "--preset needs a preset name" },
        { { "--preset", "Dusty LP", "--preset=Clean Crackle" }, "--preset is given twice" },
        { { "--list-presets=all" }, "--list-presets takes no value" },
    };

    for (const auto& [args, message] : cases)
    {
        render::Options o;
        const auto result = render::parseArguments (args, o);
        // The joined arguments are printed because the loop gives a failing case no other label.
        EXPECT_TRUE (result.failed()) << args.joinIntoString (" ");
        EXPECT_TRUE (result.getErrorMessage().contains (message)) << result.getErrorMessage();
    }
}

TEST (RenderParameters, FindsParametersByIdOrNameInAnyCase)
{
    KestrotarnixAudioProcessor processor;
    using namespace KestroParameters;

    // The table points at the ID constants, so it follows them if their text changes. A parameter
    // answers to its displayed name or its ID, whatever the case and outer spaces, and a hyphen
    // stands for a space. "drive" shows that the ID also works without its "ID" ending.
    const std::pair<const char*, const juce::String*> found[] = {
        { "Hiss Volume", &hissVolumeID },
        { "hiss volume", &hissVolumeID },
        { "HISSVOLUMEID", &hissVolumeID },
        { "hiss-volume", &hissVolumeID },
        { "  Age ", &driveID },
        { "drive", &driveID },
        { "mono", &stereoModeID },
        { "modeID", &stereoModeID },
        { "track", &sourceModeID },
        { "movement", &vinylLFOID },
        { "vinyllfoid", &vinylLFOID },
    };

    for (const auto& [name, id] : found)
    {
        auto* parameter = render::findParameter (processor, name);
        // This must be an ASSERT: the next line dereferences the pointer.
        ASSERT_NE (parameter, nullptr) << name;
        EXPECT_EQ (parameter->getParameterID(), *id) << name;
    }

    // Only whole names match: "Volume" is part of two names and finds neither. "stereoModeID" is
    // the name of the C++ constant, while the ID it holds is "modeID", so that text is unknown as
    // well.
    for (const auto* unknown : { "", "Volume", "stereoModeID", "hiss volume 2" })
        EXPECT_EQ (render::findParameter (processor, unknown), nullptr) << unknown;
}

TEST (RenderParameters, ReadsValuesInTheParametersOwnUnitsWithoutClamping)
{
    KestrotarnixAudioProcessor processor;
    using namespace KestroParameters;

    struct Case
    {
        const juce::String* id;
        const char* text;
        bool ok;
        // In the parameter's own units, not the 0 to 1 scale that the parser returns.
        float plain; // expected value when ok
    };

    // Input runs from -20 to 20, so both ends are accepted while 20.5 and -21 are refused rather
    // than pulled back to the limit. A unit is accepted only where the parameter has it: "-6 dB"
    // works for Input, but "12 dB" fails for Age, which has none. Switches take on/off, true/false
    // and 1/0 in any case, and nothing else, so 2 is an error.
    const Case cases[] = {
        { &inputID, "-6", true, -6.0f },
        { &inputID, " -6 dB ", true, -6.0f },
        { &inputID, "+20", true, 20.0f },
        { &inputID, "-20", true, -20.0f },
        { &inputID, "1e1", true, 10.0f },
        { &driveID, "12.5", true, 12.5f },
        { &driveID, ".5", true, 0.5f },
        { &inputID, "20.5", false, 0 },
        { &inputID, "-21", false, 0 },
        { &driveID, "-1", false, 0 },
        { &driveID, "abc", false, 0 },
        { &driveID, "6x", false, 0 },
        { &driveID, "12 dB", false, 0 },
        { &driveID, "nan", false, 0 },
        { &driveID, "inf", false, 0 },
        { &driveID, "-", false, 0 },
        { &stereoModeID, "on", true, 1.0f },
        { &stereoModeID, "OFF", true, 0.0f },
        { &stereoModeID, "True", true, 1.0f },
        { &stereoModeID, "false", true, 0.0f },
        { &stereoModeID, "1", true, 1.0f },
        { &safeClipID, "0", true, 0.0f },
        { &safeClipID, "2", false, 0 },
        { &safeClipID, "maybe", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (*c.id + " = \"" + c.text + "\"");
        auto* parameter = processor.treeState.getParameter (*c.id);
        // -1 lies outside the normalised range of 0 to 1, so a value written by a refused parse
        // would show up below.
        float normalised = -1.0f;
        const auto result = render::parseParameterValue (*parameter, c.text, normalised);
        EXPECT_EQ (result.wasOk(), c.ok) << result.getErrorMessage();

        if (c.ok)
        {
            // The result is converted back to plain units for the comparison; the tolerance covers
            // float rounding on the way there and back.
            EXPECT_NEAR (parameter->convertFrom0to1 (normalised), c.plain, 1.0e-4f);
        }
        else
        {
            EXPECT_EQ (normalised, -1.0f) << "a refused value must not be produced";
        }
    }
}

TEST (RenderParameters, AssignmentsReachTheProcessorAndShowInTheSummary)
{
    KestrotarnixAudioProcessor processor;
    using namespace KestroParameters;

    // Assignments go by the displayed name, in any case, and carry plain units. The getters then
    // read the processor itself, which shows that the values arrived there.
    ASSERT_TRUE (render::applyAssignments (processor, { { "Output", "-3" }, { "mono", "on" } }).wasOk());
    EXPECT_FLOAT_EQ (getParameter (processor, outputID), -3.0f);
    EXPECT_FLOAT_EQ (getParameter (processor, stereoModeID), 1.0f);
    // Only settings that differ from their defaults are listed, which is why two entries appear
    // and not all nine parameters.
    EXPECT_EQ (render::changedSettings (processor), juce::StringArray ({ "Output -3.00 dB", "Mono On" }));

    // A bad assignment later on the line names itself; earlier ones stay applied.
    const auto result = render::applyAssignments (processor, { { "Age", "3" }, { "Age", "300" } });
    // Age ends at 30, so 300 is refused. The message gives both the displayed name and the ID,
    // since either may have been typed.
    EXPECT_TRUE (result.getErrorMessage().contains ("out of range for Age (driveID)")) << result.getErrorMessage();
}

TEST (RenderParameters, TheListingShowsEveryParameterWithUnitsDefaultsAndPurpose)
{
    KestrotarnixAudioProcessor processor;
    const auto lines = juce::StringArray::fromLines (render::parameterTable (processor));

    // Columns are padded with at least two spaces; texts hold single ones.
    auto columns = [] (const juce::String& line) {
        juce::StringArray cells;
        // Cuts one cell per pass at the first double space, then skips the rest of the padding.
        // "inputID   Input" gives "inputID", then "Input", while "-20 to 20 dB" stays whole
        // because its spaces are single. Trimming the end first keeps trailing padding from adding
        // an empty cell.
        for (auto rest = line.trimEnd(); rest.isNotEmpty();)
        {
            const auto gap = rest.indexOf ("  ");
            cells.add (gap < 0 ? rest : rest.substring (0, gap));
            rest = gap < 0 ? juce::String() : rest.substring (gap).trimStart();
        }
        return cells;
    };

    const juce::StringArray expected[] = {
        { "ID", "Name", "Range", "Default", "What it does" },
        { "inputID", "Input", "-20 to 20 dB", "0.00 dB", "level into the effect" },
        { "outputID", "Output", "-20 to 20 dB", "0.00 dB", "level after the effect" },
        { "driveID", "Age", "0 to 30", "30.00", "mid-range saturation around 600 Hz" },
        { "hissVolumeID", "Hiss Volume", "-30 to 30 dB", "0.00 dB", "tape hiss level" },
        { "dustVolumeID", "Dust Volume", "-30 to 30 dB", "0.00 dB", "vinyl dust (crackle) level" },
        { "vinylLFOID", "Movement", "0 to 10", "0.00", "random movement of the hiss" },
        { "sourceModeID", "Track", "on/off", "On", "on: noise over the input; off: noise only" },
        { "modeID", "Mono", "on/off", "Off", "on: both channels carry the average of the two" },
        { "safeClipID", "Clip", "on/off", "On", "clip peaks at 0.97 (-0.26 dBFS)" },
    };

    // Strictly greater, because the line after the last expected row is read at the end of the
    // test.
    ASSERT_GT (lines.size(), (int) std::size (expected));
    for (int i = 0; i < (int) std::size (expected); ++i)
        EXPECT_EQ (columns (lines[i]), expected[i]) << lines[i];

    // An empty line closes the table, so a parameter added to the listing fails here until it is
    // given a row above.
    EXPECT_TRUE (lines[(int) std::size (expected)].isEmpty());
}

TEST (RenderFiles, ChoosesTheOutputBitDepth)
{
    using render::FileType;

    struct Case
    {
        FileType out;
        // A requested depth of 0 leaves the choice to the input's depth and to what the output
        // type can hold.
        int requested, inputBits;
        bool lossyInput;
        int expected; // 0: refused
    };

    // Left to itself, the choice follows the input, but 8 bits rise to 16, lossy input gets 24 and
    // FLAC stops at 24. An explicit request is never adjusted: 32 bits for FLAC is an error,
    // although a 32-bit input without a request simply becomes 24. The lossy types refuse any
    // requested depth.
    const Case cases[] = {
        { FileType::wav, 0, 16, false, 16 },
        { FileType::wav, 0, 24, false, 24 },
        { FileType::wav, 0, 32, false, 32 },
        { FileType::wav, 0, 8, false, 16 },
        { FileType::wav, 0, 16, true, 24 },
        { FileType::aiff, 0, 32, false, 32 },
        { FileType::flac, 0, 32, false, 24 },
        { FileType::flac, 0, 16, false, 16 },
        { FileType::wav, 16, 32, false, 16 },
        { FileType::aiff, 32, 16, false, 32 },
        { FileType::flac, 32, 16, false, 0 },
        { FileType::ogg, 16, 16, false, 0 },
        { FileType::opus, 24, 24, false, 0 },
        { FileType::mp3, 16, 16, false, 0 },
    };

    for (const auto& c : cases)
    {
        int bits = -1;
        const auto result = render::chooseBitDepth (c.out, c.requested, c.inputBits, c.lossyInput, bits);
        EXPECT_EQ (result.wasOk(), c.expected != 0) << render::typeName (c.out) << " " << c.requested << " " << c.inputBits;

        // The depth has a meaning only when the choice succeeded.
        if (c.expected != 0)
        {
            EXPECT_EQ (bits, c.expected) << render::typeName (c.out) << " " << c.requested << " " << c.inputBits;
        }
    }
}

// The lossy types come back at their full length, in time (the coders'
// delay and padding taken off) and close to the float render.
TEST (RenderFiles, WritesEveryTypeAtItsDepth)
{
    TempDir dir;
    const auto numSamples = 12000;
    writeAudio (dir.file ("in.wav"), makeTestSignal (2, numSamples, 48000.0, 0.5f), 48000.0, 32);

    struct Case
    {
        const char* name;
        const char* bits; // "" for the default
        int expectedBits;
        // For integer files this is one quantising step plus a margin of one percent: full scale
        // is 32768 steps at 16 bits, so about 0.00003, and 8388608 steps at 24 bits. 32-bit files
        // must match exactly.
        float tolerance; // largest difference from the float render
    };

    // The 32-bit WAV has to stay first, since its result becomes the reference for all the others.
    // An expected depth of 0 marks the lossy types, whose depth is not checked.
    const Case cases[] = {
        { "out32.wav", "32", 32, 0.0f },
        { "out24.wav", "24", 24, 1.01f / 8388608.0f },
        { "out16.wav", "16", 16, 1.01f / 32768.0f },
        { "out32.aiff", "32", 32, 0.0f },
        { "out24.aif", "24", 24, 1.01f / 8388608.0f },
        { "out16.aiff", "16", 16, 1.01f / 32768.0f },
        { "out24.flac", "", 24, 1.01f / 8388608.0f },
        { "out16.flac", "16", 16, 1.01f / 32768.0f },
        { "out.ogg", "", 0, 0.1f },
        { "out.opus", "", 0, 0.1f },
        { "out.mp3", "", 0, 0.1f },
    };

    Audio reference;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray args { dir.path ("in.wav"), dir.path (c.name), "--quiet" };

        if (juce::String (c.bits).isNotEmpty())
            args.addArray ({ "--bits", c.bits });

        const auto run = runInProcess (args);
        ASSERT_EQ (run.exitCode, 0) << run.err;

        const auto written = readAudio (dir.file (c.name));
        // Must stop the test on failure, as the comparison below reads channels 0 and 1 without
        // checking.
        ASSERT_EQ (written.samples.getNumChannels(), 2);
        EXPECT_EQ (written.sampleRate, 48000.0);
        EXPECT_EQ (written.samples.getNumSamples(), numSamples);

        if (reference.samples.getNumSamples() == 0)
            reference = written; // the first case: 32-bit float WAV

        if (c.expectedBits != 0)
        {
            EXPECT_EQ (written.bits, c.expectedBits);
            // 32 bits means float samples here; the smaller depths are integers.
            EXPECT_EQ (written.isFloat, c.expectedBits == 32);
        }

        // A wrong length has already been reported above. Going on would read past the end of the
        // shorter buffer.
        if (written.samples.getNumSamples() != numSamples)
            continue;

        float largest = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                largest = juce::jmax (largest, std::abs (written.samples.getSample (ch, i) - reference.samples.getSample (ch, i)));

        EXPECT_LE (largest, c.tolerance);
    }

    // One file per case plus in.wav, so 12 in all.
    EXPECT_EQ (dir.snapshot().size(), std::size (cases) + 1) << "a temporary file was left behind";
}

TEST (RenderEngine, StopsWhenCancelledAndReportsThePeak)
{
    KestrotarnixAudioProcessor processor;
    const auto input = makeTestSignal (2, 4000, 44100.0);
    render::BufferSource source (input, 44100.0);

    render::BufferSink all (2);
    render::RenderStats stats;
    // The block of 4096 is larger than the 4000 samples of input, so the render consists of one
    // partial block. Exactly 4000 samples must come out, with no padding up to the block size.
    ASSERT_TRUE (render::render (processor, source, all, 4096, stats).wasOk());
    EXPECT_EQ (stats.samplesWritten, 4000);
    EXPECT_EQ (all.audio.getNumSamples(), 4000);
    // The peak must describe what was written, so it is compared with the largest magnitude over
    // both channels of the sink.
    EXPECT_FLOAT_EQ (stats.peak, all.audio.getMagnitude (0, 4000));
    EXPECT_FALSE (stats.cancelled);

    std::atomic<bool> cancel { true };
    render::BufferSink none (2);
    // The flag is set before the render starts, so not one block may reach the sink. Cancelling is
    // not an error: the result is still ok, and callers have to look at stats.cancelled to tell
    // the two apart.
    ASSERT_TRUE (render::render (processor, source, none, 512, stats, {}, &cancel).wasOk());
    EXPECT_TRUE (stats.cancelled);
    EXPECT_EQ (none.audio.getNumSamples(), 0);
}

TEST (RenderEngine, RefusesLayoutsTheProcessorCannotTake)
{
    KestrotarnixAudioProcessor processor;
    // Three channels is the smallest count above stereo. The refusal comes from preparing, before
    // any audio is processed.
    const auto result = render::prepareProcessor (processor, 3, 44100.0, 512);
    EXPECT_TRUE (result.getErrorMessage().contains ("only mono and stereo")) << result.getErrorMessage();
}

TEST (AtomicFile, TheTargetChangesOnlyOnCommit)
{
    TempDir dir;
    const auto target = dir.file ("out.bin");
    juce::MemoryBlock fresh ("new", 3);

    {
        // The inner scope matters: leaving it destroys the object without a commit, and that is
        // what must remove the temporary file.
        render::AtomicFile abandoned (target);
        ASSERT_TRUE (abandoned.writeData (fresh).wasOk());
        EXPECT_TRUE (abandoned.getTemporaryFile().existsAsFile());
        EXPECT_TRUE (abandoned.getTemporaryFile().getFileName().startsWith ("."));
    }

    EXPECT_TRUE (dir.snapshot().empty()) << "the uncommitted file must vanish";

    {
        // Without replacing, a target that appeared meanwhile wins.
        render::AtomicFile late (target);
        // The data is written before the target appears, so the existing file can only be noticed
        // at commit time.
        ASSERT_TRUE (late.writeData (fresh).wasOk());
        target.replaceWithText ("old");
        EXPECT_TRUE (late.commit (false).getErrorMessage().contains ("already exists"));
    }

    EXPECT_EQ (target.loadFileAsString(), "old");
    // Only the target is left, so a refused commit cleans up its temporary file too.
    EXPECT_EQ (dir.snapshot().size(), 1u);

    {
        render::AtomicFile replacing (target);
        ASSERT_TRUE (replacing.writeData (fresh).wasOk());
        ASSERT_TRUE (replacing.commit (true).wasOk());
    }

    EXPECT_EQ (target.loadFileAsString(), "new");
    // A successful commit leaves nothing beside the target either.
    EXPECT_EQ (dir.snapshot().size(), 1u);
}

TEST (AtomicFile, TheTemporaryNameFitsWhereverTheTargetsNameFits)
{
    // 250 bytes of two-byte characters, then ".wav": cut whole characters only.
    for (const auto& target : { juce::String::repeatedString ("x", 251) + ".wav",
                                juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 123) + ".wav", juce::String ("a.wav") })
    {
        // The leading dot and ".deadbeef.tmp" take 14 bytes, which leaves 241 of the 255 for the
        // target's own name. That is an odd number, so cutting the two-byte characters by bytes
        // alone would split one; the validity check below catches that.
        const auto name = render::temporaryNameFor (target, 0xdeadbeef);
        EXPECT_LE (name.getNumBytesAsUTF8(), 255u) << name;
        EXPECT_TRUE (name.startsWith (".")) << name;
        EXPECT_TRUE (name.endsWith (".deadbeef.tmp")) << name;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (name.toRawUTF8(), 1000)) << name;
    }

    // A short name is kept whole, and the number is padded to eight hexadecimal digits.
    EXPECT_EQ (render::temporaryNameFor ("a.wav", 1), ".a.wav.00000001.tmp");
}

TEST (DemoSignal, IsAFewSecondsOfStereoMusicTheSameEveryTime)
{
    const auto demo = render::synthesiseDemo();
    const auto rate = render::demoSampleRate;
    ASSERT_EQ (demo.getNumChannels(), 2);
    EXPECT_GE (demo.getNumSamples(), (int) (3 * rate));
    EXPECT_LE (demo.getNumSamples(), (int) (10 * rate));
    // The peak is fixed at half of full scale, with a small tolerance for rounding.
    EXPECT_NEAR (demo.getMagnitude (0, demo.getNumSamples()), 0.5f, 1.0e-3f);
    // A second synthesis must give the same bits, so nothing in it may depend on the time, an
    // unseeded random source or state left by the first call.
    EXPECT_TRUE (bitIdentical (demo, render::synthesiseDemo()));

    // Sound all through, not just at the start, and a clean end.
    for (int second = 0; second + 1 < (int) (demo.getNumSamples() / rate); ++second)
        EXPECT_GT (demo.getRMSLevel (0, (int) (second * rate), (int) rate), 0.02f) << "second " << second;

    // Exactly zero, so that playback does not end with a click.
    EXPECT_EQ (demo.getSample (0, demo.getNumSamples() - 1), 0.0f);

    // The channels differ (a stereo picture, not two copies).
    EXPECT_FALSE (std::equal (demo.getReadPointer (0), demo.getReadPointer (0) + demo.getNumSamples(), demo.getReadPointer (1)));
}

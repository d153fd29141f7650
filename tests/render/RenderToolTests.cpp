// The tarnix-render executable, run as a user runs it.

#include "FactoryPresets.h"
#include "PathBytes.h"
#include "RawToolProcess.h"
#include "RenderTestSupport.h"

#include <functional>

#if ! JUCE_WINDOWS
 #include <unistd.h>
#endif

using namespace tarnix::test;

namespace
{
// Checks the built tarnix-render executable from outside: a test writes input audio into its own
// temporary folder, starts the tool through runTool or runRaw, and judges it by exit status,
// captured stream and the files it leaves. Renders are read back and compared, where exact sound
// matters, with processDirectly, which runs the same processor in the test process. Saved states
// are checked by loading them into a fresh processor. Refusals go mostly through expectRefusal,
// with status 1 for trouble with files or their audio and 2 for trouble with the command line. One
// test calls the name-encoding functions directly.
struct EqualityCase
{
    const char* name;
    int numChannels;
    int numSamples;
    double sampleRate;
    // Goes both to --block and to processDirectly, so the two runs cut the signal at the same
    // places.
    int blockSize;
    // Appended unchanged to the command line. It has to be kept in step with `settings` by hand:
    // "mono=on" here pairs with { stereoModeID, 1.0f } there, and "dust volume=-12 dB" with {
    // dustVolumeID, -12.0f }.
    juce::StringArray setArgs;
    std::map<juce::String, float> settings; // the same settings, by ID in plain units
};
} // namespace

// Renders one signal twice, through files by the tool and in memory by processDirectly, and
// demands identical bits. The first case ends on a short block of 279 samples (10007 - 19 * 512)
// and the second on one of 89 (7001 - 27 * 256); the third divides into five whole blocks of 1000.
TEST (RenderTool, OutputEqualsTheProcessorRunDirectly)
{
    using namespace KestroParameters;

    // Lengths that are not multiples of the block size, so the last block is short.
    // clang-format off
    const EqualityCase cases[] = {
        { "stereo, defaults", 2, 10007, 44100.0, 512, {}, {} },
        { "mono, parameters by ID",
          1, 7001, 48000.0, 256,
          { "--set", "driveID=12.5", "--set", "hissVolumeID=-6", "--set", "safeClipID=off" },
          { { driveID, 12.5f }, { hissVolumeID, -6.0f }, { safeClipID, 0.0f } } },
        { "stereo, parameters by display name in any case",
          2, 5000, 44100.0, 1000,
          { "--set", "hiss VOLUME=6", "--set", "mono=on", "--set", "Input=+3", "--set", "dust volume=-12 dB" },
          { { hissVolumeID, 6.0f }, { stereoModeID, 1.0f }, { inputID, 3.0f }, { dustVolumeID, -12.0f } } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempDir dir;
        const auto input = makeTestSignal (c.numChannels, c.numSamples, c.sampleRate, 0.5f);
        // A 32-bit WAV holds floats, so the tool reads the same sample values that processDirectly
        // gets from memory. A 16 or 24-bit file would round them, and the bit-exact comparison
        // below would fail.
        writeAudio (dir.file ("in.wav"), input, c.sampleRate, 32);

        // Float output keeps the result unrounded for the comparison, and --quiet is what lets the
        // test expect no output at all.
        juce::StringArray args { dir.path ("in.wav"), dir.path ("out.wav"), "--bits", "32", "--block", juce::String (c.blockSize), "--quiet" };
        args.addArray (c.setArgs);
        const auto run = runTool (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // runTool captures stderr unless told otherwise, so this says a successful quiet render
        // reports no warning there.
        EXPECT_EQ (run.output, "");

        const auto rendered = readAudio (dir.file ("out.wav"));
        EXPECT_TRUE (rendered.isFloat);
        EXPECT_EQ (rendered.sampleRate, c.sampleRate);

        const auto expected = processDirectly (input, c.sampleRate, c.blockSize, c.settings);
        EXPECT_TRUE (bitIdentical (rendered.samples, expected));

        // If a setting had no effect in either run, the comparison above would still pass.
        // Rendering again with defaults shows that the settings change the sound; the case without
        // settings has nothing to show and is skipped.
        if (! c.settings.empty())
        {
            EXPECT_FALSE (bitIdentical (expected, processDirectly (input, c.sampleRate, c.blockSize))) << "the settings change nothing";
        }
    }
}

namespace
{
// One refused command line. `args` is a function because the paths in it depend on the temporary
// folder, which exists only once the test runs; `message` is a fragment that must occur in the
// error line, not the whole line.
struct BadCase
{
    const char* name;
    std::function<juce::StringArray (const TempDir&)> args;
    juce::String message;
    int exitCode;
};

// Asks for the effective user, the one whose rights count when a file is opened. Permission bits
// do not stop root, so the caller needs another unwritable place in that case.
bool runningAsRoot()
{
#if JUCE_WINDOWS
    return false;
#else
    return ::geteuid() == 0;
#endif
}
} // namespace

// Builds one folder of good and damaged files, then runs the whole table against it. The cases can
// share the folder because a refused command must leave its files as they were, which is compared
// after every run.
TEST (RenderTool, EachBadInputFailsWithOneLineAndTouchesNoFile)
{
    TempDir dir;
    const auto signal = makeTestSignal (2, 4410, 44100.0);
    writeAudio (dir.file ("in.wav"), signal, 44100.0, 24);
    writeAudio (dir.file ("existing.wav"), makeTestSignal (1, 100, 44100.0), 44100.0, 16);
    writeAudio (dir.file ("three.wav"), makeTestSignal (3, 441, 44100.0), 44100.0, 16);
    // A WAV header can state 700000 Hz, so this file is valid input; it is the MP3, FLAC and Ogg
    // outputs below that cannot take the rate.
    writeAudio (dir.file ("fast.wav"), makeTestSignal (2, 700, 700000.0), 700000.0, 16);
    // The content is a good WAV, so the refusal of this file comes from its extension and not from
    // its data.
    dir.file ("in.wav").copyFileTo (dir.file ("in.m4a"));
    juce::MemoryBlock garbage (3000);
    // The fixed seed gives the same garbage on every run, so a failure can be repeated.
    juce::Random (7).fillBitsRandomly (garbage.getData(), garbage.getSize());
    dir.file ("junk.wav").replaceWithData (garbage.getData(), garbage.getSize());
    dir.file ("junk.state").replaceWithData (garbage.getData(), 200);
    writeAudio (dir.file ("full.flac"), signal, 44100.0, 16);
    const auto flac = fileBytes (dir.file ("full.flac"));
    // The header still announces 4410 samples at 44100 Hz, which is where the 0.10 s in the
    // expected message comes from, but no audio frame follows it.
    writeBytes (dir.file ("header-only.flac"), flac, flacHeaderSize (flac));
    const auto wav = fileBytes (dir.file ("in.wav"));
    // A frame here takes 2 channels * 3 bytes = 6 bytes, so 5 bytes after the data header stop one
    // short of the first frame.
    writeBytes (dir.file ("header-only.wav"), wav, wavDataStart (wav) + 5); // not one whole 24-bit stereo frame
    dir.file ("folder.wav").createDirectory();
    dir.file ("locked").createDirectory();
    // Must be undone before the folder can be removed; the destructor of TempDir clears the
    // read-only flag recursively for this reason.
    dir.file ("locked").setReadOnly (true);

    // root may write anywhere but into /proc.
    const auto unwritable = runningAsRoot() ? juce::String ("/proc/tarnix-render-test.wav") : dir.path ("locked/out.wav");

    // For cases where only an option is at fault: IN is good and OUT does not exist yet, so no
    // other error can be reported in place of the expected one.
    auto withOut = [] (const TempDir& d, const juce::StringArray& more) {
        juce::StringArray args { d.path ("in.wav"), d.path ("out.wav") };
        args.addArray (more);
        return args;
    };

    // Several messages end in "\n", which pins the end of the line as well: nothing may follow the
    // quoted text. Cases that need the folder's path in their message take it from `dir` here,
    // while their arguments get it through the parameter.
    const BadCase cases[] = {
        { "missing input", [] (const TempDir& d) { return juce::StringArray { d.path ("nothing.wav"), d.path ("out.wav") }; }, "no such file", 1 },
        { "garbage input", [] (const TempDir& d) { return juce::StringArray { d.path ("junk.wav"), d.path ("out.wav") }; }, "not readable as WAV", 1 },
        { "unsupported input type", [] (const TempDir& d) { return juce::StringArray { d.path ("in.m4a"), d.path ("out.wav") }; }, "unsupported file type \".m4a\"", 1 },
        { "unsupported output type", [] (const TempDir& d) { return juce::StringArray { d.path ("in.wav"), d.path ("out.caf") }; }, "unsupported file type \".caf\" (tarnix-render writes .wav, .aif, .aiff, .flac, .ogg, .opus, .mp3)", 2 },
        { "header-only FLAC", [] (const TempDir& d) { return juce::StringArray { d.path ("header-only.flac"), d.path ("out.wav") }; }, "it holds no audio, though its header claims 0.10 s", 1 },
        { "WAV cut inside its first frame", [] (const TempDir& d) { return juce::StringArray { d.path ("header-only.wav"), d.path ("out.wav") }; }, "it holds no audio", 1 },
        // A directory is a file problem like a missing file, for IN and OUT alike.
        { "input is a directory", [] (const TempDir& d) { return juce::StringArray { d.path ("folder.wav"), d.path ("out.wav") }; }, "it is a directory", 1 },
        { "output is a directory", [] (const TempDir& d) { return juce::StringArray { d.path ("in.wav"), d.path ("folder.wav") }; }, "it is a directory", 1 },
        { "three channels", [] (const TempDir& d) { return juce::StringArray { d.path ("three.wav"), d.path ("out.wav") }; }, "has 3 channels", 1 },
        { "unknown parameter", [&] (const TempDir& d) { return withOut (d, { "--set", "Wobble=3" }); }, "unknown parameter \"Wobble\"", 2 },
        { "unreadable value", [&] (const TempDir& d) { return withOut (d, { "--set", "Age=loud" }); }, "bad value \"loud\" for Age (driveID): expected a number from 0 to 30", 2 },
        { "value out of range", [&] (const TempDir& d) { return withOut (d, { "--set", "Input=25" }); }, "out of range for Input (inputID): expected a number from -20 to 20 dB", 2 },
        { "unreadable switch", [&] (const TempDir& d) { return withOut (d, { "--set", "Mono=maybe" }); }, "expected on/off", 2 },
        { "existing OUT without --force", [] (const TempDir& d) { return juce::StringArray { d.path ("in.wav"), d.path ("existing.wav") }; }, "already exists: add --force", 1 },
        { "OUT is IN", [] (const TempDir& d) { return juce::StringArray { d.path ("in.wav"), d.path ("../" + d.dir.getFileName() + "/in.wav"), "--force" }; }, "is the input file itself", 2 },
        { "unwritable output directory", [&] (const TempDir& d) { return juce::StringArray { d.path ("in.wav"), unwritable }; }, "cannot write", 1 },
        { "missing output directory", [] (const TempDir& d) { return juce::StringArray { d.path ("in.wav"), d.path ("no/out.wav") }; }, "does not exist", 1 },
        { "block size zero", [&] (const TempDir& d) { return withOut (d, { "--block", "0" }); }, "bad --block \"0\"", 2 },
        { "block size not a number", [&] (const TempDir& d) { return withOut (d, { "--block", "12x" }); }, "bad --block \"12x\"", 2 },
        { "block size too large", [&] (const TempDir& d) { return withOut (d, { "--block", "1000000" }); }, "from 1 to 65536", 2 },
        { "32-bit FLAC", [] (const TempDir& d) { return juce::StringArray { d.path ("in.wav"), d.path ("out.flac"), "--bits", "32" }; }, "FLAC takes 16 or 24 bits", 2 },
        { "--bits for MP3", [] (const TempDir& d) { return juce::StringArray { d.path ("in.wav"), d.path ("out.mp3"), "--bits", "24" }; }, "--bits does not apply to MP3 output, which has no fixed bit depth", 2 },
        // Refused before the temporary file exists; an old OUT stays.
        { "Opus refuses 44.1 kHz", [] (const TempDir& d) { return juce::StringArray { d.path ("in.wav"), d.path ("existing.opus"), "--force" }; },
          "cannot write \"" + dir.path ("existing.opus") + "\": Opus takes 8, 12, 16, 24 or 48 kHz, not 44100 Hz: resample first or write another format\n", 1 },
        { "MP3 refuses 700 kHz", [] (const TempDir& d) { return juce::StringArray { d.path ("fast.wav"), d.path ("out.mp3") }; },
          "MP3 takes 8, 11.025, 12, 16, 22.05, 24, 32, 44.1 or 48 kHz, not 700000 Hz: resample first or write another format\n", 1 },
        { "garbage state", [&] (const TempDir& d) { return withOut (d, { "--state", d.path ("junk.state") }); }, "not a Tarnix state file", 1 },
        // Fails after the temporary file exists: it must go, and the old OUT stay.
        { "writer refuses the rate", [] (const TempDir& d) { return juce::StringArray { d.path ("fast.wav"), d.path ("existing.flac"), "--force" }; }, "cannot write", 1 },
        { "Ogg refuses the rate", [] (const TempDir& d) { return juce::StringArray { d.path ("fast.wav"), d.path ("out.ogg") }; }, "Ogg Vorbis cannot hold 2 channels at 700000 Hz\n", 1 },
        { "input path through a file", [] (const TempDir& d) { return juce::StringArray { d.path ("in.wav/x.wav"), d.path ("out.wav") }; }, "\"" + dir.path ("in.wav") + "\" is a file, not a folder", 1 },
        { "output path through a file", [] (const TempDir& d) { return juce::StringArray { d.path ("in.wav"), d.path ("in.wav/sub/out.wav") }; }, "\"" + dir.path ("in.wav") + "\" is a file, not a folder", 1 },
    };

    // These two hold WAV bytes under other extensions. That is enough, since they stand for an old
    // OUT that has to survive a failed --force and are compared only as bytes. They are made
    // before the loop so that the first snapshot already has them.
    dir.file ("in.wav").copyFileTo (dir.file ("existing.flac"));
    dir.file ("in.wav").copyFileTo (dir.file ("existing.opus"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Taken anew for each case, so a changed file is blamed on the command that changed it.
        // The snapshot holds names and contents, hidden files included, so a temporary file left
        // behind fails the comparison too.
        const auto before = dir.snapshot();
        expectRefusal (runTool (c.args (dir)), c.exitCode, c.message);
        EXPECT_TRUE (dir.snapshot() == before) << "files changed";
    }
}

// The table above already requires the unknown-parameter error to be a single line, so this list
// has to stand within that line. The six entries are samples of the forms it takes: a range with a
// unit, a range without one, and a switch.
TEST (RenderTool, UnknownParameterListsEveryNameAndRange)
{
    TempDir dir;
    writeAudio (dir.file ("in.wav"), makeTestSignal (2, 441, 44100.0), 44100.0);
    const auto run = runTool ({ dir.path ("in.wav"), dir.path ("out.wav"), "--set", "Wobble=3" });

    for (const auto* entry : { "Input (inputID) -20 to 20 dB", "Age (driveID) 0 to 30", "Hiss Volume (hissVolumeID) -30 to 30 dB",
                               "Movement (vinylLFOID) 0 to 10", "Mono (modeID) on/off", "Clip (safeClipID) on/off" })
        EXPECT_TRUE (run.output.contains (entry)) << entry << " missing from: " << run.output;
}

TEST (RenderTool, ForceReplacesOutputAndSummaryGoesToStdout)
{
    TempDir dir;
    writeAudio (dir.file ("in.wav"), makeTestSignal (2, 22050, 44100.0), 44100.0, 16);
    // Deliberately unlike the new render in length, channels and rate, so the checks at the end
    // can tell a replaced file from the old one.
    writeAudio (dir.file ("out.wav"), makeTestSignal (1, 10, 8000.0), 8000.0, 16);

    // Without --quiet, because the summary is what is tested, and without --bits, so the 16-bit
    // output expected below is chosen by the tool itself.
    const auto run = runTool ({ dir.path ("in.wav"), dir.path ("out.wav"), "--force", "--set", "Age=12", "--set", "clip=off" }, Capture::stdOut);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The length follows from the input: 22050 samples / 44100 Hz = 0.50 s. Settings are echoed
    // under their display names even though "clip" was typed in lower case, and the peak is
    // checked only for its minus sign, as its value depends on the processing.
    for (const auto* text : { "in.wav -> ", "out.wav", "0.50 s, 44100 Hz stereo, 16-bit WAV", "settings: Age 12.00, Clip Off", "output peak: -" })
        EXPECT_TRUE (run.output.contains (text)) << text << " missing from: " << run.output;

    const auto replaced = readAudio (dir.file ("out.wav"));
    EXPECT_EQ (replaced.samples.getNumSamples(), 22050);
    EXPECT_EQ (replaced.samples.getNumChannels(), 2);
    // Just in.wav and out.wav; the snapshot counts hidden files, so a third entry would be a
    // leftover.
    EXPECT_EQ (dir.snapshot().size(), 2u) << "a temporary file was left behind";
}

// A stereo file in a temporary folder, rendered to 32-bit float with the options
// a test adds; saved states are read back through a fresh processor.
class RenderToolSettings : public ::testing::Test
{
protected:
    // Googletest builds a new fixture object for each test, and `dir` and `input` are initialised
    // before SetUp runs, so every test starts with a fresh folder holding only this file.
    void SetUp() override { writeAudio (dir.file ("in.wav"), input, 44100.0, 32); }

    // `out` has to be a name not yet used in the test, since --force is not passed and the tool
    // refuses an existing OUT. The exit status is checked with EXPECT because ASSERT returns
    // without a value and cannot be used in a function that returns one; after a failed run the
    // buffer comes back empty.
    juce::AudioBuffer<float> render (const juce::String& out, const juce::StringArray& more)
    {
        juce::StringArray args { dir.path ("in.wav"), dir.path (out), "--bits", "32", "--quiet" };
        args.addArray (more);
        const auto run = runTool (args);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return readAudio (dir.file (out)).samples;
    }

    // Reads the state through a new processor, so a value seen here comes from the file or is the
    // processor's default, never a remnant of an earlier check in the same test.
    float savedParameter (const juce::String& stateFile, const juce::String& id) const
    {
        juce::MemoryBlock saved;
        EXPECT_TRUE (dir.file (stateFile).loadFileAsData (saved));
        KestrotarnixAudioProcessor processor;
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        return getParameter (processor, id);
    }

    TempDir dir;
    const juce::AudioBuffer<float> input = makeTestSignal (2, 6000, 44100.0);
};

TEST_F (RenderToolSettings, SavedStateRendersLikeTheSettingsItCameFrom)
{
    using namespace KestroParameters;

    // The same run writes both the audio and the state, so the second render can differ only if
    // something was lost in saving or loading.
    const auto fromSettings = render ("a.wav", { "--set", "Age=7.5", "--set", "Mono=on", "--set", "Hiss Volume=-12", "--save-state", dir.path ("a.state") });
    const auto fromState = render ("b.wav", { "--state", dir.path ("a.state") });
    EXPECT_TRUE (bitIdentical (fromSettings, fromState));
    // Shows that the settings are audible. Otherwise the equality above would hold even if the
    // state were ignored.
    EXPECT_FALSE (bitIdentical (fromSettings, render ("c.wav", {})));

    // --set applies on top of the state, and the saved state has both.
    render ("d.wav", { "--state", dir.path ("a.state"), "--set", "Age=20", "--save-state", dir.path ("d.state") });

    // Stops here if no state was saved, so that the checks below do not report defaults as wrong
    // values.
    ASSERT_TRUE (dir.file ("d.state").existsAsFile());
    // Three sources meet in this state: Age is 20 because --set wins over the 7.5 in a.state, Mono
    // and Hiss Volume come from a.state, and Clip and Input were set by neither run and keep their
    // defaults of 1 and 0.
    EXPECT_FLOAT_EQ (savedParameter ("d.state", driveID), 20.0f);
    EXPECT_FLOAT_EQ (savedParameter ("d.state", stereoModeID), 1.0f);
    EXPECT_FLOAT_EQ (savedParameter ("d.state", hissVolumeID), -12.0f);
    EXPECT_FLOAT_EQ (savedParameter ("d.state", safeClipID), 1.0f);
    EXPECT_FLOAT_EQ (savedParameter ("d.state", inputID), 0.0f);

    // An existing state file is protected like OUT.
    const auto again = runTool ({ dir.path ("in.wav"), dir.path ("e.wav"), "--save-state", dir.path ("d.state") });
    // The refusal concerns the state file alone, yet e.wav must not appear either: a failed run
    // leaves no half of its results.
    EXPECT_EQ (again.exitCode, 1);
    EXPECT_TRUE (again.output.contains ("already exists")) << again.output;
    EXPECT_FALSE (dir.file ("e.wav").exists());
}

// Fixes the order of precedence as preset, then state, then --set. It is read from saved states,
// where each value can be traced to the source that supplied it.
TEST_F (RenderToolSettings, PresetAppliesBeforeStateAndSet)
{
    using namespace KestroParameters;

    const auto& shellac = *tarnix::presets::findFactoryPreset ("Worn Shellac");
    std::map<juce::String, float> settings;
    // Turns the preset into the form processDirectly takes, values by parameter ID, so the
    // expected sound does not depend on the tool's own handling of --preset.
    for (const auto& [id, value] : tarnix::presets::parameterValues (shellac.settings))
        settings[id] = value;

    // The odd capitals show that preset names ignore case. render passes no --block, while the
    // direct run uses blocks of 512 samples.
    EXPECT_TRUE (bitIdentical (render ("a.wav", { "--preset", "worn SHELLAC" }), processDirectly (input, 44100.0, 512, settings)));

    // --set on top of the preset.
    render ("b.wav", { "--preset", "Worn Shellac", "--set", "Age=3", "--save-state", dir.path ("b.state") });
    // Age comes from --set, while the other two values still come from the preset; one --set does
    // not discard the rest of it.
    EXPECT_FLOAT_EQ (savedParameter ("b.state", driveID), 3.0f);
    EXPECT_FLOAT_EQ (savedParameter ("b.state", hissVolumeID), shellac.settings.hissVolume);
    EXPECT_FLOAT_EQ (savedParameter ("b.state", stereoModeID), 1.0f);

    // A saved state replaces the preset's values, whatever the order on the line.
    render ("c.wav", { "--set", "Age=12", "--save-state", dir.path ("c.state") });
    // The preset stands last on purpose. If options simply applied in the order given, it would
    // overwrite the state.
    render ("d.wav", { "--state", dir.path ("c.state"), "--preset", "Worn Shellac", "--save-state", dir.path ("d.state") });
    EXPECT_FLOAT_EQ (savedParameter ("d.state", driveID), 12.0f);
    // c.state was made with only Age set, so its Hiss Volume and Mono are the defaults. Finding 0
    // for both, where the preset alone gives Mono 1, shows that a state replaces the preset whole,
    // default values included.
    EXPECT_FLOAT_EQ (savedParameter ("d.state", hissVolumeID), 0.0f);
    EXPECT_FLOAT_EQ (savedParameter ("d.state", stereoModeID), 0.0f);
}

TEST (RenderTool, ListsEveryPresetWithItsDescription)
{
    const auto run = runTool ({ "--list-presets" }, Capture::stdOut);
    EXPECT_EQ (run.exitCode, 0);
    // The added newline lets the first preset be found by the same "newline, name, space" pattern
    // as the others.
    const auto lines = "\n" + run.output;

    for (const auto& preset : tarnix::presets::factoryPresets())
    {
        // Keeps what stands between the name and the end of its line; trimming then drops the
        // padding of the column. A preset that is not listed gives an empty string, which fails
        // against its description.
        const auto line = lines.fromFirstOccurrenceOf (juce::String ("\n") + preset.name + " ", false, false).upToFirstOccurrenceOf ("\n", false, false);
        EXPECT_EQ (line.trim(), preset.description) << preset.name << " missing from: " << run.output;
    }
}

// Uses the tool without an IN file, first with a named output and then with no names at all.
TEST (RenderTool, RendersTheBuiltInDemoWithoutInput)
{
    TempDir dir;
    const auto run = runTool ({ "--demo", dir.path ("demo.wav"), "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto demo = readAudio (dir.file ("demo.wav"));
    EXPECT_EQ (demo.samples.getNumChannels(), 2);
    EXPECT_EQ (demo.sampleRate, 48000.0);
    // Bounds the length to between 3 and 10 seconds (144000 to 480000 samples) without fixing it,
    // so the demo can be changed within those limits.
    EXPECT_GE (demo.samples.getNumSamples(), 3 * 48000);
    EXPECT_LE (demo.samples.getNumSamples(), 10 * 48000);
    // A peak above 0.1 rules out a silent or nearly silent file, which would pass the other
    // checks.
    EXPECT_GT (demo.samples.getMagnitude (0, demo.samples.getNumSamples()), 0.1f);

    // With no file names at all it writes tarnix-demo.wav in the current folder.
    EXPECT_EQ (runTool ({ "--quiet" }, Capture::stdErr, 60000, dir.dir).exitCode, 0);
    // The last argument of the run above made the temporary folder the tool's working directory,
    // so the default file lands here and is removed with the rest.
    EXPECT_TRUE (dir.file ("tarnix-demo.wav").existsAsFile());
}

// Each of these once hung, crashed or silenced the renderer through the
// processor's state loading.
TEST (RenderTool, CraftedStatesAreRefusedWithOneLine)
{
    TempDir dir;
    writeAudio (dir.file ("in.wav"), makeTestSignal (2, 441, 44100.0), 44100.0);
    // Taken from the folder at run time, so a new .state file put there is tested without a change
    // to this code.
    const auto crafted = juce::File (TARNIX_CRAFTED_DIR).findChildFiles (juce::File::findFiles, false, "*.state");
    // With no files the loop below would not run once and the test would pass without checking
    // anything.
    ASSERT_FALSE (crafted.isEmpty());

    for (const auto& file : crafted)
    {
        SCOPED_TRACE (file.getFileName());
        // A state that hangs the tool does not hang the suite: runTool kills the process at its
        // deadline and returns -1, which fails the status check below.
        const auto run = runTool ({ dir.path ("in.wav"), dir.path ("out.wav"), "--state", file.getFullPathName() });

        EXPECT_EQ (run.exitCode, 1);
        EXPECT_TRUE (run.output.startsWith ("tarnix-render: error: cannot read state ")) << run.output;
        EXPECT_TRUE (run.output.contains ("not a Tarnix state file (")) << run.output;
        EXPECT_EQ (run.output.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << run.output;
        // Matters for the next round too: an out.wav left here could get the next state's run
        // refused over the existing OUT instead of over the state.
        EXPECT_FALSE (dir.file ("out.wav").exists());
    }
}

// Names a user may give: one of 250 bytes (the temporary file's name must fit
// beside it), one that starts with "-" after "--".
TEST (RenderTool, RendersAnyNameTheFileSystemTakes)
{
    // There is no in.wav in this folder, only "-take.wav". The refusal of "-out.wav" further down
    // therefore also shows that options are checked before IN is looked for.
    TempDir dir;
    writeAudio (dir.file ("-take.wav"), makeTestSignal (2, 441, 44100.0), 44100.0, 16);
    // 246 + 4 = 250 bytes, five short of the usual 255-byte limit for one file name. A temporary
    // name made by adding more than five bytes to it could not be created.
    const auto longName = juce::String::repeatedString ("x", 246) + ".wav";
    ASSERT_EQ (longName.getNumBytesAsUTF8(), 250u);

    // These are full paths and so start with "/"; the run after this one passes names that really
    // begin with "-".
    auto run = runTool ({ "--quiet", "--", dir.path ("-take.wav"), dir.path (longName) });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (readAudio (dir.file (longName)).samples.getNumSamples(), 441);

    // Relative names that start with "-", from inside the folder.
    run = runTool ({ "--quiet", "--", "-take.wav", "-out.wav" }, Capture::stdErr, 60000, dir.dir);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (dir.file ("-out.wav").existsAsFile());
    EXPECT_EQ (countHiddenFiles (dir.dir), 0);

    // Without "--" the name is an option, and --help says how to pass it.
    expectRefusal (runTool ({ dir.path ("in.wav"), "-out.wav" }), 2, "unknown option \"-out.wav\"");
    EXPECT_TRUE (runTool ({ "--help" }, Capture::stdOut).output.contains ("--                 end of options"));
}

TEST (RenderTool, NamesAreBytesAndRoundTripWhateverTheirEncoding)
{
    namespace render = tarnix::render;

    // Valid UTF-8 stays as it is; every byte of anything else becomes one
    // escape, and comes back out as that byte.
    const std::pair<std::string, int> names[] = {
        { "plain.wav", 0 },
        { "caf\xc3\xa9.wav", 0 },      // UTF-8
        { "\xf0\x9f\x8e\xb5.wav", 0 }, // four bytes
        { "caf\xe9.wav", 1 },          // Latin-1
        { "\xe9", 1 },                 // a lead byte at the very end
        { "\xe2\x82.wav", 2 },         // cut short
        { "\xc0\xaf", 2 },             // overlong
        { "\xed\xb3\xa9", 3 },         // an escape's own form on disk
        { "\xf4\x90\x80\x80", 4 },     // past U+10FFFF
        { "\x80\xbf\xfe\xff", 4 },
    };

    // The number beside each name is how many escapes it must produce. "caf\xe9.wav" has one
    // invalid byte and gives one. "\xed\xb3\xa9" would decode to U+DCE9, the very escape for byte
    // E9, so its three bytes are escaped one by one; left alone, they would come back as the
    // single byte E9.
    for (const auto& [bytes, escapes] : names)
    {
        const auto text = render::fromSystemBytes (bytes.data(), bytes.size());
        EXPECT_EQ (render::toSystemBytes (text), bytes);
        // The escaped text must itself pass as a string the framework accepts; 1000 is only an
        // upper bound on the bytes read, as the check stops at the terminating zero.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), 1000));

        int found = 0;

        // escapedByte gives a negative number for an ordinary character, so only escapes are
        // counted.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            found += render::escapedByte (p.getAndAdvance()) >= 0 ? 1 : 0;

        EXPECT_EQ (found, escapes) << bytes;
    }

    // A fixed seed, so a failing name turns up again on the next run.
    juce::Random random (11);

    for (int i = 0; i < 2000; ++i)
    {
        std::string bytes;

        // Lengths run from 0 to 11, the empty name included, and bytes from 1 to 255. Zero is left
        // out because it ends a path in the system calls.
        for (int n = random.nextInt (12); --n >= 0;)
            bytes += (char) (1 + random.nextInt (255));

        ASSERT_EQ (render::toSystemBytes (render::fromSystemBytes (bytes.data(), bytes.size())), bytes);
    }

    // The escaped name is an ordinary string to the path functions.
    const auto file = juce::File ("/x").getChildFile (render::fromSystemBytes ("caf\xe9.wav"));
    EXPECT_EQ (file.getFileExtension(), ".wav");
    // The byte has to survive splitting off the extension and joining a new one, the kind of step
    // that makes an output name from an input name.
    EXPECT_EQ (render::systemPath (file.getSiblingFile (file.getFileNameWithoutExtension() + ".flac")), "/x/caf\xe9.flac");
}

// Latin-1 names (as an old archive holds them) for IN, OUT, a batch folder
// and the files in it: each written under its own bytes, named by them in
// the messages, and as \udcXX in the manifest.
TEST (RenderTool, NamesThatAreNotUtf8WorkEverywhere)
{
    TempDir dir;
    writeAudio (dir.file ("in.wav"), makeTestSignal (2, 900, 44100.0), 44100.0, 16);
    ASSERT_EQ (runTool ({ dir.path ("in.wav"), dir.path ("expected.wav"), "--set", "Age=9", "--quiet" }).exitCode, 0);
    // The reference is the whole file rendered under a plain name. Comparing bytes against it
    // shows that the names have no influence on the content, so the renders below must use the
    // same Age=9.
    const auto expected = RawToolProcess::contents (dir.path ("expected.wav").toStdString());

    // In these literals the character after a \x escape must not be a hex digit, or it would be
    // read as part of the escape; "\xe9.wav" and "\xe9mos" are fine in this respect.
    const auto in = rawPath (dir.dir, "caf\xe9.wav");
    // Done with the C call because it takes the bytes of the name as they are.
    ASSERT_EQ (::rename (dir.path ("in.wav").toRawUTF8(), in.c_str()), 0);

    auto run = runRaw ({ in, rawPath (dir.dir, "s\xf6\xdf.wav"), "--set", "Age=9" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (RawToolProcess::contents (rawPath (dir.dir, "s\xf6\xdf.wav")), expected);
    EXPECT_NE (run.out.find ("caf\xe9.wav -> " + rawPath (dir.dir, "s\xf6\xdf.wav")), std::string::npos) << run.out;

    // Relative names, from inside the folder, into a new Latin-1 folder.
    run = runRaw ({ "caf\xe9.wav", "n\xe9w/x.wav", "--set", "Age=9" }, dir.dir);
    // The folder "n\xe9w" does not exist, and a single render does not create one, so this run
    // must fail. What is tested is that the message repeats the name in its own bytes.
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_NE (run.err.find ("n\xe9w/x.wav"), std::string::npos) << run.err;

    // A batch folder with a Latin-1 name, file and sub-folder, into another.
    const auto batch = rawPath (dir.dir, "d\xe9mos");
    ASSERT_EQ (::mkdir (batch.c_str(), 0755), 0);
    ASSERT_EQ (::mkdir ((batch + "/sub\xff").c_str(), 0755), 0);
    // Hard links give the batch two more names for the same input without copying it, so
    // `expected` holds for both outputs.
    ASSERT_EQ (::link (in.c_str(), (batch + "/\xe0.wav").c_str()), 0);
    ASSERT_EQ (::link (in.c_str(), (batch + "/sub\xff/y.wav").c_str()), 0);

    run = runRaw ({ batch, "-o", rawPath (dir.dir, "o\xf9t"), "--set", "Age=9", "--manifest", rawPath (dir.dir, "m\xe9.jsonl") });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_EQ (RawToolProcess::contents (rawPath (dir.dir, "o\xf9t/\xe0.wav")), expected);
    // The sub-folder of the input appears again under the output folder, under the same bytes;
    // unlike the single render above, the batch creates the folders it needs.
    EXPECT_EQ (RawToolProcess::contents (rawPath (dir.dir, "o\xf9t/sub\xff/y.wav")), expected);

    const auto manifest = RawToolProcess::contents (rawPath (dir.dir, "m\xe9.jsonl"));
    EXPECT_NE (manifest.find ("d\\udce9mos/sub\\udcff/y.wav\",\"output\":\"" + dir.path ("o\\udcf9t/sub\\udcff/y.wav\"").toStdString()), std::string::npos)
        << manifest;
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (manifest.c_str(), (int) manifest.size())) << "the manifest is UTF-8 throughout";
}

// --force replaces a regular file, keeping its permissions; anything else
// in OUT's place (a link, even a dangling one, a FIFO) is refused and left
// as it is, with or without --force, in a batch too.
TEST (RenderTool, ForceReplacesOnlyARegularFileAndKeepsItsMode)
{
    TempDir dir;
    writeAudio (dir.file ("in.wav"), makeTestSignal (2, 700, 44100.0), 44100.0, 16);
    dir.file ("old.wav").replaceWithText ("old");
    // An unusual mode on purpose: a newly created file commonly gets 0644, so 0640 afterwards
    // means that the mode was carried over.
    ASSERT_EQ (::chmod (dir.path ("old.wav").toRawUTF8(), 0640), 0);

    auto run = runTool ({ dir.path ("in.wav"), dir.path ("old.wav"), "--force", "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    struct stat info {};
    ASSERT_EQ (::stat (dir.path ("old.wav").toRawUTF8(), &info), 0);
    // The mask drops the file-type bits and keeps the permissions with the set-ID and sticky bits.
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_EQ (readAudio (dir.file ("old.wav")).samples.getNumSamples(), 700);

    dir.file ("target.wav").replaceWithText ("target");
    ASSERT_EQ (::symlink ("target.wav", dir.path ("link.wav").toRawUTF8()), 0);
    // A check that follows links would find nothing at this name and take it for free; the link
    // itself has to be noticed.
    ASSERT_EQ (::symlink ("nowhere.wav", dir.path ("dangling.wav").toRawUTF8()), 0);
    // Opening a FIFO for writing normally blocks until a reader appears, so a tool that opened it
    // would sit until runTool's deadline.
    ASSERT_EQ (::mkfifo (dir.path ("fifo.wav").toRawUTF8(), 0644), 0);
    dir.file ("batch").createDirectory();
    ASSERT_EQ (::symlink ("../target.wav", dir.path ("batch/in.wav").toRawUTF8()), 0);

    const std::pair<const char*, const char*> refused[] = {
        { "link.wav", "it is a symbolic link, not a regular file" },
        { "dangling.wav", "it is a symbolic link, not a regular file" },
        { "fifo.wav", "it is a named pipe (FIFO), not a regular file" },
    };

    for (const auto& [name, reason] : refused)
        for (const auto force : { false, true })
        {
            SCOPED_TRACE (juce::String (name) + (force ? " --force" : ""));
            struct stat before {}, after {};
            // lstat looks at the link itself. stat would follow it, describing target.wav for the
            // first name and failing for the dangling one.
            ASSERT_EQ (::lstat (dir.path (name).toRawUTF8(), &before), 0);
            juce::StringArray args { dir.path ("in.wav"), dir.path (name) };

            if (force)
                args.add ("--force");

            expectRefusal (runTool (args), 1, "cannot write \"" + dir.path (name) + "\": " + reason);
            ASSERT_EQ (::lstat (dir.path (name).toRawUTF8(), &after), 0);
            // The same inode and mode mean that the entry was left in place, not removed and made
            // again under the same name.
            EXPECT_EQ (after.st_ino, before.st_ino);
            EXPECT_EQ (after.st_mode, before.st_mode);
            EXPECT_EQ (countHiddenFiles (dir.dir), 0);
        }

    // Had the tool written through link.wav, the damage would show here and not in the link.
    EXPECT_EQ (dir.file ("target.wav").loadFileAsString(), "target");

    // In a batch, that one file fails and the others go on.
    writeAudio (dir.file ("b.wav"), makeTestSignal (2, 300, 44100.0), 44100.0, 16);
    run = runTool ({ dir.path ("in.wav"), dir.path ("b.wav"), "-o", dir.path ("batch"), "--force" });
    // One failed file makes the status of the whole batch 1, even though b.wav was rendered.
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.output.contains ("cannot write \"" + dir.path ("batch/in.wav") + "\": it is a symbolic link")) << run.output;
    EXPECT_TRUE (dir.file ("batch/b.wav").existsAsFile());
    EXPECT_EQ (dir.file ("target.wav").loadFileAsString(), "target");
}

// "Never clamped": a value past a limit by however little is refused; the
// limits themselves are taken.
TEST (RenderTool, SetValuesJustOutsideTheRangeAreRefused)
{
    TempDir dir;
    writeAudio (dir.file ("in.wav"), makeTestSignal (2, 300, 44100.0), 44100.0, 16);

    // As a float, 20.0000001 becomes exactly 20 and 30.000000001 exactly 30, so a range check made
    // after such a conversion would accept them. The text has to be compared at a higher
    // precision.
    for (const auto* value : { "Age=30.00001", "Age=-0.0000001", "Input=-20.000001", "Output=20.0000001", "Hiss Volume=30.000000001", "Movement=10.00001" })
    {
        SCOPED_TRACE (value);
        expectRefusal (runTool ({ dir.path ("in.wav"), dir.path ("out.wav"), "--set", value }), 2, "is out of range for");
        EXPECT_FALSE (dir.file ("out.wav").exists());
    }

    // The other half of the rule: limits are inclusive, also when written with a unit ("-20 dB")
    // or a decimal part ("10.0"), and "-0" is accepted as a number.
    const auto run = runTool ({ dir.path ("in.wav"), dir.path ("out.wav"), "--set", "Age=30", "--set", "Input=-20 dB", "--set", "Movement=10.0",
                                "--set", "Output=-0" });
    EXPECT_EQ (run.exitCode, 0) << run.output;
}

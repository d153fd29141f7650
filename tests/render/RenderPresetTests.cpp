// --preset and --list-presets with the user's own presets, and outputs that do
// not fit on the disk.

#include "RenderTestSupport.h"

#include "PresetList.h"
#include "presets/UserPresetFolder.h"
#include "state/FactoryPresetState.h"

#include <cstdlib>
#include <tuple>

#if ! JUCE_WINDOWS
 #include <sys/resource.h>
#endif

using namespace tarnix::test;
namespace render = tarnix::render;
namespace presets = tarnix::presets;

namespace
{
juce::MemoryBlock stateOf (const char* factoryName)
{
    return presets::factoryPresetState (*presets::findFactoryPreset (factoryName));
}

// HOME pointed at a scratch folder, so the renderer's user preset folder is
// the test's own, for this process and the tools it starts.
class ScratchHome
{
public:
    ScratchHome()
    {
        if (const auto* old = std::getenv ("HOME"))
            previous = old;

        ::setenv ("HOME", home.dir.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchHome()
    {
        if (previous.has_value())
            ::setenv ("HOME", previous->c_str(), 1);
        else
            ::unsetenv ("HOME");
    }

    juce::File presetFolder() const { return home.file (".vst3/presets/Kestro/Tarnix"); }

    // A preset saved as the plug-in saves one, in a sub-folder when given.
    void save (const juce::String& folder, const juce::String& name, const juce::MemoryBlock& state) const
    {
        const auto root = folder.isEmpty() ? presetFolder() : presetFolder().getChildFile (folder);
        root.createDirectory();
        ASSERT_EQ (presets::UserPresetFolder (root).save (name, state, false).outcome, presets::UserPresetFolder::Outcome::done);
    }

    // Every factory preset's own file, as the installers put them there.
    void installFactoryPresets() const
    {
        for (const auto& preset : presets::factoryPresets())
            save ({}, preset.name, presets::factoryPresetState (preset));
    }

    void saveJunk (const juce::String& relativePath) const
    {
        const auto file = presetFolder().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("not a preset at all");
    }

    TempDir home;

private:
    std::optional<std::string> previous;
};

// The folder most tests use: readable presets at the top and in two
// sub-folders, one of them under the same name, a damaged file, the
// installed factory files, and a preset of the user's own under a factory
// preset's name.
void fillPresetFolder (const ScratchHome& home)
{
    home.installFactoryPresets();
    home.save ({}, "Warm", stateOf ("Worn Shellac"));
    home.save ("Drums", "Kick", stateOf ("Dusty LP"));
    home.save ("Synth", "Kick", stateOf ("Blown Speaker"));
    home.saveJunk ("Drums/Broken.vstpreset");
    presets::UserPresetFolder (home.presetFolder()).save ("Clean Crackle", stateOf ("Blown Speaker"), true);
}
} // namespace

TEST (RenderPresets, NamesFindFactoryPresetsFirstThenTheUsersOwn)
{
    ScratchHome home;
    fillPresetFolder (home);
    const auto folder = home.presetFolder().getFullPathName();

    struct Case
    {
        const char* name;
        const char* factory;   // the factory preset chosen, or nullptr
        const char* savedFrom; // the user preset chosen, by the factory state it holds
        juce::String message;  // the notice, or the failure
        int exitCode;          // of the failure; 0: none
    };

    // clang-format off
    const Case cases[] = {
        { " worn SHELLAC ", "Worn Shellac", nullptr, {}, 0 },
        { "warm", nullptr, "Worn Shellac", {}, 0 },
        { "drums/KICK", nullptr, "Dusty LP", {}, 0 },
        { " Synth/Kick ", nullptr, "Blown Speaker", {}, 0 },
        // The installed factory file is the factory preset itself: no notice.
        { "dusty lp", "Dusty LP", nullptr, {}, 0 },
        { "clean crackle", "Clean Crackle", nullptr,
          "using the factory preset \"Clean Crackle\", not your preset of the same name (\"" + folder + "/Clean Crackle.vstpreset\")", 0 },
        { "Kick", nullptr, nullptr, "preset \"Kick\" is ambiguous: name one of \"Drums/Kick\", \"Synth/Kick\"", render::exitUsage },
        { "Drums/broken", nullptr, nullptr,
          "cannot use preset \"Drums/Broken\": \"" + folder + "/Drums/Broken.vstpreset\" is damaged or not a Tarnix preset", render::exitFailure },
        { "Dusty", nullptr, nullptr,
          "unknown preset \"Dusty\" (see tarnix-render --list-presets): Just a Little Age, Dusty LP, Clean Crackle, Worn Shellac, "
          "Wax Cylinder, Cassette Hiss, Warm Tape Drive, Lo-Fi Beat Dust, AM Radio Voice, Blown Speaker, Tape Noise Bed, Vinyl Noise Bed; "
          "yours: Warm, Drums/Kick, Synth/Kick", render::exitUsage },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        render::ChosenPreset chosen;
        const auto failure = render::choosePreset (c.name, home.presetFolder(), chosen);

        if (c.exitCode != 0)
        {
            ASSERT_TRUE (failure.has_value());
            EXPECT_EQ (failure->message, c.message);
            EXPECT_EQ (failure->exitCode, c.exitCode);
            continue;
        }

        ASSERT_FALSE (failure.has_value()) << failure->message;
        EXPECT_EQ (chosen.factoryName, c.factory != nullptr ? juce::String (c.factory) : juce::String());
        // Compared by size first: JUCE compares two empty blocks through memcmp on null.
        const auto expected = c.savedFrom != nullptr ? stateOf (c.savedFrom) : juce::MemoryBlock();
        EXPECT_EQ (chosen.userState.getSize(), expected.getSize());
        if (! expected.isEmpty())
        {
            EXPECT_TRUE (chosen.userState == expected);
        }
        EXPECT_EQ (chosen.notice, c.message);
    }
}

TEST (RenderPresets, TheListingShowsTheUsersPresetsAndTheirFolder)
{
    struct Case
    {
        const char* name;
        std::function<void (const ScratchHome&)> fill;
        juce::String userPart; // between the factory rows and the closing hint
    };

    const Case cases[] = {
        { "no folder", [] (const ScratchHome&) {}, "No presets of your own in FOLDER\n" },
        { "an empty folder", [] (const ScratchHome& h) { h.presetFolder().createDirectory(); }, "No presets of your own in FOLDER\n" },
        { "the factory files only", [] (const ScratchHome& h) { h.installFactoryPresets(); },
          "No presets of your own in FOLDER (the factory presets' files there are listed above)\n" },
        { "presets of the user's", fillPresetFolder,
          "Your presets, in FOLDER:\n"
          "  Clean Crackle\n"
          "  Warm\n"
          "  Drums/Broken   unreadable: damaged or not a Tarnix preset\n"
          "  Drums/Kick\n"
          "  Synth/Kick\n" },
    };

    juce::String factoryRows;
    {
        // What the list showed before the user's presets joined it.
        int width = 0;
        for (const auto& preset : presets::factoryPresets())
            width = juce::jmax (width, juce::String (preset.name).length());
        for (const auto& preset : presets::factoryPresets())
            factoryRows << juce::String (preset.name).paddedRight (' ', width + 2) << preset.description << "\n";
    }
    const juce::String hint = "Start from one with --preset NAME (in any case; --state and --set apply after it),\n"
                              "for example --preset \"dusty lp\" --set Age=4\n";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchHome home;
        c.fill (home);
        const auto run = runTool ({ "--list-presets" }, Capture::stdOut);
        EXPECT_EQ (run.exitCode, 0);
        EXPECT_EQ (run.output, factoryRows + "\n" + c.userPart.replace ("FOLDER", home.presetFolder().getFullPathName()) + "\n" + hint);
    }
}

TEST (RenderPresets, AUserPresetRendersAsTheFactoryPresetItWasSavedFrom)
{
    ScratchHome home;
    fillPresetFolder (home);
    TempDir dir;
    writeAudio (dir.file ("in.wav"), makeTestSignal (2, 6000, 44100.0), 44100.0, 32);

    auto renderWith = [&dir] (const juce::String& out, const juce::String& preset) {
        const auto run = runTool ({ dir.path ("in.wav"), dir.path (out), "--bits", "32", "--quiet", "--preset", preset });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return std::make_pair (readAudio (dir.file (out)).samples, run.output);
    };

    const auto [factory, quietFactory] = renderWith ("factory.wav", "Dusty LP");
    EXPECT_EQ (quietFactory, "") << "the installed factory file is no clash";
    const auto [user, quietUser] = renderWith ("user.wav", "drums/kick");
    EXPECT_EQ (quietUser, "");
    EXPECT_TRUE (bitIdentical (user, factory));
    EXPECT_FALSE (bitIdentical (renderWith ("other.wav", "synth/kick").first, factory)) << "the preset changes nothing";

    // A clash: the factory preset renders, and one line on stderr says so.
    const auto [clash, warning] = renderWith ("clash.wav", "Clean Crackle");
    home.presetFolder().getChildFile ("Clean Crackle.vstpreset").deleteFile();
    EXPECT_TRUE (bitIdentical (clash, renderWith ("reference.wav", "Clean Crackle").first));
    EXPECT_FALSE (bitIdentical (clash, renderWith ("blown.wav", "Blown Speaker").first));
    EXPECT_TRUE (warning.startsWith ("tarnix-render: warning: using the factory preset \"Clean Crackle\"")) << warning;
    EXPECT_TRUE (warning.contains (home.presetFolder().getChildFile ("Clean Crackle.vstpreset").getFullPathName())) << warning;
    EXPECT_EQ (warning.trimEnd().indexOfChar ('\n'), -1) << "more than one line: " << warning;

    // Names the renderer refuses: nothing is written, single render or batch.
    const std::tuple<const char*, int, const char*> refused[] = {
        { "Kick", 2, "preset \"Kick\" is ambiguous" },
        { "drums/broken", 1, "Broken.vstpreset\" is damaged or not a Tarnix preset" },
        { "nothing/like/it", 2, "unknown preset \"nothing/like/it\"" },
    };

    for (const auto& [name, exitCode, reason] : refused)
    {
        SCOPED_TRACE (name);
        const auto before = dir.snapshot();
        expectRefusal (runTool ({ dir.path ("in.wav"), dir.path ("out.wav"), "--preset", name }), exitCode, reason);
        expectRefusal (runTool ({ dir.path ("in.wav"), "-o", dir.path ("batch"), "--preset", name }), exitCode, reason);
        EXPECT_TRUE (dir.snapshot() == before) << "files changed";
    }
}

#if ! JUCE_WINDOWS
namespace
{
// A lower file size limit (RLIMIT_FSIZE, which binds root too) while it
// lives, with SIGXFSZ ignored so that a write past it fails instead of
// killing the process; both are put back afterwards.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes, bool ignoreSignal = true)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        auto lowered = previous;
        lowered.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &lowered);

        if (ignoreSignal)
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);

        if (previousHandler != SIG_ERR)
            std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler) (int) = SIG_ERR;
};
} // namespace

// A disk that fills up part-way: the write that crosses the limit is short,
// and the last one (the stream's final flush) goes unreported by the stream.
TEST (RenderTool, AnOutputThatDoesNotFitFailsAndKeepsTheOldFile)
{
    TempDir source, references;
    writeAudio (source.file ("in.wav"), makeTestSignal (2, 30000, 48000.0), 48000.0, 24);

    for (const auto* extension : { ".wav", ".flac", ".aif", ".ogg", ".opus", ".mp3" })
    {
        const auto name = juce::String ("out") + extension;
        ASSERT_EQ (runInProcess ({ source.path ("in.wav"), references.path (name), "--quiet" }).exitCode, 0);
        const auto fullSize = (rlim_t) references.file (name).getSize();

        // Part-way, and short of the very last byte only.
        for (const auto limit : { fullSize / 2, fullSize - 1 })
        {
            SCOPED_TRACE (name + " limited to " + juce::String ((juce::int64) limit) + " of " + juce::String ((juce::int64) fullSize) + " bytes");
            TempDir dir;
            dir.file (name).replaceWithText ("the old output");
            const auto before = dir.snapshot();
            InProcessRun run;
            {
                FileSizeLimit fileSizeLimit (limit);
                run = runInProcess ({ source.path ("in.wav"), dir.path (name), "--force" });
            }

            EXPECT_EQ (run.exitCode, 1);
            EXPECT_EQ (run.err, "tarnix-render: error: cannot write \"" + dir.path (name) + "\": the disk is full or the file is too large\n");
            EXPECT_EQ (run.out, "");
            EXPECT_TRUE (dir.snapshot() == before) << "the old output changed or a temporary file was left";
        }
    }

    // The program itself, under a limit whose signal nobody ignored for it.
    TempDir dir;
    std::unique_ptr<ToolProcess> process;
    {
        FileSizeLimit fileSizeLimit (100000, false);
        process = std::make_unique<ToolProcess> (juce::StringArray { "--demo", dir.path ("demo.flac") });
    }

    EXPECT_EQ (process->wait(), 1) << process->err();
    EXPECT_TRUE (process->err().endsWith ("the disk is full or the file is too large\n")) << process->err();
    EXPECT_TRUE (dir.snapshot().empty());
}
#endif

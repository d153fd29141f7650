// The factory presets as hosts find and load them: the .vstpreset files the
// build writes, and the LV2 presets (port values) listed in the bundle's manifest.

#include "FactoryPresets.h"
#include "HostSupport.h"
#include "Parameters.h"

using namespace tarnix::test;
using tarnix::presets::FactoryPreset;
using tarnix::presets::factoryPresets;

namespace
{
// Parameter name -> normalised value, as the host sees the plug-in's parameters.
std::map<juce::String, float> hostValues (const FactoryPreset& preset)
{
    // Supplies the names and ranges for the preset's parameter ids. An id found in neither list
    // adds no entry, which the size check in expectValues then catches.
    const KestroParameters::Params catalogue;
    std::map<juce::String, float> values;

    for (const auto& [id, value] : tarnix::presets::parameterValues (preset.settings))
    {
        // Sliders are scaled to 0..1 by their range: with -20 to 20, a value of 10 becomes 0.75.
        for (const auto& p : catalogue.getSliderParams())
            if (p.paramID == id)
                values[p.paramName] = (value - p.min) / (p.max - p.min);

        // Button values are passed on unscaled.
        for (const auto& p : catalogue.getButtonParams())
            if (p.paramID == id)
                values[p.paramName] = value;
    }

    return values;
}

// Reads the plug-in's present values under the names hostValues gives for the first preset; that
// preset's own values are ignored. Each name must exist in the plug-in, as the found parameter is
// dereferenced unchecked.
std::map<juce::String, float> currentValues (juce::AudioPluginInstance& plugin)
{
    std::map<juce::String, float> values;

    for (const auto& entry : hostValues (factoryPresets().front()))
        values[entry.first] = findParameter (plugin, entry.first)->getValue();

    return values;
}

void expectValues (const std::map<juce::String, float>& actual, const std::map<juce::String, float>& expected)
{
    // Without a fixed count, an empty or shortened map would let the loop below pass with nothing
    // compared.
    ASSERT_EQ (expected.size(), 9u);

    for (const auto& [name, value] : expected)
    {
        ASSERT_EQ (actual.count (name), 1u) << name;
        EXPECT_NEAR (actual.at (name), value, 1.0e-4f) << name;
    }
}

// Parameter changes reach some formats (LV2) with the next audio block.
void processOneBlock (juce::AudioPluginInstance& plugin)
{
    // Two channels of 512 samples, matching what prepare() announced; prepare() has to run first.
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);
}

// What a host does with a preset file the user picked.
juce::Result applyVst3PresetFile (juce::AudioPluginInstance& plugin, const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return juce::Result::fail (file.getFileName() + ": no such file");

    // The visitor is how JUCE exposes format-specific calls. An instance that is not a VST3 never
    // reaches visitVST3Client, so loaded stays false and the result is a failure.
    struct Loader : juce::ExtensionsVisitor
    {
        explicit Loader (const juce::MemoryBlock& d) : data (d) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (data); }

        // Only a reference, so the block must outlive the loader; here both are locals of the same
        // function.
        const juce::MemoryBlock& data;
        bool loaded = false;
    } loader (data);

    plugin.getExtensions (loader);
    return loader.loaded ? juce::Result::ok() : juce::Result::fail (file.getFileName() + ": not a Tarnix preset, or damaged");
}

juce::File vst3PresetFile (const FactoryPreset& preset)
{
    return vst3PresetsDir().getChildFile (juce::String (preset.name) + ".vstpreset");
}

// Looks a preset up by its exact name and returns the first matching index, or -1 if the host
// doesn't list it.
int findProgram (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (int i = 0; i < plugin.getNumPrograms(); ++i)
        if (plugin.getProgramName (i) == name)
            return i;
    return -1;
}

void prepare (juce::AudioPluginInstance& plugin)
{
    plugin.setPlayConfigDetails (2, 2, 44100.0, 512);
    plugin.prepareToPlay (44100.0, 512);
}
} // namespace

TEST (HostedPresets, EveryVst3PresetFileSetsEveryParameter)
{
    // The count rules out surplus files, while the loop below fails on any preset whose own file
    // is missing.
    const auto files = vst3PresetsDir().findChildFiles (juce::File::findFiles, false, "*.vstpreset");
    EXPECT_EQ (files.size(), (int) factoryPresets().size()) << "one file per preset, and no other";

    auto plugin = host().load ("VST3");
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin);

    // One instance through all of them: each preset moves the parameters on from the last.
    for (const auto& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        const auto applied = applyVst3PresetFile (*plugin, vst3PresetFile (preset));
        ASSERT_TRUE (applied.wasOk()) << applied.getErrorMessage();
        // The block has to come between applying and reading, or a format that passes changes on
        // with the audio would still report the old values.
        processOneBlock (*plugin);
        expectValues (currentValues (*plugin), hostValues (preset));
    }
}

TEST (HostedPresets, Vst3PresetFileThatIsMissingTruncatedOrForAnotherPluginChangesNothing)
{
    // Only picks an unused name; no file exists there yet.
    const auto scratch = juce::File::createTempFile ("vstpreset");
    juce::MemoryBlock good;
    ASSERT_TRUE (vst3PresetFile (factoryPresets().back()).loadFileAsData (good));

    // Copies the first size bytes, so size must not exceed the good file's.
    auto cut = [&good] (size_t size) { return juce::MemoryBlock (good.getData(), size); };
    auto otherClass = good;
    // The ID's 32 characters start at byte 8, after the four-letter tag and the version. Flipping
    // the lowest bit changes one character, for example 4 into 5, and leaves the rest of the file
    // intact.
    static_cast<char*> (otherClass.getData())[8 + 31] ^= 1; // last hex digit of the class ID

    // Each message is a fragment looked for in the error text, which begins with the scratch
    // file's name. 48 bytes is the whole header, with no chunk behind it.
    const std::tuple<const char*, juce::MemoryBlock, const char*> cases[] = {
        { "missing", {}, "no such file" },
        { "header only", cut (48), "not a Tarnix preset" },
        { "half", cut (good.getSize() / 2), "not a Tarnix preset" },
        { "last byte missing", cut (good.getSize() - 1), "not a Tarnix preset" },
        { "another plug-in's class ID", otherClass, "not a Tarnix preset" },
    };

    auto plugin = host().load ("VST3");
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin);
    // Starts from the first preset while the damaged files are made from the last, so a file that
    // loaded after all would show up as changed values.
    ASSERT_TRUE (applyVst3PresetFile (*plugin, vst3PresetFile (factoryPresets().front())).wasOk());
    processOneBlock (*plugin);
    const auto before = currentValues (*plugin);

    for (const auto& [name, content, message] : cases)
    {
        SCOPED_TRACE (name);
        // Clears the previous case's file; the empty "missing" case then writes none, so loading
        // really finds nothing.
        scratch.deleteFile();

        if (content.getSize() > 0)
            scratch.replaceWithData (content.getData(), content.getSize());

        const auto applied = applyVst3PresetFile (*plugin, scratch);
        EXPECT_TRUE (applied.failed());
        EXPECT_TRUE (applied.getErrorMessage().contains (message)) << applied.getErrorMessage();
        processOneBlock (*plugin);
        // Compared with the values read before the loop, so a change caused by any earlier case
        // would show as well.
        expectValues (currentValues (*plugin), before);
    }

    scratch.deleteFile();
}

#if JUCE_PLUGINHOST_LV2
TEST (HostedPresets, Lv2HostListsEveryPresetAndAppliesIt)
{
    auto plugin = host().load ("LV2");
    ASSERT_NE (plugin, nullptr);
    prepare (*plugin);

    EXPECT_EQ (plugin->getNumPrograms(), (int) factoryPresets().size());

    for (const auto& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.name);
        // Found by name, so the test doesn't depend on the order in which the host lists the
        // presets.
        const auto program = findProgram (*plugin, preset.name);
        ASSERT_GE (program, 0) << "not in the host's preset list";
        plugin->setCurrentProgram (program);
        processOneBlock (*plugin);
        expectValues (currentValues (*plugin), hostValues (preset));
    }
}

TEST (HostedPresets, Lv2PresetWhoseValuesAreMissingOrCutOffChangesNothing)
{
    const auto bundle = lv2Bundle();
    const auto presets = bundle.getChildFile ("presets.ttl").loadFileAsString();
    const auto firstValues = presets.indexOf ("lv2:port [");
    // indexOf gives -1 when the text isn't found, so this also stops the test if the bundle's
    // presets are written in another form.
    ASSERT_GT (firstValues, 0);

    // The file ends inside the first preset's port values, as a damaged copy would.
    const std::pair<const char*, juce::String> cases[] = { { "presets.ttl missing", {} },
                                                           { "values cut off", presets.substring (0, firstValues + 10) } };

    for (const auto& [name, content] : cases)
    {
        SCOPED_TRACE (name);
        // Used only as a unique path, which becomes a folder once the bundle is copied into it.
        juce::TemporaryFile folder;
        const auto copy = folder.getFile().getChildFile (bundle.getFileName());
        ASSERT_TRUE (bundle.copyDirectoryTo (copy));
        // The copied file goes in both cases; the cut-off text is then written afresh, while empty
        // content leaves the file missing.
        copy.getChildFile ("presets.ttl").deleteFile();
        if (content.isNotEmpty())
            copy.getChildFile ("presets.ttl").replaceWithText (content);

        // A host of its own that looks in the scratch folder, so the damaged copy is loaded and
        // not the built bundle.
        Host damaged (folder.getFile());
        auto plugin = damaged.load ("LV2");
        ASSERT_NE (plugin, nullptr);
        prepare (*plugin);
        const auto before = currentValues (*plugin);

        // The host may list any number of presets here, even none; whichever it lists must leave
        // the values alone.
        for (int program = 0; program < plugin->getNumPrograms(); ++program)
        {
            plugin->setCurrentProgram (program);
            processOneBlock (*plugin);
            expectValues (currentValues (*plugin), before);
        }

        // The plug-in is released before its folder is deleted, because some platforms refuse to
        // remove a library that is still loaded.
        plugin.reset();
        folder.getFile().deleteRecursively();
    }
}
#endif

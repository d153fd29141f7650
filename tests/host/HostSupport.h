#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace tarnix::test
{
// The plug-ins under test: the ones this build made, unless the environment
// names others (the package test points these at an unpacked package). On
// Windows the VST3 is the DLL inside the bundle, which JUCE's host loads as given.
inline juce::File pathFromEnvironment (const char* variable, const char* builtPath)
{
    const auto named = juce::SystemStats::getEnvironmentVariable (variable, {});
    return juce::File (named.isNotEmpty() ? named : juce::String (builtPath));
}

inline juce::File vst3Bundle() { return pathFromEnvironment ("TARNIX_VST3_BUNDLE", TARNIX_VST3_PLUGIN); }
#if JUCE_PLUGINHOST_LV2
inline juce::File lv2Bundle() { return pathFromEnvironment ("TARNIX_LV2_BUNDLE", TARNIX_LV2_BUNDLE); }
#endif
inline juce::File vst3PresetsDir() { return pathFromEnvironment ("TARNIX_VST3_PRESETS_DIR", TARNIX_VST3_PRESETS_DIR); }

// The formats built here (VST3 everywhere, LV2 on Linux), loaded as a DAW
// loads them. The format objects outlive the instances they create.
struct Host
{
    juce::VST3PluginFormat vst3;
#if JUCE_PLUGINHOST_LV2
    juce::LV2PluginFormat lv2;

    explicit Host (const juce::File& lv2Folder = lv2Bundle().getParentDirectory())
    {
        lv2.searchPathsForPlugins (juce::FileSearchPath (lv2Folder.getFullPathName()), true, false);
    }
#endif

    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& formatName, double sampleRate = 44100.0, int blockSize = 512)
    {
#if JUCE_PLUGINHOST_LV2
        juce::AudioPluginFormat& format = formatName == "VST3" ? static_cast<juce::AudioPluginFormat&> (vst3) : lv2;
        const juce::String identifier = formatName == "VST3" ? vst3Bundle().getFullPathName() : juce::String (TARNIX_LV2_URI);
#else
        EXPECT_EQ (formatName, "VST3");
        juce::AudioPluginFormat& format = vst3;
        const juce::String identifier = vst3Bundle().getFullPathName();
#endif

        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, identifier);
        if (found.size() != 1)
        {
            ADD_FAILURE() << formatName << ": found " << found.size() << " plug-ins in " << identifier;
            return {};
        }

        juce::String error;
        auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << formatName << ": " << error;
        return instance;
    }
};

inline Host& host()
{
    static Host instance;
    return instance;
}

inline juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;
    return nullptr;
}
} // namespace tarnix::test

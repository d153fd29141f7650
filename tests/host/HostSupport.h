#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace tarnix::test
{
// The plug-ins under test: the bundles this build made, unless the environment
// names others (the package test points these at an unpacked package).
inline juce::File pathFromEnvironment (const char* variable, const char* builtPath)
{
    const auto named = juce::SystemStats::getEnvironmentVariable (variable, {});
    return juce::File (named.isNotEmpty() ? named : juce::String (builtPath));
}

inline juce::File vst3Bundle() { return pathFromEnvironment ("TARNIX_VST3_BUNDLE", TARNIX_VST3_BUNDLE); }
inline juce::File lv2Bundle() { return pathFromEnvironment ("TARNIX_LV2_BUNDLE", TARNIX_LV2_BUNDLE); }
inline juce::File vst3PresetsDir() { return pathFromEnvironment ("TARNIX_VST3_PRESETS_DIR", TARNIX_VST3_PRESETS_DIR); }

// Both formats, loaded as a DAW loads them. The format objects outlive the
// instances they create.
struct Host
{
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;

    explicit Host (const juce::File& lv2Folder = lv2Bundle().getParentDirectory())
    {
        lv2.searchPathsForPlugins (juce::FileSearchPath (lv2Folder.getFullPathName()), true, false);
    }

    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& formatName, double sampleRate = 44100.0, int blockSize = 512)
    {
        juce::AudioPluginFormat& format = formatName == "VST3" ? static_cast<juce::AudioPluginFormat&> (vst3) : lv2;
        const juce::String identifier = formatName == "VST3" ? vst3Bundle().getFullPathName() : juce::String (TARNIX_LV2_URI);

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

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace tarnix::test
{
// The formats built here (VST3 everywhere, LV2 on Linux), loaded as a DAW
// loads them. The format objects outlive the instances they create.
struct Host
{
    juce::VST3PluginFormat vst3;
#if JUCE_PLUGINHOST_LV2
    juce::LV2PluginFormat lv2;

    explicit Host (const juce::File& lv2Folder = juce::File (TARNIX_LV2_BUNDLE).getParentDirectory())
    {
        lv2.searchPathsForPlugins (juce::FileSearchPath (lv2Folder.getFullPathName()), true, false);
    }
#endif

    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& formatName, double sampleRate = 44100.0, int blockSize = 512)
    {
#if JUCE_PLUGINHOST_LV2
        juce::AudioPluginFormat& format = formatName == "VST3" ? static_cast<juce::AudioPluginFormat&> (vst3) : lv2;
        const juce::String identifier = formatName == "VST3" ? juce::String (TARNIX_VST3_PLUGIN) : juce::String (TARNIX_LV2_URI);
#else
        EXPECT_EQ (formatName, "VST3");
        juce::AudioPluginFormat& format = vst3;
        const juce::String identifier (TARNIX_VST3_PLUGIN);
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

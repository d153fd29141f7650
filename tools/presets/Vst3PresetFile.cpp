#include "Vst3PresetFile.h"

#include <juce_core/system/juce_CompilerWarnings.h>
#include <juce_core/system/juce_TargetPlatform.h>

// The SDK's implementation files come with its headers; only this file
// includes them, so they are compiled once.
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

namespace tarnix::presets
{
namespace
{
// JUCE's VST3 wrapper builds its component's class ID from these two words and
// the manufacturer and plug-in codes; hosts refuse a preset under any other ID.
Steinberg::FUID componentClassId()
{
    return Steinberg::FUID (0xABCDEF01, 0x9182FAEB, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);
}
} // namespace

juce::Result writeVst3PresetFile (const juce::File& file, const juce::MemoryBlock& componentState)
{
    // No meta information chunk: the state is then the chunk list's only
    // entry, at the very end of the file, so a file cut short anywhere loses
    // it and hosts refuse the file instead of loading what is left.
    auto stateCopy = componentState;
    Steinberg::MemoryStream component (stateCopy.getData(), (Steinberg::TSize) stateCopy.getSize());
    Steinberg::MemoryStream preset;

    if (! Steinberg::Vst::PresetFile::savePreset (&preset, componentClassId(), &component))
        return juce::Result::fail ("the VST3 preset writer failed for " + file.getFullPathName());

    if (! file.replaceWithData (preset.getData(), (size_t) preset.getSize()))
        return juce::Result::fail ("cannot write " + file.getFullPathName());

    return juce::Result::ok();
}
} // namespace tarnix::presets

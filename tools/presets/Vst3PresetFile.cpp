#include "Vst3PresetFile.h"

#include <juce_core/system/juce_CompilerWarnings.h>
#include <juce_core/system/juce_TargetPlatform.h>

// The SDK's implementation files come with its headers; only this file
// includes them, so they are compiled once.
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#ifndef JucePlugin_Vst3Category
 #define JucePlugin_Vst3Category "Fx"
#endif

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

juce::String metaInfo (const juce::String& presetName)
{
    juce::XmlElement info ("MetaInfo");

    const std::pair<const char*, juce::String> attributes[] = {
        { "MediaType", "VstPreset" },
        { "PlugInName", JucePlugin_Name },
        { "PlugInCategory", JucePlugin_Vst3Category },
        { "Name", presetName },
    };

    for (const auto& [id, value] : attributes)
    {
        auto* attribute = info.createNewChildElement ("Attr");
        attribute->setAttribute ("id", id);
        attribute->setAttribute ("value", value);
        attribute->setAttribute ("type", "string");
        attribute->setAttribute ("flags", "writeProtected");
    }

    juce::XmlElement::TextFormat format;
    format.newLineChars = "\n";
    return info.toString (format);
}
} // namespace

juce::Result writeVst3PresetFile (const juce::File& file, const juce::MemoryBlock& componentState, const juce::String& presetName)
{
    auto stateCopy = componentState;
    Steinberg::MemoryStream component (stateCopy.getData(), (Steinberg::TSize) stateCopy.getSize());
    Steinberg::MemoryStream preset;

    const auto xml = metaInfo (presetName);
    const auto* xmlText = xml.toRawUTF8();

    if (! Steinberg::Vst::PresetFile::savePreset (&preset, componentClassId(), &component, nullptr, xmlText,
                                                  (Steinberg::int32) std::strlen (xmlText)))
        return juce::Result::fail ("the VST3 preset writer failed for \"" + presetName + "\"");

    if (! file.replaceWithData (preset.getData(), (size_t) preset.getSize()))
        return juce::Result::fail ("cannot write " + file.getFullPathName());

    return juce::Result::ok();
}
} // namespace tarnix::presets

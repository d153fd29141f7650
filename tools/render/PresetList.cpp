#include "PresetList.h"

#include "FactoryPresets.h"

namespace tarnix::render
{
void applyFactoryPreset (juce::AudioProcessor& processor, const juce::String& presetName)
{
    // Set as a host sets parameters, so the processor hears of each change.
    if (const auto* preset = presets::findFactoryPreset (presetName))
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (const auto* row = KestroParameters::findRow (ranged->getParameterID().toRawUTF8()))
                    ranged->setValueNotifyingHost (ranged->convertTo0to1 (preset->settings.get (row->param)));
}

juce::String presetList()
{
    int width = 0;

    for (const auto& preset : presets::factoryPresets())
        width = juce::jmax (width, juce::String (preset.name).length());

    juce::String list;

    for (const auto& preset : presets::factoryPresets())
        list << juce::String (preset.name).paddedRight (' ', width + 2) << preset.description << "\n";

    list << "\nStart from one with --preset NAME (in any case; --state and --set apply after it),\n"
            "for example --preset \"dusty lp\" --set Age=4\n";
    return list;
}
} // namespace tarnix::render

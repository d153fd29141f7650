#include "PresetList.h"

#include "FactoryPresetState.h"

namespace tarnix::render
{
void applyFactoryPreset (juce::AudioProcessor& processor, const juce::String& presetName)
{
    if (const auto* preset = presets::findFactoryPreset (presetName))
    {
        const auto state = presets::factoryPresetState (*preset);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }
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

/*
 * Builds a preset's state by setting its values on a processor that lives only for the call, then
 * asking that processor for its state.
 */
#include "FactoryPresetState.h"

#include "PluginProcessor.h"

namespace tarnix::presets
{
juce::MemoryBlock factoryPresetState (const FactoryPreset& preset)
{
    KestrotarnixAudioProcessor processor;

    for (const auto& [id, value] : parameterValues (preset.settings))
    {
        auto* parameter = processor.treeState.getParameter (id);
        jassert (parameter != nullptr);
        // The settings hold plain values, but setValueNotifyingHost() takes 0 to 1.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace tarnix::presets

/*
 * Turns a factory preset or a preset file into a list of parameter IDs with plain values, then
 * plays that list into the processor's parameters. Both loaders end in applyPresetValues, so a
 * host sees the same gestures and notifications whichever kind was chosen.
 */
#include "PresetLoading.h"

#include "FactoryPresets.h"
#include "SavedStateReader.h"
#include "presets/UserPresetFolder.h"

namespace tarnix::presets
{
void applyPresetValues (KestrotarnixAudioProcessor& processor, const std::vector<std::pair<juce::String, float>>& values)
{
    // An ID the parameter tree does not know is skipped. The whole list is converted before the
    // first gesture opens, so no value is set until everything is ready.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> changes;

    for (const auto& [id, value] : values)
        if (auto* parameter = processor.treeState.getParameter (id))
            changes.emplace_back (parameter, parameter->convertTo0to1 (value)); // clamped into the range

    for (auto& change : changes)
        change.first->beginChangeGesture();

    for (auto& change : changes)
        change.first->setValueNotifyingHost (change.second);

    for (auto& change : changes)
        change.first->endChangeGesture();
}

void loadFactoryPreset (KestrotarnixAudioProcessor& processor, int factoryIndex)
{
    // The index is not checked: it must lie between 0 and the number of factory presets minus one.
    applyPresetValues (processor, parameterValues (factoryPresets()[(size_t) factoryIndex].settings));
}

bool loadUserPreset (KestrotarnixAudioProcessor& processor, const juce::File& file)
{
    const auto state = readUserPresetState (file);

    if (! state)
        return false;

    const auto tree = tarnix::state::readSavedState (state->getData(), state->getSize()).tree;
    std::vector<std::pair<juce::String, float>> values;

    // A parameter the preset does not mention keeps its value, as with a state.
    for (const auto& row : KestroParameters::parameterTable)
    {
        const auto child = tree.getChildWithProperty ("id", juce::String (row.id));

        if (child.isValid() && child.hasProperty ("value"))
            values.emplace_back (row.id, (float) child["value"]);
    }

    applyPresetValues (processor, values);
    return true;
}
} // namespace tarnix::presets

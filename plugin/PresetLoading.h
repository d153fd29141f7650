#pragma once

#include "PluginProcessor.h"

#include <utility>
#include <vector>

// Presets reach the processor as its parameters' values, never as a whole
// state: loading one leaves the window size and anything else saved alone.
namespace tarnix::presets
{
// Sets the parameters to the values (parameter ID -> plain value) as one
// change a host can undo: every parameter inside a gesture of its own, the
// gestures overlapping. Values outside a parameter's range are brought to
// its nearer end.
void applyPresetValues (KestrotarnixAudioProcessor& processor, const std::vector<std::pair<juce::String, float>>& values);

void loadFactoryPreset (KestrotarnixAudioProcessor& processor, int factoryIndex);

// Reads the file anew (it may have changed since it was listed). False,
// changing nothing, when it is not a readable Tarnix preset now.
bool loadUserPreset (KestrotarnixAudioProcessor& processor, const juce::File& file);
} // namespace tarnix::presets

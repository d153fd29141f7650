#pragma once

#include <juce_core/juce_core.h>

namespace tarnix::presets
{
// A .vstpreset file in Steinberg's preset format, written with the VST3 SDK's
// own writer: the component state chunk, then a little meta information,
// under the class ID of Tarnix's VST3 component.
juce::Result writeVst3PresetFile (const juce::File& file, const juce::MemoryBlock& componentState, const juce::String& presetName);
} // namespace tarnix::presets

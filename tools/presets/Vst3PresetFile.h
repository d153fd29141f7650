#pragma once

#include <juce_core/juce_core.h>

namespace tarnix::presets
{
// A .vstpreset file in Steinberg's preset format, written with the VST3 SDK's
// own writer: the component state as its only chunk, under the class ID of
// Tarnix's VST3 component. Hosts name the preset after the file.
juce::Result writeVst3PresetFile (const juce::File& file, const juce::MemoryBlock& componentState);
} // namespace tarnix::presets

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// A .vstpreset file: the VST3 preset format every VST3 host reads, holding
// the plug-in's component state. The user's presets are kept in it so that
// VST3 hosts list them too and the same file serves every format.
namespace tarnix::presets
{
// The component's class ID as JUCE's VST3 wrapper makes it, in the 32
// hexadecimal digits a preset file carries; hosts refuse a preset under any
// other ID, and so does decodeVst3Preset.
juce::String componentClassIdText();

// The whole file for a component state: header, the state as the only chunk,
// the chunk list.
juce::MemoryBlock encodeVst3Preset (const juce::MemoryBlock& componentState);

// The component state in a file of this plug-in's, or nothing when the data
// is no such file (another plug-in's, cut short, a chunk list pointing
// outside it). Every offset is checked against the size before it is used.
std::optional<juce::MemoryBlock> decodeVst3Preset (const void* data, size_t size);
} // namespace tarnix::presets

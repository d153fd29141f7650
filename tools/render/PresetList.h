#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarnix::render
{
// Restores the factory preset named (in any case) into the processor, as a
// host loads a preset file. The name was checked when the options were read.
void applyFactoryPreset (juce::AudioProcessor& processor, const juce::String& presetName);

// The list printed by --list-presets: each preset's name and description.
juce::String presetList();
} // namespace tarnix::render

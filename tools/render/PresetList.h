#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarnix::render
{
// Sets the processor's parameters to the factory preset named (in any case),
// as a host sets them. The name was checked when the options were read.
void applyFactoryPreset (juce::AudioProcessor& processor, const juce::String& presetName);

// The list printed by --list-presets: each preset's name and description.
juce::String presetList();
} // namespace tarnix::render

#pragma once

#include "FactoryPresets.h"

namespace tarnix::presets
{
// Exactly what getStateInformation writes once the preset's nine values are
// set, as a host sets them, on a fresh processor: the component state inside
// a .vstpreset, the state string of an LV2 preset, what tarnix-render restores.
juce::MemoryBlock factoryPresetState (const FactoryPreset& preset);
} // namespace tarnix::presets

#pragma once

#include "FactoryPresets.h"

namespace tarnix::presets
{
// Writes the description of the LV2 bundle beside its binary, all from the
// parameter table, the port contract (lv2/Lv2Ports.h) and the factory preset
// table: manifest.ttl, dsp.ttl (the plug-in and its ports), presets.ttl (each
// factory preset as the nine port values it sets) and, withUi, ui.ttl.
juce::Result writeLv2Bundle (const juce::File& bundle, bool withUi);

// The URI of a factory preset, stored in hosts' sessions like the plug-in's.
juce::String lv2PresetUri (const FactoryPreset& preset);
} // namespace tarnix::presets

#pragma once

#include "Settings.h"

#include <juce_core/juce_core.h>

#include <vector>

// The factory preset library: named settings of the nine parameters. Hosts
// see them as preset files (.vstpreset, LV2 presets) generated from this
// table at build time; the plug-in's program list stays a single "Default".
namespace tarnix::presets
{
struct FactoryPreset
{
    const char* name;
    const char* description;
    Settings settings;
};

const std::vector<FactoryPreset>& factoryPresets();

// The preset whose name matches, ignoring case and surrounding spaces;
// nullptr when none does.
const FactoryPreset* findFactoryPreset (const juce::String& name);

// Parameter ID -> plain value (switches 0 or 1), for all nine parameters in table order.
std::vector<std::pair<juce::String, float>> parameterValues (const Settings& settings);

// "Dusty LP" -> "dusty-lp": for URIs and other places that want no spaces.
juce::String slugOf (const FactoryPreset& preset);
} // namespace tarnix::presets

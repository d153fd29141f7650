#pragma once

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
    float input;      // dB
    float output;     // dB
    float age;        // 0 to 30
    float hissVolume; // dB
    float dustVolume; // dB
    float movement;   // 0 to 10
    bool track;
    bool mono;
    bool clip;
};

const std::vector<FactoryPreset>& factoryPresets();

// The preset whose name matches, ignoring case and surrounding spaces;
// nullptr when none does.
const FactoryPreset* findFactoryPreset (const juce::String& name);

// Parameter ID -> plain value (switches 0 or 1), for all nine parameters.
std::vector<std::pair<juce::String, float>> parameterValues (const FactoryPreset& preset);

// "Dusty LP" -> "dusty-lp": for URIs and other places that want no spaces.
juce::String slugOf (const FactoryPreset& preset);
} // namespace tarnix::presets

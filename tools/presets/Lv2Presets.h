#pragma once

#include "FactoryPresets.h"

namespace tarnix::presets
{
// Adds the factory presets to a built LV2 bundle: presets.ttl holds each
// preset's state in the form JUCE's LV2 wrapper restores (the base64 text of
// the saved state under the plug-in's "StateString" key), and manifest.ttl
// lists each preset after the wrapper's own entries, so hosts find them
// without loading the plug-in. Running it again replaces what it added.
juce::Result addLv2Presets (const juce::File& bundle, const juce::String& pluginUri);

// The URI of a factory preset, next to the wrapper's ":preset1" for the default program.
juce::String lv2PresetUri (const juce::String& pluginUri, const FactoryPreset& preset);
} // namespace tarnix::presets

#pragma once

#include "FileRender.h"
#include "ParameterState.h"

#include <optional>

namespace tarnix::render
{
// The preset --preset names, found once before any file is touched.
struct ChosenPreset
{
    juce::String factoryName;    // a factory preset, set as a host sets parameters
    juce::MemoryBlock userState; // or a user preset's component state, loaded as a saved state
    juce::String notice;         // one line for stderr: a user preset of the same name was passed over
};

// Finds NAME (in any case, surrounding spaces ignored) among the factory
// presets, then among the user's presets in `userFolder`, where "Drums/Kick"
// names one in a sub-folder. A factory preset wins over a user preset of the
// same name. Unknown, ambiguous (one name in two sub-folders) and unreadable
// presets fail with a message that names the choices or the file.
std::optional<Failure> choosePreset (const juce::String& name, const juce::File& userFolder, ChosenPreset& chosen);

// Puts the chosen preset on the parameters, as a host would: a factory
// preset's values parameter by parameter, a user preset as a saved state.
void applyPreset (state::ParameterState& parameters, const ChosenPreset& preset);

// The list printed by --list-presets: each factory preset's name and
// description, then the user's presets in `userFolder`.
juce::String presetList (const juce::File& userFolder);
} // namespace tarnix::render

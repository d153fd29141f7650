#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarnix::render
{
// The parameter whose ID or display name matches, ignoring case and the
// spaces, hyphens and underscores between words ("hiss volume", "Hiss-Volume",
// "HISSVOLUMEID" all find Hiss Volume); nullptr when none does.
juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& nameOrId);

// Reads VALUE as the parameter reads typed text, in its own units. Fails,
// without clamping, on text that is not a value of the parameter.
juce::Result parseParameterValue (const juce::RangedAudioParameter& parameter, const juce::String& text, float& normalisedValue);

// Sets each assignment in order, as a host would (the processor hears of each
// change at once). Stops at the first bad one, naming it.
juce::Result applyAssignments (juce::AudioProcessor& processor, const std::vector<ParameterAssignment>& assignments);

juce::String parameterId (const juce::RangedAudioParameter& parameter);
juce::String unitOf (const juce::RangedAudioParameter& parameter);

// "-20 to 20 dB", or "on/off" for a switch.
juce::String describeRange (const juce::RangedAudioParameter& parameter);

// The current value as the plug-in shows it, with its unit: "-6.00 dB", "On".
juce::String describeValue (const juce::RangedAudioParameter& parameter);

// The table printed by --list-parameters.
juce::String parameterTable (juce::AudioProcessor& processor);

// "Age 12.00", "Mono On", ... for every parameter not at its default.
juce::StringArray changedSettings (juce::AudioProcessor& processor);
} // namespace tarnix::render

#pragma once

#include "ParameterState.h"
#include "RenderOptions.h"

#include <juce_core/juce_core.h>

#if JUCE_MODULE_AVAILABLE_juce_audio_processors
 #include <juce_audio_processors/juce_audio_processors.h>
#endif

#include <array>
#include <functional>

namespace tarnix::render
{
using KestroParameters::ParameterRow;

// Every parameter's 0-to-1 value as the parameter reports it, by table row.
using NormalisedValues = std::array<float, KestroParameters::parameterCount>;
NormalisedValues normalisedValues (const state::ParameterState& parameters);

// The parameter whose ID or display name matches, ignoring case and the
// spaces, hyphens and underscores between words ("hiss volume", "Hiss-Volume",
// "HISSVOLUMEID" all find Hiss Volume); nullptr when none does.
const ParameterRow* findParameter (const juce::String& nameOrId);

// Reads VALUE as the parameter reads typed text, in its own units. Fails,
// without clamping, on text that is not a value of the parameter.
juce::Result parseParameterValue (const ParameterRow& row, const juce::String& text, float& normalisedValue);

// Sets each assignment in order, as a host would (each change heard at
// once). Stops at the first bad one, naming it.
using SetParameter = std::function<void (const ParameterRow& row, float normalisedValue)>;
juce::Result applyAssignments (const std::vector<ParameterAssignment>& assignments, const SetParameter& set);
juce::Result applyAssignments (state::ParameterState& parameters, const std::vector<ParameterAssignment>& assignments);

// "-20 to 20 dB", or "on/off" for a switch.
juce::String describeRange (const ParameterRow& row);

// The value as the plug-in shows it, with its unit: "-6.00 dB", "On".
juce::String describeValue (const ParameterRow& row, float normalisedValue);

// The table printed by --list-parameters.
juce::String parameterTable();

// "Age 12.00", "Mono On", ... for every parameter not at its default.
juce::StringArray changedSettings (const NormalisedValues& values);

#if JUCE_MODULE_AVAILABLE_juce_audio_processors
// The same on a plug-in processor's parameters, for programs that link the
// plug-in (the tests hold the renderer's reading of values to the processor's).
inline juce::RangedAudioParameter* findParameter (juce::AudioProcessor& processor, const juce::String& nameOrId)
{
    if (const auto* row = findParameter (nameOrId))
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == row->id)
                return ranged;

    return nullptr;
}

inline juce::Result parseParameterValue (const juce::RangedAudioParameter& parameter, const juce::String& text, float& normalisedValue)
{
    const auto* row = KestroParameters::findRow (parameter.getParameterID().toRawUTF8());
    return row != nullptr ? parseParameterValue (*row, text, normalisedValue) : juce::Result::fail ("not a Tarnix parameter");
}

inline juce::Result applyAssignments (juce::AudioProcessor& processor, const std::vector<ParameterAssignment>& assignments)
{
    return applyAssignments (assignments, [&processor] (const ParameterRow& row, float normalisedValue) {
        if (auto* parameter = findParameter (processor, row.id))
            parameter->setValueNotifyingHost (normalisedValue);
    });
}

inline juce::String parameterTable (juce::AudioProcessor&)
{
    return parameterTable();
}

inline juce::StringArray changedSettings (juce::AudioProcessor& processor)
{
    NormalisedValues values {};

    for (const auto& row : KestroParameters::parameterTable)
        if (auto* parameter = findParameter (processor, row.id))
            values[(size_t) row.param] = parameter->getValue();

    return changedSettings (values);
}
#endif
} // namespace tarnix::render

#pragma once

#include <juce_core/juce_core.h>

// Parameter IDs and display names by name, taken from the parameter table
// (ParameterTable.h). The ID strings are stored in saved states.
namespace KestroParameters
{
extern const juce::String inputID;
extern const juce::String inputName;
extern const juce::String outputID;
extern const juce::String outputName;
extern const juce::String driveID;
extern const juce::String driveName;
extern const juce::String hissVolumeID;
extern const juce::String hissVolumeName;
extern const juce::String dustVolumeID;
extern const juce::String dustVolumeName;
extern const juce::String vinylLFOID;
extern const juce::String vinylLFOName;
extern const juce::String sourceModeID;
extern const juce::String sourceModeName;
extern const juce::String stereoModeID;
extern const juce::String stereoModeName;
extern const juce::String safeClipID;
extern const juce::String safeClipName;
} // namespace KestroParameters

/*
 * Copies each parameter's ID and display name out of its table row into strings that other code
 * can use by name. They are built during static initialisation, so another file's static
 * initialiser must not count on them being filled yet.
 */
#include "Globals.h"

#include "ParameterTable.h"

namespace KestroParameters
{
const juce::String inputID { rowOf (Param::input).id };
const juce::String inputName { rowOf (Param::input).name };
const juce::String outputID { rowOf (Param::output).id };
const juce::String outputName { rowOf (Param::output).name };
// The variable says "drive", but the row is age.
const juce::String driveID { rowOf (Param::age).id };
const juce::String driveName { rowOf (Param::age).name };
const juce::String hissVolumeID { rowOf (Param::hissVolume).id };
const juce::String hissVolumeName { rowOf (Param::hissVolume).name };
const juce::String dustVolumeID { rowOf (Param::dustVolume).id };
const juce::String dustVolumeName { rowOf (Param::dustVolume).name };
// Likewise, the vinylLFO pair reads the movement row.
const juce::String vinylLFOID { rowOf (Param::movement).id };
const juce::String vinylLFOName { rowOf (Param::movement).name };
// The sourceMode pair reads the track row.
const juce::String sourceModeID { rowOf (Param::track).id };
const juce::String sourceModeName { rowOf (Param::track).name };
// The variable says "stereo mode" but old states know the switch as "modeID".
const juce::String stereoModeID { rowOf (Param::mono).id };
const juce::String stereoModeName { rowOf (Param::mono).name };
const juce::String safeClipID { rowOf (Param::clip).id };
const juce::String safeClipName { rowOf (Param::clip).name };
} // namespace KestroParameters

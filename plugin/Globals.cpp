#include "Globals.h"

namespace KestroParameters
{
const juce::String inputID { "inputID" };
const juce::String inputName { "Input" };
const juce::String outputID { "outputID" };
const juce::String outputName { "Output" };
const juce::String driveID { "driveID" };
const juce::String driveName { "Age" };
const juce::String hissVolumeID { "hissVolumeID" };
const juce::String hissVolumeName { "Hiss Volume" };
const juce::String dustVolumeID { "dustVolumeID" };
const juce::String dustVolumeName { "Dust Volume" };
const juce::String vinylLFOID { "vinylLFOID" };
const juce::String vinylLFOName { "Movement" };
const juce::String sourceModeID { "sourceModeID" };
const juce::String sourceModeName { "Track" };
// The variable says "stereo mode" but old states know the switch as "modeID".
const juce::String stereoModeID { "modeID" };
const juce::String stereoModeName { "Mono" };
const juce::String safeClipID { "safeClipID" };
const juce::String safeClipName { "Clip" };
} // namespace KestroParameters

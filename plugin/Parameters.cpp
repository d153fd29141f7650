#include "Parameters.h"

namespace KestroParameters
{
namespace
{
SliderParameterData linear (const juce::String& id, const juce::String& name, float min, float max, float initial)
{
    return { id, name, min, max, initial, kNoSkew, 0.0f, kFloat };
}
} // namespace

Params::Params()
{
    const auto input = linear (inputID, inputName, -20.0f, 20.0f, 0.0f);
    const auto output = linear (outputID, outputName, -20.0f, 20.0f, 0.0f);
    const auto age = linear (driveID, driveName, 0.0f, 30.0f, 30.0f);
    const auto hiss = linear (hissVolumeID, hissVolumeName, -30.0f, 30.0f, 0.0f);
    const auto dust = linear (dustVolumeID, dustVolumeName, -30.0f, 30.0f, 0.0f);
    const auto movement = linear (vinylLFOID, vinylLFOName, 0.0f, 10.0f, 0.0f);

    sliderParams = { input, output, age, hiss, dust, movement };
    buttonParams = { { sourceModeID, sourceModeName, true },
                     { stereoModeID, stereoModeName, false },
                     { safeClipID, safeClipName, true } };
    ioSliderParams = { input, output };
    mainSliderParams = { age, hiss, dust, movement };
}
} // namespace KestroParameters

#pragma once

#include "Globals.h"
#include "ParameterTable.h"

#include <vector>

namespace KestroParameters
{
enum SkewType : int32_t
{
    kSkew = 0,
    kNoSkew = 1
};

enum NumberType : int32_t
{
    kInt = 0,
    kFloat = 1
};

// One continuous parameter.
struct SliderParameterData
{
    juce::String paramID;
    juce::String paramName;
    float min = 0.0f;
    float max = 1.0f;
    float initial = 0.0f;
    SkewType skewType = kNoSkew;
    float centre = 0.0f;
    NumberType numberType = kFloat;
    float step = 0.01f;
};

// One on/off parameter.
struct ButtonParameterData
{
    juce::String paramID;
    juce::String paramName;
    bool initial = false;
};

// The parameter table in the records the processor and the editor build from:
// every slider, every switch, and the sliders by editor group (faders, dials).
// Filled by the constructor and never changed, so the processor and every
// editor can read it without locking.
class Params
{
public:
    Params();

    std::vector<SliderParameterData> getSliderParams() const { return sliderParams; }
    std::vector<ButtonParameterData> getButtonParams() const { return buttonParams; }
    std::vector<SliderParameterData> getIoSliderParams() const { return ioSliderParams; }
    std::vector<SliderParameterData> getMainSliderParams() const { return mainSliderParams; }

private:
    std::vector<SliderParameterData> sliderParams;
    std::vector<ButtonParameterData> buttonParams;
    std::vector<SliderParameterData> ioSliderParams;
    std::vector<SliderParameterData> mainSliderParams;
};
} // namespace KestroParameters

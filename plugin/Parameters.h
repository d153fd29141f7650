#pragma once

#include "Globals.h"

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
};

// One on/off parameter.
struct ButtonParameterData
{
    juce::String paramID;
    juce::String paramName;
    bool initial = false;
};

// The whole parameter catalogue. Filled by the constructor and never changed,
// so the processor and every editor can read it without locking.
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

#pragma once

#include "ParameterTable.h"

#include <juce_core/juce_core.h>

// A row's values as the plug-in's parameter objects hold them: JUCE's
// NormalisableRange over the row's range with the row's step, the 0-to-1 form
// hosts see, and the texts the plug-in shows. The processor builds its
// parameters from these; code without the plug-in (tarnix-render) lands on
// the same grid and shows the same texts through them.
namespace KestroParameters
{
juce::NormalisableRange<float> rangeOf (const ParameterRow& row) noexcept;

// The 0-to-1 value of a plain one, snapped to the grid first (JUCE's
// RangedAudioParameter::convertTo0to1).
float normalisedOf (const ParameterRow& row, float plainValue) noexcept;

// The plain value of a 0-to-1 one, on the grid (RangedAudioParameter::convertFrom0to1).
float plainOf (const ParameterRow& row, float normalisedValue) noexcept;

// The text for a plain value: as many decimals as the step has ("-6.00" for
// 0.01), or On/Off for a switch (on from 0.5 up). A maximumLength above 0
// cuts a number's text to that many characters.
juce::String textOf (const ParameterRow& row, float plainValue, int maximumLength = 0);

// The plain value typed text stands for, neither clamped nor snapped: the
// number it starts with, or for a switch on/yes/true, off/no/false or a
// whole number (on unless 0).
float valueOfText (const ParameterRow& row, const juce::String& text);
} // namespace KestroParameters

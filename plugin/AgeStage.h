#pragma once

#include "DspPrimitives.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The "Age" colour: isolates a band around 600 Hz, saturates it with an
// arctangent and crossfades from the plain signal towards the saturated band
// as Age rises from 0 to 30.
class AgeStage
{
public:
    static constexpr float cutoffHz = 600.0f;

    static float resonanceFor (float age) noexcept { return 0.9f * age / 30.0f + 0.05f; }

    void prepare (double sampleRate) { filter.prepare (sampleRate, cutoffHz); }

    // Keeps the filter state: only the coefficients change.
    void setResonance (float resonance) noexcept { filter.setResonance (resonance); }

    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float age) noexcept;

private:
    tarnix::dsp::TptBandpass filter;
};

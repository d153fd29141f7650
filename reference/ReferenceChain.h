#pragma once

#include "Settings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace tarnix::test
{
// The signal chain written plainly with JUCE's own DSP classes, one call per
// sample, as the product's behaviour is defined. The product must match it to
// the last bit; the benchmark uses it as the baseline.
class ReferenceChain
{
public:
    ReferenceChain();

    // Like a parameter change reaching the processor: new gain targets (a
    // ramp once prepared, a direct set before) and the Age resonance.
    void setSettings (const tarnix::Settings& newSettings);

    void prepare (double sampleRate, int samplesPerBlock, int numChannels);

    // Blocks longer than the prepared size run as consecutive blocks of that size.
    void process (juce::AudioBuffer<float>& buffer);

private:
    void processBlock (juce::AudioBuffer<float>& buffer);
    void generateNoise (int numSamples);
    void processAge (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples);

    tarnix::Settings settings;
    double sampleRate = 44100.0;

    juce::dsp::ProcessSpec spec {};
    juce::dsp::Gain<float> inputGain;
    juce::dsp::Gain<float> outputGain;
    juce::AudioBuffer<float> noiseBuffer;

    juce::dsp::LinkwitzRileyFilter<float> dustLowpassA;
    juce::dsp::LinkwitzRileyFilter<float> dustLowpassB;
    juce::dsp::LinkwitzRileyFilter<float> dustHighpass;
    juce::dsp::LinkwitzRileyFilter<float> hissLowpass;
    juce::dsp::Oscillator<float> movementOscillator;
    juce::Random random { 0 };
    float envelopeValue = 0.0f;
    float envelopeIncrement = 0.0f;

    juce::dsp::StateVariableTPTFilter<float> ageFilter;
};
} // namespace tarnix::test

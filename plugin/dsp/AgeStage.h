#pragma once

#include "DspPrimitives.h"
#include "ParameterTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tarnix::dsp
{
// The "Age" colour: isolates a band around 600 Hz, saturates it with an
// arctangent and crossfades from the plain signal towards the saturated band
// as Age rises from 0 to its maximum.
class AgeStage
{
public:
    static constexpr float cutoffHz = 600.0f;
    static constexpr float maxAge = KestroParameters::rowOf (KestroParameters::Param::age).max;

    static float resonanceFor (float age) noexcept { return 0.9f * age / maxAge + 0.05f; }

    // Clears the filter and sizes the scratch space for blocks of maxBlockSize.
    void prepare (double sampleRate, int maxBlockSize)
    {
        filter.prepare (sampleRate, cutoffHz);
        bands.assign ((size_t) juce::jmax (1, maxBlockSize) * 2, 0.0f);
    }

    // Clears the filter, keeping its coefficients (real-time safe).
    void reset() noexcept { filter.reset(); }

    // Keeps the filter state: only the coefficients change.
    void setResonance (float resonance) noexcept { filter.setResonance (resonance); }

    // Processes samples [startSample, startSample + numSamples) of the first
    // numChannels channels in place.
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples, float age) noexcept;

    // Keeps to the plain per-channel path that builds without SSE2 or NEON take, so
    // tests can hold both paths to the same samples.
    void usePortablePath (bool shouldUse) noexcept { portableOnly = shouldUse; }

private:
    // The saturated band crossfaded with the rest of the signal.
    static float shape (float x, float band, float driveGain, double wet, double dry, double makeUp) noexcept
    {
        // 2 / 3.14, not 2 / pi: the saturated band peaks just above 0.5.
        constexpr double satScale = 2.0 / 3.14;
        const auto rest = x - band;
        const auto sat = (double) std::atan (band * driveGain) * satScale;
        return (float) (makeUp * sat * wet + (double) rest * dry);
    }

    void processChunk (juce::AudioBuffer<float>& buffer, int numChannels, int start, int numSamples, float driveGain, double wet, double dry, double makeUp) noexcept;

    TptBandpass filter;
    bool portableOnly = false;

    // The band of each sample of a chunk (both channels interleaved), so that
    // the filter's recursion runs in a loop without calls to atan.
    std::vector<float> bands = std::vector<float> (2);
};
} // namespace tarnix::dsp

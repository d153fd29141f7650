#pragma once

#include "AgeStage.h"
#include "MeterLevel.h"
#include "NoiseGenerator.h"
#include "Settings.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

namespace tarnix::dsp
{
// The whole effect, for any format or tool to drive: input trim, a guard
// against non-finite samples, noise for exactly the samples sent, Track, Age,
// Mono, Clip, output trim, and the output peak for the meter.
//
// Threads: prepare runs before processing starts (it sizes every buffer);
// applySettings, reset and process run on the audio thread and never allocate,
// lock or wait. The meter is the one thing another thread reads (see MeterLevel).
class Chain
{
public:
    static constexpr double gainRampSeconds = 0.02;

    // Sizes every buffer for blocks of up to maxBlockSize samples of up to
    // maxChannels channels and clears the filters. The gains keep their
    // targets; the random stream, the crackle's envelope and the movement
    // oscillator carry on.
    void prepare (double sampleRate, int maxBlockSize, int numChannels);

    // Clears every filter and ends the gains' ramps at their targets, keeping
    // the sizes prepare chose.
    void reset() noexcept;

    // New gain targets and Age resonance. Before prepare the gains take their
    // targets at once (a restored instance does not fade in); after it a new
    // target starts a 20 ms ramp. process calls it with every piece's settings.
    void applySettings (const Settings& settings) noexcept;

    // Processes the first numChannels channels (at most two) in place. A block
    // longer than prepared runs as consecutive blocks of the prepared size, so
    // every sample gets its noise and the result equals the shorter blocks sent
    // one by one.
    void process (float* const* channels, int numChannels, int numSamples, const Settings& settings) noexcept;

    // The output peak (the louder channel), stepped by the editor's meter.
    MeterLevel& meter() noexcept { return meterLevel; }

    // Runs the noise and Age stages on their plain per-channel path instead of
    // the four lanes (same samples; benchmarks and tests compare the two).
    // Call before processing starts.
    void usePortablePath (bool shouldUse) noexcept
    {
        noiseGenerator.usePortablePath (shouldUse);
        ageStage.usePortablePath (shouldUse);
    }

    int getPreparedBlockSize() const noexcept { return noiseBuffer.getNumSamples(); }

private:
    void processPiece (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples, const Settings& settings) noexcept;
    static void silenceNonFinite (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples) noexcept;
    void applyTrack (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples, bool addToTrack) noexcept;
    static void applyMono (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples) noexcept;
    static void applyClip (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples) noexcept;
    static double peakOf (const juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples) noexcept;

    juce::dsp::ProcessSpec spec {};
    juce::dsp::Gain<float> inputGain;
    juce::dsp::Gain<float> outputGain;
    juce::AudioBuffer<float> noiseBuffer;
    NoiseGenerator noiseGenerator;
    AgeStage ageStage;
    MeterLevel meterLevel { -60.0 };
    float appliedAge = -1.0f;

    // The host's channels, referred to without copying.
    juce::AudioBuffer<float> hostChannels;
};
} // namespace tarnix::dsp

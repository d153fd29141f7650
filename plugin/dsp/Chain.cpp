#include "Chain.h"

#include "MonoStage.h"

namespace tarnix::dsp
{
void Chain::prepare (double sampleRate, int maxBlockSize, int numChannels)
{
    spec = { sampleRate, (juce::uint32) maxBlockSize, (juce::uint32) numChannels };

    noiseGenerator.prepare (sampleRate, maxBlockSize);

    for (auto* gain : { &inputGain, &outputGain })
    {
        gain->prepare (spec);
        gain->setRampDurationSeconds (gainRampSeconds);
    }

    noiseBuffer.setSize (juce::jlimit (0, maxChannels, numChannels), maxBlockSize);
    noiseBuffer.clear();

    meterLevel.reset (sampleRate, 0.5);
    ageStage.prepare (sampleRate, maxBlockSize);
}

void Chain::reset() noexcept
{
    inputGain.reset();
    outputGain.reset();
    noiseGenerator.reset();
    ageStage.reset();
    noiseBuffer.clear();
}

void Chain::applySettings (const Settings& settings) noexcept
{
    // A target equal to the present one changes nothing; a new one starts a ramp.
    inputGain.setGainDecibels (settings.input);
    outputGain.setGainDecibels (settings.output);

    // The resonance changes the filter's coefficients, never its state.
    if (settings.age != appliedAge)
    {
        appliedAge = settings.age;
        ageStage.setResonance (AgeStage::resonanceFor (settings.age));
    }
}

void Chain::process (float* const* channels, int numChannels, int numSamples, const Settings& settings) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    numChannels = juce::jmin (numChannels, maxChannels);

    if (channels == nullptr || numChannels <= 0 || numSamples <= 0)
        return;

    hostChannels.setDataToReferTo (channels, numChannels, numSamples);

    const auto preparedSize = noiseBuffer.getNumSamples();
    const auto pieceSize = preparedSize > 0 ? preparedSize : numSamples;

    for (int start = 0; start < numSamples; start += pieceSize)
        processPiece (hostChannels, numChannels, start, juce::jmin (pieceSize, numSamples - start), settings);
}

void Chain::processPiece (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples, const Settings& settings) noexcept
{
    applySettings (settings);

    auto block = juce::dsp::AudioBlock<float> (buffer)
                     .getSubsetChannelBlock (0, (size_t) numChannels)
                     .getSubBlock ((size_t) startSample, (size_t) numSamples);
    const juce::dsp::ProcessContextReplacing<float> context (block);

    inputGain.process (context);
    silenceNonFinite (buffer, numChannels, startSample, numSamples);

    noiseGenerator.generate (noiseBuffer, numSamples, settings);
    applyTrack (buffer, numChannels, startSample, numSamples, settings.track);

    ageStage.process (buffer, numChannels, startSample, numSamples, settings.age);

    if (settings.mono)
        applyMono (buffer, numChannels, startSample, numSamples);

    if (settings.clip)
        applyClip (buffer, numChannels, startSample, numSamples);

    outputGain.process (context);

    meterLevel.measureBlock (numSamples, peakOf (buffer, numChannels, startSample, numSamples));
}

void Chain::silenceNonFinite (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples) noexcept
{
    // A NaN or infinite sample (from the host, or a huge one after the input
    // trim) would poison the Age filter's state for good: it counts as silence.
    // Finite samples pass untouched.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch, startSample);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = samples[i] - samples[i] == 0.0f ? samples[i] : 0.0f;
    }
}

void Chain::applyTrack (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples, bool addToTrack) noexcept
{
    // Without preparation there is no noise; past it, nothing to read.
    const auto withNoise = juce::jmin (numSamples, noiseBuffer.getNumSamples());

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const bool hasNoise = ch < noiseBuffer.getNumChannels();
        auto* samples = buffer.getWritePointer (ch, startSample);

        if (addToTrack)
        {
            if (hasNoise)
                juce::FloatVectorOperations::add (samples, noiseBuffer.getReadPointer (ch), withNoise);
        }
        else
        {
            if (hasNoise)
                juce::FloatVectorOperations::copy (samples, noiseBuffer.getReadPointer (ch), withNoise);

            const auto silentFrom = hasNoise ? withNoise : 0;

            if (silentFrom < numSamples)
                juce::FloatVectorOperations::clear (samples + silentFrom, numSamples - silentFrom);
        }
    }
}

void Chain::applyMono (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples) noexcept
{
    // One channel is mono already.
    if (numChannels < 2)
        return;

    MonoStage::process (buffer.getWritePointer (0, startSample), buffer.getWritePointer (1, startSample), numSamples);
}

void Chain::applyClip (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples) noexcept
{
    constexpr float ceiling = 0.97f;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch, startSample);

        // No float lies between 0.97 and 0.97f, the float nearest above it:
        // comparing in float is comparing with 0.97. Storing every sample,
        // clipped or not, lets the loop vectorise.
        for (int i = 0; i < numSamples; ++i)
            samples[i] = std::abs (samples[i]) >= 0.97f ? std::copysign (ceiling, samples[i]) : samples[i]; // NaN compares false and passes
    }
}

double Chain::peakOf (const juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples) noexcept
{
    // The louder channel, so a track panned to either side moves the meter.
    auto peak = 0.0f;

    for (int ch = 0; ch < numChannels; ++ch)
        peak = juce::jmax (peak, buffer.getMagnitude (ch, startSample, numSamples));

    return (double) peak;
}
} // namespace tarnix::dsp

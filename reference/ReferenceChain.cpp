/*
 * Mixes generated hiss and dust with the input, ages the result, then applies optional mono and
 * clipping, all between an input and an output gain. prepare must run before process, which cuts
 * long buffers into pieces for processBlock. Filters, envelope, oscillator and random generator
 * carry their state across blocks, so the order of draws and filter calls is part of the result.
 */
#include "ReferenceChain.h"

namespace tarnix::test
{
ReferenceChain::ReferenceChain() = default;

void ReferenceChain::setSettings (const tarnix::Settings& newSettings)
{
    settings = newSettings;
    // Age 0 to 30 maps to a resonance of 0.05 to 0.95; the offset keeps it above zero, as the
    // filter requires.
    ageFilter.setResonance (0.9f * settings.age / 30.0f + 0.05f);
    inputGain.setGainDecibels (settings.input);
    outputGain.setGainDecibels (settings.output);
}

void ReferenceChain::prepare (double newSampleRate, int samplesPerBlock, int numChannels)
{
    sampleRate = newSampleRate;
    spec = { sampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) numChannels };

    using LR = juce::dsp::LinkwitzRileyFilterType;
    const std::tuple<juce::dsp::LinkwitzRileyFilter<float>*, LR, float> filters[] = {
        { &dustLowpassA, LR::lowpass, 1000.0f },
        { &dustLowpassB, LR::lowpass, 60.0f },
        { &dustHighpass, LR::highpass, 100.0f },
        { &hissLowpass, LR::lowpass, 7000.0f },
    };

    for (const auto& [filter, type, cutoff] : filters)
    {
        filter->prepare (spec);
        filter->setType (type);
        // A cutoff has to stay below half the sample rate: at 8000 Hz the 7000 Hz hiss filter is
        // held at 3600 Hz.
        filter->setCutoffFrequency (std::min (cutoff, (float) (0.45 * sampleRate)));
    }

    for (auto* gain : { &inputGain, &outputGain })
    {
        gain->prepare (spec);
        gain->setRampDurationSeconds (0.02);
    }

    // The first rise takes about 20 ms: at 44100 Hz, 882 steps of 1/882. generateNoise replaces
    // this step when that rise ends.
    envelopeIncrement = 1.0f / (float) (int) (0.02 * sampleRate);

    noiseBuffer.setSize (numChannels, samplesPerBlock);
    noiseBuffer.clear();

    movementOscillator.initialise ([] (float x) { return std::sin (x); });

    ageFilter.prepare (spec);
    ageFilter.setType (juce::dsp::StateVariableTPTFilterType::bandpass);
    ageFilter.setCutoffFrequency (600.0f);

    setSettings (settings);
}

void ReferenceChain::generateNoise (int numSamples)
{
    const auto hissGain = juce::Decibels::decibelsToGain ((double) settings.hissVolume + 5.0);
    const auto dustGain = juce::Decibels::decibelsToGain ((double) settings.dustVolume - 6.0);
    // Drawn once per block, even with movement at 0, so the block size affects the random
    // sequence.
    movementOscillator.setFrequency (random.nextFloat() * settings.movement);

    for (int ch = 0; ch < noiseBuffer.getNumChannels(); ++ch)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto u = random.nextFloat();
            const auto n = (float) ((2.0 * (double) u - 1.0) * 0.1);
            const auto a = dustLowpassA.processSample (ch, n);
            const auto b = dustLowpassB.processSample (ch, a);
            auto d = (10.0f * b) * (10.0f * b) * 20.0f;

            if (envelopeValue < 1.0f)
            {
                d = d * envelopeValue;
            }
            else
            {
                // Later rises are slower: at 44100 Hz, 0.04 / 132 per sample, about 3300 samples
                // or 75 ms. The channels share one envelope, so the next channel continues where
                // this one stopped.
                envelopeIncrement = (1.0f - 0.96f) / (float) (int) (0.003 * sampleRate);
                envelopeValue = 0.0f;
            }

            envelopeValue = envelopeValue + envelopeIncrement;

            // Steps over values within 0.001 of 1, so the end of a rise does not hang on rounding.
            while ((double) std::abs (1.0f - envelopeValue) <= 0.001)
                envelopeValue = envelopeValue + envelopeIncrement;

            // The buffer keeps what it held at this position, and the filters and oscillator below
            // do not advance. The next sample restarts the envelope.
            if (envelopeValue >= 1.0f)
                continue;

            const auto h = (double) hissLowpass.processSample (ch, n) * 0.01;
            const auto e = dustHighpass.processSample (ch, d);

            // The result is dropped but the phase moves, so with a frequency above 0 the
            // oscillator advances twice for each sample written.
            movementOscillator.processSample ((float) h);

            if (movementOscillator.getFrequency() > 0.0f)
            {
                // JUCE's oscillator adds its input to the wave, so m is the sine plus h.
                const auto m = movementOscillator.processSample ((float) h);
                noiseBuffer.setSample (ch, i, (float) (hissGain * h * (double) m + dustGain * (double) e));
            }
            else
            {
                noiseBuffer.setSample (ch, i, (float) (hissGain * h + dustGain * (double) e));
            }
        }
    }
}

// Saturates the band around 600 Hz and blends it with the rest of the signal. At Age 0 the output
// is x - band; at 30 it is the band alone, driven by about 31.6, bounded by the arctangent and
// roughly halved.
void ReferenceChain::processAge (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples)
{
    const auto age = settings.age;
    const auto drive = juce::Decibels::decibelsToGain (age);
    const auto wet = age / 30.0f;
    const auto dry = 1.0 - (double) wet;
    const auto makeUp = juce::Decibels::decibelsToGain (-6.0f * age / 30.0f + 0.0f);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = buffer.getSample (ch, i);
            const auto band = ageFilter.processSample (ch, x);
            const auto rest = x - band;
            const auto sat = (double) std::atan (band * drive) * (2.0 / 3.14);
            buffer.setSample (ch, i, (float) ((double) makeUp * sat * (double) wet + (double) rest * dry));
        }
    }
}

// Needs prepare first: with an empty noise buffer maxBlock is 0 and the loop would not advance.
// With 512 prepared, 1200 samples run as 512, 512 and 176.
void ReferenceChain::process (juce::AudioBuffer<float>& buffer)
{
    const auto maxBlock = noiseBuffer.getNumSamples();

    if (buffer.getNumSamples() <= maxBlock)
    {
        processBlock (buffer);
        return;
    }

    for (int start = 0; start < buffer.getNumSamples(); start += maxBlock)
    {
        const auto length = std::min (maxBlock, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processBlock (part);
    }
}

void ReferenceChain::processBlock (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();

    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> context (block);

    inputGain.process (context);

    // Comes before the Age filter, whose feedback state would otherwise hold on to a NaN.
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                buffer.setSample (ch, i, 0.0f);

    generateNoise (numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (settings.track)
            buffer.addFrom (ch, 0, noiseBuffer, ch, 0, numSamples);
        else
            buffer.copyFrom (ch, 0, noiseBuffer, ch, 0, numSamples);
    }

    processAge (buffer, numChannels, numSamples);

    if (settings.mono && numChannels > 1)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto average = buffer.getSample (0, i) * 0.5f + buffer.getSample (1, i) * 0.5f;
            buffer.setSample (0, i, average);
            buffer.setSample (1, i, average);
        }

    // Limits ahead of the output gain, so a positive output gain can still lift peaks above 0.97.
    if (settings.clip)
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                if ((double) std::abs (buffer.getSample (ch, i)) >= 0.97)
                    buffer.setSample (ch, i, buffer.getSample (ch, i) < 0.0f ? -0.97f : 0.97f);

    outputGain.process (context);
}
} // namespace tarnix::test

#include "NoiseGenerator.h"

void NoiseGenerator::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = newSampleRate;
    whiteNoise.assign ((size_t) juce::jmax (0, maxBlockSize), 0.0f);
    dustLevel.assign ((size_t) juce::jmax (0, maxBlockSize), 0.0f);
    kept.assign ((size_t) juce::jmax (0, maxBlockSize), 0);
    dustLowpassA.prepare (sampleRate, 1000.0f);
    dustLowpassB.prepare (sampleRate, 60.0f);
    dustHighpass.prepare (sampleRate, 100.0f);
    hissLowpass.prepare (sampleRate, 7000.0f);
    dustEnvelope.increment = 1.0f / (float) (int) (0.02 * sampleRate);
}

void NoiseGenerator::generate (juce::AudioBuffer<float>& noise, const Settings& settings)
{
    const auto hissGain = juce::Decibels::decibelsToGain ((double) settings.hissVolumeDb + 5.0);
    const auto dustGain = juce::Decibels::decibelsToGain ((double) settings.dustVolumeDb - 6.0);

    // One draw per block, also when Movement is 0, keeps the stream aligned.
    movementOscillator.setFrequency (random.nextFloat() * settings.movement);
    const bool modulated = movementOscillator.getFrequency() > 0.0f;

    // A new envelope cycle rises over 3 ms of generated samples.
    const auto restartIncrement = (1.0f - 0.96f) / (float) (int) (0.003 * sampleRate);

    // The shared state lives in locals for the loop: the compiler cannot know
    // that stores to the buffer leave the members alone, and would otherwise
    // reload them for every sample.
    auto rng = random;
    auto oscillator = movementOscillator;
    auto envValue = dustEnvelope.value;
    auto envIncrement = dustEnvelope.increment;
    const auto numSamples = juce::jmin (noise.getNumSamples(), (int) whiteNoise.size());

    for (int ch = 0; ch < noise.getNumChannels(); ++ch)
    {
        auto* out = noise.getWritePointer (ch);
        auto* white = whiteNoise.data();
        auto* dust = dustLevel.data();
        auto* keep = kept.data();

        // First the stream and the envelope, which run over every generated
        // sample, then the filters of the kept samples. Two short loops keep
        // every filter state in registers.
        auto lowpassA = dustLowpassA.loadChannel (ch);
        auto lowpassB = dustLowpassB.loadChannel (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto u = rng.nextFloat();
            const auto n = (float) ((2.0 * (double) u - 1.0) * 0.1);

            const auto a = lowpassA.processSample (n);
            const auto b = lowpassB.processSample (a);
            const auto tenB = 10.0f * b;
            auto d = tenB * tenB * 20.0f;

            if (envValue < 1.0f)
            {
                d = d * envValue;
            }
            else
            {
                envIncrement = restartIncrement;
                envValue = 0.0f;
            }

            envValue = envValue + envIncrement;

            while ((double) std::abs (1.0f - envValue) <= 0.001)
                envValue = envValue + envIncrement;

            white[i] = n;
            dust[i] = d;
            keep[i] = envValue < 1.0f ? 1 : 0; // a dropped sample is the click
        }

        dustLowpassA.storeChannel (ch, lowpassA);
        dustLowpassB.storeChannel (ch, lowpassB);

        auto highpass = dustHighpass.loadChannel (ch);
        auto hiss = hissLowpass.loadChannel (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            if (keep[i] == 0)
                continue; // dropped: nothing written, the buffer keeps its value

            const auto h = (double) hiss.processSample (white[i]) * 0.01;
            const auto e = highpass.processSample (dust[i]);

            // The oscillator is stepped once with its result unused, then, when
            // it runs, a second time for the modulator.
            oscillator.advance();

            if (modulated)
            {
                const auto m = oscillator.processSample ((float) h);
                out[i] = (float) (hissGain * h * (double) m + dustGain * (double) e);
            }
            else
            {
                out[i] = (float) (hissGain * h + dustGain * (double) e);
            }
        }

        dustHighpass.storeChannel (ch, highpass);
        hissLowpass.storeChannel (ch, hiss);
    }

    random = rng;
    movementOscillator = oscillator;
    dustEnvelope.value = envValue;
    dustEnvelope.increment = envIncrement;
}

#include "NoiseGenerator.h"

void NoiseGenerator::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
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

    const auto numSamples = noise.getNumSamples();

    for (int ch = 0; ch < noise.getNumChannels(); ++ch)
    {
        auto* out = noise.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto u = random.nextFloat();
            const auto n = (float) ((2.0 * (double) u - 1.0) * 0.1);

            const auto a = dustLowpassA.processSample (ch, n);
            const auto b = dustLowpassB.processSample (ch, a);
            const auto tenB = 10.0f * b;
            auto d = tenB * tenB * 20.0f;

            auto& env = dustEnvelope;

            if (env.value < 1.0f)
            {
                d = d * env.value;
            }
            else
            {
                env.increment = restartIncrement;
                env.value = 0.0f;
            }

            env.value = env.value + env.increment;

            while ((double) std::abs (1.0f - env.value) <= 0.001)
                env.value = env.value + env.increment;

            if (env.value >= 1.0f)
                continue; // the click: this sample is dropped

            const auto h = (double) hissLowpass.processSample (ch, n) * 0.01;
            const auto e = dustHighpass.processSample (ch, d);

            // The oscillator is stepped once with its result unused, then, when
            // it runs, a second time for the modulator.
            movementOscillator.advance();

            if (modulated)
            {
                const auto m = movementOscillator.processSample ((float) h);
                out[i] = (float) (hissGain * h * (double) m + dustGain * (double) e);
            }
            else
            {
                out[i] = (float) (hissGain * h + dustGain * (double) e);
            }
        }
    }
}

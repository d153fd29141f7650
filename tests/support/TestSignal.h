/*
 * Builds repeatable audio input, with the same samples for the same arguments.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarnix::test
{
// A deterministic test signal: a chord of sines plus a little white noise.
inline juce::AudioBuffer<float> makeTestSignal (int numChannels, int numSamples, double sampleRate, float level = 0.3f)
{
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    juce::Random random (1234);
    const double freqs[] = { 110.0, 440.0, 587.0, 3100.0 };

    // Each channel is tuned 1% further up, so 440 Hz becomes 444.4 Hz on channel 1.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            double v = 0.0;
            for (auto f : freqs)
                v += std::sin (juce::MathConstants<double>::twoPi * f * (1.0 + 0.01 * ch) * i / sampleRate);
            // Sines stay within 1 and noise within 0.1, so the default level peaks below 0.33.
            v = v / 4.0 + 0.1 * (random.nextDouble() * 2.0 - 1.0);
            signal.setSample (ch, i, (float) (level * v));
        }
    }

    return signal;
}
} // namespace tarnix::test

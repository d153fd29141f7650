#include "AgeStage.h"

void AgeStage::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float age) noexcept
{
    const auto driveGain = juce::Decibels::decibelsToGain (age);
    const auto wet = (double) (age / 30.0f);
    const auto dry = 1.0 - wet;
    const auto makeUp = (double) juce::Decibels::decibelsToGain (-6.0f * age / 30.0f + 0.0f);

    // 2 / 3.14, not 2 / pi: the saturated band peaks just above 0.5.
    constexpr double satScale = 2.0 / 3.14;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        auto bandpass = filter.loadChannel (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = samples[i];
            const auto band = bandpass.processSample (x);
            const auto rest = x - band;
            const auto sat = (double) std::atan (band * driveGain) * satScale;
            samples[i] = (float) (makeUp * sat * wet + (double) rest * dry);
        }

        filter.storeChannel (ch, bandpass);
    }
}

#include "AgeStage.h"

#include "FilterLanes.h"

namespace tarnix::dsp
{
void AgeStage::process (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples, float age) noexcept
{
    const auto driveGain = juce::Decibels::decibelsToGain (age);
    const auto wet = (double) (age / maxAge);
    const auto dry = 1.0 - wet;
    const auto makeUp = (double) juce::Decibels::decibelsToGain (-6.0f * age / maxAge + 0.0f);

    const auto chunkSize = (int) (bands.size() / 2);

    for (int done = 0; done < numSamples; done += chunkSize)
        processChunk (buffer, numChannels, startSample + done, juce::jmin (chunkSize, numSamples - done), driveGain, wet, dry, makeUp);

    filter.clearStateIfNotFinite();
}

void AgeStage::processChunk (juce::AudioBuffer<float>& buffer, int numChannels, int start, int numSamples,
                             float driveGain, double wet, double dry, double makeUp) noexcept
{
    auto* band = bands.data();

#if TARNIX_FILTER_LANES
    // Stereo runs both channels' filters in one register: the filter's
    // recursion, not the arithmetic, sets the pace here.
    if (numChannels == 2 && ! portableOnly)
    {
        auto* left = buffer.getWritePointer (0, start);
        auto* right = buffer.getWritePointer (1, start);
        StereoTptBandpass bandpass (filter);

        // As for one channel, the filter runs ahead of the saturation, here by
        // two samples: with two arctangents a sample the calls set the pace.
        constexpr int group = 2;

        for (int i = 0; i < numSamples + group; i += group)
        {
            for (int k = i; k < juce::jmin (i + group, numSamples); ++k)
                bandpass.processSample (Float4::of (left[k], right[k], 0.0f, 0.0f)).storePair (band + 2 * k);

            for (int k = juce::jmax (0, i - group); k < juce::jmin (i, numSamples); ++k)
            {
                left[k] = shape (left[k], band[2 * k], driveGain, wet, dry, makeUp);
                right[k] = shape (right[k], band[2 * k + 1], driveGain, wet, dry, makeUp);
            }
        }

        bandpass.storeTo (filter);
        return;
    }
#endif

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch, start);
        auto bandpass = filter.loadChannel (ch);

        // The filter runs four samples ahead of the saturation: each call to
        // atan makes the filter's state go through memory, so the calls come
        // four at a time, and the next four samples' recursion overlaps them.
        constexpr int group = 4;

        for (int i = 0; i < numSamples + group; i += group)
        {
            for (int k = i; k < juce::jmin (i + group, numSamples); ++k)
                band[k] = bandpass.processSample (samples[k]);

            for (int k = juce::jmax (0, i - group); k < juce::jmin (i, numSamples); ++k)
                samples[k] = shape (samples[k], band[k], driveGain, wet, dry, makeUp);
        }

        filter.storeChannel (ch, bandpass);
    }
}
} // namespace tarnix::dsp

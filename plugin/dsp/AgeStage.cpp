#include "AgeStage.h"

#include "StereoLanes.h"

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

#if TARNIX_STEREO_LANES
    // Stereo runs both channels' filters in one register: the filter's
    // recursion, not the arithmetic, sets the pace here.
    if (numChannels == 2 && ! portableOnly)
    {
        auto* left = buffer.getWritePointer (0, start);
        auto* right = buffer.getWritePointer (1, start);
        StereoTptBandpass bandpass (filter);

        // The filter of sample i and the saturation of sample i - 1 share an
        // iteration, so the arctangents run while the filter's recursion waits:
        // i = 0 only filters (prologue), i = numSamples only saturates (epilogue).
        for (int i = 0; i <= numSamples; ++i)
        {
            if (i < numSamples)
                bandpass.processSample (Float4::of (left[i], right[i], 0.0f, 0.0f)).storePair (band + 2 * i);

            if (i > 0)
            {
                const int j = i - 1;
                left[j] = shape (left[j], band[2 * j], driveGain, wet, dry, makeUp);
                right[j] = shape (right[j], band[2 * j + 1], driveGain, wet, dry, makeUp);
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

        // As in stereo: the saturation of sample i - 1 overlaps the filter of sample i.
        for (int i = 0; i <= numSamples; ++i)
        {
            if (i < numSamples)
                band[i] = bandpass.processSample (samples[i]);

            if (i > 0)
                samples[i - 1] = shape (samples[i - 1], band[i - 1], driveGain, wet, dry, makeUp);
        }

        filter.storeChannel (ch, bandpass);
    }
}
} // namespace tarnix::dsp

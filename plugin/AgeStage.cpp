/*
 * Applies the Age colour in place. process turns Age into gains once per call and cuts the block
 * into chunks that fit the band buffer; processChunk filters a chunk into that buffer and then
 * combines it with the input through shape. The filter's state is carried from chunk to chunk, so
 * the cuts do not interrupt it.
 */
#include "AgeStage.h"

#include "StereoLanes.h"

void AgeStage::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, float age) noexcept
{
    // At Age 15 the drive is 15 dB (about 5.62), wet and dry are 0.5 each and the make-up is -3 dB
    // (about 0.71); at Age 0 they are 1, 0, 1 and 1.
    const auto driveGain = juce::Decibels::decibelsToGain (age);
    const auto wet = (double) (age / 30.0f);
    const auto dry = 1.0 - wet;
    const auto makeUp = (double) juce::Decibels::decibelsToGain (-6.0f * age / 30.0f + 0.0f);

    // Half the buffer, as the stereo path stores two values per frame: left at 2 * i, right at 2 *
    // i + 1.
    const auto chunkSize = (int) (bands.size() / 2);

    for (int start = 0; start < numSamples; start += chunkSize)
        processChunk (buffer, numChannels, start, juce::jmin (chunkSize, numSamples - start), driveGain, wet, dry, makeUp);
}

void AgeStage::processChunk (juce::AudioBuffer<float>& buffer, int numChannels, int start, int numSamples,
                             float driveGain, double wet, double dry, double makeUp) noexcept
{
    auto* band = bands.data();

#if TARNIX_STEREO_LANES
    // Stereo runs both channels' filters in one register: the filter's
    // recursion, not the arithmetic, sets the pace here.
    if (numChannels == 2)
    {
        auto* left = buffer.getWritePointer (0, start);
        auto* right = buffer.getWritePointer (1, start);
        tarnix::dsp::StereoTptBandpass bandpass (filter);

        for (int i = 0; i < numSamples; ++i)
            tarnix::dsp::storePair (band + 2 * i, bandpass.processSample (_mm_setr_ps (left[i], right[i], 0.0f, 0.0f)));

        // Without this the next chunk would start from old filter state.
        bandpass.storeTo (filter);

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = shape (left[i], band[2 * i], driveGain, wet, dry, makeUp);
            right[i] = shape (right[i], band[2 * i + 1], driveGain, wet, dry, makeUp);
        }

        return;
    }
#endif

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch, start);
        auto bandpass = filter.loadChannel (ch);

        for (int i = 0; i < numSamples; ++i)
            band[i] = bandpass.processSample (samples[i]);

        filter.storeChannel (ch, bandpass);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = shape (samples[i], band[i], driveGain, wet, dry, makeUp);
    }
}

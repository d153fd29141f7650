#include "RenderEngine.h"

namespace tarnix::render
{
bool ReaderSource::read (juce::AudioBuffer<float>& destination, juce::int64 startSample, int count)
{
    // The framework's readers pad a read past the end with silence and call
    // it success, so the range is checked here.
    if (startSample < 0 || count < 0 || startSample + count > numSamples)
        return false;

    return reader.read (destination.getArrayOfWritePointers(), destination.getNumChannels(), startSample, count);
}

bool BufferSource::read (juce::AudioBuffer<float>& destination, juce::int64 startSample, int numSamples)
{
    const auto available = (int) juce::jlimit<juce::int64> (0, numSamples, buffer.getNumSamples() - startSample);

    for (int ch = 0; ch < destination.getNumChannels(); ++ch)
    {
        if (ch < buffer.getNumChannels() && available > 0)
            destination.copyFrom (ch, 0, buffer, ch, (int) startSample, available);

        if (available < numSamples)
            destination.clear (ch, juce::jmax (0, available), numSamples - juce::jmax (0, available));
    }

    return true;
}

bool WriterSink::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    return writer.writeFromAudioSampleBuffer (block, 0, numSamples);
}

bool BufferSink::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    const auto start = audio.getNumSamples();
    audio.setSize (audio.getNumChannels(), start + numSamples, true, false, false);

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        audio.copyFrom (ch, start, block, ch, 0, numSamples);

    return true;
}

juce::Result prepareProcessor (juce::AudioProcessor& processor, int numChannels, double sampleRate, int blockSize)
{
    if (numChannels != 1 && numChannels != 2)
        return juce::Result::fail ("only mono and stereo audio can be processed, not " + juce::String (numChannels) + " channels");

    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the processor refuses the " + set.getDescription() + " layout");

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return juce::Result::ok();
}

juce::Result render (juce::AudioProcessor& processor,
                     SampleSource& source,
                     SampleSink& sink,
                     int blockSize,
                     RenderStats& stats,
                     const ProgressCallback& progress,
                     const std::atomic<bool>* cancel)
{
    stats = {};
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    const auto numChannels = source.getNumChannels();
    const auto total = source.getLengthInSamples();

    if (blockSize < 1)
        return juce::Result::fail ("the block size must be at least 1 sample");

    if (auto prepared = prepareProcessor (processor, numChannels, source.getSampleRate(), blockSize); prepared.failed())
        return prepared;

    juce::AudioBuffer<float> storage (numChannels, blockSize);
    juce::MidiBuffer midi;
    auto result = juce::Result::ok();

    for (juce::int64 position = 0; position < total; position += blockSize)
    {
        if (cancel != nullptr && cancel->load())
        {
            stats.cancelled = true;
            break;
        }

        const auto numSamples = (int) juce::jmin<juce::int64> (blockSize, total - position);

        // The host hands over exactly the samples of this block, so the last
        // buffer is shorter rather than padded.
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), numChannels, numSamples);

        if (! source.read (block, position, numSamples))
        {
            result = juce::Result::fail ("reading the input failed at sample " + juce::String (position));
            break;
        }

        processor.processBlock (block, midi);

        for (int ch = 0; ch < numChannels && ! stats.nonFinite; ++ch)
        {
            const auto* samples = block.getReadPointer (ch);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto magnitude = std::abs (samples[i]);

                if (! std::isfinite (magnitude))
                {
                    stats.nonFinite = true;
                    result = juce::Result::fail ("the processor produced an invalid sample (NaN or infinity) at "
                                                 + juce::String ((double) (position + i) / source.getSampleRate(), 3) + " s");
                    break;
                }

                if (magnitude > stats.peak)
                    stats.peak = magnitude;
            }
        }

        if (stats.nonFinite)
            break;

        if (! sink.write (block, numSamples))
        {
            result = juce::Result::fail ("writing the output failed after " + juce::String (stats.samplesWritten) + " samples (disk full?)");
            break;
        }

        stats.samplesWritten += numSamples;

        if (progress)
            progress (stats.samplesWritten, total);
    }

    processor.releaseResources();
    stats.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    return result;
}
} // namespace tarnix::render

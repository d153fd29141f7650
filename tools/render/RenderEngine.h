#pragma once

#include "AudioInput.h"
#include "Settings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#if JUCE_MODULE_AVAILABLE_juce_audio_processors
 #include <juce_audio_processors/juce_audio_processors.h>
#endif

#include <atomic>
#include <functional>
#include <memory>

namespace tarnix::dsp
{
class Chain;
}

namespace tarnix::render
{
// Where the render loop takes its audio from.
class SampleSource
{
public:
    virtual ~SampleSource() = default;
    virtual int getNumChannels() const = 0;
    virtual double getSampleRate() const = 0;
    virtual juce::int64 getLengthInSamples() const = 0;

    // Fills samples [0, numSamples) of every channel of `destination` with the
    // source's samples from `startSample` on.
    // False when the samples cannot be read; getReadFailure() says why.
    virtual bool read (juce::AudioBuffer<float>& destination, juce::int64 startSample, int numSamples) = 0;
    virtual juce::String getReadFailure() const { return {}; }
};

// An input file's samples: only those really in it (see AudioInput.h).
class InputSource : public SampleSource
{
public:
    explicit InputSource (AudioInput& inputToUse) : input (inputToUse) {}

    int getNumChannels() const override { return (int) input.numChannels; }
    double getSampleRate() const override { return input.sampleRate; }
    juce::int64 getLengthInSamples() const override { return input.framesPresent; }
    bool read (juce::AudioBuffer<float>& destination, juce::int64 startSample, int numSamples) override;
    juce::String getReadFailure() const override { return input.failure; }

private:
    AudioInput& input;
};

class BufferSource : public SampleSource
{
public:
    BufferSource (const juce::AudioBuffer<float>& bufferToUse, double rate) : buffer (bufferToUse), sampleRate (rate) {}

    int getNumChannels() const override { return buffer.getNumChannels(); }
    double getSampleRate() const override { return sampleRate; }
    juce::int64 getLengthInSamples() const override { return buffer.getNumSamples(); }
    bool read (juce::AudioBuffer<float>& destination, juce::int64 startSample, int numSamples) override;

private:
    const juce::AudioBuffer<float>& buffer;
    double sampleRate;
};

// Where the render loop puts the processed audio.
class SampleSink
{
public:
    virtual ~SampleSink() = default;
    virtual bool write (const juce::AudioBuffer<float>& block, int numSamples) = 0;
};

class WriterSink : public SampleSink
{
public:
    explicit WriterSink (juce::AudioFormatWriter& writerToUse) : writer (writerToUse) {}
    bool write (const juce::AudioBuffer<float>& block, int numSamples) override;

private:
    juce::AudioFormatWriter& writer;
};

// Collects everything in memory (tests, small files).
class BufferSink : public SampleSink
{
public:
    explicit BufferSink (int numChannels) : audio (numChannels, 0) {}
    bool write (const juce::AudioBuffer<float>& block, int numSamples) override;

    juce::AudioBuffer<float> audio;
};

struct RenderStats
{
    juce::int64 samplesWritten = 0;
    float peak = 0.0f;      // largest magnitude on any channel, linear
    bool nonFinite = false; // some output sample was NaN or infinite: the render stopped there
    bool cancelled = false;
    bool readFailed = false; // the input could not be read to its end: the render stopped there
    double wallSeconds = 0.0;
};

// What the render loop runs the audio through, block by block.
class BlockProcessor
{
public:
    virtual ~BlockProcessor() = default;

    // Set up as a host would for a file of this shape: prepared once at the
    // file's rate with `blockSize` as the largest block. Fails for a shape it
    // cannot take.
    virtual juce::Result prepare (int numChannels, double sampleRate, int blockSize) = 0;

    // Processes the block in place.
    virtual void process (juce::AudioBuffer<float>& block) = 0;

    virtual void release() {}
};

// The engine, run as the plug-in's processor runs it: prepared with the
// settings (at once if they were changed before, as a host restores a
// project, else fading the gains in), then every block with the same
// settings.
class EngineProcessor : public BlockProcessor
{
public:
    // `changedBeforeStart`: the processor would have heard of parameter
    // changes before it was prepared (ParameterState::heardOfChanges).
    EngineProcessor (const Settings& settingsToUse, bool changedBeforeStart);
    ~EngineProcessor() override;

    juce::Result prepare (int numChannels, double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& block) override;

private:
    std::unique_ptr<dsp::Chain> chain;
    const Settings settings;
    bool changed;
};

// Mono or stereo; any other count fails with the reason.
juce::Result checkChannelCount (int numChannels);

using ProgressCallback = std::function<void (juce::int64 samplesDone, juce::int64 totalSamples)>;

// Runs the whole source through the processor in blocks of `blockSize`
// samples (the last one may be shorter) and hands each processed block to the
// sink. Prepares the processor first and releases it afterwards. Stops early,
// with stats.cancelled set, once `cancel` becomes true. A block holding a NaN
// or infinite sample is never handed on: the render fails there.
// With `overlapFileAccess`, the source is read and the sink written on a
// second thread, a chunk ahead and a chunk behind the processor: worth it
// when a core is free, a needless hand-over when every core is busy already.
juce::Result render (BlockProcessor& processor,
                     SampleSource& source,
                     SampleSink& sink,
                     int blockSize,
                     RenderStats& stats,
                     const ProgressCallback& progress = {},
                     const std::atomic<bool>* cancel = nullptr,
                     bool overlapFileAccess = true);

#if JUCE_MODULE_AVAILABLE_juce_audio_processors
// A plug-in processor in the render loop's place, for programs that link the
// plug-in (the tests and benchmarks compare the renderer with it): matching
// mono or stereo buses, offline, prepared as a host prepares it.
class PluginBlockProcessor : public BlockProcessor
{
public:
    explicit PluginBlockProcessor (juce::AudioProcessor& processorToUse) : processor (processorToUse) {}

    juce::Result prepare (int numChannels, double sampleRate, int blockSize) override
    {
        if (auto checked = checkChannelCount (numChannels); checked.failed())
            return checked;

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

    void process (juce::AudioBuffer<float>& block) override { processor.processBlock (block, midi); }
    void release() override { processor.releaseResources(); }

private:
    juce::AudioProcessor& processor;
    juce::MidiBuffer midi;
};

inline juce::Result prepareProcessor (juce::AudioProcessor& processor, int numChannels, double sampleRate, int blockSize)
{
    return PluginBlockProcessor (processor).prepare (numChannels, sampleRate, blockSize);
}

inline juce::Result render (juce::AudioProcessor& processor,
                            SampleSource& source,
                            SampleSink& sink,
                            int blockSize,
                            RenderStats& stats,
                            const ProgressCallback& progress = {},
                            const std::atomic<bool>* cancel = nullptr,
                            bool overlapFileAccess = true)
{
    PluginBlockProcessor blocks (processor);
    return render (blocks, source, sink, blockSize, stats, progress, cancel, overlapFileAccess);
}
#endif
} // namespace tarnix::render

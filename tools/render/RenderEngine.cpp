#include "RenderEngine.h"

#include "Chain.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarnix::render
{
bool InputSource::read (juce::AudioBuffer<float>& destination, juce::int64 startSample, int count)
{
    return input.read (destination.getArrayOfWritePointers(), destination.getNumChannels(), startSample, count);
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

juce::Result checkChannelCount (int numChannels)
{
    if (numChannels != 1 && numChannels != 2)
        return juce::Result::fail ("only mono and stereo audio can be processed, not " + juce::String (numChannels) + " channels");

    return juce::Result::ok();
}

EngineProcessor::EngineProcessor (const Settings& settingsToUse, bool changedBeforeStart)
    : chain (std::make_unique<dsp::Chain>()), settings (settingsToUse), changed (changedBeforeStart)
{
}

EngineProcessor::~EngineProcessor() = default;

juce::Result EngineProcessor::prepare (int numChannels, double sampleRate, int blockSize)
{
    if (auto checked = checkChannelCount (numChannels); checked.failed())
        return checked;

    // As the processor's prepareToPlay: settings it heard of before take
    // effect at once; a fresh one ramps its gains up from silence.
    if (changed)
        chain->applySettings (settings);

    chain->prepare (sampleRate, blockSize, numChannels);
    chain->applySettings (settings);
    changed = false;
    return juce::Result::ok();
}

void EngineProcessor::process (juce::AudioBuffer<float>& block)
{
    // As the processor's processBlock: the same settings for every stage.
    if (block.getNumChannels() == 0 || block.getNumSamples() == 0)
        return;

    chain->process (block.getArrayOfWritePointers(), block.getNumChannels(), block.getNumSamples(), settings);
}

namespace
{
// Samples per chunk handed between the processing and the file thread: long
// enough that handing over costs next to nothing, short enough to keep
// little in memory.
constexpr int chunkTarget = 32768;

// One thread beside the render that reads the next chunk and writes the last
// one while the processor works on the current one: on a spare core the file
// work then costs the render next to no time.
class FileThread
{
public:
    ~FileThread()
    {
        if (thread.joinable())
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                quit = true;
            }

            wake.notify_all();
            thread.join();
        }
    }

    void start (std::function<void()> work)
    {
        if (! thread.joinable())
            thread = std::thread ([this] { run(); });

        {
            const std::lock_guard<std::mutex> lock (mutex);
            task = std::move (work);
            busy = true;
        }

        wake.notify_all();
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock (mutex);
        done.wait (lock, [this] { return ! busy; });
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock (mutex);

        for (;;)
        {
            wake.wait (lock, [this] { return busy || quit; });

            if (! busy)
                return;

            auto work = std::move (task);
            lock.unlock();
            work();
            lock.lock();
            busy = false;
            done.notify_all();
        }
    }

    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake, done;
    std::function<void()> task;
    bool busy = false, quit = false;
};

// The largest magnitude in the block; -1 when a sample is NaN or infinite.
// Written without branches so that it vectorises.
float peakOrInvalid (const juce::AudioBuffer<float>& block)
{
    auto peak = 0.0f;
    auto valid = true;

    for (int ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const auto* samples = block.getReadPointer (ch);

        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto magnitude = std::abs (samples[i]);
            valid &= magnitude <= std::numeric_limits<float>::max(); // false for NaN too
            peak = std::max (peak, magnitude);
        }
    }

    return valid ? peak : -1.0f;
}

juce::int64 firstInvalidSample (const juce::AudioBuffer<float>& block)
{
    for (int i = 0; i < block.getNumSamples(); ++i)
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            if (! std::isfinite (block.getSample (ch, i)))
                return i;

    return 0;
}
} // namespace

juce::Result render (BlockProcessor& processor,
                     SampleSource& source,
                     SampleSink& sink,
                     int blockSize,
                     RenderStats& stats,
                     const ProgressCallback& progress,
                     const std::atomic<bool>* cancel,
                     bool overlapFileAccess)
{
    stats = {};
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    const auto numChannels = source.getNumChannels();
    const auto total = source.getLengthInSamples();

    if (blockSize < 1)
        return juce::Result::fail ("the block size must be at least 1 sample");

    if (auto prepared = processor.prepare (numChannels, source.getSampleRate(), blockSize); prepared.failed())
        return prepared;

    // Three chunks in turn: one being read, one processed, one written.
    // A short file needs no more than its own length.
    // (std::min: juce::jmin<int64> would also try juce_dsp's SIMD overloads.)
    const auto chunkSize = (int) std::min<juce::int64> (blockSize * juce::jmax (1, chunkTarget / blockSize), std::max<juce::int64> (1, total));
    juce::AudioBuffer<float> chunks[3];

    for (auto& chunk : chunks)
        chunk.setSize (numChannels, chunkSize);

    auto chunkView = [&chunks, numChannels] (juce::int64 index, int numSamples) {
        return juce::AudioBuffer<float> (chunks[index % 3].getArrayOfWritePointers(), numChannels, numSamples);
    };
    auto chunkLength = [total, chunkSize] (juce::int64 index) {
        return (int) juce::jlimit<juce::int64> (0, chunkSize, total - index * chunkSize);
    };

    auto result = juce::Result::ok();
    FileThread fileThread;
    bool readOk = true, writeOk = true;
    juce::int64 unwritten = -1; // a processed chunk still to be written

    auto writeChunk = [&] (juce::int64 index) {
        auto view = chunkView (index, chunkLength (index));
        writeOk = sink.write (view, view.getNumSamples());

        if (writeOk)
            stats.samplesWritten += view.getNumSamples();
    };

    {
        auto first = chunkView (0, chunkLength (0));
        readOk = first.getNumSamples() == 0 || source.read (first, 0, first.getNumSamples());
    }

    for (juce::int64 index = 0; readOk && index * chunkSize < total; ++index)
    {
        const auto start = index * chunkSize;
        const auto numSamples = chunkLength (index);
        const auto next = index + 1;
        const auto toWrite = unwritten;

        auto readAndWrite = [&, next, toWrite] {
            if (const auto length = chunkLength (next); length > 0)
            {
                auto view = chunkView (next, length);
                readOk = source.read (view, next * chunkSize, length);
            }

            if (toWrite >= 0)
                writeChunk (toWrite);
        };

        if (! overlapFileAccess)
            readAndWrite();
        else if (chunkLength (next) > 0 || toWrite >= 0)
            fileThread.start (readAndWrite);

        for (int offset = 0; offset < numSamples; offset += blockSize)
        {
            if (cancel != nullptr && cancel->load())
            {
                stats.cancelled = true;
                break;
            }

            // The host hands over exactly the samples of this block, so the
            // last buffer is shorter rather than padded.
            juce::AudioBuffer<float> block (chunks[index % 3].getArrayOfWritePointers(), numChannels, offset, juce::jmin (blockSize, numSamples - offset));
            processor.process (block);

            const auto peak = peakOrInvalid (block);

            if (peak < 0.0f)
            {
                stats.nonFinite = true;
                result = juce::Result::fail ("the processor produced an invalid sample (NaN or infinity) at "
                                             + juce::String ((double) (start + offset + firstInvalidSample (block)) / source.getSampleRate(), 3) + " s");
                break;
            }

            stats.peak = juce::jmax (stats.peak, peak);

            if (progress)
                progress (start + offset + block.getNumSamples(), total);
        }

        fileThread.wait();
        unwritten = index;

        if (stats.cancelled || stats.nonFinite || ! writeOk)
            break;
    }

    // Nothing read after a failure is passed on, and the render fails: the
    // output never ends early, or holds silence, as if the input did.
    if (! readOk && ! stats.cancelled && ! stats.nonFinite)
    {
        stats.readFailed = true;
        const auto reason = source.getReadFailure();
        result = juce::Result::fail (reason.isNotEmpty() ? reason : juce::String ("reading failed"));
    }

    // The last chunk, unless the render stopped short of it.
    if (result.wasOk() && writeOk && ! stats.cancelled && unwritten >= 0)
        writeChunk (unwritten);

    if (! writeOk)
        result = juce::Result::fail ("writing the output failed after " + juce::String (stats.samplesWritten) + " samples (disk full?)");

    processor.release();
    stats.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    return result;
}
} // namespace tarnix::render

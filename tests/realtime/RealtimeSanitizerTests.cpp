#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>

// RealtimeSanitizer's runtime: between enter and exit, any allocation, lock or
// blocking system call on this thread is reported and ends the program.
extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();

using namespace tarnix::test;

namespace
{
struct ScopedRealtime
{
    ScopedRealtime() { __rtsan_realtime_enter(); }
    ~ScopedRealtime() { __rtsan_realtime_exit(); }
};

void processRealtime (KestrotarnixAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    ScopedRealtime realtime;
    processor.processBlock (buffer, midi);
}

juce::MemoryBlock stateWith (const tarnix::Settings& settings)
{
    auto processor = makeProcessor (2);
    applySettings (*processor, settings);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    return state;
}

constexpr int blockSizes[] = { 1, 2, 3, 31, 64, 255, 256, 480, 512, 1000, 1024, 2048, 4096, 4097, 8191, 8192 };
} // namespace

// The whole audio path on a real-time thread: every accepted layout, every
// block size from 1 to 8192 (up to and beyond the size announced), with
// parameter changes and state loads landing between blocks.
TEST (RealtimeSanitizer, ProcessBlockMakesNoUnsafeCall)
{
    const tarnix::Settings settings[] = {
        { 6.0f, -3.0f, 12.5f, -6.0f, 9.0f, 4.2f, true, true, true },
        { -6.0f, 3.0f, 29.0f, 6.0f, -9.0f, 0.0f, false, false, false },
        { 20.0f, 20.0f, 0.0f, 30.0f, 30.0f, 10.0f, true, false, true },
    };
    const auto loaded = stateWith ({ -20.0f, -20.0f, 30.0f, -30.0f, -30.0f, 7.0f, false, true, false });

    for (const int numChannels : { 1, 2 })
    {
        for (const int announced : { 256, 8192 })
        {
            SCOPED_TRACE (juce::String (numChannels) + " channels, announced " + juce::String (announced));
            auto processor = makeProcessor (numChannels);
            prepare (*processor, 48000.0, announced);
            const auto input = makeTestSignal (numChannels, 8192, 48000.0);
            int block = 0;

            for (const int blockSize : blockSizes)
            {
                for (int repeat = 0; repeat < 3; ++repeat, ++block)
                {
                    if (block % 4 == 3)
                        processor->setStateInformation (loaded.getData(), (int) loaded.getSize());
                    else
                        applySettings (*processor, settings[block % 3]);

                    auto buffer = slice (input, 0, blockSize);
                    processRealtime (*processor, buffer);
                }
            }
        }
    }
}

// The runtime is live: without it the test above would pass whatever
// processBlock did.
TEST (RealtimeSanitizer, ReportsAnAllocationInTheAudioPath)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    void* (*volatile allocate) (size_t) = std::malloc;

    auto allocateInTheAudioPath = [&] {
        ScopedRealtime realtime;
        std::free (allocate (64));
    };
    EXPECT_DEATH (allocateInTheAudioPath(), "malloc");
}

// JUCE's own: announcing a parameter change takes the parameter's listener
// lock (AudioProcessorParameter::sendValueChangedMessageToListeners). JUCE's
// VST3 wrapper does this on the audio thread for every automation point.
TEST (RealtimeSanitizerJuce, ParameterChangeAnnouncedOnTheAudioThreadTakesALock)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    auto processor = makeProcessor (2);
    auto* parameter = processor->getParameters()[0];

    auto announceInTheAudioPath = [&] {
        ScopedRealtime realtime;
        parameter->setValueNotifyingHost (0.25f);
    };
    EXPECT_DEATH (announceInTheAudioPath(), "pthread_mutex_lock");
}

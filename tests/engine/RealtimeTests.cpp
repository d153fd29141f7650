/*
 * Puts the processor's audio callback under the conditions of a live host and checks what it must
 * hold to: no allocation while a block runs, and finite output while other threads write
 * parameters and read the meter. Each test makes and prepares its processor first, so that setup
 * cost stays out of what is measured, and then loops over processBlock.
 */
#include "AllocationCounter.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tarnix::test;

TEST (RealTime, ProcessBlockNeverAllocates)
{
    const tarnix::Settings busy { 6.0f, -3.0f, 12.5f, -6.0f, 9.0f, 4.2f, true, true, true };
    const tarnix::Settings other { -6.0f, 3.0f, 29.0f, 6.0f, -9.0f, 0.0f, false, false, false };

    for (const int numChannels : { 1, 2 })
    {
        for (const int blockSize : { 32, 480, 512, 4096 })
        {
            SCOPED_TRACE (juce::String (numChannels) + " channels, block " + juce::String (blockSize));
            auto processor = makeProcessor (numChannels);
            prepare (*processor, 48000.0, blockSize);
            auto input = makeTestSignal (numChannels, blockSize, 48000.0);
            juce::MidiBuffer midi;

            for (int block = 0; block < 24; ++block)
            {
                applySettings (*processor, block % 3 == 0 ? busy : other);
                // Every fifth block is half the prepared length, 240 samples for 480, because a
                // host may send fewer than it announced.
                auto buffer = slice (input, 0, block % 5 == 4 ? blockSize / 2 : blockSize);

                // Starts counting only now, with settings applied and the buffer ready, so the
                // count covers processBlock and nothing else.
                ScopedAllocationCount allocations;
                processor->processBlock (buffer, midi);
                ASSERT_EQ (allocations.count(), 0u) << "block " << block;
            }
        }
    }
}

TEST (RealTime, ParameterChangesAndMeterReadsFromOtherThreadsAreSafe)
{
    auto processor = makeProcessor (2);
    prepare (*processor, 44100.0, 256);
    std::atomic<bool> running { true };

    std::thread automation ([&] {
        juce::Random random (11);
        auto& parameters = processor->getParameters();
        while (running)
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
    });

    std::thread meterTimer ([&] {
        while (running)
        {
            const auto v = processor->meterLevel.getNextValue();
            EXPECT_TRUE (std::isfinite (v));
            std::this_thread::yield();
        }
    });

    juce::MidiBuffer midi;
    for (int block = 0; block < 3000; ++block)
    {
        auto buffer = makeTestSignal (2, 256, 44100.0);
        processor->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }

    // Both loops run until this flag falls; joining first would wait forever.
    running = false;
    automation.join();
    meterTimer.join();
}

/*
 * Checks the noise generator without the processor around it. It is prepared once and then called
 * block by block, and its envelope and random state run on between calls. Samples that the
 * envelope drops are not written, so one test marks the buffers with NaN to find them and the
 * others clear the buffers first. Repeatability is tested by running equal generators side by
 * side.
 */
#include "ProcessorHarness.h"

#include "NoiseSettings.h"
#include "NoiseGenerator.h"

#include <gtest/gtest.h>

using namespace tarnix::dsp;
using namespace tarnix::test;

namespace
{
// Generates `numBlocks` blocks and returns the generated-sample positions (counted
// over blocks, then channels, then samples) that the envelope dropped. A dropped
// sample is not written, so it keeps the NaN put there before.
std::vector<int64_t> droppedPositions (double sampleRate, int numChannels, int blockSize, int numBlocks)
{
    NoiseGenerator generator;
    generator.prepare (sampleRate, blockSize);
    juce::AudioBuffer<float> noise (numChannels, blockSize);
    std::vector<int64_t> dropped;
    // Never reset between blocks, because the envelope does not restart there either.
    int64_t position = 0;

    for (int block = 0; block < numBlocks; ++block)
    {
        // Channels are filled one at a time, and a number left over from an earlier block would
        // hide a drop.
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (noise.getWritePointer (ch), std::numeric_limits<float>::quiet_NaN(), blockSize);

        generator.generate (noise, blockSize, {});

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < blockSize; ++i, ++position)
                if (std::isnan (noise.getSample (ch, i)))
                    dropped.push_back (position);
    }

    return dropped;
}
} // namespace

TEST (NoiseGenerator, DustEnvelopeDropsOneSamplePerCycleCountedOverChannelsAndBlocks)
{
    struct Case
    {
        double sampleRate;
        int numChannels, blockSize;
        int64_t firstDrop, period;
    };
    // firstDrop counts from 0. In the first row, position 881 is sample 369 of the second block of
    // 512.
    const Case cases[] = {
        { 44100.0, 1, 512, 881, 3297 },
        { 44100.0, 2, 64, 881, 3297 },
        { 44100.0, 2, 4096, 881, 3297 },
        { 48000.0, 1, 480, 959, 3597 },
        { 48000.0, 2, 1000, 959, 3597 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, " + juce::String (c.numChannels) + " ch, block " + juce::String (c.blockSize));
        const auto dropped = droppedPositions (c.sampleRate, c.numChannels, c.blockSize, 40000 / c.blockSize + 1);
        // The fifth drop is due at 959 + 4 * 3597 = 15347 at 48000 Hz, well inside the 40000 or
        // more samples generated.
        ASSERT_GE (dropped.size(), 5u);
        for (size_t k = 0; k < dropped.size(); ++k)
            ASSERT_EQ (dropped[k], c.firstDrop + (int64_t) k * c.period) << "drop " << k;
    }
}

TEST (NoiseGenerator, SameSetupGivesTheSameNoiseAndTheFirstBlockIsUnmodulated)
{
    NoiseGenerator a, b, unmodulated;
    for (auto* g : { &a, &b, &unmodulated })
        g->prepare (48000.0, 512);

    // All three start from equal contents, since a dropped sample shows what the buffer held
    // before.
    juce::AudioBuffer<float> bufferA (2, 512), bufferB (2, 512), bufferC (2, 512);
    for (auto* buffer : { &bufferA, &bufferB, &bufferC })
        buffer->clear();

    const auto moving = noise (3.0f, -4.0f, 10.0f);
    const auto still = noise (3.0f, -4.0f, 0.0f);

    for (int block = 0; block < 4; ++block)
    {
        // Each generator is called once per block with the same length, which keeps their random
        // sequences in step.
        a.generate (bufferA, 512, moving);
        b.generate (bufferB, 512, moving);
        unmodulated.generate (bufferC, 512, still);
        EXPECT_TRUE (bitIdentical (bufferA, bufferB));

        // The first value drawn from a generator seeded 0 is 0: no movement yet.
        EXPECT_EQ (bitIdentical (bufferA, bufferC), block == 0) << block;
    }
}

TEST (NoiseGenerator, MinimumLevelsStillMakeNoise)
{
    NoiseGenerator generator;
    generator.prepare (44100.0, 4096);
    juce::AudioBuffer<float> buffer (1, 4096);
    buffer.clear();
    // The lowest volume used here still has to be heard as noise: it is a low level and not an off
    // position.
    generator.generate (buffer, 4096, noise (-30.0f, -30.0f, 0.0f));
    EXPECT_GT (buffer.getRMSLevel (0, 0, 4096), 0.0f);
}

#include "ProcessorHarness.h"

#include "NoiseSettings.h"
#include "AgeStage.h"
#include "NoiseGenerator.h"
#include "FilterLanes.h"

#include <gtest/gtest.h>

using namespace tarnix::dsp;
using namespace tarnix::test;

// x86-64 and arm64 builds must run the lanes, or the comparisons below would
// hold the portable path to itself.
#if ! TARNIX_FILTER_LANES && (defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__) || defined(_M_ARM64))
 #error "the lanes are missing on a target that has four-lane registers"
#endif

// Builds without SSE2 or NEON run each channel on its own, sample by sample;
// the lanes must agree with them to the bit, in mono and in stereo.
TEST (FourLanes, NoiseAndAgeGiveTheSamplesOfThePortablePath)
{
    for (const int numChannels : { 1, 2 })
    {
        NoiseGenerator lanes, portable;
        AgeStage ageLanes, agePortable;
        portable.usePortablePath (true);
        agePortable.usePortablePath (true);

        for (auto* g : { &lanes, &portable })
            g->prepare (44100.0, 700);
        for (auto* a : { &ageLanes, &agePortable })
        {
            a->prepare (44100.0, 300); // smaller than the longest blocks: several chunks each
            a->setResonance (AgeStage::resonanceFor (21.0f));
        }

        juce::AudioBuffer<float> noiseA (numChannels, 700), noiseB (numChannels, 700);
        noiseA.clear();
        noiseB.clear();

        // Blocks shorter than the noise filters' pipeline (1 to 6 samples) put
        // its filling and draining next to each other; 300 and 301 end a chunk
        // of the Age stage exactly and just after.
        const int lengths[] = { 700, 1, 2, 37, 300, 301, 513, 3, 4, 5, 6 };

        for (int block = 0; block < 44; ++block)
        {
            const auto length = lengths[(size_t) block % std::size (lengths)];
            const auto settings = noise (-4.0f, 12.0f, block < 22 ? 0.0f : 7.5f);
            lanes.generate (noiseA, length, settings);
            portable.generate (noiseB, length, settings);
            ASSERT_TRUE (bitIdentical (noiseA, noiseB)) << numChannels << " channel(s), noise, block " << block;

            auto a = makeTestSignal (numChannels, 700, 44100.0, 3.0f);
            auto b = makeTestSignal (numChannels, 700, 44100.0, 3.0f);
            ageLanes.process (a, numChannels, 0, length, 21.0f);
            agePortable.process (b, numChannels, 0, length, 21.0f);
            ASSERT_TRUE (bitIdentical (a, b)) << numChannels << " channel(s), age, block " << block;
        }
    }
}

// The envelope drops one sample per cycle, and the hiss and dust filters stand
// still for it: a dropped sample at every place of the pipeline's filling and
// draining, by walking tiny blocks across several cycles, with and without
// the modulator.
TEST (FourLanes, DroppedSamplesAtTheBlockEdgesKeepTheNoiseExact)
{
    for (const int numChannels : { 1, 2 })
    {
        for (const float movement : { 0.0f, 9.0f })
        {
            NoiseGenerator lanes, portable;
            portable.usePortablePath (true);

            for (auto* g : { &lanes, &portable })
                g->prepare (8000.0, 16); // a cycle of 160 samples, one dropped

            juce::AudioBuffer<float> noiseA (numChannels, 16), noiseB (numChannels, 16);
            noiseA.clear();
            noiseB.clear();
            const auto settings = noise (0.0f, 12.0f, movement);

            for (int block = 0, length = 1; block < 400; ++block, length = length % 11 + 1)
            {
                lanes.generate (noiseA, length, settings);
                portable.generate (noiseB, length, settings);
                ASSERT_TRUE (bitIdentical (noiseA, noiseB))
                    << numChannels << " channel(s), Movement " << movement << ", block " << block << " of " << length;
            }
        }
    }
}

TEST (FourLanes, ProcessorGivesTheSamplesOfItsPortablePath)
{
    const tarnix::Settings settings { 3.0f, -1.5f, 17.0f, 2.0f, 9.0f, 4.0f, true, false, true };

    for (const int numChannels : { 1, 2 })
    {
        auto lanes = makeProcessor (numChannels);
        auto portable = makeProcessor (numChannels);
        portable->usePortablePath (true);

        for (auto* p : { lanes.get(), portable.get() })
        {
            applySettings (*p, settings);
            prepare (*p, 48000.0, 512);
        }

        auto signal = makeTestSignal (numChannels, 48000, 48000.0, 0.8f);
        int start = 0;

        for (const int length : { 512, 1, 100, 512, 7, 256, 511 })
        {
            auto a = slice (signal, start, length);
            auto b = slice (signal, start, length);
            process (*lanes, a);
            process (*portable, b);
            ASSERT_TRUE (bitIdentical (a, b)) << numChannels << " channel(s), block of " << length << " at " << start;
            start += length;
        }
    }
}

#include "ProcessorHarness.h"

#include "NoiseSettings.h"
#include "AgeStage.h"
#include "NoiseGenerator.h"
#include "StereoLanes.h"

#include <gtest/gtest.h>

using namespace tarnix::dsp;
using namespace tarnix::test;

// x86-64 and arm64 builds must run the lanes, or the comparisons below would
// hold the portable path to itself.
#if ! TARNIX_STEREO_LANES && (defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__) || defined(_M_ARM64))
 #error "the stereo lanes are missing on a target that has four-lane registers"
#endif

TEST (StereoLanes, GiveTheSamplesOfThePortablePath)
{
    // Builds without SSE2 or NEON run each channel on its own; both must agree to the bit.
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

    juce::AudioBuffer<float> noiseA (2, 700), noiseB (2, 700);
    noiseA.clear();
    noiseB.clear();

    // Lengths of 1 and 2 put the lanes' prologue and epilogue next to each
    // other; 300 and 301 end a chunk of the Age stage exactly and just after.
    const int lengths[] = { 700, 1, 2, 37, 300, 301, 513 };

    for (int block = 0; block < 42; ++block)
    {
        const auto length = lengths[(size_t) block % std::size (lengths)];
        const auto settings = noise (-4.0f, 12.0f, block < 21 ? 0.0f : 7.5f);
        lanes.generate (noiseA, length, settings);
        portable.generate (noiseB, length, settings);
        ASSERT_TRUE (bitIdentical (noiseA, noiseB)) << "noise, block " << block;

        auto a = makeTestSignal (2, 700, 44100.0, 3.0f);
        auto b = makeTestSignal (2, 700, 44100.0, 3.0f);
        ageLanes.process (a, 2, 0, length, 21.0f);
        agePortable.process (b, 2, 0, length, 21.0f);
        ASSERT_TRUE (bitIdentical (a, b)) << "age, block " << block;
    }
}

TEST (StereoLanes, ProcessorGivesTheSamplesOfItsPortablePath)
{
    const tarnix::Settings settings { 3.0f, -1.5f, 17.0f, 2.0f, 9.0f, 4.0f, true, false, true };
    auto lanes = makeProcessor (2);
    auto portable = makeProcessor (2);
    portable->usePortablePath (true);

    for (auto* p : { lanes.get(), portable.get() })
    {
        applySettings (*p, settings);
        prepare (*p, 48000.0, 512);
    }

    auto signal = makeTestSignal (2, 48000, 48000.0, 0.8f);
    int start = 0;

    for (const int length : { 512, 1, 100, 512, 7, 256, 511 })
    {
        auto a = slice (signal, start, length);
        auto b = slice (signal, start, length);
        process (*lanes, a);
        process (*portable, b);
        ASSERT_TRUE (bitIdentical (a, b)) << "block of " << length << " at " << start;
        start += length;
    }
}

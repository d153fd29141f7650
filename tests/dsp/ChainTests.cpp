#include "Chain.h"
#include "GoldenCases.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

using namespace tarnix::test;

namespace
{
// The golden case through the chain alone, driven as the plug-in drives it:
// settings changed before preparing take effect at once, and each call gets
// the settings of its block. Blocks of `sendSize` samples, whatever was
// prepared; the custom cases change at the first block starting at or after changeAt.
juce::AudioBuffer<float> renderChain (const GoldenCase& c, int sendSize, int changeAt)
{
    auto signal = makeTestSignal (c.numChannels, goldenLength (c), c.sampleRate, 0.5f);
    tarnix::dsp::Chain chain;
    tarnix::Settings settings;
    bool changed = false;

    if (c.customSettings)
    {
        settings = goldenCustom;
        chain.applySettings (settings);
    }

    chain.prepare (c.sampleRate, goldenBlockSize, c.numChannels);
    chain.applySettings (settings);

    for (int start = 0; start < signal.getNumSamples(); start += sendSize)
    {
        if (c.customSettings && start >= changeAt && ! changed)
        {
            changed = true;
            settings = goldenCustomLater;
        }

        const auto length = std::min (sendSize, signal.getNumSamples() - start);
        float* channels[2] = {};
        for (int ch = 0; ch < c.numChannels; ++ch)
            channels[ch] = signal.getWritePointer (ch, start);

        chain.process (channels, c.numChannels, length, settings);
    }

    return signal;
}
} // namespace

TEST (Chain, RendersThePinnedGoldenFiles)
{
    for (const auto& c : goldenCases)
    {
        SCOPED_TRACE (c.name);
        const auto output = renderChain (c, goldenBlockSize, goldenChangeAt (c));
        const auto expected = readGolden (c);
        ASSERT_EQ (expected.size(), (size_t) (output.getNumChannels() * output.getNumSamples())) << goldenFile (c).getFullPathName();

        // Bit for bit where the maths library is the one the files were made
        // with (x86-64 glibc); elsewhere sin, atan and tan may differ in the last bit.
        int mismatches = 0;
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                const auto want = expected[(size_t) (ch * output.getNumSamples() + i)];
                if (std::abs (output.getSample (ch, i) - want) > 1.0e-6f && ++mismatches <= 5)
                    ADD_FAILURE() << "channel " << ch << " sample " << i << ": " << output.getSample (ch, i) << " vs " << want;
            }
        EXPECT_EQ (mismatches, 0);
    }
}

TEST (Chain, BlocksLongerThanPreparedEqualThePreparedSizeSentOneByOne)
{
    // The custom settings change where a long block starts, in both renders.
    const auto longBlock = 4 * goldenBlockSize;

    for (const auto& c : goldenCases)
    {
        SCOPED_TRACE (c.name);
        const auto changeAt = (goldenChangeAt (c) + longBlock - 1) / longBlock * longBlock;
        const auto expected = renderChain (c, goldenBlockSize, changeAt);
        const auto output = renderChain (c, longBlock, changeAt);

        for (int ch = 0; ch < c.numChannels; ++ch)
            ASSERT_EQ (std::memcmp (output.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) output.getNumSamples()), 0) << "channel " << ch;
    }
}

TEST (Chain, ResetClearsTheFiltersButKeepsTheNoiseStreamGoing)
{
    // After reset, silence in gives the noise alone, with no trace of the
    // loud block before it in the filters: the same as a chain that never
    // heard that block but drew the same noise.
    constexpr double rate = 48000.0;
    constexpr int size = 256;
    tarnix::Settings settings;
    tarnix::dsp::Chain loud, quiet;

    for (auto* chain : { &loud, &quiet })
    {
        chain->prepare (rate, size, 2);
        chain->applySettings (settings);
    }

    auto signal = makeTestSignal (2, size, rate, 0.9f);
    juce::AudioBuffer<float> silence (2, size);
    silence.clear();
    loud.process (signal.getArrayOfWritePointers(), 2, size, settings);
    quiet.process (silence.getArrayOfWritePointers(), 2, size, settings);

    for (auto* chain : { &loud, &quiet })
        chain->reset();

    juce::AudioBuffer<float> a (2, size), b (2, size);
    a.clear();
    b.clear();
    loud.process (a.getArrayOfWritePointers(), 2, size, settings);
    quiet.process (b.getArrayOfWritePointers(), 2, size, settings);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * size), 0) << "channel " << ch;
    EXPECT_GT (a.getMagnitude (0, 0, size), 0.0f);
}

TEST (Chain, NothingToProcessIsHarmless)
{
    tarnix::dsp::Chain chain;
    const tarnix::Settings settings;
    float sample = 0.25f;
    float* channels[] = { &sample };

    // Unprepared, empty, or no channels: nothing is read or written out of bounds.
    chain.process (channels, 1, 1, settings);
    chain.process (nullptr, 2, 64, settings);
    chain.process (channels, 0, 64, settings);
    chain.process (channels, 1, 0, settings);
    EXPECT_TRUE (std::isfinite (sample));
}

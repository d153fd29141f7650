#include "Chain.h"
#include "GoldenCases.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

using namespace tarnix::test;

// Fixed renders of the whole chain, stored as raw little-endian floats (channel
// after channel). They pin the output of every stage so that no later change,
// optimisation included, moves a sample. Set TARNIX_WRITE_GOLDEN=1 to rewrite
// them after an intended change of sound.
namespace
{
// A state the Linux build saved (tests/fixtures/states/seeds/settings.state,
// which FuzzSeeds keeps current), loaded as a host restores a project: the same
// render on every platform shows the state means the same there.
const GoldenCase savedStateCase { "saved-state-48k-stereo", 48000.0, 2, false };
const char* const savedStateFile = "settings.state";
const tarnix::Settings savedSettings { 3.5f, -7.25f, 12.0f, -20.0f, 14.5f, 6.0f, false, true, false };

// One second through the chain in blocks of `sendSize` (the processor is
// prepared for blocks of 512); the custom run also moves Input, Output and Age
// at the first block that starts at or after `changeAt` (halfway through).
// The processor, the chain alone or the plain JUCE chain.
enum class Renderer
{
    processor,
    chain,
    reference
};

juce::AudioBuffer<float> render (const GoldenCase& c, Renderer renderer, int sendSize = goldenBlockSize, int changeAt = -1)
{
    const auto total = goldenLength (c);
    auto signal = makeTestSignal (c.numChannels, total, c.sampleRate, 0.5f);

    auto processor = makeProcessor (c.numChannels);
    ReferenceChain reference;
    tarnix::dsp::Chain chain;
    tarnix::Settings settings;
    bool changed = false;

    if (changeAt < 0)
        changeAt = goldenChangeAt (c);

    if (c.customSettings)
    {
        settings = goldenCustom;
        applySettings (*processor, settings);
        reference.setSettings (settings);
        chain.applySettings (settings);
    }

    if (&c == &savedStateCase)
    {
        juce::MemoryBlock state;
        EXPECT_TRUE (juce::File (TARNIX_FUZZ_SEEDS_DIR).getChildFile (savedStateFile).loadFileAsData (state));
        processor->setStateInformation (state.getData(), (int) state.getSize());
        settings = savedSettings;
        reference.setSettings (settings);
        chain.applySettings (settings);
    }

    prepare (*processor, c.sampleRate, goldenBlockSize);
    reference.prepare (c.sampleRate, goldenBlockSize, c.numChannels);
    chain.prepare (c.sampleRate, goldenBlockSize, c.numChannels);
    chain.applySettings (settings);

    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += sendSize)
    {
        if (c.customSettings && start >= changeAt && ! changed)
        {
            changed = true;
            settings = goldenCustomLater;
            applySettings (*processor, settings);
            reference.setSettings (settings);
        }

        const auto length = std::min (sendSize, total - start);
        auto block = slice (signal, start, length);

        switch (renderer)
        {
            case Renderer::processor: processor->processBlock (block, midi); break;
            case Renderer::chain: chain.process (block.getArrayOfWritePointers(), c.numChannels, length, settings); break;
            case Renderer::reference: reference.process (block); break;
        }

        for (int ch = 0; ch < c.numChannels; ++ch)
            signal.copyFrom (ch, start, block, ch, 0, length);
    }

    return signal;
}
} // namespace

TEST (GoldenRender, ChainOutputIsPinnedAndMatchesThePlainChain)
{
    const bool rewrite = juce::SystemStats::getEnvironmentVariable ("TARNIX_WRITE_GOLDEN", {}).isNotEmpty();

    std::vector<const GoldenCase*> cases;
    for (const auto& c : goldenCases)
        cases.push_back (&c);
    cases.push_back (&savedStateCase);

    for (const auto* golden : cases)
    {
        const auto& c = *golden;
        SCOPED_TRACE (c.name);
        const auto output = render (c, Renderer::processor);
        ASSERT_TRUE (bitIdentical (output, render (c, Renderer::reference)));

        const auto file = goldenFile (c);
        if (rewrite)
        {
            file.getParentDirectory().createDirectory();
            juce::FileOutputStream stream (file);
            ASSERT_TRUE (stream.openedOk());
            stream.setPosition (0);
            stream.truncate();
            for (int ch = 0; ch < output.getNumChannels(); ++ch)
                for (int i = 0; i < output.getNumSamples(); ++i)
                    stream.writeFloat (output.getSample (ch, i));
            continue;
        }

        juce::MemoryBlock stored;
        ASSERT_TRUE (file.loadFileAsData (stored)) << file.getFullPathName();
        ASSERT_EQ (stored.getSize(), sizeof (float) * (size_t) (output.getNumChannels() * output.getNumSamples()));

        juce::MemoryInputStream stream (stored, false);
        int mismatches = 0, differing = 0, firstDiffering = -1, largestAt = -1;
        float largest = 0.0f;
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                const auto expected = stream.readFloat();
                const auto difference = std::abs (output.getSample (ch, i) - expected);
                if (difference > 1.0e-6f && ++mismatches <= 5)
                    ADD_FAILURE() << "channel " << ch << " sample " << i << ": " << output.getSample (ch, i) << " vs " << expected;

                if (output.getSample (ch, i) != expected)
                {
                    if (++differing == 1)
                        firstDiffering = ch * output.getNumSamples() + i;
                    if (difference > largest)
                    {
                        largest = difference;
                        largestAt = ch * output.getNumSamples() + i;
                    }
                }
            }
        EXPECT_EQ (mismatches, 0);

        // Where another platform's maths library (sin, atan, tan) rounds some
        // results differently, say where and by how much; on the machine that
        // wrote the renders this is "bit-identical".
        std::cout << "[golden] " << c.name << ": ";
        if (differing == 0)
            std::cout << "bit-identical\n";
        else
            std::cout << differing << " of " << output.getNumChannels() * output.getNumSamples() << " samples differ, the first at channel "
                      << firstDiffering / output.getNumSamples() << " sample " << firstDiffering % output.getNumSamples() << ", the largest by "
                      << largest << " at channel " << largestAt / output.getNumSamples() << " sample " << largestAt % output.getNumSamples() << "\n";
    }
}

TEST (GoldenRender, TheChainAloneEqualsTheHostedProcessor)
{
    for (const auto& c : goldenCases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (bitIdentical (render (c, Renderer::chain), render (c, Renderer::processor)));

        // Blocks four times as long as announced: the settings change where a
        // long block starts, so the announced size sent one by one changes there too.
        const auto longBlock = 4 * goldenBlockSize;
        const auto changeAt = (goldenChangeAt (c) + longBlock - 1) / longBlock * longBlock;
        const auto hosted = render (c, Renderer::processor, goldenBlockSize, changeAt);
        EXPECT_TRUE (bitIdentical (render (c, Renderer::chain, longBlock, changeAt), hosted));
        EXPECT_TRUE (bitIdentical (render (c, Renderer::processor, longBlock, changeAt), hosted));
    }
}

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace tarnix::test;

// Fixed renders of the whole chain, stored as raw little-endian floats (channel
// after channel). They pin the output of every stage so that no later change,
// optimisation included, moves a sample. Set TARNIX_WRITE_GOLDEN=1 to rewrite
// them after an intended change of sound.
namespace
{
struct GoldenCase
{
    const char* name;
    double sampleRate;
    int numChannels;
    bool customSettings;
    const char* savedState = nullptr; // a state file the Linux build saved, loaded instead
};

const ChainSettings custom { 4.0f, -2.5f, 11.0f, -8.0f, 7.5f, 6.5f, true, true, true };
const ChainSettings customLater { -3.0f, 1.0f, 22.0f, -8.0f, 7.5f, 6.5f, true, true, true };
// What tests/fuzz/seeds/settings.state holds (FuzzSeeds keeps the file current).
const ChainSettings savedSettings { 3.5f, -7.25f, 12.0f, -20.0f, 14.5f, 6.0f, false, true, false };

// One second through the chain in blocks of 512; the custom run also moves
// Input, Output and Age halfway through.
juce::AudioBuffer<float> render (const GoldenCase& c, bool useReference)
{
    const int blockSize = 512;
    const auto total = (int) c.sampleRate;
    auto signal = makeTestSignal (c.numChannels, total, c.sampleRate, 0.5f);

    auto processor = makeProcessor (c.numChannels);
    ReferenceChain reference;

    if (c.customSettings)
    {
        applySettings (*processor, custom);
        reference.setSettings (custom);
    }

    // Loaded as a host restores a project: the same render on every platform
    // shows the state means the same there.
    if (c.savedState != nullptr)
    {
        juce::MemoryBlock state;
        EXPECT_TRUE (juce::File (TARNIX_FUZZ_SEEDS_DIR).getChildFile (c.savedState).loadFileAsData (state));
        processor->setStateInformation (state.getData(), (int) state.getSize());
        reference.setSettings (savedSettings);
    }

    prepare (*processor, c.sampleRate, blockSize);
    reference.prepare (c.sampleRate, blockSize, c.numChannels);

    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        if (c.customSettings && start == (total / 2 / blockSize) * blockSize)
        {
            applySettings (*processor, customLater);
            reference.setSettings (customLater);
        }

        const auto length = std::min (blockSize, total - start);
        auto block = slice (signal, start, length);

        if (useReference)
            reference.process (block);
        else
            processor->processBlock (block, midi);

        for (int ch = 0; ch < c.numChannels; ++ch)
            signal.copyFrom (ch, start, block, ch, 0, length);
    }

    return signal;
}

juce::File goldenFile (const GoldenCase& c)
{
    return juce::File (TARNIX_GOLDEN_DIR).getChildFile (juce::String (c.name) + ".f32");
}
} // namespace

TEST (GoldenRender, ChainOutputIsPinnedAndMatchesThePlainChain)
{
    const GoldenCase cases[] = {
        { "defaults-44k-stereo", 44100.0, 2, false },
        { "defaults-48k-mono", 48000.0, 1, false },
        { "custom-44k-mono", 44100.0, 1, true },
        { "custom-48k-stereo", 48000.0, 2, true },
        { "saved-state-48k-stereo", 48000.0, 2, false, "settings.state" },
    };

    const bool rewrite = juce::SystemStats::getEnvironmentVariable ("TARNIX_WRITE_GOLDEN", {}).isNotEmpty();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto output = render (c, false);
        ASSERT_TRUE (bitIdentical (output, render (c, true)));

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

#include "ClapTestHost.h"
#include "GoldenCases.h"
#include "HostSupport.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnix::test;

// The CLAP plug-in against the built VST3, both loaded as a DAW loads them:
// a state the VST3 saved loads into the CLAP, and the two play it to the last bit.
namespace
{
// The plug-in's own bytes inside JUCE's host-side VST3 state.
juce::MemoryBlock componentState (juce::AudioPluginInstance& vst3)
{
    juce::MemoryBlock hostState;
    vst3.getStateInformation (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    juce::MemoryBlock component;
    if (xml != nullptr)
        if (const auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}
} // namespace

TEST (HostClap, AVst3StateLoadsIntoTheClapAndBothRenderItBitForBit)
{
    constexpr double rate = 44100.0;
    auto vst3 = host().load ("VST3", rate, goldenBlockSize);
    ASSERT_NE (vst3, nullptr);

    for (const auto& row : KestroParameters::parameterTable)
    {
        const auto value = goldenCustom.get (row.param);
        findParameter (*vst3, row.name)->setValueNotifyingHost ((value - row.min) / (row.max - row.min));
    }

    const auto state = componentState (*vst3);
    ASSERT_GT (state.getSize(), 0u);

    clap::HostedPlugin clap;
    ASSERT_TRUE (clap.load (state.getData(), state.getSize()));
    for (const auto& row : KestroParameters::parameterTable)
        EXPECT_NEAR (clap.value (row.clapId), goldenCustom.get (row.param), 1.0e-4) << row.name;
    // It saves the same tree back; JUCE's VST3 wrapper adds its own
    // "JUCEPrivateData" block behind the tree, which the reader skips as padding.
    const auto saved = clap.save();
    ASSERT_LE (saved.getSize(), state.getSize());
    EXPECT_EQ (std::memcmp (saved.getData(), state.getData(), saved.getSize()), 0);
    const auto* begin = static_cast<const char*> (state.getData());
    const std::string trailer (begin + saved.getSize(), begin + state.getSize());
    EXPECT_NE (trailer.find ("JUCEPrivateData"), std::string::npos);

    vst3->setPlayConfigDetails (2, 2, rate, goldenBlockSize);
    vst3->prepareToPlay (rate, goldenBlockSize);
    ASSERT_TRUE (clap.activate (rate, goldenBlockSize));

    auto fromVst3 = makeTestSignal (2, (int) rate, rate, 0.5f);
    auto fromClap = fromVst3;
    juce::MidiBuffer midi;
    for (int start = 0; start + goldenBlockSize <= fromVst3.getNumSamples(); start += goldenBlockSize)
    {
        juce::AudioBuffer<float> block (fromVst3.getArrayOfWritePointers(), 2, start, goldenBlockSize);
        vst3->processBlock (block, midi);
        juce::AudioBuffer<float> clapBlock (fromClap.getArrayOfWritePointers(), 2, start, goldenBlockSize);
        clap.process (clapBlock);
    }
    vst3->releaseResources();

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (fromVst3.getReadPointer (ch), fromClap.getReadPointer (ch), sizeof (float) * (size_t) fromVst3.getNumSamples()), 0) << "channel " << ch;
}

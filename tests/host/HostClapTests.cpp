#include "ClapTestHost.h"
#include "GoldenCases.h"
#include "HostSupport.h"
#include "TestSignal.h"

#include <gtest/gtest.h>

#include <string>

using namespace tarnix::test;

// The CLAP plug-in against the built VST3, both loaded as a DAW loads them:
// a state either saved loads into the other, and the two play it to the last bit.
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

// JUCE's host-side VST3 state holding the plug-in's own bytes, as a host
// restoring a project hands them over.
juce::MemoryBlock hostStateWithComponent (const juce::MemoryBlock& component)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock bytes;
    juce::AudioProcessor::copyXmlToBinary (state, bytes);
    return bytes;
}

// The component state inside a .vstpreset file: the "Comp" entry of the
// chunk list whose offset ends the header (little-endian, as on every platform).
juce::MemoryBlock componentStateInPresetFile (const juce::MemoryBlock& file)
{
    const auto* bytes = static_cast<const char*> (file.getData());
    const auto read64 = [&] (size_t at) { return (size_t) juce::ByteOrder::littleEndianInt64 (bytes + at); };
    const auto list = read64 (40);

    for (size_t entry = list + 8; entry + 20 <= file.getSize(); entry += 20)
        if (std::memcmp (bytes + entry, "Comp", 4) == 0)
            return juce::MemoryBlock (bytes + read64 (entry + 4), read64 (entry + 12));

    return {};
}

// One second of the test signal through both, block by block: equal to the last bit.
void expectSameRender (juce::AudioPluginInstance& vst3, clap::HostedPlugin& clap, double rate)
{
    vst3.setPlayConfigDetails (2, 2, rate, goldenBlockSize);
    vst3.prepareToPlay (rate, goldenBlockSize);
    ASSERT_TRUE (clap.activate (rate, goldenBlockSize));

    auto fromVst3 = makeTestSignal (2, (int) rate, rate, 0.5f);
    auto fromClap = fromVst3;
    juce::MidiBuffer midi;
    for (int start = 0; start + goldenBlockSize <= fromVst3.getNumSamples(); start += goldenBlockSize)
    {
        juce::AudioBuffer<float> block (fromVst3.getArrayOfWritePointers(), 2, start, goldenBlockSize);
        vst3.processBlock (block, midi);
        juce::AudioBuffer<float> clapBlock (fromClap.getArrayOfWritePointers(), 2, start, goldenBlockSize);
        clap.process (clapBlock);
    }
    vst3.releaseResources();

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (fromVst3.getReadPointer (ch), fromClap.getReadPointer (ch), sizeof (float) * (size_t) fromVst3.getNumSamples()), 0) << "channel " << ch;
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

    expectSameRender (*vst3, clap, rate);
}

TEST (HostClap, AClapStateLoadsIntoTheVst3AndBothRenderItBitForBit)
{
    constexpr double rate = 48000.0;
    clap::HostedPlugin clap;
    clap::EventList settings;
    for (const auto& row : KestroParameters::parameterTable)
        settings.add ({ 0, row.clapId, goldenCustom.get (row.param) });
    clap.flush (settings);
    const auto state = clap.save();
    ASSERT_GT (state.getSize(), 0u);

    auto vst3 = host().load ("VST3", rate, goldenBlockSize);
    ASSERT_NE (vst3, nullptr);
    const auto hostState = hostStateWithComponent (state);
    vst3->setStateInformation (hostState.getData(), (int) hostState.getSize());
    for (const auto& row : KestroParameters::parameterTable)
        EXPECT_NEAR (findParameter (*vst3, row.name)->getValue(), (goldenCustom.get (row.param) - row.min) / (row.max - row.min), 1.0e-5) << row.name;

    // The VST3 keeps the same tree, with its wrapper's block behind it.
    const auto saved = componentState (*vst3);
    ASSERT_GE (saved.getSize(), state.getSize());
    EXPECT_EQ (std::memcmp (saved.getData(), state.getData(), state.getSize()), 0);

    expectSameRender (*vst3, clap, rate);
}

TEST (HostClap, AUserPresetFileLoadsInTheVst3AndTheClapAndBothRenderItEqually)
{
    constexpr double rate = 44100.0;
    juce::MemoryBlock file;
    ASSERT_TRUE (juce::File (TARNIX_FIXTURES_DIR).getChildFile ("presets/user-preset.vstpreset").loadFileAsData (file));

    // The VST3 takes the file as a host's preset browser hands it over.
    auto vst3 = host().load ("VST3", rate, goldenBlockSize);
    ASSERT_NE (vst3, nullptr);
    struct Loader : juce::ExtensionsVisitor
    {
        explicit Loader (const juce::MemoryBlock& d) : data (d) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (data); }
        const juce::MemoryBlock& data;
        bool loaded = false;
    } loader (file);
    vst3->getExtensions (loader);
    ASSERT_TRUE (loader.loaded);

    clap::HostedPlugin clap;
    const auto state = componentStateInPresetFile (file);
    ASSERT_TRUE (clap.load (state.getData(), state.getSize()));

    for (const auto& row : KestroParameters::parameterTable)
    {
        EXPECT_NEAR (clap.value (row.clapId), goldenCustom.get (row.param), 1.0e-4) << row.name;
        EXPECT_NEAR (findParameter (*vst3, row.name)->getValue(), (goldenCustom.get (row.param) - row.min) / (row.max - row.min), 1.0e-5) << row.name;
    }

    expectSameRender (*vst3, clap, rate);
}

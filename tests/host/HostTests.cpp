#include "HostSupport.h"
#include "TestSignal.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

using namespace tarnix::test;

namespace
{
class HostedPlugin : public ::testing::TestWithParam<const char*>
{
};
} // namespace

TEST_P (HostedPlugin, PublishesNameParametersAndDefaults)
{
    auto plugin = host().load (GetParam());
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Tarnix");
    // The project's version: VST3 hosts ask the plug-in, LV2 hosts read the bundle's description.
    if (juce::String (GetParam()) == "VST3")
        EXPECT_EQ (plugin->getPluginDescription().version, TARNIX_VERSION);
#if JUCE_PLUGINHOST_LV2
    else
        EXPECT_TRUE (lv2Bundle().getChildFile ("dsp.ttl").loadFileAsString().contains ("doap:revision \"" TARNIX_VERSION "\""));
#endif

    struct Default
    {
        const char* name;
        const char* text;
        float value;
    };
    const Default defaults[] = {
        { "Input", "0.00", 0 },
        { "Output", "0.00", 0 },
        { "Age", "30.00", 30 },
        { "Hiss Volume", "0.00", 0 },
        { "Dust Volume", "0.00", 0 },
        { "Movement", "0.00", 0 },
        { "Track", "On", 1 },
        { "Mono", "Off", 0 },
        { "Clip", "On", 1 },
    };

    // Besides the nine, a wrapper publishes only its own bypass switch.
    int others = 0;
    for (auto* parameter : plugin->getParameters())
    {
        const auto name = parameter->getName (100);
        if (std::none_of (std::begin (defaults), std::end (defaults), [&] (const Default& d) { return name == d.name; }))
        {
            ++others;
            EXPECT_TRUE (name.containsIgnoreCase ("bypass") || name.containsIgnoreCase ("enable")) << name;
        }
    }
    EXPECT_LE (others, 1);

    for (const auto& d : defaults)
    {
        auto* parameter = findParameter (*plugin, d.name);
        ASSERT_NE (parameter, nullptr) << d.name;
        EXPECT_FLOAT_EQ (parameter->getValue(), parameter->getDefaultValue()) << d.name;

        // LV2 has no text conversion of its own: hosts print the plain number.
        const auto text = parameter->getText (parameter->getDefaultValue(), 100);
        if (juce::String (GetParam()) == "LV2" && juce::String (d.text) != "On" && juce::String (d.text) != "Off")
        {
            EXPECT_EQ (text.getFloatValue(), d.value) << d.name;
        }
        else
        {
            EXPECT_EQ (text, d.text) << d.name;
        }
    }
}

TEST_P (HostedPlugin, AcceptsOnlyMatchingMonoOrStereo)
{
    auto plugin = host().load (GetParam());
    ASSERT_NE (plugin, nullptr);

    // An LV2 plug-in has a fixed set of ports: the bundle describes the stereo
    // layout only, so hosts see a stereo effect there.
    const bool monoToo = juce::String (GetParam()) == "VST3";

    using Set = juce::AudioChannelSet;
    const std::tuple<Set, Set, bool> cases[] = {
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::mono(), monoToo },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
    };

    for (const auto& [in, out, accepted] : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), accepted) << in.getDescription() << " -> " << out.getDescription();
    }
}

TEST_P (HostedPlugin, StateSavedThroughTheHostRestoresIntoASecondInstance)
{
    auto first = host().load (GetParam());
    auto second = host().load (GetParam());
    ASSERT_TRUE (first != nullptr && second != nullptr);

    // Prepared first, as a DAW does: JUCE's LV2 host makes a new instance in
    // prepareToPlay that keeps only what the control ports held, so a value
    // set before it would be lost there.
    for (auto* plugin : { first.get(), second.get() })
        plugin->prepareToPlay (44100.0, 512);

    const std::pair<const char*, float> changes[] = { { "Input", 0.3f }, { "Age", 0.25f }, { "Movement", 0.7f }, { "Mono", 1.0f }, { "Clip", 0.0f } };
    for (const auto& [name, value] : changes)
        findParameter (*first, name)->setValueNotifyingHost (value);

    // Parameter changes reach some formats (LV2) with the next audio block.
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    first->processBlock (block, midi);

    juce::MemoryBlock state;
    first->getStateInformation (state);
    second->setStateInformation (state.getData(), (int) state.getSize());
    block.clear();
    second->processBlock (block, midi);

    for (const auto& [name, value] : changes)
        EXPECT_NEAR (findParameter (*second, name)->getValue(), value, 1.0e-3f) << name;
}

TEST_P (HostedPlugin, ProcessesLikeTheProcessorRunDirectly)
{
    // The stored render of the processor itself, at its defaults.
    juce::MemoryBlock stored;
    ASSERT_TRUE (juce::File (TARNIX_GOLDEN_DIR).getChildFile ("defaults-44k-stereo.f32").loadFileAsData (stored));

    auto plugin = host().load (GetParam());
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayConfigDetails (2, 2, 44100.0, 512);
    plugin->prepareToPlay (44100.0, 512);

    const int total = 44100;
    auto signal = makeTestSignal (2, total, 44100.0, 0.5f);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += 512)
    {
        const auto length = std::min (512, total - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, length);
        plugin->processBlock (block, midi);
    }

    juce::MemoryInputStream stream (stored, false);
    int mismatches = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
            if (std::abs (signal.getSample (ch, i) - stream.readFloat()) > 1.0e-6f && ++mismatches <= 3)
                ADD_FAILURE() << GetParam() << ": channel " << ch << " sample " << i;

    EXPECT_EQ (mismatches, 0);
    plugin->releaseResources();
}

// A host may announce a maximum far above the blocks it sends (automation
// points, loop ends, LV2's maxBlockLength): the sound must not change with it.
TEST_P (HostedPlugin, AnnouncedMaximumDoesNotChangeTheRender)
{
    juce::AudioBuffer<float> renders[2];
    const int announced[] = { 256, 8192 };

    for (int r = 0; r < 2; ++r)
    {
        auto plugin = host().load (GetParam(), 48000.0, announced[r]);
        ASSERT_NE (plugin, nullptr);
        plugin->setPlayConfigDetails (2, 2, 48000.0, announced[r]);
        plugin->prepareToPlay (48000.0, announced[r]);

        renders[r] = makeTestSignal (2, 256 * 188, 48000.0, 0.5f);
        juce::MidiBuffer midi;
        for (int start = 0; start < renders[r].getNumSamples(); start += 256)
        {
            juce::AudioBuffer<float> block (renders[r].getArrayOfWritePointers(), 2, start, 256);
            plugin->processBlock (block, midi);
        }
        plugin->releaseResources();
    }

    for (int ch = 0; ch < 2; ++ch)
        ASSERT_EQ (std::memcmp (renders[0].getReadPointer (ch), renders[1].getReadPointer (ch), sizeof (float) * 256 * 188), 0) << GetParam() << " channel " << ch;
}

// The noise plays on over silence, so the tail is infinite where a format can
// say so: VST3 carries it as kInfiniteTail; JUCE's LV2 host reads no tail at all.
TEST_P (HostedPlugin, ReportsTheTailItsFormatCanCarry)
{
    auto plugin = host().load (GetParam());
    ASSERT_NE (plugin, nullptr);
    plugin->setPlayConfigDetails (2, 2, 44100.0, 512);
    plugin->prepareToPlay (44100.0, 512);

    if (juce::String (GetParam()) == "VST3")
    {
        EXPECT_EQ (plugin->getTailLengthSeconds(), std::numeric_limits<double>::infinity());
    }
    else
    {
        EXPECT_EQ (plugin->getTailLengthSeconds(), 0.0);
    }

    plugin->releaseResources();
}

#if JUCE_PLUGINHOST_LV2
INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("VST3", "LV2"));
#else
INSTANTIATE_TEST_SUITE_P (Formats, HostedPlugin, ::testing::Values ("VST3"));
#endif

// What hosts and validators put a plug-in through: new rates and block sizes,
// empty and one-sample blocks, silence, an editor made and dropped.
TEST_P (HostedPlugin, SurvivesRateChangesOddBlocksAndEditors)
{
    auto plugin = host().load (GetParam());
    ASSERT_NE (plugin, nullptr);
    juce::MidiBuffer midi;

    for (const auto& [rate, block] : { std::pair { 44100.0, 512 }, std::pair { 96000.0, 64 }, std::pair { 22050.0, 1024 } })
    {
        plugin->setPlayConfigDetails (2, 2, rate, block);
        plugin->prepareToPlay (rate, block);

        for (const int length : { block, 0, 1, block / 2, block })
        {
            auto buffer = makeTestSignal (2, juce::jmax (1, length), rate, 0.5f);
            buffer.setSize (2, length, true);
            plugin->processBlock (buffer, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << rate << " Hz, block " << length;
        }

        plugin->releaseResources();
    }

    for (int round = 0; round < 3; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1.5, 0.01);
        plugin->editorBeingDeleted (editor.get());
    }
}
